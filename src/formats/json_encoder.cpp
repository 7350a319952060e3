#include "json_encoder.h"

#include <limits>

namespace brindlecap {

namespace {

// Qt writes an empty array or object over two lines ("[\n    ]"); people and
// scripts expect "[]" and "{}". A raw line break only ever stands between
// structural tokens (strings escape theirs), so this cannot touch a value.
QByteArray joinEmptyContainers(const QByteArray &text)
{
    QByteArray result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        result.append(c);
        if (c != '[' && c != '{')
            continue;
        qsizetype j = i + 1;
        if (j >= text.size() || text[j] != '\n')
            continue;
        ++j;
        while (j < text.size() && text[j] == ' ')
            ++j;
        const char closing = c == '[' ? ']' : '}';
        if (j < text.size() && text[j] == closing) {
            result.append(closing);
            i = j;
        }
    }
    return result;
}

} // namespace

QByteArray JsonEncoder::encode(const QJsonDocument &document) const
{
    // QJsonObject keeps its keys sorted, and qint64 values are written as
    // integers, so the indented form needs only the empty containers joined.
    QByteArray text = joinEmptyContainers(document.toJson(QJsonDocument::Indented));
    if (text.endsWith('\n'))
        text.chop(1);
    return text;
}

QByteArray JsonEncoder::encodeObjects(qsizetype count, const std::function<QJsonObject(qsizetype)> &element) const
{
    QByteArray text;
    writeObjects(count, element, [&text](const QByteArray &piece) { text += piece; }, {},
                 std::numeric_limits<qsizetype>::max());
    return text;
}

void JsonEncoder::writeObjects(qsizetype count, const std::function<QJsonObject(qsizetype)> &element,
                               const std::function<void(const QByteArray &)> &write, QByteArrayView after,
                               qsizetype pieceBytes) const
{
    if (count == 0) {
        QByteArray empty("[]");
        write(empty.append(after));
        return;
    }
    QByteArray piece("[\n");
    // Inside an array every line of an element is indented four spaces more;
    // a raw line break is always structural, so each one takes the indent.
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArray encoded = encode(QJsonDocument(element(i)));
        piece += "    ";
        qsizetype from = 0;
        for (qsizetype at = encoded.indexOf('\n'); at >= 0; at = encoded.indexOf('\n', from)) {
            piece.append(encoded.constData() + from, at + 1 - from);
            piece += "    ";
            from = at + 1;
        }
        piece.append(encoded.constData() + from, encoded.size() - from);
        piece += i + 1 < count ? ",\n" : "\n";
        if (piece.size() >= pieceBytes && i + 1 < count) {
            write(piece);
            // Reused: the next piece needs about as much room.
            piece.resize(0);
        }
    }
    piece += ']';
    piece.append(after);
    write(piece);
}

const JsonEncoder &sharedJSONEncoder()
{
    static const JsonEncoder encoder;
    return encoder;
}

QByteArray compactJson(const QJsonDocument &document)
{
    QByteArray text = document.toJson(QJsonDocument::Compact);
    constexpr QByteArrayView openingMark("\"\xEF\xBB\xBF");
    qsizetype at = text.indexOf(openingMark);
    if (at < 0)
        return text;
    QByteArray escaped;
    escaped.reserve(text.size() + 16);
    qsizetype from = 0;
    for (; at >= 0; at = text.indexOf(openingMark, at + 1)) {
        // A quote within a text is escaped, and nothing but a comma, a colon
        // or a bracket follows a closing one: so an unescaped quote before
        // the mark opens the text.
        if (at > 0 && text[at - 1] == '\\')
            continue;
        escaped.append(QByteArrayView(text).sliced(from, at + 1 - from)).append("\\ufeff");
        from = at + openingMark.size();
    }
    escaped.append(QByteArrayView(text).sliced(from));
    return escaped;
}

} // namespace brindlecap
