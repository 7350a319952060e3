#pragma once

#include "view_environment.h"

#include <QToolButton>

namespace brindlecap {

class DeviceMenu;

// The toolbar's device choice: the selected device's name and symbol, with
// a DeviceMenu as its pull-down.
class DeviceSwitcher : public QToolButton
{
    Q_OBJECT

public:
    explicit DeviceSwitcher(const ViewEnvironment &env, QWidget *parent = nullptr);

    DeviceMenu *deviceMenu() const { return m_menu; }

    void sync();

private:
    ViewEnvironment m_env;
    DeviceMenu *m_menu = nullptr;
};

} // namespace brindlecap
