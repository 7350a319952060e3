/*
 * Checks the text, colour and size of the status badge. The table compares the two lookup
 * functions with fixed values, then renders a badge and searches its pixels for the expected hue.
 * Further tests make sure that yellow and orange can be told apart and that a new status changes
 * the size.
 */
#include "status_badge.h"

#include "case_name.h"
#include "qt_print.h"
#include "text_styles.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

namespace brindlecap::test {
namespace {

struct BadgeCase {
    std::string name;
    Staleness status;
    QString text;
    NamedColor color;
};

void PrintTo(const BadgeCase &row, std::ostream *os)
{
    *os << row.name;
}

class StatusBadges : public ::testing::TestWithParam<BadgeCase>
{
};

// Hue is an angle, so the shorter way round counts: 350 and 10 differ by 340, which gives min(340,
// 20) = 20.
int hueDistance(int a, int b)
{
    const int d = std::abs(a - b) % 360;
    return std::min(d, 360 - d);
}

TEST_P(StatusBadges, ShowTheirTextInTheirColour)
{
    const BadgeCase &c = GetParam();
    EXPECT_EQ(statusBadgeText(c.status), c.text);
    EXPECT_EQ(statusBadgeColor(c.status), c.color);

    StatusBadge badge(c.status);
    const QFontMetrics metrics(textStyleFont(TextStyle::caption, QFont::Medium));
    // The badge adds 16 pixels to the text's width and 6 to its height, so the font here must
    // match the one the badge uses.
    EXPECT_EQ(badge.sizeHint().width(), metrics.horizontalAdvance(c.text) + 16);
    EXPECT_EQ(badge.sizeHint().height(), metrics.height() + 6);

    badge.resize(badge.sizeHint());
    // grab() renders the widget without showing it, but at its current size, hence the resize
    // before it.
    const QImage shot = badge.grab().toImage();
    const int hue = namedColor(c.color, badge.palette()).hsvHue();
    bool found = false;
    for (int y = 0; y < shot.height() && !found; ++y) {
        for (int x = 0; x < shot.width() && !found; ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            // Greyish pixels are skipped because their hue says little. The 15 degrees leave room
            // for pixels blended with the background, and the loops stop at the first match.
            found = pixel.hsvSaturation() > 60 && hueDistance(pixel.hsvHue(), hue) <= 15;
        }
    }
    EXPECT_TRUE(found) << "no pixel near hue " << hue;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusBadges,
    ::testing::Values(BadgeCase{"ok", Staleness::ok, "Up to date", NamedColor::green},
                      BadgeCase{"update available", Staleness::updateAvailable, "Update available", NamedColor::blue},
                      BadgeCase{"stale", Staleness::stale, "Stale", NamedColor::yellow},
                      BadgeCase{"abandoned", Staleness::abandoned, "Abandoned", NamedColor::orange},
                      BadgeCase{"offloaded", Staleness::offloaded, "Offloaded", NamedColor::purple},
                      BadgeCase{"not on store", Staleness::notOnStore, "Not on App Store", NamedColor::red}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST(StatusBadge, YellowAndOrangeStayApart)
{
    // Uses the same 15 degrees as the pixel search, under a light and a dark palette; any closer,
    // and an orange badge could pass for a yellow one.
    for (const QPalette &palette : {QPalette(Qt::white), QPalette(QColor(30, 30, 30))}) {
        EXPECT_GT(hueDistance(namedColor(NamedColor::yellow, palette).hsvHue(),
                              namedColor(NamedColor::orange, palette).hsvHue()),
                  15);
    }
}

TEST(StatusBadge, ANewStatusChangesItsSize)
{
    StatusBadge badge(Staleness::stale);
    const QSize small = badge.sizeHint();
    badge.setStatus(Staleness::notOnStore);
    EXPECT_EQ(badge.status(), Staleness::notOnStore);
    // "Not on App Store" is longer than "Stale", so an unchanged width would mean the size hint
    // still follows the old status.
    EXPECT_GT(badge.sizeHint().width(), small.width());
    EXPECT_EQ(badge.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

} // namespace
} // namespace brindlecap::test
