/*
 * Shows the first selected app in a scrolling pane, or an empty state when nothing is selected.
 * Signals from the state lead to refreshShown, which takes a fresh snapshot and, when it differs
 * from the one on display, has rebuild replace the whole content widget. The build methods turn
 * the rows and links computed by AppInspector's static functions into widgets. buildGrid has to
 * run before buildAttributes, which reads the label width it measured. Expansion and scroll
 * position live in the widgets themselves, so rebuild reads them before the old content goes.
 */
#include "app_inspector.h"

#include "app_icon_view.h"
#include "app_state.h"
#include "disclosure_section.h"
#include "empty_state_view.h"
#include "focus_ring.h"
#include "line_limited_label.h"
#include "plain_label.h"
#include "selected_device.h"
#include "status_badge.h"
#include "symbol_icon.h"
#include "text_styles.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace brindlecap {

namespace {

constexpr int narrowest = 260;
constexpr int widest = 480;
constexpr int preferredWidth = 320;
constexpr int iconSize = 64;
constexpr int noteSymbolSize = 12;
constexpr int gridColumnSpacing = 12;
// Four pixels tighter than gridColumnSpacing; buildAttributes adds that difference to the names'
// width, so the two value columns stay aligned if either constant changes.
constexpr int attributeColumnSpacing = 8;

PlainLabel *label(const QString &text, TextStyle style, QFont::Weight weight = QFont::Normal)
{
    auto *result = new PlainLabel(text);
    result->setFont(textStyleFont(style, weight));
    return result;
}

// A value the user may select and copy; it breaks wherever it must, so a
// long path never widens the pane.
LineLimitedLabel *valueLabel(const QString &text, TextStyle style, int maxLines)
{
    auto *result = new LineLimitedLabel(text, maxLines);
    result->setFont(textStyleFont(style));
    result->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return result;
}

// An attribute's name: on one line when its column has room for it, else
// broken wherever it must. Unlike a value it asks for its whole length, so a
// column of short names is as wide as the longest.
class AttributeName : public LineLimitedLabel
{
public:
    explicit AttributeName(const QString &text)
        : LineLimitedLabel(text, 0)
    {
        setTextInteractionFlags(Qt::NoTextInteraction);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    QSize sizeHint() const override
    {
        const QMargins margins = contentsMargins();
        // The text as the painter lays it out, rounded up, and the pixel the
        // line breaker keeps in hand.
        const int width = textWidth(font(), fullText(), this) + margins.left() + margins.right() + 1;
        return QSize(width, heightForWidth(width));
    }
};

// The attributes' two columns. The names take the room the values leave:
// as much as the longest name needs, but the values keep what the widest of
// them needs on one line, up to half the row. A name longer than that
// breaks. The names may always be as wide as the detail grid's labels,
// so short names keep the values under those of the grid above.
class AttributeGrid : public QWidget
{
public:
    explicit AttributeGrid(int alignedNameWidth) : m_alignedNameWidth(alignedNameWidth) {}

    // The names share one cap. Until the first resize event works it out from all rows, each name
    // is held to the aligned width. The lists only point at the labels, which the grid layout
    // makes children of this widget.
    void addRow(AttributeName *name, LineLimitedLabel *value)
    {
        name->setMaximumWidth(m_alignedNameWidth);
        m_names.append(name);
        m_values.append(value);
    }

protected:
    // Recomputes the shared cap from the width just given. With 300 pixels, an aligned width of
    // 104, a longest name of 240 and a widest value of 90, the values keep 90 and the names get
    // 300 - 8 - 90 = 202, so the longest name breaks. Were the widest value 400, it would be held
    // to 150 and the names to 142.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        int longestName = 0;
        // Both measurements come from the full texts, not from the labels' present widths, so a
        // cap set by an earlier resize does not feed into the next one.
        for (const AttributeName *name : std::as_const(m_names))
            longestName = std::max(longestName, name->sizeHint().width());
        int widestValue = 0;
        for (const LineLimitedLabel *value : std::as_const(m_values))
            widestValue = std::max(widestValue, oneLineWidth(*value));
        const int valueRoom = std::min(widestValue, width() / 2);
        // The aligned width wins over the values' room in a narrow pane: at 200 pixels with values
        // wanting 100 or more, 200 - 8 - 100 leaves 92, yet a long name may still take 104.
        const int column =
            std::min(longestName, std::max(m_alignedNameWidth, width() - attributeColumnSpacing - valueRoom));
        for (AttributeName *name : std::as_const(m_names))
            name->setMaximumWidth(column);
    }

private:
    // Measures line by line, since a value may hold line breaks: lines of 40 and 90 pixels need
    // 90, plus the margins and one.
    static int oneLineWidth(const LineLimitedLabel &value)
    {
        const QMargins margins = value.contentsMargins();
        int widest = 0;
        for (const QString &line : value.fullText().split(u'\n'))
            widest = std::max(widest, textWidth(value.font(), line, &value));
        // The line breaker keeps a pixel in hand.
        return widest + margins.left() + margins.right() + 1;
    }

    int m_alignedNameWidth;
    QList<AttributeName *> m_names;
    QList<LineLimitedLabel *> m_values;
};

QVBoxLayout *column(QWidget *owner, int spacing)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

EmptyStateContent nothingSelectedContent()
{
    return EmptyStateContent{QStringLiteral("noAppSelected"), Symbol::appBadge, false,
                             AppInspector::tr("No app selected"),
                             AppInspector::tr("Select an app to see its details."), {}};
}

} // namespace

AppInspector::AppInspector(const ViewEnvironment &env, QWidget *parent) : QScrollArea(parent), m_env(env)
{
    setMinimumWidth(narrowest);
    setMaximumWidth(widest);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The keys scroll the inspector once it has the focus; without a frame
    // nothing would show that it has.
    new FocusRing(this);

    AppState *state = m_env.state;
    // One change may raise several of these signals; refreshShown drops the calls that find the
    // snapshot unchanged, so the extra ones cost no rebuild.
    connect(state, &AppState::selectionChanged, this, &AppInspector::refreshShown);
    connect(state, &AppState::rowsChanged, this, &AppInspector::refreshShown);
    connect(state, &AppState::devicesChanged, this, &AppInspector::refreshShown);
    connect(state, &AppState::selectedDeviceIDChanged, this, &AppInspector::refreshShown);

    // Builds directly instead of calling refreshShown: with no app and no device the snapshot can
    // equal the default one, and refreshShown would then return without setting a widget.
    m_shown = currentShown();
    rebuild(false);
}

// The width is fixed, so long texts do not change how wide the pane asks to be; only the height
// comes from the scroll area.
QSize AppInspector::sizeHint() const
{
    return QSize(preferredWidth, QScrollArea::sizeHint().height());
}

// A palette change leaves the app the same, so the rebuild keeps open groups and the scroll
// position. Before the constructor's first rebuild there is no widget and nothing to recolour.
void AppInspector::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    // The secondary and link colours are taken from the palette when the
    // content is built.
    if (event->type() == QEvent::PaletteChange && widget())
        rebuild(true);
}

// Copies the values out of the state, so that a later snapshot can be compared with this one. The
// row is the first selected one while the count covers the whole selection; without a selection
// the row stays empty and the count is 0.
AppInspector::Shown AppInspector::currentShown() const
{
    const AppState &state = *m_env.state;
    const QList<AppRow> selected = state.selectedRows();
    Shown shown;
    if (!selected.isEmpty())
        shown.row = selected.first();
    shown.count = selected.size();
    shown.device = selectedDevice(state);
    shown.onIPad = selectedDeviceIsIPad(state);
    return shown;
}

void AppInspector::refreshShown()
{
    Shown shown = currentShown();
    // The pipeline assigns the rows several times per refresh; rebuilding
    // for an equal value would flicker and fold the groups.
    if (shown == m_shown)
        return;
    // Has to be worked out before m_shown is overwritten. An app whose row changed but whose id
    // did not keeps its place; going to or from the empty state counts as a different app.
    const bool sameApp = shown.row && m_shown.row && shown.row->id() == m_shown.row->id();
    m_shown = std::move(shown);
    rebuild(sameApp);
}

void AppInspector::rebuild(bool keepPlace)
{
    // The same app again keeps what the user opened and where they
    // scrolled; another one starts collapsed, at the top.
    const bool notesOpen = keepPlace && m_releaseNotes && m_releaseNotes->isExpanded();
    const bool attributesOpen = keepPlace && m_attributes && m_attributes->isExpanded();
    const int scroll = keepPlace ? verticalScrollBar()->value() : 0;
    // buildContent sets m_releaseNotes only for an app that has notes. Without this reset the
    // pointer would still lead to the old section, which lives until setWidget, and the state
    // restored below would go to that one.
    m_releaseNotes = nullptr;
    m_attributes = nullptr;
    QWidget *content = m_shown.row ? buildContent(*m_shown.row) : new EmptyStateView(nothingSelectedContent());
    if (m_releaseNotes)
        m_releaseNotes->setExpanded(notesOpen);
    if (m_attributes)
        m_attributes->setExpanded(attributesOpen);
    // Deletes the previous content, so the expansion and the scroll value have to be read above.
    // The scroll bar clamps an offset beyond its range.
    setWidget(content);
    verticalScrollBar()->setValue(scroll);
}

QWidget *AppInspector::buildContent(const AppRow &row)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("inspectorContent"));
    auto *layout = new QVBoxLayout(content);
    const QStyle *style = this->style();
    layout->setContentsMargins(style->pixelMetric(QStyle::PM_LayoutLeftMargin),
                               style->pixelMetric(QStyle::PM_LayoutTopMargin),
                               style->pixelMetric(QStyle::PM_LayoutRightMargin),
                               style->pixelMetric(QStyle::PM_LayoutBottomMargin));
    layout->setSpacing(14);

    layout->addWidget(buildHeader(row));
    if (m_shown.count >= 2)
        layout->addWidget(buildNote());
    if (QWidget *links = buildLinks(row))
        layout->addWidget(links);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);
    // buildGrid only ever raises this width, so it starts again from zero; otherwise a wider label
    // from an earlier build would linger. buildAttributes reads the result further down.
    m_labelColumnWidth = 0;
    layout->addWidget(buildGrid(detailRows(row, m_shown.device, m_shown.onIPad)));

    const StoreListing *listing = row.store.listing();
    // Notes of only white space still show: the store sent them.
    if (listing && listing->releaseNotes && !listing->releaseNotes->isEmpty()) {
        m_releaseNotes = buildReleaseNotes(*listing->releaseNotes);
        layout->addWidget(m_releaseNotes);
    }
    m_attributes = buildAttributes(row.app.rawAttributes);
    layout->addWidget(m_attributes);
    layout->addStretch();
    return content;
}

QWidget *AppInspector::buildHeader(const AppRow &row)
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("inspectorHeader"));
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto *icon = new AppIconView(*m_env.icons, iconSize);
    const StoreListing *listing = row.store.listing();
    icon->setUrl(listing ? listing->artworkURL100 : std::nullopt);
    layout->addWidget(icon, 0, Qt::AlignTop);

    auto *lines = new QWidget;
    auto *linesLayout = column(lines, 3);
    auto *name = valueLabel(row.app.displayName, TextStyle::title3, 0);
    name->setFont(textStyleFont(TextStyle::title3, QFont::DemiBold));
    name->setObjectName(QStringLiteral("inspectorName"));
    linesLayout->addWidget(name);
    auto *bundleID = valueLabel(row.app.bundleID, TextStyle::caption, 0);
    bundleID->setObjectName(QStringLiteral("inspectorBundleID"));
    setTextColor(bundleID, hierarchical(Hierarchy::secondary, palette()));
    linesLayout->addWidget(bundleID);
    linesLayout->addWidget(new StatusBadge(row.status), 0, Qt::AlignLeft);
    layout->addWidget(lines, 1, Qt::AlignTop);
    return header;
}

QWidget *AppInspector::buildNote()
{
    auto *note = new QWidget;
    note->setObjectName(QStringLiteral("inspectorNote"));
    auto *layout = new QHBoxLayout(note);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *symbol = new PlainLabel;
    setSymbol(symbol, Symbol::squareStack, noteSymbolSize, hierarchical(Hierarchy::secondary, palette()));
    layout->addWidget(symbol);
    auto *text = label(selectionNote(m_shown.count), TextStyle::caption);
    setTextColor(text, hierarchical(Hierarchy::secondary, palette()));
    layout->addWidget(text, 1);
    return note;
}

QWidget *AppInspector::buildLinks(const AppRow &row)
{
    const QList<InspectorLink> all = links(row);
    if (all.isEmpty())
        return nullptr;
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("inspectorLinks"));
    auto *layout = column(box, 6);
    for (const InspectorLink &link : all) {
        auto *button = new QToolButton;
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setFont(textStyleFont(TextStyle::callout));
        setSymbol(button, link.symbol);
        // Button text takes an ampersand as a shortcut marker, so a developer's name such as "A &
        // B" has to be escaped to show in full.
        button->setText(escapeMnemonic(link.text));
        button->setToolTip(escapeTooltip(link.tooltip));
        QPalette linkPalette = button->palette();
        linkPalette.setColor(QPalette::ButtonText, palette().color(QPalette::Link));
        button->setPalette(linkPalette);
        button->setCursor(Qt::PointingHandCursor);
        // The link is captured by copy, because the list it comes from is gone once this function
        // returns.
        connect(button, &QToolButton::clicked, this, [this, link] { activate(link); });

        auto *line = new QHBoxLayout;
        line->setSpacing(0);
        line->addWidget(button);
        if (!link.secondary.isEmpty()) {
            auto *host = label(link.secondary, TextStyle::callout);
            setTextColor(host, hierarchical(Hierarchy::secondary, palette()));
            line->addWidget(host);
        }
        line->addStretch();
        layout->addLayout(line);
    }
    return box;
}

// Lays the rows out in two columns, with a section title across both, and records the widest label
// in m_labelColumnWidth as it goes. A title and a value each end their line, which is why line
// goes up in those two places.
QWidget *AppInspector::buildGrid(const QList<InspectorRow> &rows)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("inspectorGrid"));
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(gridColumnSpacing);
    grid->setVerticalSpacing(5);
    grid->setColumnStretch(1, 1);
    int line = 0;
    for (const InspectorRow &row : rows) {
        if (row.kind == InspectorRow::Kind::section) {
            auto *title = label(row.label.toUpper(), TextStyle::caption2, QFont::DemiBold);
            QFont font = title->font();
            font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
            title->setFont(font);
            title->setContentsMargins(0, row.first ? 0 : 12, 0, 0);
            setTextColor(title, hierarchical(Hierarchy::secondary, palette()));
            grid->addWidget(title, line++, 0, 1, 2);
            continue;
        }
        auto *name = label(row.label, TextStyle::caption);
        setTextColor(name, hierarchical(Hierarchy::secondary, palette()));
        m_labelColumnWidth = std::max(m_labelColumnWidth, name->sizeHint().width());
        grid->addWidget(name, line, 0, Qt::AlignRight | Qt::AlignTop);
        // A plain row has no tooltip to carry hidden text, so its value is not given the
        // three-line limit.
        const bool limited = row.kind == InspectorRow::Kind::tooltip;
        auto *value = valueLabel(row.value, TextStyle::caption, limited ? 3 : 0);
        if (limited)
            value->setToolTip(escapeTooltip(row.tooltip));
        grid->addWidget(value, line++, 1);
    }
    return box;
}

DisclosureSection *AppInspector::buildReleaseNotes(const QString &notes)
{
    auto *text = valueLabel(notes, TextStyle::caption, 0);
    auto *section = new DisclosureSection(tr("Latest release notes"), text);
    section->setObjectName(QStringLiteral("inspectorReleaseNotes"));
    return section;
}

DisclosureSection *AppInspector::buildAttributes(const RawAttributes &attributes)
{
    // Names that fit let the values start no further right than those of
    // the grid above; the values end where those do.
    auto *box = new AttributeGrid(m_labelColumnWidth + gridColumnSpacing - attributeColumnSpacing);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(attributeColumnSpacing);
    grid->setVerticalSpacing(3);
    grid->setColumnStretch(1, 1);
    int line = 0;
    for (const auto &[name, text] : attributeRows(attributes)) {
        auto *nameLabel = new AttributeName(name);
        nameLabel->setFont(textStyleFont(TextStyle::caption2));
        setTextColor(nameLabel, hierarchical(Hierarchy::secondary, palette()));
        LineLimitedLabel *value = valueLabel(text, TextStyle::caption2, 3);
        box->addRow(nameLabel, value);
        grid->addWidget(nameLabel, line, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(value, line++, 1);
    }
    auto *section = new DisclosureSection(attributesTitle(attributes.size()), box);
    section->setObjectName(QStringLiteral("inspectorAttributes"));
    return section;
}

// Only the kind and the URL matter for opening; the text, tooltip and symbol were for display.
void AppInspector::activate(const InspectorLink &link)
{
    openStoreLink(StoreLink{link.kind, link.url}, *m_env.workspace);
}

} // namespace brindlecap
