/*
 * Checks that each symbol has its own name and a picture that can be drawn, that tinting changes
 * colour alone, and that pictures reused between calls are not mixed up. Pixmaps are turned into
 * images so that single pixels can be compared. The last test covers setSymbol, which also leaves
 * the name on the widget as a property.
 */
#include "symbol_icon.h"

#include "qt_print.h"

#include <QLabel>
#include <QPushButton>
#include <QSet>

#include <gtest/gtest.h>

namespace brindlecap::test {
namespace {

TEST(SymbolIcon, EverySymbolHasItsNameAndAPicture)
{
    // A set drops duplicates, so two symbols with one name would leave it smaller than the list of
    // symbols.
    QSet<QString> names;
    for (Symbol symbol : allSymbols()) {
        const QString name = symbolName(symbol);
        EXPECT_FALSE(name.isEmpty());
        names.insert(name);
        EXPECT_FALSE(symbolIcon(symbol).isNull()) << name.toStdString();
        EXPECT_FALSE(symbolPixmap(symbol, 16).isNull()) << name.toStdString();
    }
    EXPECT_EQ(names.size(), allSymbols().size()) << "two symbols share a name";
    EXPECT_EQ(symbolName(Symbol::handRaisedFill), QStringLiteral("hand.raised.fill"));
    EXPECT_EQ(symbolName(Symbol::squareGrid2x2), QStringLiteral("square.grid.2x2"));
    EXPECT_EQ(symbolName(Symbol::iphoneGen3BadgePlay), QStringLiteral("iphone.gen3.badge.play"));
}

TEST(SymbolIcon, ATintRecoloursThePictureButKeepsItsShape)
{
    const QImage plain = symbolPixmap(Symbol::exclamationmarkTriangle, 32).toImage();
    const QImage orange = symbolPixmap(Symbol::exclamationmarkTriangle, 32, QColor(255, 149, 0)).toImage();
    ASSERT_EQ(plain.size(), orange.size());
    int opaque = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QColor before = plain.pixelColor(x, y);
            const QColor after = orange.pixelColor(x, y);
            EXPECT_EQ(before.alpha(), after.alpha());
            // Only fully opaque pixels are compared for colour: at soft edges, premultiplied
            // storage can round the channels.
            if (after.alpha() == 255) {
                ++opaque;
                EXPECT_EQ(after.rgb(), QColor(255, 149, 0).rgb());
            }
        }
    }
    // Without this a picture with no opaque pixel would pass, as the colour check would never have
    // run.
    EXPECT_GT(opaque, 0);
}

// Pictures are kept once made: each size and tint must still get its own.
TEST(SymbolIcon, KeptPicturesStaySeparateBySizeAndTint)
{
    const auto firstOpaque = [](const QImage &image) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y).alpha() == 255)
                    return image.pixelColor(x, y).rgb();
            }
        }
        // Fully transparent, so it equals neither red nor blue and a blank picture fails.
        return QRgb(0);
    };
    // The second round asks again for pictures already made in the first. If tint were left out of
    // the lookup, blue would come back red.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(firstOpaque(symbolPixmap(Symbol::appDashed, 20, QColor(Qt::red)).toImage()), QColor(Qt::red).rgb());
        EXPECT_EQ(firstOpaque(symbolPixmap(Symbol::appDashed, 20, QColor(Qt::blue)).toImage()),
                  QColor(Qt::blue).rgb());
        EXPECT_LE(symbolPixmap(Symbol::appDashed, 20).width(), 20);
        EXPECT_GT(symbolPixmap(Symbol::appDashed, 40).width(), 20);
    }
    // Equal keys mean that both calls return the same icon rather than two built alike.
    EXPECT_EQ(symbolIcon(Symbol::trash).cacheKey(), symbolIcon(Symbol::trash).cacheKey());
}

TEST(SymbolIcon, WidgetsCarryTheSymbolName)
{
    QLabel label;
    setSymbol(&label, Symbol::tray, 48);
    EXPECT_EQ(label.property("symbol").toString(), QStringLiteral("tray"));
    EXPECT_FALSE(label.pixmap().isNull());

    QPushButton button;
    setSymbol(&button, Symbol::arrowClockwise);
    EXPECT_EQ(button.property("symbol").toString(), QStringLiteral("arrow.clockwise"));
    EXPECT_FALSE(button.icon().isNull());
}

} // namespace
} // namespace brindlecap::test
