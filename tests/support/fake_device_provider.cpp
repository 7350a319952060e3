/*
 * Plays a device whose answers, failures and delays a test scripts in advance. Each call logs
 * itself, takes its script, waits at the gate if there is one, then throws the scripted error or
 * answers from the stored apps and sizes.
 */
#include "fake_device_provider.h"

namespace brindlecap::test {

FakeDeviceProvider::FakeDeviceProvider(DeviceDescriptor descriptor)
    : m_descriptor(std::move(descriptor))
{
}

void FakeDeviceProvider::setApps(QList<InstalledApp> apps)
{
    m_apps = std::move(apps);
}

void FakeDeviceProvider::setSizes(QHash<QString, AppSizes> sizes)
{
    m_sizes = std::move(sizes);
}

void FakeDeviceProvider::failNext(Op op, std::exception_ptr error)
{
    // Queued per operation: two errors fail the next two calls in turn, and the third goes
    // through.
    m_failures[op].push_back(std::move(error));
}

void FakeDeviceProvider::failDelete(const QString &bundleID, std::exception_ptr error)
{
    // Unlike failNext, this is not used up: each later delete of the bundle fails too.
    m_deleteFailures.insert(bundleID, std::move(error));
}

void FakeDeviceProvider::hold(Op op, Gate *gate)
{
    m_gates[op].push_back(gate);
}

FakeDeviceProvider::Script FakeDeviceProvider::take(Op op)
{
    // Taken before the wait, so an error queued while a call is held goes to a later call.
    Script script;
    if (auto &gates = m_gates[op]; !gates.empty()) {
        script.gate = gates.front();
        gates.pop_front();
    }
    if (auto &failures = m_failures[op]; !failures.empty()) {
        script.error = failures.front();
        failures.pop_front();
    }
    return script;
}

QCoro::Task<void> FakeDeviceProvider::wait(Gate *gate)
{
    if (!gate || gate->isOpen())
        co_return;
    // Counts the calls held at a closed gate; an open or null gate never gets here.
    ++m_waiting;
    co_await passGate(gate);
    --m_waiting;
}

QCoro::Task<QList<InstalledApp>> FakeDeviceProvider::apps(bool includeSystem)
{
    m_calls.append(QStringLiteral("apps(%1)").arg(includeSystem ? QStringLiteral("true") : QStringLiteral("false")));
    const Script script = take(Op::apps);
    co_await wait(script.gate);
    if (script.error)
        std::rethrow_exception(script.error);
    // Copied after the wait, so a list set while the call was held is the one returned.
    QList<InstalledApp> answer = m_apps;
    co_return answer;
}

QCoro::Task<QHash<QString, AppSizes>> FakeDeviceProvider::sizes(QStringList bundleIDs)
{
    m_calls.append(QStringLiteral("sizes(%1)").arg(bundleIDs.join(u',')));
    const Script script = take(Op::sizes);
    co_await wait(script.gate);
    if (script.error)
        std::rethrow_exception(script.error);
    QHash<QString, AppSizes> answer;
    for (const QString &id : bundleIDs) {
        // An unknown id is left out of the answer, not reported as zero.
        if (const auto found = m_sizes.constFind(id); found != m_sizes.cend())
            answer.insert(id, *found);
    }
    co_return answer;
}

QCoro::Task<void> FakeDeviceProvider::deleteApp(QString bundleID)
{
    m_calls.append(QStringLiteral("deleteApp(%1)").arg(bundleID));
    const Script script = take(Op::deleteApp);
    co_await wait(script.gate);
    if (script.error)
        std::rethrow_exception(script.error);
    if (const auto failure = m_deleteFailures.constFind(bundleID); failure != m_deleteFailures.cend())
        std::rethrow_exception(*failure);
    m_apps.removeIf([&bundleID](const InstalledApp &app) { return app.bundleID == bundleID; });
    m_sizes.remove(bundleID);
}

} // namespace brindlecap::test
