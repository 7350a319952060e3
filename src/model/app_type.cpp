/*
 * Translates app types to and from their fixed texts and, separately, from the device's
 * capitalised spelling. The parser compares against what the writer returns, so the two cannot
 * drift apart, but a new type must join both the switch and the loop's list.
 */
#include "app_type.h"

namespace brindlecap {

QString appTypeText(AppType type)
{
    switch (type) {
    case AppType::user: return QStringLiteral("user");
    case AppType::system: return QStringLiteral("system");
    case AppType::other: return QStringLiteral("other");
    }
    Q_UNREACHABLE();
}

std::optional<AppType> appTypeFromText(const QString &text)
{
    for (AppType type : {AppType::user, AppType::system, AppType::other}) {
        if (text == appTypeText(type))
            return type;
    }
    return std::nullopt;
}

AppType appTypeFromApplicationType(const std::optional<QString> &applicationType, AppType whenMissing)
{
    if (!applicationType)
        return whenMissing;
    if (*applicationType == u"User")
        return AppType::user;
    if (*applicationType == u"System")
        return AppType::system;
    return AppType::other;
}

} // namespace brindlecap
