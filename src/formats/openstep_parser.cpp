/*
 * Parses a property list in the OpenStep text syntax into nested maps, lists, byte arrays and
 * strings. The bytes are decoded to UTF-16 first, then a recursive descent parser reads one value
 * and requires that only white space and comments follow it. All its methods share one cursor that
 * moves forward and is never set back, so the first character of a value must decide its kind. Any
 * failure returns nullopt through every level, and no partial result gets out.
 */
#include "openstep_parser.h"

#include <QStringDecoder>

namespace brindlecap {

namespace {

// Bounds the recursion, so deeply nested input fails instead of exhausting the stack. The
// outermost container counts as 1: 64 nested containers are accepted, a 65th is not.
constexpr int maxDepth = 64;

std::optional<QString> decode(const QByteArray &bytes)
{
    // Without a UTF-16 byte-order mark the bytes are taken as UTF-8.
    auto encoding = QStringConverter::Utf8;
    if (bytes.startsWith("\xFF\xFE"))
        encoding = QStringConverter::Utf16LE;
    else if (bytes.startsWith("\xFE\xFF"))
        encoding = QStringConverter::Utf16BE;
    // Malformed bytes fail instead of turning into U+FFFD; the decoder drops
    // the byte-order mark itself.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool isUnquotedChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
        || u == u'$' || u == u'+' || u == u'/' || u == u':' || u == u'.' || u == u'-';
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The value methods expect the cursor on the first character of their value and leave it just past
// the last one. After a failure the cursor stays where it stopped, so a parser is good for one
// document.
class Parser
{
public:
    explicit Parser(const QString &text)
        : m_text(text)
    {
    }

    std::optional<PlistValue> parseDocument()
    {
        auto root = parseValue(0);
        // Text after the root value is an error, and so is an unterminated comment there.
        if (!root || !skipSpace() || !atEnd())
            return std::nullopt;
        return root;
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    // Past the end this gives a null character, which matches no token, digit or quote, so callers
    // can look ahead without a bounds check.
    QChar peek(qsizetype ahead = 0) const
    {
        return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : QChar();
    }

    // Skips white space and comments; false on an unterminated comment.
    bool skipSpace()
    {
        while (!atEnd()) {
            if (peek().isSpace()) {
                ++m_pos;
            } else if (peek() == u'/' && peek(1) == u'/') {
                // The line break is left for the next round, which skips it as white space.
                while (!atEnd() && peek() != u'\n' && peek() != u'\r')
                    ++m_pos;
            } else if (peek() == u'/' && peek(1) == u'*') {
                const qsizetype close = m_text.indexOf(u"*/", m_pos + 2);
                if (close < 0)
                    return false;
                m_pos = close + 2;
            } else {
                break;
            }
        }
        return true;
    }

    // Skips space before the character but not after it; whoever reads the next token does that.
    bool expect(char16_t c)
    {
        if (!skipSpace() || peek() != c)
            return false;
        ++m_pos;
        return true;
    }

    std::optional<PlistValue> parseValue(int depth)
    {
        if (!skipSpace() || atEnd())
            return std::nullopt;
        const QChar c = peek();
        // The depth grows only for containers.
        if (c == u'{')
            return parseDictionary(depth + 1);
        if (c == u'(')
            return parseArray(depth + 1);
        if (c == u'<')
            return parseData();
        if (auto text = parseString())
            return PlistValue(*text);
        return std::nullopt;
    }

    std::optional<PlistValue> parseDictionary(int depth)
    {
        if (depth > maxDepth)
            return std::nullopt;
        ++m_pos;  // '{'
        QVariantMap map;
        while (true) {
            if (!skipSpace() || atEnd())
                return std::nullopt;
            if (peek() == u'}') {
                ++m_pos;
                return PlistValue(map);
            }
            const auto key = parseString();
            if (!key || !expect(u'='))
                return std::nullopt;
            auto value = parseValue(depth);
            // The semicolon is required after the last entry too, unlike the comma in arrays.
            if (!value || !expect(u';'))
                return std::nullopt;
            // A repeated key replaces the earlier value, and the map is ordered by key, so the
            // order in the file is lost.
            map.insert(*key, *value);
        }
    }

    std::optional<PlistValue> parseArray(int depth)
    {
        if (depth > maxDepth)
            return std::nullopt;
        ++m_pos;  // '('
        QVariantList list;
        while (true) {
            if (!skipSpace() || atEnd())
                return std::nullopt;
            if (peek() == u')') {
                ++m_pos;
                return PlistValue(list);
            }
            // An empty slot, as in "(a,,b)", fails here because no value can start with a comma.
            auto value = parseValue(depth);
            if (!value || !skipSpace())
                return std::nullopt;
            list.append(*value);
            // A comma may follow the last element; anything else but ')' fails.
            if (peek() == u',')
                ++m_pos;
            else if (peek() != u')')
                return std::nullopt;
        }
    }

    std::optional<PlistValue> parseData()
    {
        ++m_pos;  // '<'
        QByteArray bytes;
        // Holds the first digit of a pair, or -1 between bytes. White space may fall even inside a
        // pair: "<0 f>" is the byte 15. Comments are not recognised here.
        int high = -1;
        while (!atEnd()) {
            const QChar c = m_text[m_pos++];
            if (c == u'>') {
                // A digit is left without its partner, so an odd count such as "<0f1>" fails.
                if (high >= 0)
                    return std::nullopt;
                return PlistValue(bytes);
            }
            if (c.isSpace())
                continue;
            const int digit = hexValue(c);
            if (digit < 0)
                return std::nullopt;
            if (high < 0) {
                high = digit;
            } else {
                bytes.append(char(high * 16 + digit));
                high = -1;
            }
        }
        return std::nullopt;
    }

    std::optional<QString> parseString()
    {
        if (atEnd())
            return std::nullopt;
        if (peek() == u'"' || peek() == u'\'')
            return parseQuoted();
        const qsizetype start = m_pos;
        // Slashes and colons belong to the token, so a "//" in the middle of an unquoted string
        // does not start a comment; only one where a token could begin does.
        while (!atEnd() && isUnquotedChar(peek()))
            ++m_pos;
        if (m_pos == start)
            return std::nullopt;
        return m_text.mid(start, m_pos - start);
    }

    std::optional<QString> parseQuoted()
    {
        const QChar quote = m_text[m_pos++];
        QString result;
        while (!atEnd()) {
            const QChar c = m_text[m_pos++];
            if (c == quote)
                return result;
            if (c != u'\\') {
                result.append(c);
                continue;
            }
            // The text ends right after a backslash, so there is nothing to escape.
            if (atEnd())
                return std::nullopt;
            const QChar e = m_text[m_pos++];
            switch (e.unicode()) {
            case u'n': result.append(u'\n'); break;
            case u't': result.append(u'\t'); break;
            case u'r': result.append(u'\r'); break;
            case u'a': result.append(u'\a'); break;
            case u'b': result.append(u'\b'); break;
            case u'f': result.append(u'\f'); break;
            case u'v': result.append(u'\v'); break;
            case u'U': {
                int value = 0;
                int count = 0;
                // Takes one to four hex digits and stops at the first other character: \U41
                // followed by a space gives "A". The value is one UTF-16 code unit, so a character
                // beyond U+FFFF takes two escapes in a row.
                while (count < 4 && hexValue(peek()) >= 0) {
                    value = value * 16 + hexValue(peek());
                    ++m_pos;
                    ++count;
                }
                if (count == 0)
                    return std::nullopt;
                result.append(QChar(char16_t(value)));
                break;
            }
            default:
                if (e >= u'0' && e <= u'7') {
                    int value = e.unicode() - u'0';
                    // Up to two more octal digits join the first: \101 runs 1, 8, 65 and gives
                    // "A". An 8 or 9 ends the number and is read as plain text.
                    for (int i = 0; i < 2 && peek() >= u'0' && peek() <= u'7'; ++i)
                        value = value * 8 + (m_text[m_pos++].unicode() - u'0');
                    result.append(QChar(char16_t(value)));
                } else {
                    // \\, \", \' and any other escaped character stand for themselves.
                    result.append(e);
                }
            }
        }
        return std::nullopt;
    }

    // A reference, not a copy: the text must outlive the parser.
    const QString &m_text;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<PlistValue> parseOpenStepPlist(const QByteArray &bytes)
{
    const auto text = decode(bytes);
    if (!text)
        return std::nullopt;
    return Parser(*text).parseDocument();
}

} // namespace brindlecap
