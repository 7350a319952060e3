#include "format_file_bytes.h"

#include <QCoreApplication>

#include <array>

namespace brindlecap {

namespace {

struct FileSizeText {
    Q_DECLARE_TR_FUNCTIONS(FileSize)
};

const std::array units = {QT_TRANSLATE_NOOP("FileSize", "%1 kB"), QT_TRANSLATE_NOOP("FileSize", "%1 MB"),
                          QT_TRANSLATE_NOOP("FileSize", "%1 GB"), QT_TRANSLATE_NOOP("FileSize", "%1 TB"),
                          QT_TRANSLATE_NOOP("FileSize", "%1 PB"), QT_TRANSLATE_NOOP("FileSize", "%1 EB")};

} // namespace

QString formatFileBytes(qint64 bytes, const QLocale &locale)
{
    // Unsigned 128-bit arithmetic: |INT64_MIN| and the scaled values fit, and
    // exact halves round the same on every machine.
    using Wide = unsigned __int128;
    const bool negative = bytes < 0;
    const Wide magnitude = negative ? Wide(-(bytes + 1)) + 1 : Wide(bytes);

    // The number is the caller's locale's; the count only picks the form.
    if (magnitude < 1000)
        return FileSizeText::tr("%1 byte(s)", nullptr, int(magnitude)).arg(locale.toString(bytes));

    Wide divisor = 1000;
    for (size_t unit = 0;; ++unit, divisor *= 1000) {
        const int decimals = unit == 0 ? 0 : 1;
        const Wide tenths = decimals == 0 ? 1 : 10;
        const Wide rounded = (magnitude * tenths + divisor / 2) / divisor;
        if (rounded >= 1000 * tenths && unit + 1 < units.size())
            continue;
        const double value = double(rounded) / double(tenths) * (negative ? -1.0 : 1.0);
        return FileSizeText::tr(units.at(unit)).arg(locale.toString(value, 'f', decimals));
    }
}

} // namespace brindlecap
