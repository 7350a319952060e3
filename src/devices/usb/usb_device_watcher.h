#pragma once

#include "device_descriptor.h"
#include "device_ref.h"
#include "mobile_device_abi.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace brindlecap {

class MobileDevice;

// The iPhones and iPads attached over USB. Every attach and detach is
// applied on the main thread; each listed device's handle carries one
// framework reference of the watcher's until the device is detached.
class USBDeviceWatcher : public QObject
{
    Q_OBJECT

public:
    struct Entry {
        DeviceRef ref;
        DeviceDescriptor descriptor; // "Device" with no OS version or model until identified
        bool identified = false;     // also true when identification failed

        bool operator==(const Entry &) const = default;
    };

    explicit USBDeviceWatcher(std::shared_ptr<const MobileDevice> md, QObject *parent = nullptr);
    ~USBDeviceWatcher() override;

    // Subscribes to device notifications once. A failure is kept in
    // lastError() and the next call tries again.
    void start();

    QHash<QString, Entry> entries() const { return m_entries; }
    std::optional<QString> lastError() const { return m_lastError; }

signals:
    void entriesChanged();
    void lastErrorChanged();

private:
    static void notificationCallback(const md_notification *info, void *context);
    static QCoro::Task<void> identify(QPointer<USBDeviceWatcher> watcher, std::shared_ptr<const MobileDevice> md,
                                      QString udid, DeviceRef device);

    void handle(quint32 kind, md_device_ref device);
    void deviceAttached(md_device_ref device);
    void deviceDetached(md_device_ref device);
    std::optional<QString> copyUDID(md_device_ref device) const;
    void setLastError(const QString &text);

    std::shared_ptr<const MobileDevice> m_md;
    QHash<QString, Entry> m_entries;
    std::optional<QString> m_lastError;
    std::optional<md_subscription_ref> m_subscription;
};

} // namespace brindlecap
