#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QSettings;

namespace brindlecap {

// Where the main window was when it last closed: its geometry as it is when
// not maximised, whether it was maximised, and the inspector's width.
struct WindowPlace {
    QRect geometry;
    bool maximized = false;
    int inspectorWidth = 0;

    bool operator==(const WindowPlace &) const = default;
};

// The window's place in the settings (QSettings), one data value beside the others.
class WindowPlaceStore
{
public:
    static const QString &key(); // "windowPlace.v1"

    // None when nothing is stored or the value is not ours.
    static std::optional<WindowPlace> load(QSettings &defaults);
    static void save(QSettings &defaults, const WindowPlace &place);

    // Compact JSON: {"height":…,"inspectorWidth":…,"maximized":…,"width":…,"x":…,"y":…}.
    static QByteArray encode(const WindowPlace &place);
    // Any fault (not JSON, a missing key, a wrong type, an empty size) gives none.
    static std::optional<WindowPlace> decode(const QByteArray &data);
};

// The geometry a window opens at, given the areas of the screens it may use
// (the first one the primary screen). A stored geometry is kept when it fits
// on a screen it overlaps, moved just enough to lie wholly on it; otherwise,
// and without one, `defaultSize` centred on the primary screen.
QRect openingGeometry(const std::optional<QRect> &stored, const QList<QRect> &screens, QSize defaultSize);

// The available areas of the screens now attached, the primary one first.
QList<QRect> availableScreenAreas();

} // namespace brindlecap
