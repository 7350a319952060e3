#pragma once

#include <QByteArrayView>
#include <QString>

namespace brindlecap {

// A dictionary key from its UTF-8 bytes, as textFromUtf8 gives it. The
// same few dozen keys come back in every app's records, so each thread keeps
// recent ones and hands out shared copies: one allocation (and one free)
// fewer per key read. Empty and long keys are converted each time.
QString sharedKey(QByteArrayView utf8);

} // namespace brindlecap
