/*
 * Renders widget scenes under a light and a dark application palette, saves them as PNG files and
 * checks that each picture has the widget's size and more than one colour. shootScene() builds the
 * widget and grabs it itself, while shootBothPalettes() leaves both to a callback, which can use
 * saveScreenOf() to copy the screen. All of it needs a running QApplication, and problems are
 * reported as gtest failures, not as return values.
 */
#include "gallery.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlecap::test {

// The old palette is saved in the initialiser, before the body replaces it; nested scopes
// therefore unwind correctly in reverse order.
PaletteScope::PaletteScope(const QPalette &palette)
    : m_saved(QApplication::palette())
{
    QApplication::setPalette(palette);
}

PaletteScope::~PaletteScope()
{
    QApplication::setPalette(m_saved);
}

// Compares each pixel with the top left one and stops at the first difference. The image must not
// be empty, as pixel(0, 0) would then be out of range.
bool hasSeveralColours(const QImage &image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

QPalette galleryPalette(GalleryPalette which)
{
    QPalette palette = QApplication::style()->standardPalette();
    if (which == GalleryPalette::light)
        return palette;
    const QColor window(0x2b, 0x2b, 0x2d);
    const QColor base(0x1e, 0x1e, 0x20);
    const QColor text(0xf0, 0xf0, 0xf0);
    const QColor disabledText(0x80, 0x80, 0x80);
    const QColor accent(0x2a, 0x82, 0xda);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(0x28, 0x28, 0x2a));
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabledText);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3c));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4c));
    palette.setColor(QPalette::Midlight, QColor(0x3e, 0x3e, 0x40));
    palette.setColor(QPalette::Mid, QColor(0x24, 0x24, 0x26));
    palette.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1a));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Link, accent.lighter(130));
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // setColor() without a group sets the role for all groups, so the disabled colours must come
    // after the calls above, or 0xf0f0f0 would overwrite them.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    return palette;
}

void shootScene(const QString &scene, QSize size, const std::function<std::unique_ptr<QWidget>()> &make)
{
    const QString folder = QStringLiteral(BRINDLECAP_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    for (GalleryPalette which : {GalleryPalette::light, GalleryPalette::dark}) {
        const QString name = scene + (which == GalleryPalette::light ? QStringLiteral("-light.png")
                                                                      : QStringLiteral("-dark.png"));
        SCOPED_TRACE(name.toStdString());
        // Declared before widget and so destroyed after it: the old palette returns once the
        // widget is gone. make() also runs under the new palette, for widgets that read colours
        // while being built.
        PaletteScope palette(galleryPalette(which));
        std::unique_ptr<QWidget> widget = make();
        // A failed ASSERT leaves the whole function, so a failure in the light round skips the
        // dark one.
        ASSERT_NE(widget, nullptr);
        widget->setAutoFillBackground(true);
        widget->setFixedSize(size);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        QCoreApplication::processEvents();

        const QPixmap shot = widget->grab();
        EXPECT_TRUE(shot.save(folder + u'/' + name));
        // At a device pixel ratio of 2, a 300 by 200 widget gives 600 by 400 pixels, so the size
        // is compared after dividing by the ratio.
        EXPECT_EQ(shot.deviceIndependentSize().toSize(), size);
        EXPECT_TRUE(hasSeveralColours(shot.toImage())) << "the picture is one flat colour";
    }
}

void saveScreenOf(QWidget &widget, const QString &name)
{
    QCoreApplication::processEvents();
    const QRect area(widget.mapToGlobal(QPoint(0, 0)), widget.size());
    // Window id 0 stands for the whole screen, so windows lying over the widget are copied too;
    // grab() would leave them out.
    const QPixmap shot = widget.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString folder = QStringLiteral(BRINDLECAP_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(shot.save(folder + u'/' + name));
    EXPECT_EQ(shot.deviceIndependentSize().toSize(), widget.size());
    EXPECT_TRUE(hasSeveralColours(shot.toImage())) << "the picture is one flat colour";
}

void shootBothPalettes(const QString &scene, const std::function<void(const QString &name)> &shoot)
{
    for (GalleryPalette which : {GalleryPalette::light, GalleryPalette::dark}) {
        const QString name = scene + (which == GalleryPalette::light ? QStringLiteral("-light.png")
                                                                      : QStringLiteral("-dark.png"));
        SCOPED_TRACE(name.toStdString());
        PaletteScope palette(galleryPalette(which));
        // An ASSERT that fails inside the callback returns only from the callback, so the dark
        // round still follows.
        shoot(name);
    }
}

} // namespace brindlecap::test
