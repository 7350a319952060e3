#pragma once

#include <QDateTime>
#include <QTimeZone>

namespace brindlecap {

// The largest m for which `from` plus m calendar months (Gregorian, local
// wall-clock time in `zone`, month ends clamped) does not pass `to`; negative
// when `from` lies after `to`, 0 when either date is invalid.
int wholeMonths(const QDateTime &from, const QDateTime &to, const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace brindlecap
