/*
 * Checks the functions that turn counts, devices, sizes and progress into what the delete sheet
 * shows, without opening a sheet or reaching a device. Two tables cover the texts and the progress
 * display, and a separate test covers sums near the top of the 64-bit range. The small builders at
 * the top make descriptors and rows that differ only in the fields a case is about.
 */
#include "case_name.h"
#include "delete_sheet_values.h"
#include "format_file_bytes.h"
#include "row_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

constexpr qint64 int64Max = std::numeric_limits<qint64>::max();

// Name and model are separate arguments so that a case can make them disagree, as with a phone
// that is named like an iPad.
DeviceDescriptor device(const QString &name, DeviceKind kind, const QString &model)
{
    return DeviceDescriptor{QStringLiteral("id-") + name, name, kind, QStringLiteral("18.2"), model};
}

// No value at all stands for an app that was never measured, while an empty AppSizes is one with
// neither part known. The table keeps the two apart even though both show a dash.
AppRow sized(const QString &name, std::optional<AppSizes> sizes)
{
    InstalledApp app = storeApp(QStringLiteral("com.example.") + name, name);
    app.sizes = std::move(sizes);
    return rowOf(std::move(app));
}

const QString onIPad = QStringLiteral("Deletes the app and all of its data on the iPad. This cannot be undone.");
const QString onIPhone = QStringLiteral("Deletes the app and all of its data on the iPhone. This cannot be undone.");
const QString fromSimulator =
    QStringLiteral("Deletes the app and all of its data from the simulator. This cannot be undone.");

struct TextCase {
    std::string name;
    // Holds a call instead of its result, so the function under test runs inside the test body and
    // not while the table is being built.
    std::function<QString()> actual;
    QString expected;
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeleteSheetTexts : public testing::TestWithParam<TextCase> {};

TEST_P(DeleteSheetTexts, ReadAsWritten)
{
    EXPECT_EQ(GetParam().actual(), GetParam().expected);
}

// For a usb device the model decides, never the name: "iPad of Ada" with model iPhone15,2 reads as
// an iPhone. The match is case-sensitive, so ipad1,1 falls through to the iPhone text. A simulator
// gets its own text even when it is named iPad Air, and so does having no device.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteSheetTexts,
    testing::Values(
        TextCase{"no rows keep the plural", [] { return deleteSheetTitle(0); }, QStringLiteral("Delete 0 apps?")},
        TextCase{"one row", [] { return deleteSheetTitle(1); }, QStringLiteral("Delete 1 app?")},
        TextCase{"two rows", [] { return deleteSheetTitle(2); }, QStringLiteral("Delete 2 apps?")},
        TextCase{"a count is never grouped", [] { return deleteSheetTitle(1234); },
                 QStringLiteral("Delete 1234 apps?")},
        TextCase{"usb iPad by its model",
                 [] { return deleteWarning(device(QStringLiteral("Ada's iPad"), DeviceKind::usb, QStringLiteral("iPad13,4"))); },
                 onIPad},
        TextCase{"usb iPhone named like an iPad",
                 [] {
                     return deleteWarning(
                         device(QStringLiteral("iPad of Ada"), DeviceKind::usb, QStringLiteral("iPhone15,2")));
                 },
                 onIPhone},
        TextCase{"usb model test is case-sensitive",
                 [] { return deleteWarning(device(QStringLiteral("Old"), DeviceKind::usb, QStringLiteral("ipad1,1"))); },
                 onIPhone},
        TextCase{"iPad simulator",
                 [] {
                     return deleteWarning(device(QStringLiteral("iPad Air (5th generation)"), DeviceKind::simulator,
                                                 QStringLiteral("Simulator")));
                 },
                 fromSimulator},
        TextCase{"nothing selected", [] { return deleteWarning(std::nullopt); }, fromSimulator},
        TextCase{"data-only row counts its data",
                 [] { return deletedBytesText(sized(QStringLiteral("d"), AppSizes{std::nullopt, 5000})); },
                 formatFileBytes(5000)},
        TextCase{"row never measured shows a dash",
                 [] { return deletedBytesText(sized(QStringLiteral("n"), std::nullopt)); }, QStringLiteral("\u2014")},
        TextCase{"row with neither part shows a dash",
                 [] { return deletedBytesText(sized(QStringLiteral("e"), AppSizes{})); }, QStringLiteral("\u2014")},
        TextCase{"unmeasured rows add nothing",
                 [] {
                     // Adds up to 0 + 5000 for the first row, nothing for the second and 1000 +
                     // 2000 for the third, so 8000 bytes.
                     return freesAboutText(totalBytes({sized(QStringLiteral("d"), AppSizes{std::nullopt, 5000}),
                                                       sized(QStringLiteral("n"), std::nullopt),
                                                       sized(QStringLiteral("b"), AppSizes{1000, 2000})}));
                 },
                 QStringLiteral("Frees about ") + formatFileBytes(8000) + QStringLiteral(".")},
        TextCase{"nothing to free", [] { return freesAboutText(totalBytes({})); },
                 QStringLiteral("Frees about ") + formatFileBytes(0) + QStringLiteral(".")}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST(DeleteSheetTotal, SaturatesAtTheLargestCount)
{
    // The first row alone would pass the limit, and signed overflow is undefined in C++, so the
    // sum has to stop at the maximum and stay there as the later rows are added.
    const QList<AppRow> rows{sized(QStringLiteral("a"), AppSizes{int64Max, int64Max}),
                             sized(QStringLiteral("b"), AppSizes{int64Max, 1}), sized(QStringLiteral("c"), AppSizes{1, 1})};
    EXPECT_EQ(totalBytes(rows), int64Max);
    // Just below the limit the sum must stay exact: max - 3 plus 2 is max - 1, not rounded up to
    // the maximum.
    EXPECT_EQ(totalBytes({sized(QStringLiteral("a"), AppSizes{int64Max - 3, std::nullopt}),
                          sized(QStringLiteral("b"), AppSizes{2, std::nullopt})}),
              int64Max - 1);
}

struct ProgressCase {
    std::string name;
    std::optional<DeleteProgress> progress;
    // Gives the range only while there is no progress to take it from. In the case with one of two
    // done, the 5 here is ignored and the maximum is 2.
    qsizetype rows;
    DeleteProgressDisplay expected;
};

void PrintTo(const ProgressCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeleteProgressBar : public testing::TestWithParam<ProgressCase> {};

TEST_P(DeleteProgressBar, RangeValueAndLabel)
{
    const DeleteProgressDisplay shown = deleteProgressDisplay(GetParam().progress, GetParam().rows);
    EXPECT_EQ(shown.maximum, GetParam().expected.maximum);
    EXPECT_EQ(shown.value, GetParam().expected.value);
    EXPECT_EQ(shown.label, GetParam().expected.label);
}

// The maximum never drops below 1, even with nothing to delete, because a QProgressBar whose range
// is 0 to 0 shows a busy animation instead of an empty bar. A name such as "%1 & <b>" has to come
// through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteProgressBar,
    testing::Values(
        ProgressCase{"no progress and no rows", std::nullopt, 0, {1, 0, QStringLiteral("Deleting …")}},
        ProgressCase{"no progress over three rows", std::nullopt, 3, {3, 0, QStringLiteral("Deleting …")}},
        ProgressCase{"one of two done", DeleteProgress{2, 1, QStringLiteral("Beta")}, 5,
                     {2, 1, QStringLiteral("Deleting Beta…")}},
        ProgressCase{"no current name yet", DeleteProgress{2, 0, std::nullopt}, 2, {2, 0, QStringLiteral("Deleting …")}},
        ProgressCase{"an empty run still has a range", DeleteProgress{0, 0, std::nullopt}, 0,
                     {1, 0, QStringLiteral("Deleting …")}},
        ProgressCase{"a name holding a placeholder stays literal", DeleteProgress{1, 0, QStringLiteral("%1 & <b>")}, 1,
                     {1, 0, QStringLiteral("Deleting %1 & <b>…")}}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

} // namespace
