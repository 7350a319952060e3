#include "format_file_bytes.h"

#include <QStringList>

namespace brindlecap {

QString formatFileBytes(qint64 bytes, const QLocale &locale)
{
    // Unsigned 128-bit arithmetic: |INT64_MIN| and the scaled values fit, and
    // exact halves round the same on every machine.
    using Wide = unsigned __int128;
    const bool negative = bytes < 0;
    const Wide magnitude = negative ? Wide(-(bytes + 1)) + 1 : Wide(bytes);

    if (magnitude < 1000) {
        const QString number = locale.toString(bytes);
        return number + (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    }

    static const QStringList units = {QStringLiteral("kB"), QStringLiteral("MB"), QStringLiteral("GB"),
                                      QStringLiteral("TB"), QStringLiteral("PB"), QStringLiteral("EB")};
    Wide divisor = 1000;
    for (qsizetype unit = 0;; ++unit, divisor *= 1000) {
        const int decimals = unit == 0 ? 0 : 1;
        const Wide tenths = decimals == 0 ? 1 : 10;
        const Wide rounded = (magnitude * tenths + divisor / 2) / divisor;
        if (rounded >= 1000 * tenths && unit + 1 < units.size())
            continue;
        const double value = double(rounded) / double(tenths) * (negative ? -1.0 : 1.0);
        return locale.toString(value, 'f', decimals) + QLatin1Char(' ') + units.at(unit);
    }
}

} // namespace brindlecap
