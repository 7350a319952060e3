/*
 * Compares two property-list values recursively and describes the first mismatch, for use in test
 * messages. The kind is checked first, so the later branches can convert both sides alike. Lists
 * and maps call the function again for each element with a longer path, and the first difference
 * found ends the walk. The result names the place, such as root.apps[2], and mostly just the
 * actual value.
 */
#pragma once

#include "plist_value.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <optional>

namespace brindlecap::test {

// Where two property-list values first differ, or nothing when they are the
// same kind by kind. QVariant's operator== compares numbers across types
// (qint64 5 == double 5), and the readers care about the exact kind. Reals
// count as the same when equal with the same sign, or both NaN.
inline std::optional<QString> plistDifference(const PlistValue &actual, const PlistValue &expected,
                                              const QString &at = QStringLiteral("root"))
{
    if (actual.typeId() != expected.typeId() || actual.isValid() != expected.isValid()) {
        return at + QStringLiteral(": kind ") + QString::fromLatin1(actual.typeName()) + QStringLiteral(" instead of ")
            + QString::fromLatin1(expected.typeName());
    }
    switch (expected.typeId()) {
    case QMetaType::QVariantList: {
        const QVariantList a = actual.toList();
        const QVariantList e = expected.toList();
        // Sizes must match before the loop, which indexes both lists by the expected size.
        if (a.size() != e.size())
            return at + QStringLiteral(": %1 elements").arg(a.size());
        for (qsizetype i = 0; i < e.size(); ++i) {
            if (auto difference = plistDifference(a[i], e[i], at + QLatin1Char('[') + QString::number(i) + QLatin1Char(']')))
                return difference;
        }
        return std::nullopt;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap a = actual.toMap();
        const QVariantMap e = expected.toMap();
        // QVariantMap keeps its keys sorted, so the order of insertion makes no difference. Equal
        // key lists also ensure that each lookup below finds an entry.
        if (a.keys() != e.keys())
            return at + QStringLiteral(": keys ") + a.keys().join(QLatin1Char(','));
        for (auto it = e.cbegin(); it != e.cend(); ++it) {
            if (auto difference = plistDifference(a.value(it.key()), it.value(), at + QLatin1Char('.') + it.key()))
                return difference;
        }
        return std::nullopt;
    }
    case QMetaType::Double: {
        const double a = actual.toDouble();
        const double e = expected.toDouble();
        // NaN never equals itself and 0.0 == -0.0 is true, so both cases need more than a plain
        // comparison.
        if ((std::isnan(a) && std::isnan(e)) || (a == e && std::signbit(a) == std::signbit(e)))
            return std::nullopt;
        // 17 significant digits tell any two different doubles apart.
        return at + QStringLiteral(": ") + QString::number(a, 'g', 17);
    }
    case QMetaType::QDateTime:
        // QDateTime's == compares instants only, so a local time and the same moment in UTC would
        // pass without the second check.
        if (actual.toDateTime() == expected.toDateTime()
            && actual.toDateTime().timeSpec() == expected.toDateTime().timeSpec())
            return std::nullopt;
        return at + QStringLiteral(": ") + actual.toDateTime().toString(Qt::ISODateWithMs);
    default:
        if (actual == expected)
            return std::nullopt;
        return at + QStringLiteral(": ") + actual.toString();
    }
}

} // namespace brindlecap::test
