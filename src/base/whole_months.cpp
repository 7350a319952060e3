#include "whole_months.h"

#include <algorithm>
#include <limits>

namespace brindlecap {

int wholeMonths(const QDateTime &from, const QDateTime &to, const QTimeZone &zone)
{
    if (!from.isValid() || !to.isValid() || !zone.isValid())
        return 0;
    const QDateTime start = from.toTimeZone(zone);
    const QDateTime end = to.toTimeZone(zone);
    const qint64 estimate = (qint64(end.date().year()) - start.date().year()) * 12
        + (end.date().month() - start.date().month());
    // QDateTime spans far more months than an int holds; such spans are
    // nothing a store date produces, so they are not refined.
    constexpr qint64 limit = std::numeric_limits<int>::max() - 1;
    if (estimate >= limit || estimate <= -limit)
        return int(std::clamp(estimate, -limit, limit));

    // The estimate is off by at most one in either direction (day and time
    // of month); an addition past the representable range is invalid and
    // ends the search.
    int months = int(estimate);
    while (true) {
        const QDateTime candidate = start.addMonths(months);
        if (!candidate.isValid() || candidate <= end)
            break;
        --months;
    }
    while (true) {
        const QDateTime candidate = start.addMonths(months + 1);
        if (!candidate.isValid() || candidate > end)
            break;
        ++months;
    }
    return months;
}

} // namespace brindlecap
