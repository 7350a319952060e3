/*
 * Takes pictures of the app table over the test catalogue, with its default columns and with all
 * of them. Both tests load the artwork first, then set the selection and, for the second, the
 * saved column layout. The table is built last, from the fixture's state, by the function that
 * tableOf returns.
 */
#include "gallery.h"

#include "app_table.h"
#include "app_table_columns.h"
#include "column_customization_store.h"
#include "spin_until.h"
#include "view_catalogue.h"
#include "view_fixture.h"

#include <gtest/gtest.h>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

// The catalogue with its artwork already loaded, so the scenes show icons.
void showCatalogueWithArtwork(ViewFixture &fixture)
{
    fixture.showCatalogue();
    const auto artwork = catalogueArtwork();
    for (auto it = artwork.cbegin(); it != artwork.cend(); ++it)
        fixture.icons.load(it.key());
    spinUntil([&] {
        return std::none_of(artwork.keyBegin(), artwork.keyEnd(),
                            [&](const QUrl &url) { return fixture.icons.isInFlight(url); });
    });
}

// The returned function refers to the fixture, which must outlive it.
std::function<std::unique_ptr<QWidget>()> tableOf(ViewFixture &fixture)
{
    return [&fixture] { return std::make_unique<AppTable>(fixture.env()); };
}

TEST(TableGallery, DefaultColumns)
{
    ViewFixture fixture;
    showCatalogueWithArtwork(fixture);
    fixture.state().setSelection({catalogue::updateAvailable});
    shootScene(QStringLiteral("table-default"), QSize(900, 520), tableOf(fixture));
}

TEST(TableGallery, AllColumns)
{
    ViewFixture fixture;
    showCatalogueWithArtwork(fixture);
    ColumnLayout everything;
    for (int i = 0; i < appColumnCount; ++i) {
        const ColumnDef &column = appTableColumns()[i];
        everything.columns << ColumnState{column.id, true, column.idealWidth, i};
    }
    // Saved before the table is created, so that the new table can pick the layout up from the
    // settings store.
    ColumnCustomizationStore::save(fixture.state().settingsStore(), everything);
    fixture.state().setSelection({catalogue::markup, catalogue::stale});
    shootScene(QStringLiteral("table-all-columns"), QSize(1600, 600), tableOf(fixture));
}

} // namespace
