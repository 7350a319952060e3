#include "cell_text.h"

#include "date_formatters.h"
#include "format_file_bytes.h"

#include <QCoreApplication>

namespace brindlecap {

namespace {

struct CellText {
    Q_DECLARE_TR_FUNCTIONS(CellText)
};

} // namespace

QString placeholderText()
{
    return QStringLiteral("\u2014");
}

QString orPlaceholder(const QString &text)
{
    return text.isEmpty() ? placeholderText() : text;
}

QString orPlaceholder(const std::optional<QString> &text)
{
    return text ? *text : placeholderText();
}

QString dateOrPlaceholder(const std::optional<QDateTime> &date)
{
    return date ? mediumDateFormatter().string(*date) : placeholderText();
}

QString bytesOrPlaceholder(const std::optional<qint64> &bytes)
{
    return bytes ? formatFileBytes(*bytes) : placeholderText();
}

QString homeScreenTooltip(const std::optional<HomeScreenLocation> &location)
{
    if (!location)
        return CellText::tr("The Home Screen layout could not be read");
    if (location->place == HomeScreenLocation::Place::appLibrary)
        return CellText::tr("Removed from the Home Screen, still installed: find it in the App Library or by "
                            "searching");
    return CellText::tr("Where its icon is on the Home Screen");
}

QString insecureHTTPTooltip(const AppCapabilities::TransportSecurity &security, DomainLayout layout)
{
    if (security.allowsArbitraryLoads)
        return CellText::tr("App Transport Security is off: plain HTTP to any server");
    if (security.insecureDomains.isEmpty())
        return CellText::tr("HTTPS only");
    if (layout == DomainLayout::lines)
        return CellText::tr("Plain HTTP allowed for:\n%1").arg(security.insecureDomains.join(QLatin1Char('\n')));
    return CellText::tr("Plain HTTP allowed for %1").arg(security.insecureDomains.join(QStringLiteral(", ")));
}

} // namespace brindlecap
