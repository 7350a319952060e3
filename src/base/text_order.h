#pragma once

#include <QCollatorSortKey>
#include <QString>

namespace brindlecap {

// The "plain" order: canonical (NFC) forms compared by code point. Not
// QString's operator<, which compares UTF-16 units and so puts U+1F600
// before U+FFFD.
bool codePointLess(const QString &a, const QString &b);

// The order of app names: case-insensitive in the default locale. Safe on
// any thread (each thread keeps its own collator).
bool localizedCaseInsensitiveLess(const QString &a, const QString &b);

// localizedCaseInsensitiveLess as a key made once per text: key a compares
// below key b exactly when a sorts before b. A key is a value that may be
// compared on any thread, with keys made under the same default locale.
QCollatorSortKey localizedCaseInsensitiveSortKey(const QString &text);

// The order of file names: case-insensitive, runs of digits by their value
// ("1.9" before "1.10"), the default locale for the rest. Negative, zero or
// positive like a three-way comparison. Safe on any thread.
int naturalCompare(const QString &a, const QString &b);

// naturalCompare's order as a key made once and compared many times: two
// keys compare as naturalCompare compares their texts. Sorting thousands of
// names compares each one a dozen times or more. A key is a value that may
// be compared on any thread, with keys made under the same default locale.
QCollatorSortKey naturalSortKey(const QString &text);

} // namespace brindlecap
