/*
 * Loads the program's icon from an SVG in the Qt resources.
 */
#include "application_icon.h"

namespace brindlecap {

QIcon applicationIcon()
{
    return QIcon(QStringLiteral(":/brindlecap/brindlecap.svg"));
}

} // namespace brindlecap
