/*
 * Checks how the main window's position, size, maximised state and inspector width survive from
 * one window to the next. Table tests cover the two pure steps, choosing an opening rectangle for
 * the attached screens and decoding the stored bytes. The remaining tests run real windows against
 * a fixture whose settings store carries the place across. Each of them calls restorePlace with a
 * fixed screen list, so the expected numbers do not depend on the display of the machine running
 * them.
 */
#include "app_inspector.h"
#include "case_name.h"
#include "main_window.h"
#include "spin_until.h"
#include "view_checks.h"
#include "view_fixture.h"
#include "window_place.h"

#include <QSplitter>

#include <gtest/gtest.h>

#include <ostream>

// Readable rectangles and places in failure messages.
inline void PrintTo(const QRect &rect, std::ostream *os)
{
    *os << rect.x() << ',' << rect.y() << ' ' << rect.width() << 'x' << rect.height();
}

namespace brindlecap {
// Sits in WindowPlace's own namespace because GoogleTest finds PrintTo by argument-dependent
// lookup.
inline void PrintTo(const WindowPlace &place, std::ostream *os)
{
    ::PrintTo(place.geometry, os);
    *os << (place.maximized ? " maximised" : "") << " inspector " << place.inspectorWidth;
}
} // namespace brindlecap

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

// Centred on kScreen this gives x = (1600 - 1200) / 2 = 200 and y = (1000 - 720) / 2 = 140, the
// rectangle expected wherever the default applies there.
const QSize kDefault(1200, 720);
const QRect kScreen(0, 0, 1600, 1000);
const QRect kSecondScreen(1600, 0, 1280, 800);

// --- Which geometry a window opens at ----------------------------------------

struct OpeningCase {
    std::string name;
    std::optional<QRect> stored;
    QList<QRect> screens;
    QRect expected;
};

void PrintTo(const OpeningCase &c, std::ostream *os)
{
    *os << c.name;
}

class OpeningGeometry : public ::testing::TestWithParam<OpeningCase> {};

TEST_P(OpeningGeometry, KeepsWhatFitsAndCentresTheDefaultOtherwise)
{
    EXPECT_EQ(openingGeometry(GetParam().stored, GetParam().screens, kDefault), GetParam().expected);
}

// A stored rectangle that fits in size but hangs over an edge is shifted, not shrunk: 1000 + 900
// passes 1600, so x becomes 700, and 500 + 600 passes 1000, so y becomes 400. One that is too
// large or on no attached screen gives way to the default. On a 1024x600 screen the default keeps
// its size and starts at the origin, where plain centring would give -88, -60.
INSTANTIATE_TEST_SUITE_P(
    WindowPlace, OpeningGeometry,
    ::testing::Values(
        OpeningCase{"nothing stored", std::nullopt, {kScreen}, QRect(200, 140, 1200, 720)},
        OpeningCase{"on the screen", QRect(130, 90, 1000, 640), {kScreen}, QRect(130, 90, 1000, 640)},
        OpeningCase{"filling the screen", kScreen, {kScreen}, kScreen},
        OpeningCase{"on the second screen", QRect(1700, 50, 900, 600), {kScreen, kSecondScreen},
                    QRect(1700, 50, 900, 600)},
        OpeningCase{"partly past the right edge", QRect(1000, 500, 900, 600), {kScreen}, QRect(700, 400, 900, 600)},
        OpeningCase{"partly above the top", QRect(-50, -30, 900, 600), {kScreen}, QRect(0, 0, 900, 600)},
        OpeningCase{"on a screen no longer attached", QRect(1700, 50, 900, 600), {kScreen}, QRect(200, 140, 1200, 720)},
        OpeningCase{"larger than the screen", QRect(0, 0, 2400, 1400), {kScreen}, QRect(200, 140, 1200, 720)},
        OpeningCase{"wider than the screen it is on, narrower than another", QRect(100, 100, 1400, 700),
                    {kSecondScreen, kScreen}, QRect(100, 100, 1400, 700)},
        OpeningCase{"a screen smaller than the default", std::nullopt, {QRect(0, 0, 1024, 600)},
                    QRect(0, 0, 1200, 720)}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// --- What the store reads back --------------------------------------------------

struct DecodeCase {
    std::string name;
    QByteArray data;
    std::optional<WindowPlace> expected;
};

void PrintTo(const DecodeCase &c, std::ostream *os)
{
    *os << c.name;
}

class DecodePlace : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodePlace, ReadsOnlyWhatItWrites)
{
    EXPECT_EQ(WindowPlaceStore::decode(GetParam().data), GetParam().expected);
}

// The negative x must survive the round trip, since fitting to a screen is the job of
// openingGeometry, not of the decoder.
const WindowPlace kPlace{QRect(-10, 20, 1000, 640), true, 400};

// Decoding is all or nothing: one absent key, wrong type or non-positive dimension rejects the
// whole place instead of filling in a partial one.
INSTANTIATE_TEST_SUITE_P(
    WindowPlace, DecodePlace,
    ::testing::Values(
        DecodeCase{"its own encoding", WindowPlaceStore::encode(kPlace), kPlace},
        DecodeCase{"not JSON", "\x01\x02garbage", std::nullopt},
        DecodeCase{"an array", "[1,2]", std::nullopt},
        DecodeCase{"a missing key", R"({"x":0,"y":0,"width":900,"height":600,"maximized":false})", std::nullopt},
        DecodeCase{"a string for a number",
                   R"({"x":"0","y":0,"width":900,"height":600,"maximized":false,"inspectorWidth":320})",
                   std::nullopt},
        DecodeCase{"an empty size", R"({"x":0,"y":0,"width":0,"height":600,"maximized":false,"inspectorWidth":320})",
                   std::nullopt},
        DecodeCase{"a negative size",
                   R"({"x":0,"y":0,"width":900,"height":-5,"maximized":false,"inspectorWidth":320})", std::nullopt}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// --- The main window ------------------------------------------------------------

const QList<QRect> kScreens{kScreen};

QSplitter *splitter(MainWindow &window)
{
    return window.findChild<QSplitter *>();
}

// Returns void because ASSERT_TRUE needs that. The wait matters to callers that read splitter
// sizes, as QSplitter gives a hidden child no width.
void showWithInspector(MainWindow &window)
{
    showAndActivate(window);
    auto *inspector = window.findChild<AppInspector *>();
    ASSERT_TRUE(spinUntil([inspector] { return inspector->isVisible(); }));
}

TEST(MainWindowPlace, ANewWindowOpensWhereTheLastOneClosed)
{
    ViewFixture fixture;
    const QRect moved(130, 90, 1000, 640);
    QList<int> sizes;
    {
        MainWindow window(fixture.env(), nullptr);
        window.restorePlace(kScreens);
        showWithInspector(window);
        window.setGeometry(moved);
        // A window system may apply a geometry change late, so the test spins until it has arrived
        // before measuring the splitter.
        ASSERT_TRUE(spinUntil([&] { return window.geometry() == moved; }));
        // The handle takes part of the width. Leaving it out makes the two sizes add up to the
        // room available, so QSplitter has no surplus to share out and the inspector gets exactly
        // 410.
        const int total = splitter(window)->width() - splitter(window)->handleWidth();
        splitter(window)->setSizes({total - 410, 410});
        sizes = splitter(window)->sizes();
        // 410 is neither the 320 used when nothing is stored nor the 480 upper bound, so finding
        // it again later proves that the width was really restored.
        ASSERT_EQ(sizes.value(1), 410);
        window.close();
    }

    MainWindow again(fixture.env(), nullptr);
    again.restorePlace(kScreens);
    showWithInspector(again);
    EXPECT_EQ(again.geometry(), moved);
    EXPECT_FALSE(again.isMaximized());
    EXPECT_EQ(splitter(again)->sizes(), sizes);
}

TEST(MainWindowPlace, AMaximisedWindowComesBackMaximisedOverItsNormalPlace)
{
    ViewFixture fixture;
    const QRect normal(100, 80, 1000, 600);
    {
        MainWindow window(fixture.env(), nullptr);
        window.restorePlace(kScreens);
        // Set before maximising, so that the window has a normal rectangle distinct from its
        // maximised one; that is the rectangle the store must hold.
        window.setGeometry(normal);
        showWithInspector(window);
        window.showMaximized();
        ASSERT_TRUE(spinUntil([&] { return window.isMaximized(); }));
        window.close();
    }
    const std::optional<WindowPlace> stored = WindowPlaceStore::load(fixture.state().settingsStore());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->geometry, normal);
    EXPECT_TRUE(stored->maximized);

    MainWindow again(fixture.env(), nullptr);
    again.restorePlace(kScreens);
    // This window is never shown, so the checks read the state and normal geometry that
    // restorePlace set up in advance.
    EXPECT_TRUE(again.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(again.normalGeometry(), normal);
}

TEST(MainWindowPlace, AStoredPlaceLargerThanTheScreenGivesTheDefault)
{
    ViewFixture fixture;
    // Geometry and inspector width are corrected separately: 3000x2000 exceeds the 1600x1000
    // screen and is replaced by the default, while 9999 is cut to 480.
    WindowPlaceStore::save(fixture.state().settingsStore(), WindowPlace{QRect(0, 0, 3000, 2000), false, 9999});

    MainWindow window(fixture.env(), nullptr);
    window.restorePlace(kScreens);
    showWithInspector(window);

    EXPECT_EQ(window.geometry(), QRect(200, 140, 1200, 720));
    // The inspector's width stays within its own bounds whatever was stored.
    EXPECT_EQ(splitter(window)->sizes().value(1), 480);
}

TEST(MainWindowPlace, NothingStoredGivesTheDefaultAndTheIdealInspector)
{
    ViewFixture fixture;
    MainWindow window(fixture.env(), nullptr);
    window.restorePlace(kScreens);
    showWithInspector(window);

    EXPECT_EQ(window.geometry(), QRect(200, 140, 1200, 720));
    EXPECT_EQ(splitter(window)->sizes().value(1), 320);
}

} // namespace
