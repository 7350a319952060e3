#include "compact_json_reader.h"

#include "iso8601.h"
#include "json_read.h"

#include <cstring>

namespace brindlecap {

namespace {

// Nineteen digits may not fit in 64 bits: those are left to Qt's range checks.
constexpr int maxIntegerDigits = 18;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

CompactJsonReader::CompactJsonReader(QByteArrayView text)
    : m_pos(text.data())
    , m_end(text.data() + text.size())
{
}

bool CompactJsonReader::consume(char c)
{
    if (m_failed || m_pos == m_end || *m_pos != c) {
        m_failed = true;
        return false;
    }
    ++m_pos;
    return true;
}

void CompactJsonReader::beginObject()
{
    consume('{');
    m_first = true;
}

void CompactJsonReader::endObject()
{
    consume('}');
    // Back in the enclosing object, which has this one as a member.
    m_first = false;
}

bool CompactJsonReader::atObjectEnd()
{
    return !m_failed && m_pos != m_end && *m_pos == '}';
}

void CompactJsonReader::separate()
{
    if (!m_first)
        consume(',');
    m_first = false;
}

QString CompactJsonReader::key()
{
    separate();
    QString key = string();
    consume(':');
    return key;
}

bool CompactJsonReader::hasMember(QLatin1StringView name)
{
    if (m_failed)
        return false;
    const char *pos = m_pos;
    if (!m_first) {
        if (pos == m_end || *pos != ',')
            return false;
        ++pos;
    }
    const qsizetype size = name.size();
    if (m_end - pos < size + 3 || pos[0] != '"' || std::memcmp(pos + 1, name.data(), size) != 0
        || pos[size + 1] != '"' || pos[size + 2] != ':')
        return false;
    m_pos = pos + size + 3;
    m_first = false;
    return true;
}

bool CompactJsonReader::require(QLatin1StringView name)
{
    if (!hasMember(name))
        m_failed = true;
    return !m_failed;
}

QString CompactJsonReader::string()
{
    if (!consume('"'))
        return {};
    // Most strings hold no escape: find the closing quote at once and look
    // at what lies before it in one pass the compiler can vectorise.
    const auto *quote = static_cast<const char *>(std::memchr(m_pos, '"', m_end - m_pos));
    if (!quote) {
        m_failed = true;
        return {};
    }
    uchar escapeOrControl = 0;
    uchar highBits = 0;
    for (const char *p = m_pos; p != quote; ++p) {
        const uchar c = uchar(*p);
        escapeOrControl |= uchar(c == '\\' || c < 0x20);
        highBits |= c;
    }
    if (escapeOrControl)
        return escapedString();
    QString text;
    const QByteArrayView bytes(m_pos, quote - m_pos);
    if (highBits < 0x80) {
        text = QString::fromLatin1(bytes);
    } else if (bytes.isValidUtf8()) {
        // Qt's parser drops a byte order mark that opens a string without
        // escapes, as QString::fromUtf8 does; the writer escapes one there.
        text = QString::fromUtf8(bytes);
    } else {
        m_failed = true;
        return {};
    }
    m_pos = quote + 1;
    return text;
}

QString CompactJsonReader::escapedString()
{
    QString text;
    const char *from = m_pos;
    bool ascii = true;
    while (m_pos != m_end) {
        const uchar c = uchar(*m_pos);
        if (c == '"' || c == '\\') {
            if (!appendText(text, from, m_pos, ascii))
                break;
            ++m_pos;
            if (c == '"')
                return text;
            if (!appendEscape(text))
                break;
            from = m_pos;
            ascii = true;
        } else if (c < 0x20) {
            // Qt takes raw controls; the writer never leaves one.
            break;
        } else {
            ascii = ascii && c < 0x80;
            ++m_pos;
        }
    }
    m_failed = true;
    return {};
}

// Between escapes Qt's parser keeps every character, a byte order mark
// included, which QString::fromUtf8 would drop from the start of a piece.
bool CompactJsonReader::appendText(QString &text, const char *from, const char *to, bool ascii)
{
    QByteArrayView bytes(from, to - from);
    if (ascii) {
        text.append(QLatin1StringView(bytes));
        return true;
    }
    if (!bytes.isValidUtf8())
        return false;
    constexpr QByteArrayView byteOrderMark("\xEF\xBB\xBF");
    while (bytes.startsWith(byteOrderMark)) {
        text.append(QChar(0xFEFF));
        bytes = bytes.sliced(byteOrderMark.size());
    }
    text.append(QString::fromUtf8(bytes));
    return true;
}

// The escapes Qt's writer makes. Qt's parser also takes any other character
// after a backslash as itself; that is left to it.
bool CompactJsonReader::appendEscape(QString &text)
{
    if (m_pos == m_end)
        return false;
    const char c = *m_pos++;
    switch (c) {
    case '"': text.append(u'"'); return true;
    case '\\': text.append(u'\\'); return true;
    case '/': text.append(u'/'); return true;
    case 'b': text.append(u'\b'); return true;
    case 'f': text.append(u'\f'); return true;
    case 'n': text.append(u'\n'); return true;
    case 'r': text.append(u'\r'); return true;
    case 't': text.append(u'\t'); return true;
    case 'u': break;
    default: return false;
    }
    if (m_end - m_pos < 4)
        return false;
    char16_t unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(*m_pos++);
        if (digit < 0)
            return false;
        unit = char16_t(unit << 4 | digit);
    }
    // Each escape is one UTF-16 unit, a lone surrogate included, as in Qt.
    text.append(QChar(unit));
    return true;
}

qint64 CompactJsonReader::integer()
{
    if (m_failed)
        return 0;
    const bool negative = m_pos != m_end && *m_pos == '-';
    const char *pos = negative ? m_pos + 1 : m_pos;
    const char *const start = pos;
    qint64 value = 0;
    if (pos != m_end && *pos == '0') {
        ++pos;
    } else {
        for (; pos != m_end && *pos >= '0' && *pos <= '9' && pos - start < maxIntegerDigits; ++pos)
            value = value * 10 + (*pos - '0');
    }
    // A leading zero, a fraction, an exponent or more digits: Qt judges.
    const bool more = pos != m_end && ((*pos >= '0' && *pos <= '9') || *pos == '.' || *pos == 'e' || *pos == 'E');
    if (pos == start || more) {
        m_failed = true;
        return 0;
    }
    m_pos = pos;
    return negative ? -value : value;
}

QDateTime CompactJsonReader::date()
{
    const QString text = string();
    if (m_failed)
        return {};
    const auto date = Iso8601::parse(text, Iso8601::Fraction::forbidden);
    if (!date) {
        m_failed = true;
        return {};
    }
    return *date;
}

QUrl CompactJsonReader::url()
{
    const QString text = string();
    if (m_failed)
        return {};
    auto url = json::urlFromText(text);
    if (!url) {
        m_failed = true;
        return {};
    }
    return *std::move(url);
}

std::optional<QString> CompactJsonReader::optionalString(QLatin1StringView name)
{
    if (!hasMember(name))
        return std::nullopt;
    return string();
}

std::optional<qint64> CompactJsonReader::optionalInteger(QLatin1StringView name)
{
    if (!hasMember(name))
        return std::nullopt;
    return integer();
}

std::optional<QDateTime> CompactJsonReader::optionalDate(QLatin1StringView name)
{
    if (!hasMember(name))
        return std::nullopt;
    return date();
}

std::optional<QUrl> CompactJsonReader::optionalUrl(QLatin1StringView name)
{
    if (!hasMember(name))
        return std::nullopt;
    return url();
}

} // namespace brindlecap
