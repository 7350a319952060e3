#include "app_list_scanner.h"

#include "compact_json_reader.h"
#include "sent_text.h"
#include "simctl_app_record.h"

#include <QLatin1StringView>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace brindlecap::AppListScanner {

namespace {

// Far deeper than any app list nests; the decoder's own limit lies beyond.
constexpr int maxDepth = 64;
// Numbers are only stepped over. Within these bounds every number the
// scanner accepts is finite for the decoder, which refuses infinite ones.
constexpr qsizetype maxMantissaDigits = 40;
constexpr qsizetype maxExponentDigits = 2;

constexpr QByteArrayView byteOrderMark("\xEF\xBB\xBF");

// A string as it stands in the text, between its quotes.
struct RawString {
    QByteArrayView bytes;
    bool escaped = false;
};

// The four texts a located app is made of.
enum Slot { displayNameSlot, nameSlot, pathSlot, dataContainerSlot, slotCount, noSlot = slotCount };

enum class Kind { text, textMap, textList };

struct KnownKey {
    QLatin1StringView name;
    Kind kind;
    Slot slot;
};

// Every key a record decodes, with the JSON type it must hold: a value of
// another type anywhere fails the whole list, so each is checked in every
// record, wanted or not.
constexpr std::array<KnownKey, 18> knownKeys{{
    {QLatin1StringView("ApplicationType"), Kind::text, noSlot},
    {QLatin1StringView("Bundle"), Kind::text, noSlot},
    {QLatin1StringView("BundleContainer"), Kind::text, noSlot},
    {QLatin1StringView("CFBundleDisplayName"), Kind::text, displayNameSlot},
    {QLatin1StringView("CFBundleExecutable"), Kind::text, noSlot},
    {QLatin1StringView("CFBundleIdentifier"), Kind::text, noSlot},
    {QLatin1StringView("CFBundleName"), Kind::text, nameSlot},
    {QLatin1StringView("CFBundleShortVersionString"), Kind::text, noSlot},
    {QLatin1StringView("CFBundleVersion"), Kind::text, noSlot},
    {QLatin1StringView("DataContainer"), Kind::text, dataContainerSlot},
    {QLatin1StringView("GroupContainers"), Kind::textMap, noSlot},
    {QLatin1StringView("IsAppClip"), Kind::text, noSlot},
    {QLatin1StringView("IsDeveloperApp"), Kind::text, noSlot},
    {QLatin1StringView("IsFirstParty"), Kind::text, noSlot},
    {QLatin1StringView("IsHidden"), Kind::text, noSlot},
    {QLatin1StringView("IsRemovable"), Kind::text, noSlot},
    {QLatin1StringView("Path"), Kind::text, pathSlot},
    {QLatin1StringView("SBAppTags"), Kind::textList, noSlot},
}};

int knownKeyIndex(QByteArrayView key)
{
    for (size_t i = 0; i < knownKeys.size(); ++i) {
        const QLatin1StringView name = knownKeys[i].name;
        if (name.size() == key.size() && std::memcmp(name.data(), key.data(), size_t(key.size())) == 0)
            return int(i);
    }
    return -1;
}

// A key the decoder reads as exactly its bytes. An escape could spell a known
// key or another app's identifier; a leading byte order mark is dropped by
// the decoder.
bool isPlainKey(const RawString &key)
{
    return !key.escaped && !key.bytes.startsWith(byteOrderMark);
}

using Captured = std::array<std::optional<RawString>, slotCount>;

// Checks the text as it walks it; every method answers false where the text
// is malformed or the scanner is not sure, and the scan then ends.
class Scanner
{
public:
    explicit Scanner(QByteArrayView text)
        : m_pos(text.data())
        , m_end(text.data() + text.size())
    {
    }

    std::optional<QList<InstalledApp>> scan(const QSet<QString> &wanted);

private:
    void skipSpace()
    {
        while (m_pos != m_end && (*m_pos == ' ' || *m_pos == '\n' || *m_pos == '\r' || *m_pos == '\t'))
            ++m_pos;
    }

    // The next token starts with c; white space before it is skipped.
    bool peek(char c)
    {
        skipSpace();
        return m_pos != m_end && *m_pos == c;
    }

    bool consume(char c)
    {
        if (!peek(c))
            return false;
        ++m_pos;
        return true;
    }

    bool string(RawString &out);
    bool escape();
    bool number();
    bool literal(QByteArrayView word);
    bool value(int depth);
    bool textValue(std::optional<RawString> &out);
    bool textMap(int depth);
    bool textList(int depth);
    bool record(int depth, Captured &captured);

    // An object's members: `member` reads each one's key, ":" and value.
    template <typename Member>
    bool members(int depth, Member member)
    {
        if (depth > maxDepth || !consume('{'))
            return false;
        if (consume('}'))
            return true;
        do {
            RawString key;
            if (!string(key) || !consume(':') || !member(key))
                return false;
        } while (consume(','));
        return consume('}');
    }

    const char *m_pos;
    const char *m_end;
};

bool Scanner::string(RawString &out)
{
    if (!consume('"'))
        return false;
    const char *const start = m_pos;
    bool escaped = false;
    uchar highBits = 0;
    for (;;) {
        const auto *quote = static_cast<const char *>(std::memchr(m_pos, '"', size_t(m_end - m_pos)));
        if (!quote)
            return false;
        // Most strings hold no escape: one pass over them that the compiler
        // can vectorise, and a second only for those that do.
        uchar escapeOrControl = 0;
        for (const char *p = m_pos; p != quote; ++p) {
            const uchar c = uchar(*p);
            escapeOrControl |= uchar(c == '\\' || c < 0x20);
            highBits |= c;
        }
        if (!escapeOrControl) {
            m_pos = quote + 1;
            break;
        }
        const char *p = m_pos;
        while (*p != '\\') {
            // A raw control character: the decoder takes some; left to it.
            if (uchar(*p) < 0x20)
                return false;
            ++p;
        }
        escaped = true;
        m_pos = p + 1;
        if (!escape())
            return false;
        // The quote found may have been the escaped one: look again from here.
    }
    out = RawString{QByteArrayView(start, m_pos - 1 - start), escaped};
    // Escapes are ASCII, so the text as it stands must be valid UTF-8.
    return highBits < 0x80 || out.bytes.isValidUtf8();
}

// The escapes JSON defines. The decoder also takes any other character after
// a backslash as itself; that is left to it.
bool Scanner::escape()
{
    if (m_pos == m_end)
        return false;
    switch (*m_pos++) {
    case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
        return true;
    case 'u':
        break;
    default:
        return false;
    }
    if (m_end - m_pos < 4)
        return false;
    for (int i = 0; i < 4; ++i, ++m_pos) {
        const char c = *m_pos;
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// Strict JSON numbers only: the decoder takes more ("1.", ".5"), which is
// left to it.
bool Scanner::number()
{
    const auto digits = [this](const char *p) {
        while (p != m_end && *p >= '0' && *p <= '9')
            ++p;
        return p;
    };
    const char *p = m_pos;
    if (p != m_end && *p == '-')
        ++p;
    if (p == m_end || *p < '0' || *p > '9')
        return false;
    const char *integerEnd = *p == '0' ? p + 1 : digits(p);
    qsizetype mantissa = integerEnd - p;
    p = integerEnd;
    if (p != m_end && *p == '.') {
        const char *fraction = p + 1;
        p = digits(fraction);
        if (p == fraction)
            return false;
        mantissa += p - fraction;
    }
    if (p != m_end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p != m_end && (*p == '+' || *p == '-'))
            ++p;
        const char *exponent = p;
        p = digits(exponent);
        if (p == exponent || p - exponent > maxExponentDigits)
            return false;
    }
    if (mantissa > maxMantissaDigits)
        return false;
    m_pos = p;
    return true;
}

bool Scanner::literal(QByteArrayView word)
{
    if (m_end - m_pos < word.size() || std::memcmp(m_pos, word.data(), size_t(word.size())) != 0)
        return false;
    m_pos += word.size();
    return true;
}

bool Scanner::value(int depth)
{
    skipSpace();
    if (m_pos == m_end)
        return false;
    switch (*m_pos) {
    case '"': {
        RawString ignored;
        return string(ignored);
    }
    case '{':
        return members(depth + 1, [this, depth](const RawString &) { return value(depth + 1); });
    case '[':
        if (depth + 1 > maxDepth)
            return false;
        ++m_pos;
        if (consume(']'))
            return true;
        do {
            if (!value(depth + 1))
                return false;
        } while (consume(','));
        return consume(']');
    case 't':
        return literal("true");
    case 'f':
        return literal("false");
    case 'n':
        return literal("null");
    default:
        return number();
    }
}

// Text, or null, which leaves the field absent.
bool Scanner::textValue(std::optional<RawString> &out)
{
    if (peek('n'))
        return literal("null");
    RawString text;
    if (!peek('"') || !string(text))
        return false;
    out = text;
    return true;
}

bool Scanner::textMap(int depth)
{
    if (peek('n'))
        return literal("null");
    return members(depth + 1, [this](const RawString &) {
        RawString ignored;
        return peek('"') && string(ignored);
    });
}

bool Scanner::textList(int depth)
{
    if (peek('n'))
        return literal("null");
    if (depth + 1 > maxDepth || !consume('['))
        return false;
    if (consume(']'))
        return true;
    do {
        RawString ignored;
        if (!peek('"') || !string(ignored))
            return false;
    } while (consume(','));
    return consume(']');
}

bool Scanner::record(int depth, Captured &captured)
{
    quint32 seen = 0;
    return members(depth, [&](const RawString &key) {
        if (!isPlainKey(key))
            return false;
        const int index = knownKeyIndex(key.bytes);
        if (index < 0)
            return value(depth);
        // The decoder keeps one of two equal keys; which is its business.
        if (seen & (1u << index))
            return false;
        seen |= 1u << index;
        const KnownKey &known = knownKeys[size_t(index)];
        switch (known.kind) {
        case Kind::text: {
            std::optional<RawString> text;
            if (!textValue(text))
                return false;
            if (known.slot != noSlot)
                captured[known.slot] = text;
            return true;
        }
        case Kind::textMap:
            return textMap(depth);
        case Kind::textList:
            return textList(depth);
        }
        return false;
    });
}

// The text of a string as the decoder gives it; CompactJsonReader reads
// strings exactly as Qt's parser does, or fails. The decoder is handed the
// list with a mark that opens a string escaped, so that the mark stays: the
// same is done here.
std::optional<QString> decoded(const std::optional<RawString> &raw, bool &sure)
{
    if (!raw)
        return std::nullopt;
    QByteArrayView quoted(raw->bytes.data() - 1, raw->bytes.size() + 2);
    QByteArray escaped;
    if (raw->bytes.startsWith(byteOrderMark)) {
        escaped = withLeadingByteOrderMarksEscaped(quoted.toByteArray());
        quoted = escaped;
    }
    CompactJsonReader reader(quoted);
    QString text = reader.string();
    sure = sure && !reader.failed() && reader.atEnd();
    return text;
}

std::optional<QList<InstalledApp>> Scanner::scan(const QSet<QString> &wanted)
{
    // The wanted identifiers as the text spells a plain key. One that does
    // not survive the trip to UTF-8 (a lone surrogate) matches no plain key.
    QList<QByteArray> wantedBytes;
    wantedBytes.reserve(wanted.size());
    QSet<QByteArrayView> wantedKeys;
    wantedKeys.reserve(wanted.size());
    for (const QString &id : wanted) {
        QByteArray utf8 = id.toUtf8();
        if (QString::fromUtf8(utf8) != id)
            continue;
        wantedBytes.append(std::move(utf8));
        wantedKeys.insert(wantedBytes.constLast());
    }

    QSet<QByteArrayView> keys;
    QList<std::pair<QByteArrayView, Captured>> found;
    const bool scanned = members(1, [&](const RawString &key) {
        if (!isPlainKey(key) || !peek('{'))
            return false;
        if (keys.contains(key.bytes))
            return false;
        keys.insert(key.bytes);
        Captured captured;
        if (!record(2, captured))
            return false;
        if (wantedKeys.contains(key.bytes))
            found.append({key.bytes, captured});
        return true;
    });
    skipSpace();
    if (!scanned || m_pos != m_end)
        return std::nullopt;

    // The decoder's object holds its keys in code-point order, which is the
    // order of their UTF-8 bytes.
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    bool sure = true;
    QList<InstalledApp> apps;
    apps.reserve(found.size());
    for (const auto &[key, captured] : std::as_const(found)) {
        SimctlAppRecord record;
        record.CFBundleDisplayName = decoded(captured[displayNameSlot], sure);
        record.CFBundleName = decoded(captured[nameSlot], sure);
        record.Path = decoded(captured[pathSlot], sure);
        record.DataContainer = decoded(captured[dataContainerSlot], sure);
        apps.append(record.locatedApp(QString::fromUtf8(key)));
    }
    if (!sure)
        return std::nullopt;
    return apps;
}

} // namespace

std::optional<QList<InstalledApp>> locatedApps(QByteArrayView json, const QSet<QString> &wanted)
{
    return Scanner(json).scan(wanted);
}

} // namespace brindlecap::AppListScanner
