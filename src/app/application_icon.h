#pragma once

#include <QIcon>

namespace brindlecap {

// The program's own icon. The desktop entry names the same picture, which
// the install puts into the hicolor theme as "brindlecap".
QIcon applicationIcon();

} // namespace brindlecap
