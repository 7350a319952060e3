/*
 * Drives the delete sheet against a fake device: opens it over known rows, works it by button or
 * key, and checks what reaches the device, the shared state and the sheet's report signals. The
 * base fixture wires a sheet it opens to lists of outcomes, refusals and events; tests spin the
 * event loop before reading them, since a delete ends later than the click that starts it. A gate
 * can hold the device in the middle of a delete, and has to be set before the run starts. Two
 * derived fixtures reuse this set-up for the ways to cancel and for changes of device.
 */
#include "case_name.h"
#include "delete_sheet.h"
#include "format_file_bytes.h"
#include "gate.h"
#include "plain_label.h"
#include "row_fixtures.h"
#include "spin_until.h"
#include "view_catalogue.h"
#include "view_checks.h"
#include "view_fixture.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace brindlecap {
// Placed in the namespace of DeleteOutcome rather than the anonymous one below, because gtest
// finds PrintTo by argument-dependent lookup. An outcome without an error prints as removed, for
// example: com.example.a "Alpha" removed.
void PrintTo(const DeleteOutcome &outcome, std::ostream *os)
{
    *os << outcome.bundleID.toStdString() << " \"" << outcome.name.toStdString() << "\" "
        << outcome.error.value_or(QStringLiteral("removed")).toStdString();
}
} // namespace brindlecap

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

using Op = FakeDeviceProvider::Op;
using namespace std::chrono_literals;

InstalledApp removable(const QString &bundleID, const QString &name)
{
    InstalledApp app = storeApp(bundleID, name);
    app.isRemovable = true;
    return app;
}

const QString a = QStringLiteral("com.example.a");
const QString b = QStringLiteral("com.example.b");
const QString c = QStringLiteral("com.example.c");

QStringList ids(const QList<AppRow> &rows)
{
    QStringList list;
    for (const AppRow &row : rows)
        list.append(row.app.bundleID);
    return list;
}

// Ada's iPhone with rows Alpha, Beta and Gamma on screen, and a sheet that
// records every outcome it reports.
class DeleteSheetTest : public testing::Test
{
protected:
    void SetUp() override { showRows(devices::adasIPhone); }

    // The rows go in last, after the selection has settled, so that nothing set going by the
    // change of device is left to replace them. Every device gets the same three bundle IDs; tests
    // that switch devices therefore have to look at the device's identifier to tell where a delete
    // went.
    void showRows(const QString &deviceID)
    {
        fx.state().setSelectedDeviceID(deviceID);
        fx.settle();
        internals(fx.state()).setRows({rowOf(removable(a, QStringLiteral("Alpha"))),
                                       rowOf(removable(b, QStringLiteral("Beta"))),
                                       rowOf(removable(c, QStringLiteral("Gamma")))});
    }

    // Parented to `parent` when given; deleted on close like the window's.
    QPointer<DeleteSheet> openSheet(QStringList bundleIDs, QWidget *parent = nullptr)
    {
        // Signals are connected before open(), so no report can be missed. The returned QPointer
        // turns null once a closed sheet has deleted itself; after closing one, check isNull()
        // before touching it.
        auto *sheet = new DeleteSheet(fx.env(), std::move(bundleIDs), parent);
        // Sender and receiver share a thread, so this slot runs inside the emit. The queued slot
        // for finished() has to wait for the event loop, which is what makes the order in events
        // worth checking.
        QObject::connect(sheet, &DeleteSheet::deleteFinished, &window, [this](const QList<DeleteOutcome> &outcomes) {
            finished.append(outcomes);
            events.append(QStringLiteral("deleteFinished"));
        });
        QObject::connect(sheet, &DeleteSheet::deleteRefused, &window, [this](const QString &id, const QString &name) {
            refused.append(id + QStringLiteral(" \"") + name + u'"');
        });
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setWindowModality(Qt::WindowModal);
        // As the window does it: queued, to a receiver that outlives the sheet.
        QObject::connect(
            sheet, &QDialog::finished, &window, [this] { events.append(QStringLiteral("finished")); },
            Qt::QueuedConnection);
        sheet->open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        // A parent deletes its own children, so only a sheet without one needs clearing up in
        // TearDown.
        if (!parent)
            owned.emplace_back(sheet);
        return sheet;
    }

    template <typename T>
    static T *part(QWidget *sheet, const char *name)
    {
        // The search goes down through nested widgets and matches both type and object name. A
        // miss is recorded with EXPECT because gtest's fatal ASSERT macros cannot be used in a
        // function that returns a value.
        T *found = sheet->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    static QString text(QWidget *sheet, const char *name) { return part<QLabel>(sheet, name)->text(); }

    // The names in the list, top to bottom.
    static QStringList listedNames(QWidget *sheet)
    {
        QStringList names;
        for (QLabel *label : sheet->findChildren<QLabel *>(QStringLiteral("deleteSheetName")))
            names.append(label->text());
        return names;
    }

    // Declared before fx and so destroyed after it, since hold() hands the fake device this
    // object's address.
    Gate gate;
    ViewFixture fx;
    // Stands in for the application window as the receiver of the sheet's signals. It is a plain
    // QObject, as nothing here has to be drawn.
    QObject window;
    // One entry for each deleteFinished signal. An entry that is itself an empty list means a run
    // ended without outcomes, which differs from no entry at all.
    QList<QList<DeleteOutcome>> finished;
    // "id \"name\"" of every device a delete was refused on.
    QStringList refused;
    QStringList events;
    // Sheets without a parent; a closed one has deleted itself already.
    std::vector<QPointer<DeleteSheet>> owned;

    void TearDown() override
    {
        // Opened first, so that a test that stopped early at an ASSERT leaves no held delete
        // waiting. The sheets go next, while the fixture's members still exist; deleting through a
        // QPointer that is already null does nothing.
        gate.open();
        for (const QPointer<DeleteSheet> &sheet : owned)
            delete sheet.data();
    }
};

TEST_F(DeleteSheetTest, ListsTheKnownRowsInTheStateOrderAndDeletesThem)
{
    // Asked for c, an unknown ID and a, the sheet must show a and then c: the order comes from the
    // state, not from the request, and the unknown ID is dropped before the title counts 2.
    const QPointer<DeleteSheet> sheet = openSheet({c, QStringLiteral("com.example.unknown"), a});

    EXPECT_EQ(ids(sheet->rows()), (QStringList{a, c}));
    EXPECT_EQ(listedNames(sheet), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Gamma")}));
    EXPECT_EQ(text(sheet, "deleteSheetTitle"), QStringLiteral("Delete 2 apps?"));
    EXPECT_EQ(text(sheet, "deleteSheetWarning"),
              QStringLiteral("Deletes the app and all of its data on the iPhone. This cannot be undone."));

    // A refresh ending behind the sheet does not change what it deletes.
    const QList<AppRow> shown = fx.state().rows();
    internals(fx.state()).setRows({rowOf(removable(b, QStringLiteral("Beta")))});
    EXPECT_EQ(ids(sheet->rows()), (QStringList{a, c}));
    // The three rows return before the click, so the run starts over a state that lists both apps
    // again.
    internals(fx.state()).setRows(shown);

    part<QPushButton>(sheet, "deleteSheetDelete")->click();
    ASSERT_TRUE(spinUntil([this] { return !finished.isEmpty(); }));
    EXPECT_EQ(fx.device->deleteCalls(), (QStringList{QStringLiteral("deleteApp(com.example.a)"),
                                                     QStringLiteral("deleteApp(com.example.c)")}));
    EXPECT_EQ(finished.first(), (QList<DeleteOutcome>{DeleteOutcome{a, QStringLiteral("Alpha"), std::nullopt},
                                                      DeleteOutcome{c, QStringLiteral("Gamma"), std::nullopt}}));
}

TEST_F(DeleteSheetTest, NothingKnownLeavesNothingToDelete)
{
    const QPointer<DeleteSheet> sheet = openSheet({QStringLiteral("com.example.x"), QStringLiteral("com.example.y")});

    EXPECT_TRUE(sheet->rows().isEmpty());
    EXPECT_EQ(text(sheet, "deleteSheetTitle"), QStringLiteral("Delete 0 apps?"));
    EXPECT_EQ(text(sheet, "deleteSheetTotal"), QStringLiteral("Frees about ") + formatFileBytes(0) + u'.');
    EXPECT_FALSE(part<QPushButton>(sheet, "deleteSheetDelete")->isEnabled());
    // The key is a second way to Delete besides the button, so it is tried as well. Queued events
    // are flushed before the checks; otherwise a report still on its way would go unnoticed.
    QTest::keyClick(sheet, Qt::Key_Return);
    flushQueuedEvents();
    EXPECT_TRUE(fx.device->deleteCalls().isEmpty());
    EXPECT_TRUE(finished.isEmpty());
}

TEST_F(DeleteSheetTest, HoldsWhileRunningAndHandsTheOutcomesOverOnce)
{
    // Has to come before Return is pressed below, or the first delete could finish before the
    // running state is looked at.
    fx.device->hold(Op::deleteApp, &gate);
    const QPointer<DeleteSheet> sheet = openSheet({a, b});
    auto *cancel = part<QPushButton>(sheet, "deleteSheetCancel");
    auto *remove = part<QPushButton>(sheet, "deleteSheetDelete");

    // Return with the focus on Cancel still means Delete.
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);

    // Nothing spins the event loop between the key press and this check: the sheet has to count as
    // running as soon as the key is handled.
    ASSERT_TRUE(sheet->isRunning());
    auto *bar = part<QProgressBar>(sheet, "deleteSheetProgress");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 2);
    // The value counts finished deletes. With Alpha held at the gate it stays at 0 of 2, while the
    // label already names Alpha as the one in progress.
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(text(sheet, "deleteSheetProgressLabel"), QStringLiteral("Deleting Alpha…"));
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_FALSE(remove->isEnabled());

    QTest::keyClick(sheet, Qt::Key_Escape);
    sheet->close();
    flushQueuedEvents();
    // Both ways of closing, Escape and close(), must be turned down during a run. This is an
    // ASSERT because the next line uses the sheet.
    ASSERT_FALSE(sheet.isNull());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(finished.isEmpty());

    gate.open();
    // Waits for both entries, the direct report and the queued finished(). By then the sheet may
    // be hidden or already deleted, and the next check allows for either.
    ASSERT_TRUE(spinUntil([&] { return events.size() == 2; }));
    EXPECT_TRUE(sheet.isNull() || !sheet->isVisible());
    // The queued reaction to finished() runs after the report.
    EXPECT_EQ(events, (QStringList{QStringLiteral("deleteFinished"), QStringLiteral("finished")}));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first(), (QList<DeleteOutcome>{DeleteOutcome{a, QStringLiteral("Alpha"), std::nullopt},
                                                      DeleteOutcome{b, QStringLiteral("Beta"), std::nullopt}}));
    // One more pass over the queue gives a second report the chance to show up before the count is
    // taken again.
    flushQueuedEvents();
    EXPECT_EQ(finished.size(), 1);
}

enum class CancelBy { button, escape };

void PrintTo(CancelBy way, std::ostream *os)
{
    *os << (way == CancelBy::button ? "Cancel button" : "Escape key");
}

// WithParamInterface adds GetParam() to a fixture that already derives from testing::Test;
// TestWithParam would bring in a second Test base.
class DeleteSheetCancel : public DeleteSheetTest, public testing::WithParamInterface<CancelBy> {};

TEST_P(DeleteSheetCancel, ClosesWithoutTouchingTheState)
{
    // These values are taken before the sheet opens, so the comparison at the end covers opening
    // as well as cancelling: neither may call the device, change the rows or move the refresh
    // generation on.
    const QList<AppRow> rows = fx.state().rows();
    const qint64 generation = internals(fx.state()).refreshGeneration();
    const qsizetype callsBefore = fx.device->calls().size();
    const QPointer<DeleteSheet> sheet = openSheet({a, b});

    if (GetParam() == CancelBy::button)
        part<QPushButton>(sheet, "deleteSheetCancel")->click();
    else
        QTest::keyClick(sheet, Qt::Key_Escape);

    ASSERT_TRUE(spinUntil([&] { return sheet.isNull() || !sheet->isVisible(); }));
    flushQueuedEvents();
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(fx.device->calls().size(), callsBefore);
    EXPECT_EQ(fx.state().rows(), rows);
    EXPECT_EQ(internals(fx.state()).refreshGeneration(), generation);
}

INSTANTIATE_TEST_SUITE_P(Ways, DeleteSheetCancel, testing::Values(CancelBy::button, CancelBy::escape),
                         [](const auto &info) { return info.param == CancelBy::button ? "Cancel" : "Escape"; });

TEST_F(DeleteSheetTest, AGoneDeviceStillEndsTheRunWithNoOutcomes)
{
    // Selects an identifier that no listed device has, then sets the usual rows, so the sheet has
    // apps to offer but no device to send the delete to.
    showRows(QStringLiteral("gone"));
    const QPointer<DeleteSheet> sheet = openSheet({a, b});
    // No listed device has the selection: the sheet cannot name the device.
    EXPECT_EQ(text(sheet, "deleteSheetWarning"),
              QStringLiteral("Deletes the app and all of its data from the simulator. This cannot be undone."));

    part<QPushButton>(sheet, "deleteSheetDelete")->click();
    ASSERT_TRUE(spinUntil([this] { return !finished.isEmpty(); }));
    flushQueuedEvents();
    ASSERT_EQ(finished.size(), 1);
    // The run still reports once, with an empty list, so a listener waiting for the end of a run
    // is not left hanging. The reason arrives separately, through the banner and deleteRefused.
    EXPECT_TRUE(finished.first().isEmpty());
    EXPECT_EQ(fx.state().banner(), kDisconnectedBanner) << "the device shown is the one gone";
    EXPECT_EQ(refused, QStringList{QStringLiteral("gone \"gone\"")}) << "no name known: its identifier";
    EXPECT_TRUE(sheet.isNull() || !sheet->isVisible());
}

// The device list or the selection changes while the sheet is open, as when
// a simulator shuts down or a cable comes out; Return is pressed after.
struct DeviceChangeCase {
    std::string name;
    QString openedOn;
    // Takes the device out of the list, as the window does when it goes.
    std::optional<QString> removed;
    // Without a value the selection is left alone, and the test then expects it to be openedOn
    // still.
    std::optional<QString> selectedAfter;
    // Whether the delete still goes, to the device the sheet opened on.
    bool sent;
    // Compared twice, once on opening and once after the change, so the text must not follow the
    // new selection.
    QString warning;
    // Read only when sent is false, as the name expected in the refusal.
    QString openedOnName;
};

void PrintTo(const DeviceChangeCase &c, std::ostream *os)
{
    *os << c.name;
}

const QString simulatorWarning =
    QStringLiteral("Deletes the app and all of its data from the simulator. This cannot be undone.");
const QString iPadWarning = QStringLiteral("Deletes the app and all of its data on the iPad. This cannot be undone.");

class DeleteSheetDeviceChange : public DeleteSheetTest, public testing::WithParamInterface<DeviceChangeCase>
{
protected:
    void SetUp() override
    {
        // The base set-up runs first and puts rows on Ada's iPhone; the further devices are added
        // after that, and the test then moves to the one its row names.
        DeleteSheetTest::SetUp();
        fx.setExtras(true);
    }

    void removeDevice(const QString &id)
    {
        // Only the extra providers are filtered. An identifier that belongs to none of them leaves
        // the list as it was.
        QList<std::shared_ptr<DeviceProvider>> kept;
        for (const auto &extra : internals(fx.state()).extraTestProviders()) {
            if (extra->descriptor().id != id)
                kept.append(extra);
        }
        internals(fx.state()).setExtraTestProviders(kept);
        // The state is told of the change by hand, with the device list it now reports itself.
        fx.state().handleDeviceListChange(fx.state().devices());
    }

    // "id: deleteApp(x)" for every device, listed or not.
    QStringList deleteCallsEverywhere() const
    {
        QStringList calls;
        // Starts from the fixture's own list, not the state's, so a device that removeDevice() has
        // taken out is still asked. A delete that reached it by mistake would show up here under
        // its identifier.
        QList<std::shared_ptr<FakeDeviceProvider>> providers = fx.extras;
        providers.prepend(fx.device);
        for (const auto &provider : providers) {
            for (const QString &call : provider->deleteCalls())
                calls.append(provider->descriptor().id + QStringLiteral(": ") + call);
        }
        return calls;
    }
};

TEST_P(DeleteSheetDeviceChange, DeletesFromTheDeviceItOpenedOnOrFromNone)
{
    const DeviceChangeCase &param = GetParam();
    showRows(param.openedOn);
    const QPointer<DeleteSheet> sheet = openSheet({a, c});
    EXPECT_EQ(text(sheet, "deleteSheetWarning"), param.warning);

    // The device goes before the selection moves, so the state passes through a moment when the
    // selected device is no longer listed.
    if (param.removed)
        removeDevice(*param.removed);
    if (param.selectedAfter)
        fx.state().setSelectedDeviceID(*param.selectedAfter);
    fx.settle();
    ASSERT_EQ(fx.state().selectedDeviceID(), param.selectedAfter.value_or(param.openedOn));
    EXPECT_EQ(text(sheet, "deleteSheetWarning"), param.warning) << "still names the device it would delete on";

    QTest::keyClick(sheet, Qt::Key_Return);
    // A report is awaited in both outcomes: a refused delete ends with an empty list, not with
    // silence.
    ASSERT_TRUE(spinUntil([this] { return !finished.isEmpty(); }));
    ASSERT_EQ(finished.size(), 1);
    if (param.sent) {
        EXPECT_EQ(deleteCallsEverywhere(), (QStringList{param.openedOn + QStringLiteral(": deleteApp(com.example.a)"),
                                                         param.openedOn + QStringLiteral(": deleteApp(com.example.c)")}));
        EXPECT_EQ(finished.first().size(), 2);
        EXPECT_NE(fx.state().banner(), kDisconnectedBanner);
        EXPECT_TRUE(refused.isEmpty());
    } else {
        EXPECT_TRUE(deleteCallsEverywhere().isEmpty()) << deleteCallsEverywhere().join(u' ').toStdString();
        EXPECT_TRUE(finished.first().isEmpty());
        // The device shown now is connected: no banner over it; the refusal
        // names the device the delete was confirmed on.
        EXPECT_EQ(fx.state().banner(), std::nullopt);
        EXPECT_EQ(refused, QStringList{param.openedOn + QStringLiteral(" \"") + param.openedOnName + u'"'});
    }
}

// The delete is sent only in the last row, where the device the sheet opened on is both still
// listed and still selected. The third row shows that being listed is not enough: the iPad is
// there, but with the iPhone selected the delete is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteSheetDeviceChange,
    testing::Values(
        DeviceChangeCase{"simulator shut down, the iPhone selected", devices::iPhone16, devices::iPhone16,
                         devices::adasIPhone, false, simulatorWarning, QStringLiteral("iPhone 16")},
        DeviceChangeCase{"iPad unplugged, the iPhone selected", devices::adasIPad, devices::adasIPad,
                         devices::adasIPhone, false, iPadWarning, QStringLiteral("Ada's iPad")},
        DeviceChangeCase{"still listed, another device selected", devices::adasIPad, std::nullopt,
                         devices::adasIPhone, false, iPadWarning, QStringLiteral("Ada's iPad")},
        DeviceChangeCase{"another device gone, the same one selected", devices::adasIPad, devices::iPhone16,
                         std::nullopt, true, iPadWarning, QStringLiteral("Ada's iPad")}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST_F(DeleteSheetTest, AWindowClosedMidDeleteGetsNoCallback)
{
    fx.device->hold(Op::deleteApp, &gate);
    // Hides the fixture's member of the same name. The sheet is a child of this widget, while its
    // signals still go to the member, which outlives it and would record a late report.
    auto window = std::make_unique<QWidget>();
    window->resize(600, 400);
    window->show();
    const QPointer<DeleteSheet> sheet = openSheet({a, b}, window.get());
    part<QPushButton>(sheet, "deleteSheetDelete")->click();
    // Makes sure the first delete is really held at the gate, so the window below is destroyed in
    // the middle of the run.
    ASSERT_EQ(fx.device->waiting(), 1);

    // Destroying the parent destroys the sheet on the spot, without a turn of the event loop, so
    // the pointer is null on the next line.
    window.reset();
    EXPECT_TRUE(sheet.isNull());
    gate.open();
    // The run belongs to the state and not to the sheet: it carries on to the second app, hence
    // two calls at the end although nobody is left to hear of them.
    ASSERT_TRUE(spinUntil([this] { return !fx.state().deleteProgress() && fx.device->waiting() == 0; }));
    flushQueuedEvents();
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(fx.device->deleteCalls().size(), 2);
}

TEST_F(DeleteSheetTest, OutsideNamesStayPlainText)
{
    fx.showCatalogue();
    const QPointer<DeleteSheet> sheet = openSheet({catalogue::markup});
    // QLabel::text() gives back the string as it was set, whether or not it is drawn as rich text,
    // so this comparison alone cannot show that the tags stay visible. The check after it looks at
    // the labels themselves.
    EXPECT_EQ(listedNames(sheet), QStringList{QStringLiteral("<b>X</b> & Co")});
    expectPlainLabels(sheet);
}

} // namespace
