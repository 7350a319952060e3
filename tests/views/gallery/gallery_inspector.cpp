// Scenes of the app inspector: a full app with both groups open, long
// attribute names beside short values and beside long ones, several apps
// selected, and nothing selected.
#include "app_icon_view.h"
#include "app_inspector.h"
#include "disclosure_section.h"
#include "gallery.h"
#include "spin_until.h"
#include "view_catalogue.h"
#include "view_fixture.h"

#include <gtest/gtest.h>

namespace brindlecap::test {
namespace {

const QSize kInspectorSize(320, 1000);

// The inspector over the catalogue with these apps selected, its groups
// opened and its icon loaded before the shot.
std::unique_ptr<QWidget> inspectorShowing(ViewFixture &fixture, const QStringList &selected, bool expanded)
{
    fixture.state().setSelection(QSet<QString>(selected.begin(), selected.end()));
    auto inspector = std::make_unique<AppInspector>(fixture.env());
    if (expanded) {
        for (DisclosureSection *section : inspector->findChildren<DisclosureSection *>())
            section->setExpanded(true);
    }
    if (auto *icon = inspector->findChild<AppIconView *>(); icon && icon->url())
        spinUntil([icon] { return icon->hasImage(); });
    return inspector;
}

TEST(GalleryInspector, FullApp)
{
    ViewFixture fixture;
    fixture.showCatalogue();
    // The catalogue names no developer website and few raw attributes; this
    // app shows both, with a path too long for one line and names longer
    // than the grid's labels.
    QList<AppRow> rows = fixture.state().rows();
    for (AppRow &row : rows) {
        if (row.id() != catalogue::upToDate)
            continue;
        std::get<StoreStatus::Available>(row.store.value).listing.sellerURL =
            QUrl(QStringLiteral("https://skyline.test/about"));
        row.app.rawAttributes = {
            {QStringLiteral("ApplicationType"), QStringLiteral("User")},
            {QStringLiteral("CFBundleDevelopmentRegion"), QStringLiteral("en")},
            {QStringLiteral("Container"),
             QStringLiteral("/private/var/mobile/Containers/Data/Application/6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F1")},
            {QStringLiteral("UIRequiredDeviceCapabilities"), QStringLiteral("arm64, metal")},
            {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.weather")},
            {QStringLiteral("UISupportedInterfaceOrientations"),
             QStringLiteral("UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeLeft")},
        };
    }
    internals(fixture.state()).setRows(rows);
    shootScene(QStringLiteral("inspector-full"), kInspectorSize,
               [&fixture] { return inspectorShowing(fixture, {catalogue::upToDate}, true); });
}

// A tall pane, so that the attributes at the end show.
const QSize kTallInspectorSize(320, 1300);

void shootAttributes(const QString &scene, const RawAttributes &attributes)
{
    ViewFixture fixture;
    fixture.showCatalogue();
    QList<AppRow> rows = fixture.state().rows();
    for (AppRow &row : rows) {
        if (row.id() == catalogue::upToDate)
            row.app.rawAttributes = attributes;
    }
    internals(fixture.state()).setRows(rows);
    shootScene(scene, kTallInspectorSize,
               [&fixture] { return inspectorShowing(fixture, {catalogue::upToDate}, true); });
}

// The names take the room the short values leave, each on one line.
TEST(GalleryInspector, LongNamesBesideShortValues)
{
    shootAttributes(QStringLiteral("inspector-long-names"),
                    {
                        {QStringLiteral("ApplicationType"), QStringLiteral("User")},
                        {QStringLiteral("CFBundleDisplayName"), QStringLiteral("Weather Now")},
                        {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.weather")},
                        {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("5.2")},
                        {QStringLiteral("CFBundleVersion"), QStringLiteral("520")},
                    });
}

// Long values keep half the row; the longest names break.
TEST(GalleryInspector, LongNamesBesideLongValues)
{
    shootAttributes(QStringLiteral("inspector-long-names-long-values"),
                    {
                        {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.weather")},
                        {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("5.2")},
                        {QStringLiteral("Container"),
                         QStringLiteral("/private/var/mobile/Containers/Data/Application/"
                                        "6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F1")},
                        {QStringLiteral("UISupportedInterfaceOrientations"),
                         QStringLiteral("UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeLeft")},
                    });
}

TEST(GalleryInspector, SeveralSelected)
{
    ViewFixture fixture;
    fixture.showCatalogue();
    shootScene(QStringLiteral("inspector-several"), kInspectorSize, [&fixture] {
        return inspectorShowing(fixture, {catalogue::markup, catalogue::stale, catalogue::bare}, false);
    });
}

TEST(GalleryInspector, NothingSelected)
{
    ViewFixture fixture;
    fixture.showCatalogue();
    shootScene(QStringLiteral("inspector-placeholder"), kInspectorSize,
               [&fixture] { return inspectorShowing(fixture, {}, false); });
}

} // namespace
} // namespace brindlecap::test
