/*
 * Checks how a stored column setting turns into the columns the table shows. The parameterised
 * cases write a value under tableColumns.v2 into an INI file in a temporary folder, load it, apply
 * it, and compare the result with the default layout after the case's own change, so a case states
 * just its difference from the defaults. The remaining tests tie those defaults to the column
 * table, try a screen narrower than a column, and send a layout through save, encode and load.
 */
#include "column_customization_store.h"

#include "app_table_columns.h"
#include "case_name.h"
#include "qt_print.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace brindlecap;

namespace {

// The widest a column may be restored, as a screen this wide would allow.
constexpr int kWidest = 2560;

// Applies an empty layout, so no column is named and the defaults come through. Expected values
// start from this copy, which is why AreTheColumnTable checks it separately against
// appTableColumns().
AppliedColumnLayout defaults()
{
    return applyColumnLayout({}, kWidest);
}

// Gives the column's default index, the one that visible and width are addressed by. It is not the
// place on screen; that is held in visualOrder.
int index(const char *id)
{
    return columnIndex(QString::fromLatin1(id));
}

struct LoadCase {
    std::string name;
    // With nullopt the key is never written. The QVariant also carries the stored type, which
    // matters because the same JSON counts as bytes but not as text.
    std::optional<QVariant> stored;
    // Edits a copy of the defaults in place; whatever it leaves alone must come out as the
    // default.
    std::function<void(AppliedColumnLayout &)> expectedChange;
};

// GoogleTest finds this through the argument's namespace and prints the name for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const LoadCase &c, std::ostream *os)
{
    *os << c.name;
}

class LoadAndApply : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadAndApply, GivesTheExpectedColumns)
{
    const LoadCase &c = GetParam();
    // Declared before the settings so that it is destroyed after them: QSettings writes pending
    // changes in its destructor and needs the folder to be there still.
    QTemporaryDir folder;
    QSettings settings(folder.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    if (c.stored)
        settings.setValue(QStringLiteral("tableColumns.v2"), *c.stored);
    AppliedColumnLayout expected = defaults();
    c.expectedChange(expected);
    EXPECT_EQ(applyColumnLayout(ColumnCustomizationStore::load(settings), kWidest), expected);
    // Loading leaves a bad value where it is.
    EXPECT_EQ(settings.value(QStringLiteral("tableColumns.v2")).isValid(), c.stored.has_value());
}

// Stores a byte array on purpose. A QString with the same content is the "a text value" case,
// which is ignored.
QVariant json(const char *text)
{
    return QByteArray(text);
}

const auto unchanged = [](AppliedColumnLayout &) {};

// The rejected values differ in how much they discard: one bad or missing field drops the entry's
// other values too, while an unknown id or extra key does no harm. The name column cannot be
// hidden, so its case expects the width of 300 to be taken and visible false to be passed over.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadAndApply,
    testing::Values(
        LoadCase{"no entry", std::nullopt, unchanged},
        LoadCase{"a text value",
                 QVariant(QStringLiteral(R"({"columns":[{"id":"size","position":0,"visible":false,"width":90}]})")),
                 unchanged},
        LoadCase{"garbage bytes", QVariant(QByteArray("\x01\xff garbage")), unchanged},
        LoadCase{"a width given as text",
                 json(R"({"columns":[{"id":"size","position":0,"visible":false,"width":"90"}]})"), unchanged},
        LoadCase{"a missing key", json(R"({"columns":[{"id":"size","position":0,"width":90}]})"), unchanged},
        LoadCase{"not an object", json(R"([1,2])"), unchanged},
        LoadCase{"an unknown id", json(R"({"columns":[{"id":"colour","position":0,"visible":true,"width":300}]})"),
                 unchanged},
        LoadCase{"other keys are ignored",
                 json(R"({"extra":1,"columns":[{"id":"size","position":3,"visible":false,"width":90,"x":"y"}]})"),
                 [](auto &l) {
                     // The order stays as it is, because position 3 sorts size to where it already
                     // stands.
                     l.visible[index("size")] = false;
                     l.width[index("size")] = 90;
                 }},
        LoadCase{"name hidden", json(R"({"columns":[{"id":"name","position":0,"visible":false,"width":300}]})"),
                 [](auto &l) { l.width[0] = 300; }},
        LoadCase{"a width below the minimum",
                 json(R"({"columns":[{"id":"version","position":1,"visible":true,"width":10}]})"),
                 [](auto &l) { l.width[index("version")] = 90; }},
        LoadCase{"a width far beyond the screen",
                 json(R"({"columns":[{"id":"name","position":0,"visible":true,"width":2147483648},)"
                      R"({"id":"version","position":1,"visible":true,"width":9000000}]})"),
                 [](auto &l) {
                     // 2147483648 is one more than a 32-bit int can hold, so it has to be limited
                     // before it is narrowed, or it would wrap to a negative width. The 9000000
                     // for version fits an int and is cut by the limit alone.
                     l.width[0] = kWidest;
                     l.visible[index("version")] = true;
                     l.width[index("version")] = kWidest;
                 }},
        LoadCase{"a width just within the screen",
                 json(R"({"columns":[{"id":"name","position":0,"visible":true,"width":2560}]})"),
                 [](auto &l) { l.width[0] = kWidest; }},
        LoadCase{"the first of two entries wins",
                 json(R"({"columns":[{"id":"push","position":1,"visible":true,"width":70},)"
                      R"({"id":"push","position":9,"visible":false,"width":200}]})"),
                 [](auto &l) {
                     // The second entry's position 9, hidden state and width 200 must leave no
                     // trace. The rotation below moves push to slot 2 and shifts the columns it
                     // passes one place right: 0, 1, push, 2, 3 and so on.
                     const int push = index("push");
                     l.visible[push] = true;
                     l.width[push] = 70;
                     // Position 1 ties with version's default place, and
                     // version comes first by default.
                     std::rotate(l.visualOrder.begin() + 2, l.visualOrder.begin() + push,
                                 l.visualOrder.begin() + push + 1);
                 }},
        LoadCase{"three columns named",
                 json(R"({"columns":[{"id":"status","position":0,"visible":true,"width":150},)"
                      R"({"id":"name","position":1,"visible":true,"width":250},)"
                      R"({"id":"developer","position":2,"visible":true,"width":200}]})"),
                 [](auto &l) {
                     // Status and name are shown by default, so just developer needs its
                     // visibility changed. The numbers in the order below are default indexes, so
                     // adding or moving a column in the table means updating that list. Status
                     // comes first alone, since name has given up place 0.
                     const int status = index("status");
                     const int developer = index("developer");
                     l.width[status] = 150;
                     l.width[0] = 250;
                     l.width[developer] = 200;
                     l.visible[developer] = true;
                     // Unnamed columns sort by their default index, which
                     // also breaks ties: name (1) before version (1), store
                     // version (2) before developer (2).
                     l.visualOrder = {status, 0, 1, 2, developer, 3, 4, 5, 6, 7, 8, 9, 11, 12,
                                      13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
                 }}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

// A screen narrower than a column's minimum still gives the minimum.
TEST(ColumnLayoutWidest, NeverGoesBelowTheMinimum)
{
    // The limit of 100 lies below the minimum here, so the two bounds cross. The minimum has to
    // win, and std::clamp would be undefined with such bounds.
    const ColumnLayout layout{{{QStringLiteral("name"), true, 5000, 0}}};
    EXPECT_EQ(applyColumnLayout(layout, 100).width[0], appTableColumns()[0].minWidth);
}

TEST(ColumnLayoutDefaults, AreTheColumnTable)
{
    const AppliedColumnLayout layout = defaults();
    for (int i = 0; i < appColumnCount; ++i) {
        EXPECT_EQ(layout.visible[i], appTableColumns()[i].shownByDefault);
        EXPECT_EQ(layout.width[i], appTableColumns()[i].idealWidth);
        // By default the place on screen equals the index, which the expected orders in the load
        // cases build on.
        EXPECT_EQ(layout.visualOrder[i], i);
    }
}

TEST(ColumnCustomizationStore, ReadsBackWhatItWrites)
{
    QTemporaryDir folder;
    QSettings settings(folder.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    // The positions run against the list order, so the expected bytes show that encoding keeps the
    // list order and does not sort by position.
    const ColumnLayout layout{{{QStringLiteral("name"), true, 280, 1}, {QStringLiteral("size"), false, 95, 0}}};
    ColumnCustomizationStore::save(settings, layout);
    EXPECT_EQ(ColumnCustomizationStore::encode(layout),
              QByteArray(R"({"columns":[{"id":"name","position":1,"visible":true,"width":280},)"
                         R"({"id":"size","position":0,"visible":false,"width":95}]})"));
    // A second object on the same file sees the first one's changes at once within a process, so
    // no sync is needed before reading.
    QSettings reread(folder.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    EXPECT_EQ(ColumnCustomizationStore::load(reread), layout);
}

} // namespace
