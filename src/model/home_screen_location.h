#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace brindlecap {

// Where an app's icon sits: in the Dock, on a Home Screen page (possibly in
// a folder, possibly on one of the folder's pages), or nowhere on the Home
// Screen, which shows as the App Library.
struct HomeScreenLocation {
    enum class Place { dock, page, appLibrary };

    Place place = Place::appLibrary;
    std::optional<qint64> page;       // 1-based; only for icons on a page
    std::optional<QString> folder;    // the innermost folder's name
    std::optional<qint64> folderPage; // 1-based; only in folders with several pages

    bool operator==(const HomeScreenLocation &) const = default;

    // The exact value of an app that the layout does not list; the App
    // Library tab compares against it.
    static HomeScreenLocation appLibrary();

    // "Dock", "Page 2 › Games (page 3)", "App Library only".
    QString label() const;

    static QString placeText(Place place);
    static std::optional<Place> placeFromText(const QString &text);

    static HomeScreenLocation fromJson(const QJsonValue &value, const QStringList &path = {});
};

QJsonObject toJson(const HomeScreenLocation &location);

inline size_t qHash(HomeScreenLocation::Place place, size_t seed = 0) noexcept
{
    return ::qHash(int(place), seed);
}
size_t qHash(const HomeScreenLocation &location, size_t seed = 0) noexcept;

} // namespace brindlecap
