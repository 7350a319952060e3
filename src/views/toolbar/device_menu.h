#pragma once

#include "device_descriptor.h"
#include "symbol_icon.h"
#include "view_environment.h"

#include <QMenu>

namespace brindlecap {

// The choice of device: the USB devices, then the booted simulators, each
// under its own header, with the selected one checked. It serves both the
// toolbar switcher and the Device menu's "Switch Device".
class DeviceMenu : public QMenu
{
    Q_OBJECT

public:
    explicit DeviceMenu(const ViewEnvironment &env, QWidget *parent = nullptr);

    // The menu's own title stays reachable beside the device's.
    using QMenu::title;
    // "Ada's iPad · iOS 18.2", or the name alone while the version is unknown.
    static QString title(const DeviceDescriptor &device);
    static Symbol symbol(const DeviceDescriptor &device);

    // Rebuilds the items from the state now.
    void sync();

private:
    void postSync();
    void fitSectionTitles(const QStringList &headers);

    ViewEnvironment m_env;
    bool m_syncPosted = false;
};

} // namespace brindlecap
