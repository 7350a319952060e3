#include "compact_json_writer.h"

#include "iso8601.h"

#include <algorithm>
#include <charconv>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace brindlecap {

namespace {

char hexDigit(uint value)
{
    return "0123456789abcdef"[value & 0xf];
}

// Printable ASCII other than the quote and the backslash: written as it is.
bool isPlain(char16_t unit)
{
    return unit >= 0x20 && unit < 0x80 && unit != u'"' && unit != u'\\';
}

// Copies plain units while there are eight in a row, eight at a time.
void copyPlainRun(const char16_t *&source, const char16_t *end, char *&cursor)
{
    constexpr int block = 8;
#ifdef __SSE2__
    const __m128i space = _mm_set1_epi16(0x20);
    const __m128i printableRange = _mm_set1_epi16(0x7f - 0x20);
    const __m128i quote = _mm_set1_epi16(u'"');
    const __m128i backslash = _mm_set1_epi16(u'\\');
    while (end - source >= block) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source));
        // Zero where unit - 0x20 lies in 0 … 0x5f, that is 0x20 … 0x7f.
        const __m128i beyond = _mm_subs_epu16(_mm_sub_epi16(units, space), printableRange);
        const __m128i special = _mm_or_si128(_mm_cmpeq_epi16(units, quote), _mm_cmpeq_epi16(units, backslash));
        const __m128i plain = _mm_andnot_si128(special, _mm_cmpeq_epi16(beyond, _mm_setzero_si128()));
        if (_mm_movemask_epi8(plain) != 0xffff)
            return;
        _mm_storel_epi64(reinterpret_cast<__m128i *>(cursor), _mm_packus_epi16(units, units));
        source += block;
        cursor += block;
    }
#else
    while (end - source >= block && std::all_of(source, source + block, isPlain)) {
        cursor = std::copy(source, source + block, cursor);
        source += block;
    }
#endif
}

char *writeDigits(char *cursor, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        cursor[i] = char('0' + value % 10);
        value /= 10;
    }
    return cursor + width;
}

} // namespace

char *CompactJsonWriter::room(qsizetype count)
{
    if (m_text.size() - m_size < count)
        m_text.resize(std::max(m_text.size() * 2, m_size + count));
    return m_text.data() + m_size;
}

QByteArray CompactJsonWriter::take()
{
    m_text.truncate(m_size);
    m_size = 0;
    return std::exchange(m_text, {});
}

void CompactJsonWriter::beginObject()
{
    append('{');
    m_first = true;
}

void CompactJsonWriter::endObject()
{
    append('}');
    // Back in the enclosing object, which has this one as a member.
    m_first = false;
}

void CompactJsonWriter::separate()
{
    if (!m_first)
        append(',');
    m_first = false;
}

void CompactJsonWriter::key(QStringView key)
{
    separate();
    appendEscaped(key);
    append(':');
}

void CompactJsonWriter::key(QLatin1StringView key)
{
    separate();
    char *cursor = room(key.size() + 3);
    *cursor++ = '"';
    cursor = std::copy(key.begin(), key.end(), cursor);
    *cursor++ = '"';
    *cursor++ = ':';
    commit(cursor);
}

void CompactJsonWriter::value(QStringView text)
{
    appendEscaped(text);
}

void CompactJsonWriter::value(qint64 number)
{
    char digits[20];
    const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), number);
    commit(std::copy(std::begin(digits), end, room(end - digits)));
}

void CompactJsonWriter::value(const QDateTime &date)
{
    const QDateTime utc = date.toUTC();
    int year = 0;
    int month = 0;
    int day = 0;
    utc.date().getDate(&year, &month, &day);
    // Qt's own formatting, far slower, for what four digits cannot hold.
    if (!utc.isValid() || year < 1 || year > 9999) {
        appendEscaped(Iso8601::format(date));
        return;
    }
    const QTime time = utc.time();
    char *cursor = room(22);
    *cursor++ = '"';
    cursor = writeDigits(cursor, year, 4);
    *cursor++ = '-';
    cursor = writeDigits(cursor, month, 2);
    *cursor++ = '-';
    cursor = writeDigits(cursor, day, 2);
    *cursor++ = 'T';
    cursor = writeDigits(cursor, time.hour(), 2);
    *cursor++ = ':';
    cursor = writeDigits(cursor, time.minute(), 2);
    *cursor++ = ':';
    cursor = writeDigits(cursor, time.second(), 2);
    *cursor++ = 'Z';
    *cursor++ = '"';
    commit(cursor);
}

// Qt's escaping: the two characters JSON requires and the controls are
// escaped (short forms where JSON has them), everything else is UTF-8, and
// a surrogate without its partner, which UTF-8 cannot hold, is \uXXXX.
// Beyond Qt, a byte order mark that opens the text is \ufeff too: Qt's
// parser drops it as raw UTF-8 there, and keeps it as an escape.
void CompactJsonWriter::appendEscaped(QStringView text)
{
    // At most six bytes for one UTF-16 unit, and the quotes.
    char *cursor = room(text.size() * 6 + 2);
    *cursor++ = '"';
    const char16_t *source = text.utf16();
    const char16_t *const end = source + text.size();
    if (source != end && *source == 0xFEFF) {
        cursor = std::copy_n("\\ufeff", 6, cursor);
        ++source;
    }
    while (source != end) {
        copyPlainRun(source, end, cursor);
        if (source == end)
            break;
        const char16_t unit = *source++;
        if (isPlain(unit)) {
            *cursor++ = char(unit);
        } else if (unit < 0x80) {
            *cursor++ = '\\';
            switch (unit) {
            case u'"': *cursor++ = '"'; break;
            case u'\\': *cursor++ = '\\'; break;
            case u'\b': *cursor++ = 'b'; break;
            case u'\f': *cursor++ = 'f'; break;
            case u'\n': *cursor++ = 'n'; break;
            case u'\r': *cursor++ = 'r'; break;
            case u'\t': *cursor++ = 't'; break;
            default:
                *cursor++ = 'u';
                *cursor++ = '0';
                *cursor++ = '0';
                *cursor++ = hexDigit(unit >> 4);
                *cursor++ = hexDigit(unit);
            }
        } else if (unit < 0x800) {
            *cursor++ = char(0xc0 | (unit >> 6));
            *cursor++ = char(0x80 | (unit & 0x3f));
        } else if (!QChar::isSurrogate(unit)) {
            *cursor++ = char(0xe0 | (unit >> 12));
            *cursor++ = char(0x80 | ((unit >> 6) & 0x3f));
            *cursor++ = char(0x80 | (unit & 0x3f));
        } else if (QChar::isHighSurrogate(unit) && source != end && QChar::isLowSurrogate(*source)) {
            const char32_t point = QChar::surrogateToUcs4(unit, *source++);
            *cursor++ = char(0xf0 | (point >> 18));
            *cursor++ = char(0x80 | ((point >> 12) & 0x3f));
            *cursor++ = char(0x80 | ((point >> 6) & 0x3f));
            *cursor++ = char(0x80 | (point & 0x3f));
        } else {
            *cursor++ = '\\';
            *cursor++ = 'u';
            *cursor++ = hexDigit(unit >> 12);
            *cursor++ = hexDigit(unit >> 8);
            *cursor++ = hexDigit(unit >> 4);
            *cursor++ = hexDigit(unit);
        }
    }
    *cursor++ = '"';
    commit(cursor);
}

} // namespace brindlecap
