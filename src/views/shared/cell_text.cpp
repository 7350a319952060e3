/*
 * Turns optional values into display text, with a dash for a missing one, and picks the tooltips
 * for Home Screen places and plain HTTP access. The functions keep no state between calls.
 */
#include "cell_text.h"

#include "date_formatters.h"
#include "format_file_bytes.h"

namespace brindlecap {

QString placeholderText()
{
    return QStringLiteral("\u2014");
}

QString orPlaceholder(const QString &text)
{
    return text.isEmpty() ? placeholderText() : text;
}

// Only a missing optional gives the dash: an empty string that is present comes back empty, unlike
// in the overload above.
QString orPlaceholder(const std::optional<QString> &text)
{
    return text ? *text : placeholderText();
}

QString dateOrPlaceholder(const std::optional<QDateTime> &date)
{
    return date ? mediumDateFormatter().string(*date) : placeholderText();
}

// Zero is a value and not an absence, so it is formatted like other sizes.
QString bytesOrPlaceholder(const std::optional<qint64> &bytes)
{
    return bytes ? formatFileBytes(*bytes) : placeholderText();
}

QString homeScreenTooltip(const std::optional<HomeScreenLocation> &location)
{
    if (!location)
        return QStringLiteral("The Home Screen layout could not be read");
    if (location->place == HomeScreenLocation::Place::appLibrary)
        return QStringLiteral("Removed from the Home Screen, still installed: find it in the App Library or by "
                              "searching");
    return QStringLiteral("Where its icon is on the Home Screen");
}

QString insecureHTTPTooltip(const AppCapabilities::TransportSecurity &security, DomainLayout layout)
{
    // Tested first because it outweighs the domain list: with arbitrary loads allowed, listed
    // domains are not named.
    if (security.allowsArbitraryLoads)
        return QStringLiteral("App Transport Security is off: plain HTTP to any server");
    if (security.insecureDomains.isEmpty())
        return QStringLiteral("HTTPS only");
    if (layout == DomainLayout::lines)
        return QStringLiteral("Plain HTTP allowed for:\n") + security.insecureDomains.join(QLatin1Char('\n'));
    return QStringLiteral("Plain HTTP allowed for ") + security.insecureDomains.join(QStringLiteral(", "));
}

} // namespace brindlecap
