/*
 * Describes a HomeScreenLocation as text for display and as JSON for storage, and hashes it.
 * placeText and placeFromText form a pair that toJson and fromJson rely on for the "place" key,
 * while label builds its own wording for people. The optional fields are handled independently of
 * the place.
 */
#include "home_screen_location.h"

#include "json_read.h"
#include "value_hash.h"

namespace brindlecap {

HomeScreenLocation HomeScreenLocation::appLibrary()
{
    // All three details are explicitly absent, because equality compares them too: a value with a
    // leftover folder would not equal this one.
    return HomeScreenLocation{Place::appLibrary, std::nullopt, std::nullopt, std::nullopt};
}

QString HomeScreenLocation::label() const
{
    QString text;
    switch (place) {
    case Place::dock:
        text = QStringLiteral("Dock");
        break;
    case Place::page:
        // A page place without a number, which fromJson accepts, shows as "Page 0".
        text = QStringLiteral("Page ") + QString::number(page.value_or(0));
        break;
    case Place::appLibrary:
        // Folder details of an App Library value are leftovers, not a place.
        return QStringLiteral("App Library only");
    }
    // Applies to Dock and page alike, so a folder in the Dock reads "Dock › Games".
    if (folder) {
        text += QStringView(u" \u203A ");
        text += *folder;
    }
    if (folderPage)
        text += QStringLiteral(" (page ") + QString::number(*folderPage) + u')';
    return text;
}

QString HomeScreenLocation::placeText(Place place)
{
    switch (place) {
    case Place::dock: return QStringLiteral("dock");
    case Place::page: return QStringLiteral("page");
    case Place::appLibrary: return QStringLiteral("appLibrary");
    }
    Q_UNREACHABLE();
}

std::optional<HomeScreenLocation::Place> HomeScreenLocation::placeFromText(const QString &text)
{
    // Compares with the texts placeText writes, so the spellings exist once. A new place has to be
    // added to this list as well.
    for (Place place : {Place::dock, Place::page, Place::appLibrary}) {
        if (text == placeText(place))
            return place;
    }
    return std::nullopt;
}

HomeScreenLocation HomeScreenLocation::fromJson(const QJsonValue &value, const QStringList &path)
{
    const QJsonObject object = json::asObject(value, path);
    HomeScreenLocation location;
    const QString place = json::requiredString(object, QStringLiteral("place"), path);
    const auto parsedPlace = placeFromText(place);
    if (!parsedPlace)
        json::throwDataCorrupted(json::appended(path, QStringLiteral("place")),
                                 QStringLiteral("Unknown Home Screen place \"%1\".").arg(place));
    location.place = *parsedPlace;
    // The details are not checked against the place: an "appLibrary" value with a folder is read
    // as it stands, and label() then ignores the folder.
    location.page = json::optionalInt64(object, QStringLiteral("page"), path);
    location.folder = json::optionalString(object, QStringLiteral("folder"), path);
    location.folderPage = json::optionalInt64(object, QStringLiteral("folderPage"), path);
    return location;
}

QJsonObject toJson(const HomeScreenLocation &location)
{
    QJsonObject object{{QStringLiteral("place"), HomeScreenLocation::placeText(location.place)}};
    json::insertIfPresent(object, QStringLiteral("page"), location.page);
    json::insertIfPresent(object, QStringLiteral("folder"), location.folder);
    json::insertIfPresent(object, QStringLiteral("folderPage"), location.folderPage);
    return object;
}

size_t qHash(const HomeScreenLocation &location, size_t seed) noexcept
{
    // The same four fields as operator==; `place` goes through the qHash overload declared in the
    // header.
    return hashFields(seed, location.place, location.page, location.folder, location.folderPage);
}

} // namespace brindlecap
