#pragma once

#include <QByteArray>
#include <QJsonDocument>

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
};

const JsonEncoder &sharedJSONEncoder();

} // namespace brindlecap
