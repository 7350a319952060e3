#include "device_menu.h"

#include "app_state.h"
#include "plain_label.h"

#include <QActionGroup>
#include <QFontMetrics>
#include <QStyle>

#include <algorithm>

namespace brindlecap {

DeviceMenu::DeviceMenu(const ViewEnvironment &env, QWidget *parent)
    : QMenu(parent)
    , m_env(env)
{
    connect(m_env.state, &AppState::devicesChanged, this, &DeviceMenu::postSync);
    connect(m_env.state, &AppState::selectedDeviceIDChanged, this, &DeviceMenu::postSync);
    sync();
}

QString DeviceMenu::title(const DeviceDescriptor &device)
{
    if (device.osVersion.isEmpty())
        return device.name;
    return device.name + QStringLiteral(" \u00B7 ") + device.osVersion;
}

Symbol DeviceMenu::symbol(const DeviceDescriptor &device)
{
    const bool iPad = isIPad(device);
    if (device.kind == DeviceKind::simulator)
        return iPad ? Symbol::ipadBadgePlay : Symbol::iphoneGen3BadgePlay;
    return iPad ? Symbol::ipad : Symbol::iphone;
}

// Choosing an item writes the selection, whose signal arrives while the
// item is still emitting `triggered`: rebuilding then would delete it under
// its own feet. One rebuild per event-loop turn also folds a burst of
// device-list changes into one.
void DeviceMenu::postSync()
{
    if (m_syncPosted)
        return;
    m_syncPosted = true;
    QMetaObject::invokeMethod(this, &DeviceMenu::sync, Qt::QueuedConnection);
}

void DeviceMenu::sync()
{
    m_syncPosted = false;
    clear();
    for (QActionGroup *group : findChildren<QActionGroup *>(Qt::FindDirectChildrenOnly))
        delete group;
    setMinimumWidth(0);

    const QList<DeviceDescriptor> devices = m_env.state->devices();
    if (devices.isEmpty()) {
        const std::optional<QString> reason = m_env.state->registry()->usbUnavailableReason();
        // Both texts are shown as they are: the reason comes from the system.
        QAction *none = addAction(escapeMnemonic(reason.value_or(QStringLiteral("No iPhone, iPad or booted simulator"))));
        none->setEnabled(false);
        return;
    }

    QList<DeviceDescriptor> usb;
    QList<DeviceDescriptor> simulators;
    for (const DeviceDescriptor &device : devices)
        (device.kind == DeviceKind::usb ? usb : simulators).append(device);

    auto *group = new QActionGroup(this);
    group->setExclusive(true);
    const std::optional<QString> selected = m_env.state->selectedDeviceID();
    QStringList headers;
    const auto addSectionOf = [&](const QString &header, const QList<DeviceDescriptor> &list) {
        if (list.isEmpty())
            return;
        headers.append(header);
        addSection(header);
        for (const DeviceDescriptor &device : list) {
            QAction *item = addAction(symbolIcon(symbol(device)), escapeMnemonic(title(device)));
            item->setCheckable(true);
            item->setChecked(selected == device.id);
            item->setData(device.id);
            item->setProperty("symbol", symbolName(symbol(device)));
            group->addAction(item);
            const QString id = device.id;
            connect(item, &QAction::triggered, m_env.state, [state = m_env.state, id] { state->setSelectedDeviceID(id); });
        }
    };
    addSectionOf(tr("iPhone & iPad (USB)"), usb);
    addSectionOf(tr("Simulators"), simulators);
    fitSectionTitles(headers);
}

// Fusion sizes a menu from its items alone and clips a section title that is
// wider than all of them ("iPhone & iPad (USI" over one short name).
void DeviceMenu::fitSectionTitles(const QStringList &headers)
{
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QString &header : headers)
        widest = std::max(widest, metrics.horizontalAdvance(header));
    // Fusion insets a section title by 5 px at 96 dpi; the same again keeps
    // its end off the frame.
    const int titleInset = qRound(5 * logicalDpiX() / 96.0);
    const int frame = style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, this);
    const int margin = style()->pixelMetric(QStyle::PM_MenuHMargin, nullptr, this);
    const QMargins contents = contentsMargins();
    setMinimumWidth(widest + 3 * titleInset + 2 * (frame + margin) + contents.left() + contents.right());
}

} // namespace brindlecap
