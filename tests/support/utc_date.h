/*
 * Builds date-times in UTC, at noon unless told otherwise, so results do not depend on the
 * machine's zone.
 */
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

namespace brindlecap::test {

inline QDateTime utc(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
}

} // namespace brindlecap::test
