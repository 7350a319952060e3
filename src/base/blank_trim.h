#pragma once

#include <QStringView>

namespace brindlecap {

// The text without the spaces (of every width) and tabs around it. Line
// breaks are kept: "1.2\n" keeps its line feed, and a break the user typed
// into a field is the user's to keep.
QStringView trimmedOfBlanks(QStringView text);

} // namespace brindlecap
