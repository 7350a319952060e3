#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace brindlecap {

// The one writer of JSON meant for people and other tools (command-line
// output, dumps): indented, object keys sorted at every level, and no line
// break after the document; callers that print it add one. Dates arrive as
// the types' whole-second UTC text, so the same value always gives the same
// bytes. It keeps no state between documents.
class JsonEncoder
{
public:
    QByteArray encode(const QJsonDocument &document) const;
    // The array of objects element(0) … element(count - 1): the same bytes as
    // encode() of the whole array, made one element at a time so that neither
    // the array nor more than one copy of its text is ever held.
    QByteArray encodeObjects(qsizetype count, const std::function<QJsonObject(qsizetype)> &element) const;

    // The bytes of encodeObjects() followed by `after`, handed to `write` in
    // pieces of at least `pieceBytes` (the last one may be shorter), so that
    // a long listing never exists as one text; one that fits in a piece is
    // written by a single call.
    void writeObjects(qsizetype count, const std::function<QJsonObject(qsizetype)> &element,
                      const std::function<void(const QByteArray &)> &write, QByteArrayView after = {},
                      qsizetype pieceBytes = defaultPieceBytes) const;

    // A pipe's usual capacity.
    static constexpr qsizetype defaultPieceBytes = 64 * 1024;
};

const JsonEncoder &sharedJSONEncoder();

// The text of QJsonDocument::toJson(QJsonDocument::Compact), for files this
// program reads back, except that a key or text opening with U+FEFF keeps
// it: Qt writes the mark there as raw UTF-8, which its parser then drops as
// a byte order mark, and reads it back from \ufeff.
QByteArray compactJson(const QJsonDocument &document);

} // namespace brindlecap
