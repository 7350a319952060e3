#pragma once

#include "device_provider.h"
#include "gate.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <exception>
#include <map>

namespace brindlecap::test {

// A scripted device. Every call is logged on entry; it may then wait at a
// gate and, after the wait, throw a scripted error. A held call answers from
// the apps and sizes current when its gate opens, as a device read that
// takes a while would. Main thread only; callers keep the shared_ptr until
// their call ends, as DeviceProvider asks.
class FakeDeviceProvider : public DeviceProvider
{
public:
    enum class Op { apps, sizes, deleteApp };

    explicit FakeDeviceProvider(DeviceDescriptor descriptor);

    void setApps(QList<InstalledApp> apps);
    void setSizes(QHash<QString, AppSizes> sizes);

    // The next call of `op` throws `error` (first in, first out).
    void failNext(Op op, std::exception_ptr error);
    // Every delete of `bundleID` throws `error`.
    void failDelete(const QString &bundleID, std::exception_ptr error);
    // The next call of `op` waits at `gate` (first in, first out).
    void hold(Op op, Gate *gate);

    // "apps(true)", "sizes(a,b)", "deleteApp(x)", in call order.
    const QStringList &calls() const { return m_calls; }
    // Only the "deleteApp(x)" calls, in call order.
    QStringList deleteCalls() const
    {
        QStringList deletes;
        for (const QString &call : m_calls) {
            if (call.startsWith(QStringLiteral("deleteApp")))
                deletes.append(call);
        }
        return deletes;
    }
    // Calls held at a gate right now.
    int waiting() const { return m_waiting; }
    const QList<InstalledApp> &currentApps() const { return m_apps; }

    DeviceDescriptor descriptor() const override { return m_descriptor; }
    // The apps as set, whatever includeSystem says.
    QCoro::Task<QList<InstalledApp>> apps(bool includeSystem) override;
    QCoro::Task<QHash<QString, AppSizes>> sizes(QStringList bundleIDs) override;
    // A successful delete removes the app and its sizes, as a device does.
    QCoro::Task<void> deleteApp(QString bundleID) override;

private:
    struct Script {
        Gate *gate = nullptr;
        std::exception_ptr error;
    };

    Script take(Op op);
    QCoro::Task<void> wait(Gate *gate);

    DeviceDescriptor m_descriptor;
    QList<InstalledApp> m_apps;
    QHash<QString, AppSizes> m_sizes;
    std::map<Op, std::deque<std::exception_ptr>> m_failures;
    std::map<Op, std::deque<Gate *>> m_gates;
    QHash<QString, std::exception_ptr> m_deleteFailures;
    QStringList m_calls;
    int m_waiting = 0;
};

} // namespace brindlecap::test
