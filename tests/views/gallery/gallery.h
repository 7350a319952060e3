#pragma once

#include <QImage>
#include <QPalette>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace brindlecap::test {

enum class GalleryPalette { light, dark };

// Restores the application palette when a scene ends, also on failure.
class PaletteScope
{
public:
    explicit PaletteScope(const QPalette &palette);
    ~PaletteScope();
    PaletteScope(const PaletteScope &) = delete;
    PaletteScope &operator=(const PaletteScope &) = delete;

private:
    QPalette m_saved;
};

// False for a picture of one flat colour: a scene that drew nothing.
bool hasSeveralColours(const QImage &image);

// The palettes a scene is shot in: Fusion's own, and a dark one as a dark
// desktop theme would set it.
QPalette galleryPalette(GalleryPalette which);

// Builds the widget under each palette, shows it at `size`, waits until it
// is exposed and saves grab() as <build>/screenshots/<scene>-light.png and
// <scene>-dark.png. Checks only what survives font hinting: the picture has
// the requested size and is not one flat colour.
void shootScene(const QString &scene, QSize size, const std::function<std::unique_ptr<QWidget>()> &make);

// Saves what the screen shows of `widget`'s area, so that a window-modal
// sheet or alert over it is in the picture, under <build>/screenshots/`name`.
void saveScreenOf(QWidget &widget, const QString &name);

// Runs `scene` once per palette; it saves its picture under the name given,
// <scene>-light.png or <scene>-dark.png.
void shootBothPalettes(const QString &scene, const std::function<void(const QString &name)> &shoot);

} // namespace brindlecap::test
