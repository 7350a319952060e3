#pragma once

#include <QString>

namespace brindlecap {

// The "plain" order: canonical (NFC) forms compared by code point. Not
// QString's operator<, which compares UTF-16 units and so puts U+1F600
// before U+FFFD.
bool codePointLess(const QString &a, const QString &b);

// The order of app names: case-insensitive in the default locale. Safe on
// any thread (each thread keeps its own collator).
bool localizedCaseInsensitiveLess(const QString &a, const QString &b);

// The order of file names: case-insensitive, runs of digits by their value
// ("1.9" before "1.10"), the default locale for the rest. Negative, zero or
// positive like a three-way comparison. Safe on any thread.
int naturalCompare(const QString &a, const QString &b);

} // namespace brindlecap
