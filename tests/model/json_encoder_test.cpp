#include "installed_app.h"
#include "json_encoder.h"

#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace brindlecap;

namespace {

QByteArray encode(const QJsonObject &object)
{
    return sharedJSONEncoder().encode(QJsonDocument(object));
}

TEST(JsonEncoder, IndentsAndSortsKeysAtEveryLevel)
{
    QJsonObject inner;
    inner.insert(QStringLiteral("y"), 1);
    inner.insert(QStringLiteral("x"), 2);
    QJsonObject nested;
    nested.insert(QStringLiteral("b"), true);
    nested.insert(QStringLiteral("a"), QJsonArray{inner});
    QJsonObject root;
    root.insert(QStringLiteral("zeta"), QStringLiteral("z"));
    root.insert(QStringLiteral("alpha"), nested);

    const QByteArray expected = "{\n"
                                "    \"alpha\": {\n"
                                "        \"a\": [\n"
                                "            {\n"
                                "                \"x\": 2,\n"
                                "                \"y\": 1\n"
                                "            }\n"
                                "        ],\n"
                                "        \"b\": true\n"
                                "    },\n"
                                "    \"zeta\": \"z\"\n"
                                "}";
    EXPECT_EQ(encode(root).toStdString(), expected.toStdString());
}

TEST(JsonEncoder, NoLineBreakAfterTheDocument)
{
    const QByteArray array = sharedJSONEncoder().encode(QJsonDocument(QJsonArray{1, 2}));
    EXPECT_EQ(array.toStdString(), "[\n    1,\n    2\n]");
    EXPECT_EQ(encode(QJsonObject()).toStdString(), "{}");
}

TEST(JsonEncoder, EmptyContainersStayOnOneLine)
{
    EXPECT_EQ(sharedJSONEncoder().encode(QJsonDocument(QJsonArray())).toStdString(), "[]");
    QJsonObject root;
    root.insert(QStringLiteral("list"), QJsonArray());
    root.insert(QStringLiteral("map"), QJsonObject());
    root.insert(QStringLiteral("text"), QStringLiteral("[\n  ]"));
    EXPECT_EQ(encode(root).toStdString(),
              "{\n    \"list\": [],\n    \"map\": {},\n    \"text\": \"[\\n  ]\"\n}");
}

TEST(JsonEncoder, AnAppEncodesToTheSameBytesTwiceWithWholeSecondDatesAndExactIntegers)
{
    InstalledApp app;
    app.bundleID = QStringLiteral("com.example.notes");
    app.displayName = QStringLiteral("Notes");
    app.installedOn = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 678), QTimeZone::utc());
    app.sequenceNumber = (qint64(1) << 53) + 1;

    const QByteArray first = encode(toJson(app));
    const QByteArray second = encode(toJson(app));
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first.contains("\"installedOn\": \"2024-01-02T03:04:05Z\"")) << first.toStdString();
    EXPECT_TRUE(first.contains("9007199254740993")) << first.toStdString();
}

} // namespace
