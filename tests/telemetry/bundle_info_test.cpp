/*
 * Checks that loadBundleInfo turns a file holding a JSON object into a map and gives an empty map
 * for a missing file, a directory, an empty file, broken JSON or an array. Tests that need a file
 * or directory make it in their own temporary folder. One test passes the loaded map on to
 * Telemetry::fromBundle, to show that a value's JSON type decides whether telemetry is made.
 */
#include "bundle_info.h"
#include "case_name.h"
#include "recording_telemetry.h"
#include "telemetry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brindlecap;

namespace {

struct LoadCase {
    const char *name;
    // An empty QByteArray is not the same as nullopt: it creates a file of zero bytes.
    std::optional<QByteArray> content; // absent = no file
    QString expected;                  // compact JSON of the loaded map
};

void PrintTo(const LoadCase &c, std::ostream *os)
{
    *os << c.name;
}

class LoadBundleInfoTest : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadBundleInfoTest, LoadsAnObjectOrNothing)
{
    const auto &c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("bundle-info.json"));
    if (c.content) {
        // Leaving this block closes the file, which flushes the buffered content before
        // loadBundleInfo opens the path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*c.content);
    }
    EXPECT_EQ(test::compactJson(loadBundleInfo(path)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadBundleInfoTest,
    testing::Values(LoadCase{"missing", std::nullopt, "{}"},
                    LoadCase{"array", QByteArray("[]"), "{}"},
                    LoadCase{"broken", QByteArray(R"({"BrindlecapAnalyticsToken": )"), "{}"},
                    LoadCase{"empty", QByteArray(), "{}"},
                    LoadCase{"object",
                             QByteArray(R"({"BrindlecapAnalyticsToken":"tok","BrindlecapTelemetryChannel":null,"n":5})"),
                             R"({"BrindlecapAnalyticsToken":"tok","BrindlecapTelemetryChannel":null,"n":5})"}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

TEST(LoadBundleInfo, DirectoryGivesNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("bundle-info.json")));
    EXPECT_TRUE(loadBundleInfo(folder.filePath(QStringLiteral("bundle-info.json"))).isEmpty());
}

// JSON keeps its types through loading, so a numeric token never passes for one.
TEST(LoadBundleInfo, NumericTokenLoadsButGivesNoTelemetry)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("bundle-info.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"BrindlecapAnalyticsToken": 5, "BrindlecapAnalyticsHost": "https://a.example"})");
    // file is still in scope, so without this the bytes could sit in its buffer while the path is
    // read.
    file.close();

    const BundleInfo bundle = loadBundleInfo(path);
    // Both keys loaded, so the null result below is not due to a failed load.
    EXPECT_EQ(bundle.size(), 2);
    auto client = std::make_shared<test::RecordingAnalyticsClient>();
    EXPECT_EQ(Telemetry::fromBundle(true, bundle, client), nullptr);
    EXPECT_TRUE(client->recorded.isEmpty());
}

TEST(BundleInfo, DefaultPathIsBesideTheInstalledProgram)
{
    const QString path = defaultBundleInfoPath();
    EXPECT_TRUE(QDir::isAbsolutePath(path));
    // Only the ending is fixed, as the prefix depends on the installation.
    EXPECT_TRUE(path.endsWith(QStringLiteral("/share/brindlecap/bundle-info.json"))) << qPrintable(path);
}

} // namespace
