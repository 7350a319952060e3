#pragma once

#include "decoding_error.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace brindlecap::test {

// Any JSON value from its text, bare scalars included ("4", "null").
inline QJsonValue jsonValue(const char *text)
{
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray("{\"v\": ") + text + QByteArray("}"), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << "bad fixture: " << text;
    return document.object().value(QStringLiteral("v"));
}

// The DecodingError that `decode` throws, or nullopt (and a test failure)
// when it throws none.
inline std::optional<DecodingError> decodingError(const std::function<void()> &decode)
{
    try {
        decode();
    } catch (const DecodingError &error) {
        return error;
    }
    ADD_FAILURE() << "decoded without an error";
    return std::nullopt;
}

} // namespace brindlecap::test
