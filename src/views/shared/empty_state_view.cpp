/*
 * Builds the placeholder shown in place of content, and the texts for its states. The free
 * functions turn a state into an EmptyStateContent record, and the view's constructor lays out the
 * filled parts of that record from top to bottom. The widgets are not rebuilt afterwards, so
 * another state needs another view; only the description's colour is renewed, when the palette
 * changes.
 */
#include "empty_state_view.h"

#include "plain_label.h"
#include "text_styles.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindlecap {

namespace {

using Kind = EmptyStateContent::Kind;

constexpr int kSymbolSize = 48;
constexpr int kDescriptionWidth = 420;

// Gives the free functions below a tr() in the EmptyStateView context. Translations are looked up
// by that name, so it has to match the one in the translation files.
struct EmptyStateText {
    Q_DECLARE_TR_FUNCTIONS(EmptyStateView)
};

// Shown as written: the text names Macs, which the reader may well own.
const QString &noDeviceFallback()
{
    static const QString text = QStringLiteral(
        "Connect an iPhone or iPad with a USB cable, unlock it, and tap Trust when it asks. On Apple silicon Macs "
        "also allow the accessory when macOS asks. Booted iOS Simulators appear automatically. The window title "
        "lists every device and switches between them.");
    return text;
}

} // namespace

// What passes the three tests can only be Loading, so a new alternative in the variant needs its
// own test before the last return. hasRetry matters to Error alone.
EmptyStateContent emptyStateContent(const EmptyStateView::Kind &kind, bool hasRetry)
{
    if (const auto *noDevice = std::get_if<EmptyStateView::NoDevice>(&kind)) {
        // Only an absent reason takes the fallback text; one that is present is used unchanged.
        return EmptyStateContent{Kind::noDevice, Symbol::iphoneSlash, false,
                                 EmptyStateText::tr("No device"), noDevice->reason.value_or(noDeviceFallback()),
                                 QString()};
    }
    if (const auto *error = std::get_if<EmptyStateView::Error>(&kind)) {
        return EmptyStateContent{Kind::error, Symbol::exclamationmarkTriangle, false,
                                 EmptyStateText::tr("Could not read the device"), error->message,
                                 hasRetry ? EmptyStateText::tr("Try Again") : QString()};
    }
    if (std::holds_alternative<EmptyStateView::WaitingForTrust>(kind)) {
        return EmptyStateContent{Kind::waitingForTrust, Symbol::handRaised, false,
                                 EmptyStateText::tr("Waiting for Trust"),
                                 EmptyStateText::tr("Unlock your iPhone or iPad and tap Trust when it asks whether "
                                                    "to trust this computer."),
                                 QString()};
    }
    return EmptyStateContent{Kind::loading, std::nullopt, true, QString(),
                             EmptyStateText::tr("Reading apps\u2026"), QString()};
}

EmptyStateContent noAppsContent()
{
    return EmptyStateContent{Kind::noApps, Symbol::appDashed, false, EmptyStateText::tr("No apps"),
                             EmptyStateText::tr("This device reports no apps."), QString()};
}

EmptyStateContent nothingHereContent(const AppTab &tab)
{
    return EmptyStateContent{Kind::nothingHere, Symbol::tray, false, EmptyStateText::tr("Nothing here"),
                             EmptyStateText::tr("No apps under \u201C%1\u201D.").arg(tab.title()), QString()};
}

EmptyStateContent searchEmptyContent(const QString &searchText)
{
    // The search text goes in with a single arg call, so a sequence such as %1 typed by the user
    // is shown and not replaced.
    return EmptyStateContent{Kind::searchEmpty, Symbol::magnifyingglass, false,
                             EmptyStateText::tr("No results"),
                             EmptyStateText::tr("No app matches \u201C%1\u201D.").arg(searchText), QString()};
}

EmptyStateView::EmptyStateView(const EmptyStateContent &content, std::function<void()> action, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_action(std::move(action))
{
    // The texts fill a column of at most the description width, centred in
    // the space given. Word-wrapped labels get their height only without an
    // alignment in the layout, so the column, not each label, is centred.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 24, 24, 24);
    auto *columnWidget = new QWidget(this);
    columnWidget->setMaximumWidth(kDescriptionWidth);
    columnWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The column's far larger stretch gives it nearly all the width until it reaches its maximum;
    // the side stretches then share the rest. In a view 800 wide, the margins leave 752, the
    // column takes 420 and each side gets about 166.
    row->addStretch(1);
    row->addWidget(columnWidget, 1000);
    row->addStretch(1);

    auto *column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Paired with the stretch at the end, this centres the parts vertically.
    column->addStretch(1);

    // With both set, the spinner is shown and the symbol left out.
    if (content.spinner) {
        auto *spinner = new QProgressBar(columnWidget);
        spinner->setObjectName(QStringLiteral("emptyStateSpinner"));
        // An empty range turns the bar into a busy indicator, as there is no progress to report.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedWidth(160);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        column->addSpacing(12);
    } else if (content.symbol) {
        auto *symbol = new PlainLabel(columnWidget);
        symbol->setObjectName(QStringLiteral("emptyStateSymbol"));
        setSymbol(symbol, *content.symbol, kSymbolSize);
        symbol->setAlignment(Qt::AlignCenter);
        column->addWidget(symbol, 0, Qt::AlignHCenter);
        column->addSpacing(12);
    }

    // Loading has no title; leaving out the label and its spacing keeps the description close
    // under the spinner.
    if (!content.title.isEmpty()) {
        auto *title = new PlainLabel(content.title, columnWidget);
        title->setObjectName(QStringLiteral("emptyStateTitle"));
        title->setFont(textStyleFont(TextStyle::title3, QFont::DemiBold));
        title->setAlignment(Qt::AlignCenter);
        title->setWordWrap(true);
        column->addWidget(title);
        column->addSpacing(6);
    }

    // Made even when the text is empty, because applyColors finds this label by its name.
    auto *description = new PlainLabel(content.description, columnWidget);
    description->setObjectName(QStringLiteral("emptyStateDescription"));
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    column->addWidget(description);

    // The action title alone decides whether there is a button; the action itself may still be
    // empty, and a click then does nothing.
    if (!content.actionTitle.isEmpty()) {
        column->addSpacing(16);
        auto *button = new QPushButton(content.actionTitle, columnWidget);
        button->setObjectName(QStringLiteral("emptyStateAction"));
        connect(button, &QPushButton::clicked, this, [this] {
            if (m_action)
                m_action();
        });
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    applyColors();
}

void EmptyStateView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

// Starts from the view's own palette and not the label's, so that repeated calls don't fade a
// colour already faded.
void EmptyStateView::applyColors()
{
    setTextColor(findChild<QLabel *>(QStringLiteral("emptyStateDescription")),
                 hierarchical(Hierarchy::secondary, palette()));
}

} // namespace brindlecap
