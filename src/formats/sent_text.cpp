/*
 * Keeps a U+FEFF that starts a text or a JSON string, either by decoding with a flag that
 * preserves it or by rewriting it as an escape before parsing.
 */
#include "sent_text.h"

#include <QStringDecoder>

namespace brindlecap {

namespace {

constexpr QByteArrayView byteOrderMark("\xEF\xBB\xBF");

} // namespace

QString textFromUtf8(QByteArrayView utf8)
{
    if (!utf8.startsWith(byteOrderMark))
        return QString::fromUtf8(utf8);
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

QByteArray withLeadingByteOrderMarksEscaped(QByteArray json)
{
    if (!QByteArrayView(json).contains(byteOrderMark))
        return json;
    QByteArray escaped;
    // Each escape adds three bytes (six for three), so 16 spare bytes cover five.
    escaped.reserve(json.size() + 16);
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        escaped.append(c);
        if (inString) {
            // Copies an escaped pair whole, so the quote in \" does not end the string.
            if (c == '\\' && i + 1 < json.size())
                escaped.append(json.at(++i));
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c != '"')
            continue;
        inString = true;
        if (QByteArrayView(json).sliced(i + 1).startsWith(byteOrderMark)) {
            escaped.append("\\ufeff");
            // Lands on the mark's last byte; the loop's ++i then steps past it.
            i += byteOrderMark.size();
        }
    }
    return escaped;
}

} // namespace brindlecap
