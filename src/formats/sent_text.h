#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace brindlecap {

// Text as a device, a simulator or a tool sent it. Qt takes a U+FEFF at the
// start of UTF-8 for a byte order mark and drops it, in QString::fromUtf8
// and in QJsonDocument's strings alike; inside a value it is the sender's
// own character, so a version "\ufeff2.1" must not become "2.1".

// QString::fromUtf8, keeping a leading U+FEFF.
QString textFromUtf8(QByteArrayView utf8);

// The JSON text with a U+FEFF that opens a string, key or value, written as
// the escape \ufeff, which QJsonDocument keeps; the same bytes when no string
// opens with one. Everything else, invalid JSON included, is left as it is.
QByteArray withLeadingByteOrderMarksEscaped(QByteArray json);

} // namespace brindlecap
