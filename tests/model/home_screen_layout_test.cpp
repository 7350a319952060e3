/*
 * Tests how a home screen layout is read from an icon state, given either as a property list value
 * or as a file below a simulator data folder, and how it is then used to place apps. Small helpers
 * build the expected locations and the property list input, and two instantiations feed one
 * table-driven test: one for the outer shape, one for the items inside. Further suites cover the
 * label text and JSON form of a location. The file tests share a fixture that makes a fresh folder
 * for each test, into which the test puts its icon state before reading it.
 */
#include "case_name.h"
#include "home_screen_layout.h"
#include "plist_builder.h"

#include <QDir>
#include <QFile>
#include <QHashSeed>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <map>
#include <sstream>

using namespace brindlecap;
using namespace brindlecap::test::pl;
using Place = HomeScreenLocation::Place;

namespace {

HomeScreenLocation dock()
{
    return {Place::dock, std::nullopt, std::nullopt, std::nullopt};
}

// Pages count from 1 and leave the dock out. A folder page is expected where the folder has more
// than one page, so page(1, "Games") stands for an app in a single-page folder.
HomeScreenLocation page(qint64 number, std::optional<QString> folder = std::nullopt,
                        std::optional<qint64> folderPage = std::nullopt)
{
    return {Place::page, number, std::move(folder), folderPage};
}

// Leaving out the name leaves out displayName altogether, which the cases use to reach the
// fallback name.
PlistValue folder(std::optional<QString> name, std::initializer_list<PlistValue> pages)
{
    QVariantMap map{{QStringLiteral("listType"), text("folder")}, {QStringLiteral("iconLists"), array(pages)}};
    if (name)
        map.insert(QStringLiteral("displayName"), text(*name));
    return map;
}

std::string describe(const std::optional<HomeScreenLayout> &layout)
{
    if (!layout)
        return "no layout";
    // QHash has no stable order, so the entries go through a sorted map to make two printed
    // layouts comparable line by line.
    std::map<QString, HomeScreenLocation> sorted(layout->locations.keyValueBegin(),
                                                 layout->locations.keyValueEnd());
    std::ostringstream out;
    for (const auto &[id, location] : sorted)
        out << id.toStdString() << ": "
            << QJsonDocument(toJson(location)).toJson(QJsonDocument::Compact).toStdString() << "\n";
    return out.str();
}

using Locations = QHash<QString, HomeScreenLocation>;

struct ShapeCase {
    std::string name;
    PlistValue iconState;
    // No value means that the icon state is rejected as a whole, while an empty hash means a
    // readable layout that places no app.
    std::optional<Locations> expected;
};

void PrintTo(const ShapeCase &c, std::ostream *os)
{
    *os << c.name;
}

class IconStateTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(IconStateTest, ReadsLocations)
{
    const auto &c = GetParam();
    const auto layout = HomeScreenLayout::fromIconState(c.iconState);
    const std::optional<HomeScreenLayout> expected =
        c.expected ? std::optional(HomeScreenLayout{*c.expected}) : std::nullopt;
    EXPECT_EQ(layout, expected) << "got:\n" << describe(layout) << "expected:\n" << describe(expected);
}

// In the list form the first element is the dock and must be a list; in the dictionary form
// buttonBar plays that part. Without a dock there is no layout, but missing or malformed pages are
// tolerated. Page elements that are no list are skipped without using up a number: after d, p1 and
// the stray text, p2 is on page 2, not 3.
INSTANTIATE_TEST_SUITE_P(
    Shapes, IconStateTest,
    testing::Values(
        ShapeCase{"list numbers pages past a non-list",
                  array({array({text("d")}), array({text("p1")}), text("stray"), array({text("p2")})}),
                  Locations{{"d", dock()}, {"p1", page(1)}, {"p2", page(2)}}},
        ShapeCase{"list with non-list first element", array({text("d"), array({text("p1")})}), std::nullopt},
        ShapeCase{"empty list", array({}), std::nullopt},
        ShapeCase{"text", text("com.example.a"), std::nullopt},
        ShapeCase{"absent", PlistValue(), std::nullopt},
        ShapeCase{"empty dock and no pages", array({array({})}), Locations{}},
        ShapeCase{"dictionary without iconLists", dict({{"buttonBar", array({text("d")})}}),
                  Locations{{"d", dock()}}},
        ShapeCase{"dictionary with pages",
                  dict({{"buttonBar", array({text("d")})},
                        {"iconLists", array({array({text("p1")}), integer(3), array({text("p2")})})}}),
                  Locations{{"d", dock()}, {"p1", page(1)}, {"p2", page(2)}}},
        ShapeCase{"dictionary iconLists not a list",
                  dict({{"buttonBar", array({text("d")})}, {"iconLists", dict({{"x", array({text("p")})}})}}),
                  Locations{{"d", dock()}}},
        ShapeCase{"dictionary without buttonBar", dict({{"iconLists", array({array({text("p1")})})}}),
                  std::nullopt},
        ShapeCase{"dictionary with buttonBar not a list",
                  dict({{"buttonBar", text("d")}, {"iconLists", array({array({text("p1")})})}}), std::nullopt}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

// The first place found for an app is kept. In the last case x is met loose before the folder, so
// its entry in F is ignored, while z is met inside F first and its later loose entry is ignored.
// Inner has a single page and gives i no folder page, although Outer has two and numbers o1 and
// o2. Among dictionaries, the item with an iconType and the one with an elementType are left out,
// and listType must be exactly folder for the contents to be read.
INSTANTIATE_TEST_SUITE_P(
    Items, IconStateTest,
    testing::Values(
        ShapeCase{"single-page folder has no folder page",
                  array({array({}), array({folder("Games", {array({text("g")})})})}),
                  Locations{{"g", page(1, "Games")}}},
        ShapeCase{"three-page folder",
                  array({array({}), array({}),
                         array({folder("Work", {array({text("a")}), array({text("b")}), array({text("c")})})})}),
                  Locations{{"a", page(2, "Work", 1)}, {"b", page(2, "Work", 2)}, {"c", page(2, "Work", 3)}}},
        ShapeCase{"folder pages skip non-lists",
                  array({array({folder("Tools", {text("x"), array({text("a")}), array({text("b")})})})}),
                  Locations{{"a", HomeScreenLocation{Place::dock, {}, "Tools", 1}},
                            {"b", HomeScreenLocation{Place::dock, {}, "Tools", 2}}}},
        ShapeCase{"folder without a text name",
                  array({array({}), array({folder(std::nullopt, {array({text("a")})}),
                                           dict({{"listType", text("folder")}, {"displayName", integer(4)},
                                                 {"iconLists", array({array({text("b")})})}})})}),
                  Locations{{"a", page(1, "Folder")}, {"b", page(1, "Folder")}}},
        ShapeCase{"nested folder records the innermost",
                  array({array({}),
                         array({folder("Outer", {array({text("o1")}),
                                                 array({folder("Inner", {array({text("i")})}), text("o2")})})})}),
                  Locations{{"o1", page(1, "Outer", 1)}, {"i", page(1, "Inner")}, {"o2", page(1, "Outer", 2)}}},
        ShapeCase{"dictionary items",
                  array({array({dict({{"bundleIdentifier", text("kept")}, {"displayName", text("K")}}),
                                dict({{"bundleIdentifier", text("icon")}, {"iconType", text("custom")}}),
                                dict({{"bundleIdentifier", text("element")}, {"elementType", text("app")}}),
                                dict({{"listType", text("widget")}, {"iconLists", array({array({text("w")})})}}),
                                dict({{"listType", text("Folder")}, {"iconLists", array({array({text("f")})})}}),
                                dict({{"bundleIdentifier", integer(5)}}), dict({}), integer(1),
                                array({text("nested")}), data("x")})}),
                  Locations{{"kept", dock()}}},
        ShapeCase{"dock wins over a later page",
                  array({array({text("x")}), array({text("y")}), array({text("x"), text("y")})}),
                  Locations{{"x", dock()}, {"y", page(1)}}},
        ShapeCase{"loose before folder on one page",
                  array({array({}), array({text("x"), folder("F", {array({text("x"), text("z")})}), text("z")})}),
                  Locations{{"x", page(1)}, {"z", page(1, "F")}}}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

PlistValue nestedFolders(int depth, const QString &bundleID)
{
    // Built from the inside out: the first pass makes the folder nearest the app and names it F
    // plus depth, the last pass makes F1, the outermost. With depth 2 the app lies in F2, which
    // lies in F1.
    PlistValue item = text(bundleID);
    for (int i = 0; i < depth; ++i) {
        QVariantList folderPage;
        folderPage.append(item);
        QVariantList folderPages;
        // Wrapped in a QVariant to be added as one element; passing the list itself would pick the
        // overload that appends its elements one by one and lose a level.
        folderPages.append(QVariant(folderPage));
        QVariantMap map{{QStringLiteral("listType"), text("folder")},
                        {QStringLiteral("displayName"), text(QStringLiteral("F%1").arg(depth - i))},
                        {QStringLiteral("iconLists"), QVariant(folderPages)}};
        item = map;
    }
    return array({array({}), array({text("loose"), item})});
}

TEST(IconState, FolderNestingStopsAtDepth64)
{
    const auto atLimit = HomeScreenLayout::fromIconState(nestedFolders(64, "deep"));
    ASSERT_TRUE(atLimit);
    // The innermost folder gives the name, and with one page per folder no folder page is
    // recorded.
    EXPECT_EQ(atLimit->locations.value("deep"), page(1, "F64"));

    const auto pastLimit = HomeScreenLayout::fromIconState(nestedFolders(65, "deep"));
    ASSERT_TRUE(pastLimit);
    // One level more and the app is dropped, not placed in the last folder that was read; the
    // loose app beside the folders is still found.
    EXPECT_FALSE(pastLimit->locations.contains("deep"));
    EXPECT_EQ(pastLimit->locations.value("loose"), page(1));
}

InstalledApp app(const QString &bundleID)
{
    InstalledApp result;
    result.bundleID = bundleID;
    result.displayName = bundleID;
    return result;
}

TEST(HomeScreenLayout, ApplyKeepsOrderAndPutsTheRestInTheAppLibrary)
{
    const HomeScreenLayout layout{{{"b", dock()}, {"c", page(2, "Games", 2)}}};
    InstalledApp stale = app("a");
    // An old place must be overwritten even though the layout does not mention the app.
    stale.homeScreen = page(4, "Old", 1);
    const QList<InstalledApp> apps{stale, app("b"), app("C"), app("c")};

    const QList<InstalledApp> placed = layout.apply(apps);

    ASSERT_EQ(placed.size(), 4);
    // Spelled out by hand so that appLibrary() itself is checked against it.
    const HomeScreenLocation library{Place::appLibrary, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(HomeScreenLocation::appLibrary(), library);
    EXPECT_EQ(placed[0].bundleID, "a");
    EXPECT_EQ(placed[0].homeScreen, library);
    EXPECT_EQ(placed[1].homeScreen, dock());
    EXPECT_EQ(placed[2].homeScreen, library); // lookup is exact
    EXPECT_EQ(placed[3].homeScreen, page(2, "Games", 2));
}

TEST(HomeScreenLayout, EmptyLayoutPutsEveryAppInTheAppLibrary)
{
    // An empty dock is still a dock, so this yields a layout without locations and not the absence
    // of one.
    const auto layout = HomeScreenLayout::fromIconState(array({array({})}));
    ASSERT_TRUE(layout);
    for (const InstalledApp &placed : layout->apply({app("a"), app("b")}))
        EXPECT_EQ(placed.homeScreen, HomeScreenLocation::appLibrary());
}

struct LabelCase {
    std::string name;
    HomeScreenLocation location;
    QString expected;
};

void PrintTo(const LabelCase &c, std::ostream *os)
{
    *os << c.name;
}

class LabelTest : public testing::TestWithParam<LabelCase> {};

TEST_P(LabelTest, ShowsThePlace)
{
    EXPECT_EQ(GetParam().location.label(), GetParam().expected);
}

// A page without a number shows as 0. Folder and folder page are added as far as present, and a
// folder in the dock is shown too, but an app library place ignores them: page 2, Games and folder
// page 3 leave no trace in its label.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelTest,
    testing::Values(LabelCase{"dock", dock(), "Dock"},
                    LabelCase{"page", page(2), "Page 2"},
                    LabelCase{"page without number", HomeScreenLocation{Place::page, {}, {}, {}}, "Page 0"},
                    LabelCase{"folder", page(3, "Games"), QString::fromUtf16(u"Page 3 \u203A Games")},
                    LabelCase{"folder page", page(1, "Work", 2), QString::fromUtf16(u"Page 1 \u203A Work (page 2)")},
                    LabelCase{"dock folder", HomeScreenLocation{Place::dock, {}, "Tools", {}},
                              QString::fromUtf16(u"Dock \u203A Tools")},
                    LabelCase{"app library", HomeScreenLocation::appLibrary(), "App Library only"},
                    LabelCase{"app library with folder", HomeScreenLocation{Place::appLibrary, 2, "Games", 3},
                              "App Library only"}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

TEST(HomeScreenLocationJson, WritesOnlyPresentFieldsAndRoundTrips)
{
    EXPECT_EQ(toJson(dock()), (QJsonObject{{"place", "dock"}}));
    const HomeScreenLocation full = page(2, "Work", 3);
    EXPECT_EQ(toJson(full), (QJsonObject{{"place", "page"}, {"page", 2}, {"folder", "Work"}, {"folderPage", 3}}));
    EXPECT_EQ(HomeScreenLocation::fromJson(toJson(full)), full);
    EXPECT_EQ(HomeScreenLocation::fromJson(QJsonObject{{"place", "appLibrary"}, {"page", QJsonValue::Null}}),
              HomeScreenLocation::appLibrary());
}

TEST(HomeScreenLocationJson, RejectsUnknownOrMissingPlace)
{
    EXPECT_THROW(HomeScreenLocation::fromJson(QJsonObject{{"place", "Dock"}}), DecodingError);
    EXPECT_THROW(HomeScreenLocation::fromJson(QJsonObject{{"page", 1}}), DecodingError);
}

// A simulator data folder with whatever the test puts at the icon-state path.
class SimulatorDataRoot : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running. The file itself is not
        // created here, so a test that writes nothing sees it missing.
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath("Library/SpringBoard"));
    }

    QString iconStatePath() const { return root.filePath("Library/SpringBoard/IconState.plist"); }

    void writeIconState(const QByteArray &bytes)
    {
        // Opening for writing alone truncates, so a test may call this repeatedly to replace the
        // content. The file is closed when it leaves scope, which flushes the bytes before the
        // layout is read.
        QFile file(iconStatePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // A valid icon state padded with whitespace inside the root array up to
    // exactly `size` bytes.
    static QByteArray paddedIconState(qsizetype size)
    {
        const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>";
        const QByteArray tail = "<array><string>com.example.dock</string></array></array></plist>\n";
        // The blanks fill what head and tail leave over; the total comes out as size only if size
        // is at least as large as both together.
        return head + QByteArray(size - head.size() - tail.size(), ' ') + tail;
    }

    QTemporaryDir root;
};

TEST_F(SimulatorDataRoot, ReadsAnXmlIconState)
{
    writeIconState(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>buttonBar</key><array><string>com.example.dock</string></array>
  <key>iconLists</key><array><array><dict>
    <key>listType</key><string>folder</string>
    <key>displayName</key><string>Games</string>
    <key>iconLists</key><array><array><string>com.example.game</string></array></array>
  </dict></array></array>
</dict></plist>)");
    const auto layout = HomeScreenLayout::fromSimulatorDataRoot(root.path());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->locations,
              (Locations{{"com.example.dock", dock()}, {"com.example.game", page(1, "Games")}}));
}

TEST_F(SimulatorDataRoot, MissingUnparsableOrWrongShapeGivesNoLayout)
{
    EXPECT_FALSE(HomeScreenLayout::fromSimulatorDataRoot(root.path()));
    writeIconState("not a property list");
    EXPECT_FALSE(HomeScreenLayout::fromSimulatorDataRoot(root.path()));
    // Parses as a property list, but its root is a text, so the shape and not the syntax is what
    // fails.
    writeIconState(R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><string>x</string></plist>)");
    EXPECT_FALSE(HomeScreenLayout::fromSimulatorDataRoot(root.path()));
}

TEST_F(SimulatorDataRoot, ACraftedIconStateGivesNoLayoutUnderEveryHashSeed)
{
    // Its offset table lays six dictionaries over one another, and one of
    // them holds an entry that must go before libplist reads the list.
    QFile fixture(QStringLiteral(MODEL_FIXTURES_DIR "/icon_state_key_assert.bin"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    writeIconState(fixture.readAll());
    for (int i = 0; i < 50; ++i) {
        // Each read under a new seed, so that no order of hashed work decides.
        QHashSeed::resetRandomGlobalSeed();
        EXPECT_FALSE(HomeScreenLayout::fromSimulatorDataRoot(root.path())) << "read " << i;
    }
}

TEST_F(SimulatorDataRoot, ADirectoryAtThePathGivesNoLayout)
{
    ASSERT_TRUE(QDir().mkpath(iconStatePath()));
    EXPECT_FALSE(HomeScreenLayout::fromSimulatorDataRoot(root.path()));
}

TEST_F(SimulatorDataRoot, FileOver16MiBIsNotRead)
{
    constexpr qsizetype limit = 16 * 1024 * 1024;
    // Valid apart from its length: 16777216 bytes must be read, and 16777217 must not. The same
    // dock app is in both, so the size alone decides.
    writeIconState(paddedIconState(limit));
    EXPECT_TRUE(HomeScreenLayout::fromSimulatorDataRoot(root.path())) << "the limit itself is readable";
    writeIconState(paddedIconState(limit + 1));
    EXPECT_FALSE(HomeScreenLayout::fromSimulatorDataRoot(root.path()));
}

TEST_F(SimulatorDataRoot, FifoGivesNoLayoutWithoutBlocking)
{
    const QByteArray fifo = QFile::encodeName(iconStatePath());
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);

    // Opening a FIFO for reading normally waits for a writer, and none comes here. The read
    // therefore runs on its own thread, where a wait can be noticed and bounded.
    auto result = std::async(std::launch::async, [path = root.path()] {
        return HomeScreenLayout::fromSimulatorDataRoot(path);
    });
    if (result.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
        // Not fatal, because the test must go on to release the reader: the future from std::async
        // waits for its thread when destroyed, so leaving now would hang.
        ADD_FAILURE() << "reading the icon state blocked on a FIFO";
        // Release the reader so that the test can end.
        const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        // A non-blocking open for writing succeeds only while a reader is there. Closing it at
        // once gives the reader end of file, so that get() below can return.
        if (fd >= 0)
            ::close(fd);
    }
    EXPECT_FALSE(result.get());
}

} // namespace
