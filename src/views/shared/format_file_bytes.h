#pragma once

#include <QLocale>
#include <QString>

namespace brindlecap {

// A byte count in decimal units as file sizes are shown: "999 bytes",
// "12 kB", "1.2 MB". Kilobytes have no decimals, larger units one, rounded
// half away from zero; a value that would round to 1000 takes the next unit.
// QLocale::formattedDataSize is not used: it writes "1 bytes" and
// "1,000.0 kB".
QString formatFileBytes(qint64 bytes, const QLocale &locale = QLocale());

} // namespace brindlecap
