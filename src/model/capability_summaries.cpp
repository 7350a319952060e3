/*
 * Turns the fields of an AppCapabilities value into short display texts. The functions only read
 * their argument and keep no state, so they can be called in any order. privacySummary builds on
 * label, which builds on privacyPurposeLabel, while the URL scheme and transport security texts
 * share one helper that shortens long lists. Summaries that return an optional use nullopt for
 * nothing declared; the others always give a text.
 */
#include "capability_summaries.h"

#include <QStringList>

namespace brindlecap {

namespace {

const QString separator = QStringLiteral(", ");

// The first `shown` items, then " +N more" for the rest.
QString firstWithRemainder(const QStringList &items, qsizetype shown)
{
    // mid() stops at the end of the list, so a list no longer than `shown` is joined whole. With
    // `shown` 3, five items give three names and " +2 more"; exactly three items give no suffix.
    QString text = items.mid(0, shown).join(separator);
    if (items.size() > shown)
        text += QStringLiteral(" +%1 more").arg(items.size() - shown);
    return text;
}

} // namespace

QString privacyPurposeLabel(AppCapabilities::PrivacyPurpose purpose)
{
    using Purpose = AppCapabilities::PrivacyPurpose;
    switch (purpose) {
    case Purpose::camera: return QStringLiteral("Camera");
    case Purpose::microphone: return QStringLiteral("Microphone");
    case Purpose::contacts: return QStringLiteral("Contacts");
    case Purpose::photos: return QStringLiteral("Photos");
    case Purpose::location: return QStringLiteral("Location");
    case Purpose::tracking: return QStringLiteral("Tracking");
    }
    // The switch has no default, so a new purpose needs its own case; a value that got past it
    // would be undefined behaviour.
    Q_UNREACHABLE();
}

QString label(const AppCapabilities::PrivacyPrompt &prompt)
{
    QString text = privacyPurposeLabel(prompt.purpose);
    if (prompt.detail)
        text += QStringLiteral(" (") + *prompt.detail + u')';
    return text;
}

std::optional<QString> backgroundModesSummary(const AppCapabilities &capabilities)
{
    if (capabilities.backgroundModes.isEmpty())
        return std::nullopt;
    const auto &labels = AppCapabilities::backgroundModeLabels();
    QStringList shown;
    shown.reserve(capabilities.backgroundModes.size());
    // A mode without a label is shown under its raw identifier, so no declared mode drops out of
    // the text.
    for (const QString &mode : capabilities.backgroundModes)
        shown.append(labels.value(mode, mode));
    return shown.join(separator);
}

QString pushSummary(const AppCapabilities &capabilities)
{
    // Has to come before the next test: without entitlements the environment would be absent too,
    // and "No" would claim something that is not known.
    if (!capabilities.hasEntitlements)
        return QStringLiteral("\u2014");
    if (!capabilities.pushEnvironment)
        return QStringLiteral("No");
    const QString &environment = *capabilities.pushEnvironment;
    if (environment == u"production")
        return QStringLiteral("Yes");
    if (environment == u"development")
        return QStringLiteral("Development");
    return environment;
}

std::optional<QString> privacySummary(const AppCapabilities &capabilities)
{
    if (capabilities.privacyPrompts.isEmpty())
        return std::nullopt;
    QStringList labels;
    labels.reserve(capabilities.privacyPrompts.size());
    for (const auto &prompt : capabilities.privacyPrompts)
        labels.append(label(prompt));
    return labels.join(separator);
}

std::optional<QString> deviceFamiliesSummary(const AppCapabilities &capabilities, std::optional<bool> onIPad)
{
    // Other family numbers are ignored, so a list holding only 3 ends in nullopt just like an
    // empty one.
    const bool iPhone = capabilities.deviceFamilies.contains(1);
    const bool iPad = capabilities.deviceFamilies.contains(2);
    if (iPad)
        return iPhone ? QStringLiteral("iPhone & iPad") : QStringLiteral("iPad only");
    // An unknown viewing device counts as not an iPad, so the note is left out.
    if (iPhone)
        return onIPad.value_or(false) ? QStringLiteral("iPhone only \u00B7 compatibility mode") : QStringLiteral("iPhone only");
    return std::nullopt;
}

std::optional<QString> urlSchemesSummary(const AppCapabilities &capabilities)
{
    if (capabilities.urlSchemes.isEmpty())
        return std::nullopt;
    return firstWithRemainder(capabilities.urlSchemes, 3);
}

QString transportSecuritySummary(const AppCapabilities &capabilities)
{
    const auto &security = capabilities.transportSecurity;
    // The widest exception wins. Named domains hide the web content and media flags: one domain
    // a.com with the media flag set shows just "a.com".
    if (security.allowsArbitraryLoads)
        return QStringLiteral("Any server");
    if (!security.insecureDomains.isEmpty())
        return firstWithRemainder(security.insecureDomains, 2);
    QStringList allowed;
    if (security.allowsArbitraryLoadsInWebContent)
        allowed.append(QStringLiteral("Web content"));
    if (security.allowsArbitraryLoadsForMedia)
        allowed.append(QStringLiteral("Media"));
    return allowed.isEmpty() ? QStringLiteral("No") : allowed.join(separator);
}

QString iCloudSummary(const AppCapabilities &capabilities)
{
    if (!capabilities.hasEntitlements)
        return QStringLiteral("\u2014");
    if (capabilities.iCloudServices.isEmpty())
        return QStringLiteral("No");
    return capabilities.iCloudServices.join(QStringLiteral(", "));
}

QString fileSharingSummary(const AppCapabilities &capabilities)
{
    // opensDocumentsInPlace matters only once file sharing is on; alone it still gives "No".
    if (!capabilities.fileSharing)
        return QStringLiteral("No");
    return capabilities.opensDocumentsInPlace ? QStringLiteral("Files app") : QStringLiteral("Finder");
}

} // namespace brindlecap
