#include "version_number.h"

#include "blank_trim.h"
#include "value_hash.h"

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

#include <charconv>
#include <string>

namespace brindlecap {

namespace {

char32_t firstCodePoint(QStringView text)
{
    if (text.size() >= 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

// Any numeral counts, not only decimal digits: Han numerals are letters to
// QChar::isNumber but still end the run here, so "1三" is not read as 1.
bool isNumeric(char32_t codePoint)
{
    return u_getIntPropertyValue(UChar32(codePoint), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The leading run of numeric characters, as ASCII digits; nullopt when a
// character of the run is anything else (a superscript, a digit with a
// combining mark, another script's digit). An empty run gives "".
std::optional<std::string> numericRun(QStringView part)
{
    std::string digits;
    if (isAscii(part)) {
        // In ASCII each character is its own cluster and only 0-9 are numeric.
        for (QChar c : part) {
            if (!isAsciiDigit(c))
                break;
            digits += char(c.unicode());
        }
        return digits;
    }

    const QString owned = part.toString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, owned);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1 && start < owned.size();
         end = finder.toNextBoundary()) {
        const QStringView cluster = QStringView(owned).sliced(start, end - start);
        if (!isNumeric(firstCodePoint(cluster)))
            break;
        if (cluster.size() != 1 || !isAsciiDigit(cluster[0]))
            return std::nullopt;
        digits += char(cluster[0].unicode());
        start = end;
    }
    return digits;
}

std::optional<qint64> partValue(QStringView part)
{
    const auto digits = numericRun(part);
    if (!digits || digits->empty())
        return std::nullopt;
    qint64 value = 0;
    const char *end = digits->data() + digits->size();
    const auto [ptr, error] = std::from_chars(digits->data(), end, value);
    if (error != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

bool startsWith(const QList<qint64> &list, const QList<qint64> &prefix)
{
    return list.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), list.begin());
}

} // namespace

std::optional<VersionNumber> VersionNumber::parse(QStringView text)
{
    const QStringView trimmed = trimmedOfBlanks(text);
    if (trimmed.isEmpty())
        return std::nullopt;

    QList<qint64> components;
    // Empty parts are kept so that "1..2", "1." and ".5" are refused.
    for (QStringView part : trimmed.split(u'.', Qt::KeepEmptyParts)) {
        const auto value = partValue(part);
        if (!value)
            return std::nullopt;
        components.append(*value);
    }
    while (components.size() > 1 && components.last() == 0)
        components.removeLast();
    return VersionNumber{components, trimmed.toString()};
}

const VersionNumber &VersionNumber::zero()
{
    static const VersionNumber value = *parse(u"0");
    return value;
}

std::strong_ordering VersionNumber::operator<=>(const VersionNumber &other) const
{
    const qsizetype length = std::max(components.size(), other.components.size());
    for (qsizetype i = 0; i < length; ++i) {
        const qint64 mine = components.value(i, 0);
        const qint64 theirs = other.components.value(i, 0);
        if (mine != theirs)
            return mine <=> theirs;
    }
    return std::strong_ordering::equal;
}

VersionComparison VersionNumber::compareInstalled(std::optional<QString> shortVersion, std::optional<QString> build,
                                                  std::optional<QString> store)
{
    if (!shortVersion || !store)
        return VersionComparison::unknown;
    const auto storeVersion = parse(*store);
    if (!storeVersion)
        return VersionComparison::unknown;
    const auto installed = parse(*shortVersion);
    if (!installed)
        return VersionComparison::unknown;
    if (*installed == *storeVersion)
        return VersionComparison::same;

    // Some apps show a short "1.2" and keep the store's "1.2.5" in the build,
    // whole or as its last part.
    if (const auto buildVersion = build ? parse(*build) : std::nullopt) {
        if (*buildVersion == *storeVersion)
            return VersionComparison::same;
        // Joining the texts, not the components: "1.2.0" + "5" is 1.2.0.5.
        const auto joined = parse(QString(*shortVersion + u'.' + buildVersion->raw));
        if (joined && *joined == *storeVersion)
            return VersionComparison::same;
        if (storeVersion->components.size() >= 2 && startsWith(buildVersion->components, storeVersion->components))
            return VersionComparison::same;
    }

    // The installed version is a more precise form of the store's.
    if (storeVersion->components.size() >= 2 && startsWith(installed->components, storeVersion->components))
        return VersionComparison::same;

    // A date-like "2024" against a dotted "1.5" says nothing about which is newer.
    if (shortVersion->contains(u'.') != storeVersion->raw.contains(u'.'))
        return VersionComparison::unknown;

    return *installed < *storeVersion ? VersionComparison::storeNewer : VersionComparison::installedNewer;
}

size_t qHash(const VersionNumber &version, size_t seed) noexcept
{
    return hashFields(seed, version.components);
}

} // namespace brindlecap
