#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace brindlecap::Iso8601 {

enum class Fraction { forbidden, allowed };

// "2026-12-15T02:17:36Z": UTC, whole seconds.
QString format(const QDateTime &date);

// Exactly YYYY-MM-DDTHH:MM:SS[.digits](Z|±HH:MM), in UTC. A fraction is
// accepted only when allowed and is kept to the millisecond.
std::optional<QDateTime> parse(QStringView text, Fraction fraction = Fraction::forbidden);

} // namespace brindlecap::Iso8601
