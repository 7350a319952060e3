#pragma once

#include <QString>

#include <ostream>

// Readable Qt texts in GoogleTest failure messages (QString lives in the
// global namespace, so the printer must too).
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
