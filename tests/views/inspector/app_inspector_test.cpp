/*
 * Drives a real AppInspector and reads back what it displays. A test changes the selection, the
 * rows or the devices in the fixture's AppState; the inspector follows by rebuilding its content,
 * and helpers find the new widgets by their object names. A pointer to a widget inside the content
 * is therefore good only until the next change and has to be looked up again. Layout is finished
 * from the event loop, so tests that measure widgets first let events run.
 */
#include "app_inspector.h"

#include "date_formatters.h"
#include "disclosure_section.h"
#include "empty_state_view.h"
#include "line_limited_label.h"
#include "qt_print.h"
#include "spin_until.h"
#include "view_catalogue.h"
#include "view_checks.h"
#include "view_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLocale>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brindlecap::test {
namespace {

// The grid's rows as the user reads them: a section's title, or a label
// with its value label.
struct GridLine {
    // Set for a title line only, whose label and value then stay empty; the helpers below tell the
    // two sorts of line apart by this.
    QString section;
    QString label;
    // Owned by the inspector's content and gone when that is rebuilt. Null on a title line.
    LineLimitedLabel *value = nullptr;
};

QList<GridLine> gridLines(const AppInspector &inspector)
{
    QList<GridLine> lines;
    auto *box = inspector.findChild<QWidget *>(QStringLiteral("inspectorGrid"));
    // There is no grid while nothing is selected, and the empty list says so.
    if (!box)
        return lines;
    auto *grid = qobject_cast<QGridLayout *>(box->layout());
    for (int row = 0; row < grid->rowCount(); ++row) {
        QLayoutItem *first = grid->itemAtPosition(row, 0);
        QLayoutItem *second = grid->itemAtPosition(row, 1);
        // The row count of a QGridLayout can include rows that hold no item.
        if (!first)
            continue;
        auto *label = qobject_cast<QLabel *>(first->widget());
        // A title spans both columns, and itemAtPosition() then returns the same item for either
        // cell. That is how a title is told from a label with a value.
        if (first == second)
            lines.append({label->text(), {}, nullptr});
        else
            lines.append({{}, label->text(), qobject_cast<LineLimitedLabel *>(second->widget())});
    }
    return lines;
}

// Gives the titles as displayed, in capitals, unlike the titles of AppInspector::detailRows().
QStringList sectionHeaders(const AppInspector &inspector)
{
    QStringList headers;
    for (const GridLine &line : gridLines(inspector))
        if (!line.section.isEmpty())
            headers.append(line.section);
    return headers;
}

// The value label of the row with this label under this (upper-cased) section.
LineLimitedLabel *valueUnder(const AppInspector &inspector, const QString &section, const QString &label)
{
    QString current;
    for (const GridLine &line : gridLines(inspector)) {
        if (!line.section.isEmpty())
            current = line.section;
        else if (current == section && line.label == label)
            return line.value;
    }
    return nullptr;
}

QString shownName(const AppInspector &inspector)
{
    auto *name = inspector.findChild<LineLimitedLabel *>(QStringLiteral("inspectorName"));
    // fullText() is the name as it was set; text() can hold line breaks or be cut, depending on
    // the width.
    return name ? name->fullText() : QString();
}

QString shownNote(const AppInspector &inspector)
{
    auto *note = inspector.findChild<QWidget *>(QStringLiteral("inspectorNote"));
    // With no note an empty string is returned, so callers can test for its absence without a null
    // check.
    if (!note)
        return {};
    QStringList texts;
    // All labels of the note are joined, so that callers need not know which one holds the words;
    // a label without text adds nothing.
    for (QLabel *label : note->findChildren<QLabel *>())
        texts.append(label->text());
    return texts.join(QString()).trimmed();
}

QList<QToolButton *> linkButtons(const AppInspector &inspector)
{
    auto *links = inspector.findChild<QWidget *>(QStringLiteral("inspectorLinks"));
    // An inspector without a links widget and one without link buttons give the same empty list.
    return links ? links->findChildren<QToolButton *>() : QList<QToolButton *>();
}

// The row must have an available listing: std::get throws for any other status. The reference
// points into the row, so what is assigned through it changes the row itself.
StoreListing &listingOf(AppRow &row)
{
    return std::get<StoreStatus::Available>(row.store.value).listing;
}

class AppInspectorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The catalogue is in place before the inspector is made, and nothing is selected yet, so
        // each test begins with the placeholder.
        fixture.showCatalogue();
        inspector = std::make_unique<AppInspector>(fixture.env());
        inspector->resize(320, 1000);
        inspector->show();
    }

    // Replaces the whole selection. The IDs go into a set, so the order in which they are given is
    // lost.
    void select(const QStringList &ids) { fixture.state().setSelection(QSet<QString>(ids.begin(), ids.end())); }

    // The catalogue's rows with one row changed in place.
    void editRow(const QString &id, const std::function<void(AppRow &)> &edit)
    {
        // Edits a copy and hands over the full list in one call, so the inspector sees one change.
        // An ID that matches no row sets equal rows again.
        QList<AppRow> rows = fixture.state().rows();
        for (AppRow &row : rows)
            if (row.id() == id)
                edit(row);
        internals(fixture.state()).setRows(rows);
    }

    // Declared before the inspector, so that it is destroyed after it: the inspector is built on
    // this fixture's environment.
    ViewFixture fixture;
    std::unique_ptr<AppInspector> inspector;
};

TEST_F(AppInspectorTest, KeepsToThePaneWidths)
{
    // The preferred width of 320, checked below, lies between these two limits.
    EXPECT_EQ(inspector->minimumWidth(), 260);
    EXPECT_EQ(inspector->maximumWidth(), 480);
    EXPECT_EQ(inspector->sizeHint().width(), 320);
    EXPECT_EQ(inspector->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// The keys scroll the inspector once it has the focus, and the ring is all
// that shows it has: over the content's edge, whatever content is shown.
TEST_F(AppInspectorTest, MarksTheKeyboardFocusWithARing)
{
    select({catalogue::updateAvailable});
    inspector->activateWindow();
    // A widget gets the keyboard focus only in an active window, so the focus checks below need
    // this first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(inspector.get()));
    const QColor highlight = inspector->palette().color(QPalette::Highlight);
    // Grabs the widget anew on each call and reads one pixel in the middle of the left, the top
    // and the bottom edge.
    const auto edgeColours = [this] {
        const QImage image = inspector->grab().toImage();
        return QList<QColor>{image.pixelColor(0, image.height() / 2), image.pixelColor(image.width() / 2, 0),
                             image.pixelColor(image.width() / 2, image.height() - 1)};
    };
    // Taken before the inspector has the focus. If an edge already had the highlight colour, the
    // ring could not be told from it, so the loop below rules that out.
    const QList<QColor> unmarked = edgeColours();
    for (const QColor &colour : unmarked)
        ASSERT_NE(colour, highlight);

    // The reason matters: focus that comes by the Tab key draws the ring, while the click at the
    // end gives the focus without it.
    inspector->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(spinUntil([this] { return inspector->hasFocus(); }));
    EXPECT_EQ(edgeColours(), QList<QColor>(3, highlight));

    select({catalogue::stale});
    // Selecting another app replaces the content while the focus stays, so the ring has to be
    // there on the new content too.
    EXPECT_EQ(edgeColours(), QList<QColor>(3, highlight)) << "the new content covers the ring";

    inspector->clearFocus();
    ASSERT_TRUE(spinUntil([this] { return !inspector->hasFocus(); }));
    EXPECT_EQ(edgeColours(), unmarked);

    // A click gives the focus without the mark, as it does in the table.
    QTest::mouseClick(inspector->viewport(), Qt::LeftButton, {}, QPoint(inspector->width() / 2, 2));
    ASSERT_TRUE(spinUntil([this] { return inspector->hasFocus(); }));
    EXPECT_EQ(edgeColours(), unmarked);
}

TEST_F(AppInspectorTest, NothingSelectedShowsOnlyThePlaceholder)
{
    // The placeholder is the scroll area's whole widget, so the header, the links and the grid are
    // absent and not just hidden.
    auto *placeholder = qobject_cast<EmptyStateView *>(inspector->widget());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->content().title, QStringLiteral("No app selected"));
    EXPECT_EQ(placeholder->content().description, QStringLiteral("Select an app to see its details."));
    EXPECT_EQ(symbolName(*placeholder->content().symbol), QStringLiteral("app.badge"));
    EXPECT_EQ(inspector->findChild<QWidget *>(QStringLiteral("inspectorHeader")), nullptr);
    EXPECT_TRUE(linkButtons(*inspector).isEmpty());
    EXPECT_TRUE(gridLines(*inspector).isEmpty());
}

TEST_F(AppInspectorTest, ShowsTheFirstSelectedInRowOrderWithTheNote)
{
    const QList<AppRow> rows = fixture.state().rows();
    // The test indexes the first three rows.
    ASSERT_GE(rows.size(), 3);
    // Clicked last to first: the inspector still shows the first in row order.
    select({rows[2].id()});
    select({rows[2].id(), rows[0].id(), rows[1].id()});
    // The selection itself has no order, so the first app must come from the order of the rows:
    // rows[0], although rows[2] was selected before it.
    EXPECT_EQ(shownName(*inspector), rows[0].app.displayName);
    EXPECT_EQ(shownNote(*inspector), QStringLiteral("3 apps selected; showing the first"));

    select({rows[1].id()});
    EXPECT_EQ(shownName(*inspector), rows[1].app.displayName);
    EXPECT_TRUE(shownNote(*inspector).isEmpty());
}

// Restores the locale of the other tests even when an expectation fails.
struct LocaleGuard {
    // Sets en_US outright and not the locale found before, so it fits only as long as the other
    // tests run in en_US.
    ~LocaleGuard() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
};

TEST_F(AppInspectorTest, SectionTitlesInCapitalsWhateverTheLocale)
{
    fixture.setExtras(true);
    // The simulator gives the title "In this simulator", whose small i letters are what this test
    // needs.
    fixture.showCatalogue(devices::iPadAir);
    // The shared formatter keeps the locale of its first use: not this one.
    mediumDateFormatter();
    // Made before the locale changes, so that the change is undone however the test ends.
    LocaleGuard guard;
    // In Turkish a small i becomes a dotted capital İ. Upper-casing by the locale would turn "In
    // this simulator" into "IN THİS SİMULATOR", which the expected titles do not match.
    QLocale::setDefault(QLocale(QStringLiteral("tr_TR")));
    // Selected only now, so that the titles are made while the Turkish locale is in force.
    select({catalogue::upToDate});
    EXPECT_EQ(sectionHeaders(*inspector),
              QStringList({"APP STORE", "IN THIS SIMULATOR", "PURCHASE", "CAPABILITIES", "CAN ASK FOR"}));
}

TEST_F(AppInspectorTest, ReleaseNotesOnlyWhenNotEmptyBothGroupsCollapsed)
{
    // Two spaces still count as release notes; only an empty text, as set further down, removes
    // the group.
    editRow(catalogue::upToDate, [](AppRow &row) { listingOf(row).releaseNotes = QStringLiteral("  "); });
    select({catalogue::upToDate});
    auto *notes = inspector->findChild<DisclosureSection *>(QStringLiteral("inspectorReleaseNotes"));
    auto *attributes = inspector->findChild<DisclosureSection *>(QStringLiteral("inspectorAttributes"));
    ASSERT_NE(notes, nullptr);
    ASSERT_NE(attributes, nullptr);
    EXPECT_FALSE(notes->isExpanded());
    EXPECT_FALSE(attributes->isExpanded());

    // This edit rebuilds the content, so the two pointers above must not be used after it.
    editRow(catalogue::upToDate, [](AppRow &row) { listingOf(row).releaseNotes = QString(); });
    EXPECT_EQ(inspector->findChild<DisclosureSection *>(QStringLiteral("inspectorReleaseNotes")), nullptr);
    // The bare app has no listing, so no notes; its attributes still count.
    select({catalogue::bare});
    EXPECT_EQ(inspector->findChild<DisclosureSection *>(QStringLiteral("inspectorReleaseNotes")), nullptr);
    EXPECT_TRUE(inspector->findChild<DisclosureSection *>(QStringLiteral("inspectorAttributes"))
                    ->toggle()->text().startsWith(QStringLiteral("All attributes (")));
}

TEST_F(AppInspectorTest, OutsideTextShowsLiterally)
{
    // Holds a tag, an ampersand and a line break: text read as markup, or tidied on the way, would
    // come out different.
    const QString reason = QStringLiteral("<b>Scan</b> & go\nfast");
    editRow(catalogue::markup, [&](AppRow &row) {
        row.app.capabilities->privacyPrompts = {
            AppCapabilities::PrivacyPrompt{AppCapabilities::PrivacyPurpose::camera, reason, std::nullopt}};
    });
    select({catalogue::markup});
    expectPlainLabels(inspector.get());
    EXPECT_EQ(shownName(*inspector), QStringLiteral("<b>X</b> & Co"));

    LineLimitedLabel *camera = valueUnder(*inspector, QStringLiteral("CAN ASK FOR"), QStringLiteral("Camera"));
    ASSERT_NE(camera, nullptr);
    // The tooltip is compared as the user reads it and must keep the tags, the ampersand and the
    // line break.
    EXPECT_EQ(shownTooltip(camera->toolTip()), reason);
    for (QWidget *widget : inspector->findChildren<QWidget *>()) {
        if (!widget->toolTip().isEmpty()) {
            // A literal "&amp;" in what the user reads would mean that the text was escaped once
            // too often.
            EXPECT_FALSE(shownTooltip(widget->toolTip()).contains(QStringLiteral("&amp;")))
                << widget->toolTip().toStdString();
        }
    }

    QStringList buttonTexts;
    for (QToolButton *button : linkButtons(*inspector))
        buttonTexts.append(shownText(button->text()));
    // Qt takes a single ampersand in a button's text as the mark of a shortcut key and does not
    // draw it, so the comparison is made on the text as shown.
    EXPECT_TRUE(buttonTexts.contains(QStringLiteral("More by A & B Games"))) << buttonTexts.join(u'|').toStdString();

    auto *attributes = inspector->findChild<DisclosureSection *>(QStringLiteral("inspectorAttributes"));
    QStringList values;
    for (auto *label : attributes->content()->findChildren<LineLimitedLabel *>())
        values.append(label->text());
    EXPECT_TRUE(values.contains(QStringLiteral("<i>x</i>")));
}

TEST_F(AppInspectorTest, AttributeValuesGetTheWidthOfTheValueColumn)
{
    const QString identifier = QStringLiteral("com.example.photobooth");
    editRow(catalogue::upToDate, [&](AppRow &row) {
        // Replaces all attributes, so the grid has exactly these rows. The names are already in
        // the order in which they are sorted for display, so row 0 is the short identifier.
        row.app.rawAttributes = {
            {QStringLiteral("CFBundleIdentifier"), identifier},
            {QStringLiteral("NSExtensionPointIdentifierList"), QStringLiteral("com.apple.widgetkit-extension")},
            {QStringLiteral("UISupportedInterfaceOrientations"),
             QStringLiteral("UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeLeft")},
        };
    });
    select({catalogue::upToDate});
    auto *attributes = inspector->findChild<DisclosureSection *>(QStringLiteral("inspectorAttributes"));
    attributes->setExpanded(true);
    auto *grid = qobject_cast<QGridLayout *>(attributes->content()->layout());
    ASSERT_EQ(grid->rowCount(), 3);
    LineLimitedLabel *detail = valueUnder(*inspector, QStringLiteral("APP STORE"), QStringLiteral("Status"));
    ASSERT_NE(detail, nullptr);
    QWidget *content = inspector->widget();
    // The values sit in two grids with different parents; their positions can be compared only
    // after mapping them to the content widget they share.
    const auto placeOf = [content](QWidget *widget) { return QRect(widget->mapTo(content, QPoint(0, 0)), widget->size()); };
    const auto valueAt = [grid](int row) { return qobject_cast<LineLimitedLabel *>(grid->itemAtPosition(row, 1)->widget()); };
    // The section was expanded just now, and its labels have no final size until events have run.
    ASSERT_TRUE(spinUntil([&] { return valueAt(0)->isVisible() && valueAt(0)->width() > 0; }));
    QCoreApplication::processEvents();

    // Long names and long values: the values keep half the row, and end
    // where those of the grid above do.
    const QRect column = placeOf(detail);
    const int row = attributes->content()->width();
    for (int line = 0; line < grid->rowCount(); ++line) {
        const QRect value = placeOf(valueAt(line));
        EXPECT_GE(value.width(), row / 2) << line;
        EXPECT_EQ(value.right(), column.right()) << line;
    }
    // A short value is not broken inside a word, and no name is cut.
    EXPECT_EQ(valueAt(0)->text(), identifier);
    for (int line = 0; line < grid->rowCount(); ++line) {
        auto *name = qobject_cast<QLabel *>(grid->itemAtPosition(line, 0)->widget());
        // U+2026 is the ellipsis that marks a text as cut.
        EXPECT_FALSE(name->text().contains(QChar(0x2026))) << name->text().toStdString();
        // A name may wrap, but its label must then be tall enough for all lines at that width, or
        // the last would be clipped.
        EXPECT_GE(name->height(), name->heightForWidth(name->width())) << name->text().toStdString();
        EXPECT_LT(placeOf(name).right(), placeOf(valueAt(line)).left()) << name->text().toStdString();
    }
}

// The application font for the life of a test; the inspector's fonts are
// taken from it as the content is built.
class ApplicationFont
{
public:
    explicit ApplicationFont(qreal pointSize) : m_saved(QApplication::font())
    {
        QFont font = m_saved;
        font.setPointSizeF(pointSize);
        // This font applies to the whole application, so the destructor has to put the saved one
        // back, or later tests would measure with this one.
        QApplication::setFont(font);
    }
    ~ApplicationFont() { QApplication::setFont(m_saved); }

private:
    QFont m_saved;
};

struct FontAndPane {
    qreal pointSize;
    int inspectorWidth;
};

// The ready inspector comes from AppInspectorTest. WithParamInterface adds only the parameter;
// TestWithParam would bring in testing::Test a second time.
class AttributeNamesAtFontSize : public AppInspectorTest, public testing::WithParamInterface<FontAndPane>
{};

// The attributes of an app with short values: every name shows whole on one
// line, measured as it is drawn, at application font sizes whose fractional
// advances round either way (and with a last glyph that reaches past its
// advance). The larger fonts get a wider pane, so that the values still
// leave the names their room.
TEST_P(AttributeNamesAtFontSize, ShowWholeWhenTheValuesLeaveRoom)
{
    const ApplicationFont font(GetParam().pointSize);
    inspector->resize(GetParam().inspectorWidth, inspector->height());
    editRow(catalogue::upToDate, [&](AppRow &row) {
        row.app.rawAttributes = {
            {QStringLiteral("ApplicationType"), QStringLiteral("User")},
            {QStringLiteral("CFBundleDisplayName"), QStringLiteral("Comic Reader")},
            {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.comics")},
            {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("4.0")},
            {QStringLiteral("CFBundleVersion"), QStringLiteral("400")},
        };
    });
    select({catalogue::upToDate});
    auto *attributes = inspector->findChild<DisclosureSection *>(QStringLiteral("inspectorAttributes"));
    attributes->setExpanded(true);
    auto *grid = qobject_cast<QGridLayout *>(attributes->content()->layout());
    ASSERT_EQ(grid->rowCount(), 5);
    // Names are LineLimitedLabels like the values, so what is drawn can be compared with the full
    // text.
    const auto nameAt = [grid](int row) { return qobject_cast<LineLimitedLabel *>(grid->itemAtPosition(row, 0)->widget()); };
    const auto valueAt = [grid](int row) { return qobject_cast<LineLimitedLabel *>(grid->itemAtPosition(row, 1)->widget()); };
    ASSERT_TRUE(spinUntil([&] { return valueAt(0)->isVisible() && valueAt(0)->width() > 0; }));
    QCoreApplication::processEvents();
    LineLimitedLabel *detail = valueUnder(*inspector, QStringLiteral("APP STORE"), QStringLiteral("Status"));
    ASSERT_NE(detail, nullptr);
    QWidget *content = inspector->widget();
    const auto placeOf = [content](QWidget *widget) { return QRect(widget->mapTo(content, QPoint(0, 0)), widget->size()); };

    for (int row = 0; row < grid->rowCount(); ++row) {
        LineLimitedLabel *name = nameAt(row);
        SCOPED_TRACE(name->fullText().toStdString());
        // text() is what is drawn, with its line breaks and its ellipsis, so equality means that
        // the name is neither broken nor cut.
        EXPECT_EQ(name->text(), name->fullText());
        EXPECT_GE(name->height(), name->heightForWidth(name->width()));
        // The width the line breaker and the painter need, not the advances
        // rounded to the nearest pixel.
        QTextLayout drawn(name->fullText(), name->font(), name);
        drawn.beginLayout();
        QTextLine line = drawn.createLine();
        // Far wider than these names need, so that the line is not broken and its natural width is
        // that of the whole name.
        line.setLineWidth(10000);
        drawn.endLayout();
        // The label's width is a whole number of pixels and the text's is not: a name that takes
        // 100.4 pixels needs 101, and rounding to the nearest would leave it short.
        EXPECT_GE(name->contentsRect().width(), line.naturalTextWidth());
        EXPECT_GE(name->contentsRect().width(), QFontMetricsF(name->font(), name).horizontalAdvance(name->fullText()));
        EXPECT_LT(placeOf(name).right(), placeOf(valueAt(row)).left());
        EXPECT_EQ(valueAt(row)->text(), valueAt(row)->fullText());
        EXPECT_EQ(placeOf(valueAt(row)).right(), placeOf(detail).right());
    }
}

// The widths stay within the inspector's limits, and 480 is the largest it allows. The test's name
// is made from the point size alone, 7 giving "pt7", so each size may appear only once.
INSTANTIATE_TEST_SUITE_P(AppInspector, AttributeNamesAtFontSize,
                         testing::Values(FontAndPane{7, 320}, FontAndPane{8, 320}, FontAndPane{9, 320},
                                         FontAndPane{10, 320}, FontAndPane{11, 400}, FontAndPane{12, 480}),
                         [](const auto &info) { return "pt" + std::to_string(int(info.param.pointSize)); });

TEST_F(AppInspectorTest, CopyingAValueCopiesTheValue)
{
    const QString bundleID = QStringLiteral("com.example.averyveryverylongcompanyname.weathe");
    ASSERT_EQ(bundleID.size(), 47);
    const QString path = QStringLiteral("/private/var/containers/Bundle/Application/"
                                        "1F2E3D4C-5B6A-4789-8A9B-0C1D2E3F4A5B/Weather Now.app/"
                                        "Frameworks/WeatherKitSupport.framework/Resources/"
                                        "0A1B2C3D-4E5F-4678-9ABC-DEF012345678.bundle");
    editRow(catalogue::upToDate, [&](AppRow &row) {
        // The row is found by its bundle ID, so the selection below has to use the new one and not
        // catalogue::upToDate.
        row.app.bundleID = bundleID;
        row.app.rawAttributes.insert(QStringLiteral("Path"), path);
    });
    select({bundleID});
    auto *attributes = inspector->findChild<DisclosureSection *>(QStringLiteral("inspectorAttributes"));
    ASSERT_NE(attributes, nullptr);
    attributes->setExpanded(true);
    QCoreApplication::processEvents();

    LineLimitedLabel *pathLabel = nullptr;
    for (auto *label : attributes->content()->findChildren<LineLimitedLabel *>()) {
        // The displayed text has line breaks in it and would not match the path.
        if (label->fullText() == path)
            pathLabel = label;
    }
    const QList<std::pair<LineLimitedLabel *, QString>> values{
        {inspector->findChild<LineLimitedLabel *>(QStringLiteral("inspectorBundleID")), bundleID}, {pathLabel, path}};
    for (const auto &[label, value] : values) {
        ASSERT_NE(label, nullptr) << value.toStdString();
        // Copying is worth testing only where the label's displayed text differs from its value,
        // so a label that fits on one line fails the test here.
        ASSERT_TRUE(label->text().contains(u'\n')) << "shown on more than one line: " << label->text().toStdString();
        // Cleared for each label, so that a copy that does nothing cannot pass on what was there
        // before.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), value);
    }
    // The displayed path lacks its end, so the full path found on the clipboard cannot have come
    // from the displayed text.
    EXPECT_TRUE(pathLabel->text().endsWith(QChar(0x2026))) << "cut at three lines";
}

TEST_F(AppInspectorTest, LinksGoToTheDesktopAndTheBrowser)
{
    // Names the program that the "More by" link is expected to be opened with; the other two links
    // do not use it.
    fixture.workspace.browser = QStringLiteral("web-browser");
    editRow(catalogue::upToDate,
            [](AppRow &row) { listingOf(row).sellerURL = QUrl(QStringLiteral("https://skyline.test/about")); });
    select({catalogue::upToDate});
    const StoreListing *listing = fixture.state().selectedRows().first().store.listing();
    const QList<QToolButton *> buttons = linkButtons(*inspector);
    // All three links must be there, as each button is clicked once and accounts for one opened
    // address below.
    ASSERT_EQ(buttons.size(), 3);
    for (QToolButton *button : buttons)
        button->click();

    using Opened = RecordingWorkspace::Opened;
    // The store page and the developer's website are opened without naming a program, in the order
    // of their buttons. The artist's page must be missing here and appear only among the addresses
    // opened with the browser.
    EXPECT_EQ(fixture.workspace.opens(),
              QList<Opened>({Opened{{}, *listing->trackViewURL}, Opened{{}, *listing->sellerURL}}));
    EXPECT_EQ(fixture.workspace.openWiths(), QList<Opened>({Opened{"web-browser", *listing->artistViewURL}}));
}

TEST_F(AppInspectorTest, AStoreFileLinkIsNotOffered)
{
    select({catalogue::fileLink});
    // Only this link must be missing; the test leaves open which others the app has.
    for (QToolButton *button : linkButtons(*inspector))
        EXPECT_NE(shownText(button->text()), QStringLiteral("Open in App Store"));
}

TEST_F(AppInspectorTest, FollowsTheSelectionAndTheDevice)
{
    select({catalogue::upToDate});
    EXPECT_EQ(shownName(*inspector), QStringLiteral("Weather Now"));
    select({catalogue::iPhoneOnly});
    EXPECT_EQ(shownName(*inspector), QStringLiteral("Pocket Scanner"));
    LineLimitedLabel *runsOn = valueUnder(*inspector, QStringLiteral("CAPABILITIES"), QStringLiteral("Runs on"));
    ASSERT_NE(runsOn, nullptr);
    EXPECT_EQ(runsOn->fullText(), QStringLiteral("iPhone only"));

    fixture.setExtras(true);
    fixture.showCatalogue(devices::adasIPad);
    select({catalogue::iPhoneOnly});
    EXPECT_TRUE(sectionHeaders(*inspector).contains(QStringLiteral("ON THIS IPAD")));
    runsOn = valueUnder(*inspector, QStringLiteral("CAPABILITIES"), QStringLiteral("Runs on"));
    ASSERT_NE(runsOn, nullptr);
    // The same app reads differently on an iPad, so the text depends on the device as well as on
    // the app.
    EXPECT_EQ(runsOn->fullText(), QStringLiteral("iPhone only \u00B7 compatibility mode"));

    // The iPad is listed again before it was identified: no model yet.
    const QSet<QString> selection = fixture.state().selection();
    // Rebuilds the list with the same devices in the same order; only the iPad's provider is
    // replaced.
    QList<std::shared_ptr<DeviceProvider>> providers;
    for (const auto &extra : fixture.extras) {
        if (extra->descriptor().id == devices::adasIPad) {
            DeviceDescriptor unidentified = extra->descriptor();
            // The ID stays the same, so this is still the device being shown, but what marks it as
            // an iPad is gone.
            unidentified.model.clear();
            providers.append(std::make_shared<FakeDeviceProvider>(unidentified));
        } else {
            providers.append(extra);
        }
    }
    internals(fixture.state()).setExtraTestProviders(providers);
    // The selection has not changed, so the new title below can come only from the inspector
    // following the device.
    EXPECT_EQ(fixture.state().selection(), selection);
    // Without a model the title falls back to the iPhone's, as it does when there is no device.
    EXPECT_TRUE(sectionHeaders(*inspector).contains(QStringLiteral("ON THIS IPHONE")));
}

TEST_F(AppInspectorTest, AnEqualRowKeepsTheContentAChangedOneKeepsThePlace)
{
    // Low enough for the content to need scrolling.
    inspector->resize(320, 300);
    select({catalogue::upToDate});
    // Kept to be compared by address: finding the same header later means that the content was not
    // rebuilt.
    auto *header = inspector->findChild<QWidget *>(QStringLiteral("inspectorHeader"));
    auto *attributes = inspector->findChild<DisclosureSection *>(QStringLiteral("inspectorAttributes"));
    attributes->setExpanded(true);
    QCoreApplication::processEvents();
    // A scroll bar limits its value to its maximum, so with a shorter range it would not take the
    // 40 set next.
    ASSERT_GT(inspector->verticalScrollBar()->maximum(), 40);
    inspector->verticalScrollBar()->setValue(40);

    // New rows that are equal to the old ones: the inspector has to compare them by value and
    // leave its widgets alone.
    internals(fixture.state()).setRows(catalogueRows(fixture.now()));
    EXPECT_EQ(inspector->findChild<QWidget *>(QStringLiteral("inspectorHeader")), header);
    EXPECT_TRUE(attributes->isExpanded());

    // Now the row differs, so the content is rebuilt. For the same app, the expanded section and
    // the scroll position have to be carried over to the new widgets.
    editRow(catalogue::upToDate, [](AppRow &row) { row.status = Staleness::stale; });
    EXPECT_NE(inspector->findChild<QWidget *>(QStringLiteral("inspectorHeader")), header);
    EXPECT_TRUE(inspector->findChild<DisclosureSection *>(QStringLiteral("inspectorAttributes"))->isExpanded());
    EXPECT_EQ(inspector->verticalScrollBar()->value(), 40);

    // Another app starts afresh, with the attributes collapsed and the content at its top.
    select({catalogue::stale});
    EXPECT_FALSE(inspector->findChild<DisclosureSection *>(QStringLiteral("inspectorAttributes"))->isExpanded());
    EXPECT_EQ(inspector->verticalScrollBar()->value(), 0);
}

} // namespace
} // namespace brindlecap::test
