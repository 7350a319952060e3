#include "json_encoder.h"

namespace brindlecap {

QByteArray JsonEncoder::encode(const QJsonDocument &document) const
{
    // QJsonObject keeps its keys sorted, and qint64 values are written as
    // integers, so nothing beyond the indented form is needed.
    QByteArray text = document.toJson(QJsonDocument::Indented);
    if (text.endsWith('\n'))
        text.chop(1);
    return text;
}

const JsonEncoder &sharedJSONEncoder()
{
    static const JsonEncoder encoder;
    return encoder;
}

} // namespace brindlecap
