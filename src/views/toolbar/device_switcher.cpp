#include "device_switcher.h"

#include "app_state.h"
#include "device_menu.h"
#include "plain_label.h"
#include "selected_device.h"
#include "symbol_icon.h"

namespace brindlecap {

namespace {

// Long enough for "Ada's iPhone 16 Pro Max"; longer names are elided so the
// toolbar keeps its room. The menu shows them in full.
constexpr int kTitleWidth = 240;

} // namespace

DeviceSwitcher::DeviceSwitcher(const ViewEnvironment &env, QWidget *parent)
    : QToolButton(parent)
    , m_env(env)
    , m_menu(new DeviceMenu(env, this))
{
    setObjectName(QStringLiteral("deviceSwitcher"));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setMenu(m_menu);
    setToolTip(tr("Switch between connected devices and booted simulators"));
    connect(m_env.state, &AppState::devicesChanged, this, &DeviceSwitcher::sync);
    connect(m_env.state, &AppState::selectedDeviceIDChanged, this, &DeviceSwitcher::sync);
    sync();
}

void DeviceSwitcher::sync()
{
    const std::optional<DeviceDescriptor> device = selectedDevice(*m_env.state);
    if (!device) {
        setText(tr("No device"));
        setSymbol(this, Symbol::iphoneSlash);
        return;
    }
    // Elided before escaping: cutting the escaped text could split "&&".
    const QString shown = fontMetrics().elidedText(device->name, Qt::ElideRight, kTitleWidth);
    setText(escapeMnemonic(shown));
    setSymbol(this, DeviceMenu::symbol(*device));
}

} // namespace brindlecap
