/*
 * Keeps the main window's place in the settings as one JSON value and works out where a window
 * opens. Saving encodes the place; loading decodes it and gives none for data it cannot use, so a
 * damaged value acts like a missing one. The opening geometry is then fitted to the screen areas,
 * which are passed in as a list with the primary first, so the fitting itself asks nothing of the
 * display.
 */
#include "window_place.h"

#include "json_read.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QSettings>

#include <algorithm>
#include <limits>

namespace brindlecap {

namespace {

// Stored numbers are read as 64 bits, and clamping keeps an oversized one from changing sign when
// narrowed: 3000000000 becomes 2147483647.
int toInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The rectangle moved the least distance that puts it wholly inside `area`;
// it must not be larger than `area`.
QRect movedInside(QRect rect, const QRect &area)
{
    // QRect's right() is left plus width minus 1, hence the + 1. In an area from 0 to 1919 a
    // rectangle 1200 wide may start at 720 at most, so one at 1000 moves to 720. A rectangle
    // larger than the area would give std::clamp a lower bound above the upper one, which is
    // undefined.
    rect.moveLeft(std::clamp(rect.left(), area.left(), area.right() - rect.width() + 1));
    rect.moveTop(std::clamp(rect.top(), area.top(), area.bottom() - rect.height() + 1));
    return rect;
}

} // namespace

const QString &WindowPlaceStore::key()
{
    static const QString key = QStringLiteral("windowPlace.v1");
    return key;
}

std::optional<WindowPlace> WindowPlaceStore::load(QSettings &defaults)
{
    const QVariant stored = defaults.value(key());
    // The type is checked first because toByteArray() would also convert other types, such as a
    // string.
    if (stored.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return decode(stored.toByteArray());
}

void WindowPlaceStore::save(QSettings &defaults, const WindowPlace &place)
{
    defaults.setValue(key(), encode(place));
}

QByteArray WindowPlaceStore::encode(const WindowPlace &place)
{
    // The names and types here must match what decode() requires, or a saved place will not load
    // again.
    const QJsonObject object{{QStringLiteral("x"), place.geometry.x()},
                             {QStringLiteral("y"), place.geometry.y()},
                             {QStringLiteral("width"), place.geometry.width()},
                             {QStringLiteral("height"), place.geometry.height()},
                             {QStringLiteral("maximized"), place.maximized},
                             {QStringLiteral("inspectorWidth"), place.inspectorWidth}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<WindowPlace> WindowPlaceStore::decode(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // A missing key or wrong type arrives as a DecodingError from the readers, so one catch covers
    // all six fields.
    try {
        const auto number = [&object](const char *name) {
            return toInt(json::requiredInt64(object, QString::fromLatin1(name), {}));
        };
        WindowPlace place;
        place.geometry = QRect(number("x"), number("y"), number("width"), number("height"));
        place.maximized = json::requiredBool(object, QStringLiteral("maximized"), {});
        place.inspectorWidth = number("inspectorWidth");
        if (place.geometry.width() <= 0 || place.geometry.height() <= 0)
            return std::nullopt;
        return place;
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

QRect openingGeometry(const std::optional<QRect> &stored, const QList<QRect> &screens, QSize defaultSize)
{
    if (stored && stored->isValid()) {
        // The first screen in list order that fits and overlaps wins, even if a later one holds
        // more of the window. The size test also meets movedInside()'s precondition.
        for (const QRect &screen : screens) {
            const bool fits = stored->width() <= screen.width() && stored->height() <= screen.height();
            if (fits && screen.intersects(*stored))
                return movedInside(*stored, screen);
        }
    }
    QRect place(QPoint(0, 0), defaultSize);
    if (screens.isEmpty())
        return place;
    const QRect &primary = screens.first();
    // Centring 1200 by 720 on a 1024 by 600 area at the origin gives left -88 and top -60; both
    // are then raised to 0, and the excess runs off to the right and bottom.
    place.moveCenter(primary.center());
    // On a screen smaller than the default the title bar stays reachable.
    place.moveTopLeft(QPoint(std::max(place.left(), primary.left()), std::max(place.top(), primary.top())));
    return place;
}

QList<QRect> availableScreenAreas()
{
    QList<QRect> areas;
    // openingGeometry() takes the first area as the primary screen's, so it is added first and
    // skipped in the loop below.
    if (QScreen *primary = QGuiApplication::primaryScreen())
        areas.append(primary->availableGeometry());
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            areas.append(screen->availableGeometry());
    }
    return areas;
}

} // namespace brindlecap
