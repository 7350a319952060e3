/*
 * Works out where each app's icon sits from a device's icon state and writes that place into a
 * list of apps. fromSimulatorDataRoot reads and parses the file, then hands the result to
 * fromIconState, which finds the Dock and the page lists in either of two shapes. A Walker goes
 * through them, descending into folders, and collects one location per bundle ID. apply then looks
 * each app up in that map.
 */
#include "home_screen_layout.h"

#include "bounded_file_reader.h"
#include "plist_parse.h"

#include <QDir>
#include <QVariantList>
#include <QVariantMap>

namespace brindlecap {

namespace {

// Folders inside folders come from device records and simulator files; a
// crafted one must not exhaust the stack, so deeper contents are skipped.
constexpr int maximumFolderDepth = 64;

// The type test is what makes the cast valid. The result points into `value` and is no copy, so it
// must not outlive it; the two helpers below work the same way.
const QVariantList *asList(const PlistValue &value)
{
    return value.typeId() == QMetaType::QVariantList ? static_cast<const QVariantList *>(value.constData())
                                                     : nullptr;
}

const QVariantMap *asMap(const PlistValue &value)
{
    return value.typeId() == QMetaType::QVariantMap ? static_cast<const QVariantMap *>(value.constData())
                                                    : nullptr;
}

const QString *asText(const PlistValue &value)
{
    return value.typeId() == QMetaType::QString ? static_cast<const QString *>(value.constData()) : nullptr;
}

// The entry under `key`, or absent. A reference into the map, so that the
// pointers taken from it stay valid while the icon state lives.
const PlistValue &entry(const QVariantMap &map, const QString &key)
{
    // Static because a reference to it is returned. Its type matches none of the three helpers
    // above, so a missing key reads like a value of the wrong type.
    static const PlistValue absent;
    const auto found = map.constFind(key);
    return found == map.constEnd() ? absent : *found;
}

// The elements of `value` that are lists, in order; a value that is not a
// list has none.
QList<const QVariantList *> listElements(const PlistValue &value)
{
    QList<const QVariantList *> result;
    if (const QVariantList *list = asList(value)) {
        for (const PlistValue &element : *list) {
            if (const QVariantList *inner = asList(element))
                result.append(inner);
        }
    }
    return result;
}

// Collects the locations during one walk. walkList and walkItem pass the place found so far down
// as `base`, and walkFolder refines a copy of it for the icons inside.
class Walker
{
public:
    QHash<QString, HomeScreenLocation> locations;

    void walkList(const QVariantList &items, const HomeScreenLocation &base, int depth)
    {
        for (const PlistValue &item : items)
            walkItem(item, base, depth);
    }

private:
    // The Dock is walked first and pages in order, so the first place found
    // is the one an app that shows up twice keeps.
    void record(const QString &bundleID, const HomeScreenLocation &location)
    {
        if (!locations.contains(bundleID))
            locations.insert(bundleID, location);
    }

    void walkItem(const PlistValue &item, const HomeScreenLocation &base, int depth)
    {
        // A bare string is an app's bundle ID.
        if (const QString *bundleID = asText(item)) {
            record(*bundleID, base);
            return;
        }
        const QVariantMap *dictionary = asMap(item);
        if (!dictionary)
            return;

        // Folders must be handled before the next test, which turns away any dictionary that has a
        // "listType".
        const QString *listType = asText(entry(*dictionary, QStringLiteral("listType")));
        if (listType && *listType == u"folder") {
            walkFolder(*dictionary, base, depth);
            return;
        }
        // These keys mark entries that are not plain app icons, so they are skipped even if they
        // carry a bundle identifier.
        if (dictionary->isEmpty() || dictionary->contains(QStringLiteral("elementType"))
            || dictionary->contains(QStringLiteral("iconType")) || dictionary->contains(QStringLiteral("listType")))
            return;
        if (const QString *bundleID = asText(entry(*dictionary, QStringLiteral("bundleIdentifier"))))
            record(*bundleID, base);
    }

    void walkFolder(const QVariantMap &folder, const HomeScreenLocation &base, int depth)
    {
        // The outermost folder has depth 0 and its contents depth 1. So 64 nested folders are
        // opened and apps directly in the 64th are still recorded, but a folder inside that one is
        // skipped.
        if (depth >= maximumFolderDepth)
            return;
        const QString *displayName = asText(entry(folder, QStringLiteral("displayName")));
        const QList<const QVariantList *> pages = listElements(entry(folder, QStringLiteral("iconLists")));

        // Place and page carry over from outside, while a nested folder replaces the outer
        // folder's name.
        HomeScreenLocation inFolder = base;
        inFolder.folder = displayName ? *displayName : QStringLiteral("Folder");
        for (qsizetype i = 0; i < pages.size(); ++i) {
            // Set anew for each page, which also clears the number of an outer folder. Two pages
            // give 1 and 2; a single page gives none.
            inFolder.folderPage = pages.size() > 1 ? std::optional<qint64>(i + 1) : std::nullopt;
            walkList(*pages[i], inFolder, depth + 1);
        }
    }
};

} // namespace

std::optional<HomeScreenLayout> HomeScreenLayout::fromIconState(const PlistValue &iconState)
{
    const QVariantList *dock = nullptr;
    QList<const QVariantList *> pages;

    if (const QVariantList *list = asList(iconState)) {
        // An empty first list is a valid Dock without icons; only a first element that is not a
        // list makes the state unrecognised.
        if (list->isEmpty() || !(dock = asList(list->first())))
            return std::nullopt;
        // Elements that are not lists take no page number: in Dock, page, text, page the last one
        // becomes page 2.
        for (qsizetype i = 1; i < list->size(); ++i) {
            if (const QVariantList *page = asList(list->at(i)))
                pages.append(page);
        }
    } else if (const QVariantMap *dictionary = asMap(iconState)) {
        // Only the Dock is required here; without "iconLists" the layout holds just the Dock's
        // icons.
        if (!(dock = asList(entry(*dictionary, QStringLiteral("buttonBar")))))
            return std::nullopt;
        pages = listElements(entry(*dictionary, QStringLiteral("iconLists")));
    } else {
        return std::nullopt;
    }

    Walker walker;
    walker.walkList(*dock, HomeScreenLocation{HomeScreenLocation::Place::dock, {}, {}, {}}, 0);
    for (qsizetype i = 0; i < pages.size(); ++i)
        walker.walkList(*pages[i], HomeScreenLocation{HomeScreenLocation::Place::page, i + 1, {}, {}}, 0);
    return HomeScreenLayout{std::move(walker.locations)};
}

std::optional<HomeScreenLayout> HomeScreenLayout::fromSimulatorDataRoot(const QString &dataRoot)
{
    const QString path = QDir(dataRoot).filePath(QStringLiteral("Library/SpringBoard/IconState.plist"));
    // A file that cannot be read, does not parse or has an unknown shape gives the same nullopt,
    // so the caller cannot tell these apart.
    const std::optional<QByteArray> bytes = readBoundedRegularFile(path);
    if (!bytes)
        return std::nullopt;
    const std::optional<PlistValue> iconState = parsePlist(*bytes, PlistForms::xmlOrBinary);
    if (!iconState)
        return std::nullopt;
    return fromIconState(*iconState);
}

QList<InstalledApp> HomeScreenLayout::apply(QList<InstalledApp> apps) const
{
    // Replaces whatever place an app had before. The list was taken by value, so the caller's own
    // copy stays as it was.
    for (InstalledApp &app : apps)
        app.homeScreen = locations.value(app.bundleID, HomeScreenLocation::appLibrary());
    return apps;
}

} // namespace brindlecap
