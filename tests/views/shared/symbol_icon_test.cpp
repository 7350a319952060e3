/*
 * Checks the icons, pixmaps and names that stand for symbols. The first tests go through the whole
 * symbol list for names, pictures and theme membership; later ones compare pixels to see that
 * colours follow the palette or a tint and that badges change the picture. Since pictures are kept
 * once made, some tests ask repeatedly with other sizes, tints or palettes, to catch a stale one.
 * Tests that change the application palette do so through a guard that puts it back.
 */
#include "symbol_icon.h"

#include "qt_print.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSet>

#include <gtest/gtest.h>

namespace brindlecap::test {
namespace {

TEST(SymbolIcon, EverySymbolHasItsNameAndAPicture)
{
    // A set drops duplicates, so its size equals the number of symbols only if all the names
    // differ.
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

// Without the fallback theme (or Qt's SVG icon engine) every symbol would
// silently turn into a generic style picture of another meaning.
TEST(SymbolIcon, EverySymbolComesFromAnIconTheme)
{
    for (Symbol symbol : allSymbols()) {
        SCOPED_TRACE(symbolName(symbol).toStdString());
        const QString themeName = symbolThemeName(symbol);
        // The first symbol sets up the fallback theme.
        EXPECT_EQ(symbolIcon(symbol).name(), themeName);
        EXPECT_TRUE(themeName.endsWith(QLatin1String("-symbolic"))) << themeName.toStdString();
        EXPECT_TRUE(QIcon::hasThemeIcon(themeName)) << themeName.toStdString();
        // Only some symbols have a badge; where there is one, its picture must be in a theme too.
        if (const auto badge = symbolBadgeName(symbol))
            EXPECT_TRUE(QIcon::hasThemeIcon(*badge)) << badge->toStdString();
    }
    EXPECT_EQ(QIcon::fallbackThemeName(), fallbackIconTheme());
}

// The colours of the opaque pixels of a picture, and how many there are.
QSet<QRgb> opaqueColours(const QImage &image, int *count = nullptr)
{
    QSet<QRgb> colours;
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Half-transparent edge pixels are left out, since their colour can shift slightly
            // through premultiplied alpha and would add stray entries to the set.
            if (pixel.alpha() == 255) {
                colours.insert(pixel.rgb());
                ++opaque;
            }
        }
    }
    if (count)
        *count = opaque;
    return colours;
}

// Changes the application palette for one scope. The destructor restores it even when a fatal
// check leaves the test early, so later tests do not inherit the colours.
class PaletteSwap
{
public:
    // The old palette is saved in the initializer list, which runs before the body replaces it.
    explicit PaletteSwap(const QPalette &palette) : m_saved(QApplication::palette()) { QApplication::setPalette(palette); }
    ~PaletteSwap() { QApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

// Symbolic theme icons are drawn in one dark grey; on a dark window they
// must take the palette's light text colour instead.
TEST(SymbolIcon, ThemeSymbolsTakeThePalettesTextColour)
{
    struct Case {
        const char *name;
        QColor text;
        QColor disabledText;
    };
    for (const Case &c : {Case{"light", QColor(0x10, 0x10, 0x10), QColor(0x90, 0x90, 0x90)},
                          Case{"dark", QColor(0xf0, 0xf0, 0xf0), QColor(0x80, 0x80, 0x80)}}) {
        SCOPED_TRACE(c.name);
        QPalette palette = QApplication::palette();
        // Active and inactive get the same colour, so the result does not depend on which of the
        // two groups the icon reads.
        palette.setColor(QPalette::Active, QPalette::WindowText, c.text);
        palette.setColor(QPalette::Inactive, QPalette::WindowText, c.text);
        palette.setColor(QPalette::Disabled, QPalette::WindowText, c.disabledText);
        PaletteSwap swap(palette);

        const QIcon icon = symbolIcon(Symbol::trash);
        int opaque = 0;
        // Comparing with a set of one colour demands that all opaque pixels have it; a single
        // pixel left in the theme's grey would fail.
        EXPECT_EQ(opaqueColours(icon.pixmap(QSize(32, 32), 1.0).toImage(), &opaque), QSet<QRgb>{c.text.rgb()});
        // Guards against a picture that is nearly empty, where a few pixels of the right colour
        // would satisfy the line above.
        EXPECT_GT(opaque, 32);
        EXPECT_EQ(opaqueColours(icon.pixmap(QSize(32, 32), 1.0, QIcon::Disabled).toImage()),
                  QSet<QRgb>{c.disabledText.rgb()});
    }
}

TEST(SymbolIcon, ABadgeMarksThePictureItIsDrawnOn)
{
    const QImage phone = symbolPixmap(Symbol::iphone, 32).toImage();
    const QImage missing = symbolPixmap(Symbol::iphoneSlash, 32).toImage();
    const QImage simulated = symbolPixmap(Symbol::iphoneGen3BadgePlay, 32).toImage();
    EXPECT_EQ(phone.size(), missing.size());
    // The three pictures are compared in pairs, so the two badges must differ from each other and
    // not just from the bare phone.
    EXPECT_NE(phone, missing);
    EXPECT_NE(phone, simulated);
    EXPECT_NE(missing, simulated);
    // The badge sits in the bottom-right corner; the top-left stays the phone.
    EXPECT_EQ(phone.copy(0, 0, 12, 12), missing.copy(0, 0, 12, 12));
}

TEST(SymbolIcon, ATintRecoloursThePictureButKeepsItsShape)
{
    const QImage plain = symbolPixmap(Symbol::exclamationmarkTriangle, 32).toImage();
    const QImage orange = symbolPixmap(Symbol::exclamationmarkTriangle, 32, QColor(255, 149, 0)).toImage();
    // Fatal, because the loops below use the plain picture's size to index both images.
    ASSERT_EQ(plain.size(), orange.size());
    int opaque = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QColor before = plain.pixelColor(x, y);
            const QColor after = orange.pixelColor(x, y);
            // Equal alpha at each position is what keeping the shape means; the colour is compared
            // only where the pixel is fully opaque.
            EXPECT_EQ(before.alpha(), after.alpha());
            if (after.alpha() == 255) {
                ++opaque;
                EXPECT_EQ(after.rgb(), QColor(255, 149, 0).rgb());
            }
        }
    }
    // Without an opaque pixel the colour check above would never have run.
    EXPECT_GT(opaque, 0);
}

// Pictures are kept once made: each size and tint must still get its own.
TEST(SymbolIcon, KeptPicturesStaySeparateBySizeAndTint)
{
    // The first round makes the pictures and the second gets them again after the other sizes and
    // tints were asked for, so a mix-up between kept entries would show.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(opaqueColours(symbolPixmap(Symbol::trash, 32, QColor(Qt::red)).toImage()),
                  QSet<QRgb>{QColor(Qt::red).rgb()});
        EXPECT_EQ(opaqueColours(symbolPixmap(Symbol::trash, 32, QColor(Qt::blue)).toImage()),
                  QSet<QRgb>{QColor(Qt::blue).rgb()});
        // A symbol need not fill its square, so 20 is an upper bound. The larger one must exceed
        // it, which a wrongly reused 20 pixel picture could not.
        EXPECT_LE(symbolPixmap(Symbol::trash, 20).width(), 20);
        EXPECT_GT(symbolPixmap(Symbol::trash, 40).width(), 20);
    }
    // Copies of one QIcon share a cache key, so equal keys mean that the icon was kept and not
    // built again.
    EXPECT_EQ(symbolIcon(Symbol::trash).cacheKey(), symbolIcon(Symbol::trash).cacheKey());
}

// A kept picture must not outlive the palette it was drawn for.
TEST(SymbolIcon, KeptPicturesFollowThePalette)
{
    // The first colour returns at the end, so a picture left over from the lighter palette would
    // be noticed as well.
    for (const QColor text : {QColor(0x20, 0x20, 0x20), QColor(0xe0, 0xe0, 0xe0), QColor(0x20, 0x20, 0x20)}) {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Active, QPalette::WindowText, text);
        // Restored at the end of each pass, so the next one starts again from the original
        // palette.
        PaletteSwap swap(palette);
        EXPECT_EQ(opaqueColours(symbolPixmap(Symbol::trash, 32).toImage()), QSet<QRgb>{text.rgb()});
    }
}

TEST(SymbolIcon, WidgetsCarryTheSymbolName)
{
    QLabel label;
    // The label takes a pixmap of a given size and the button below an icon; both also record the
    // symbol's dotted name as a property, which other tests can read instead of comparing pixels.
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
