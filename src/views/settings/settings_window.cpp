#include "settings_window.h"

#include "app_state.h"
#include "app_updater.h"
#include "lookup_cache.h"
#include "plain_label.h"
#include "settings_texts.h"
#include "telemetry_event.h"
#include "telemetry_sink.h"
#include "text_styles.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace brindlecap {

namespace {

constexpr int kWidth = 520;
constexpr int kMinimumMonths = 1;
constexpr int kMaximumMonths = 120;

// Computed once per process: naming every region is an ICU pass over some
// 250 codes, and the list does not change while the program runs.
const QList<Storefronts::Region> &settingsRegions()
{
    static const QList<Storefronts::Region> regions = Storefronts::regions(QLocale());
    return regions;
}

QSpinBox *monthsSpinBox(QWidget *parent)
{
    auto *spin = new QSpinBox(parent);
    spin->setRange(kMinimumMonths, kMaximumMonths);
    spin->setSingleStep(1);
    // valueChanged then fires for finished edits only, never per keystroke.
    spin->setKeyboardTracking(false);
    return spin;
}

int clampedMonths(qint64 months)
{
    return int(std::clamp<qint64>(months, kMinimumMonths, kMaximumMonths));
}

// A text the box would take as it stands shows in the label; a half-typed
// one (empty, or beyond the range) leaves the label as it was.
void followTypedMonths(QSpinBox *spin, QLabel *label, QString (*labelText)(qint64))
{
    // Without keyboard tracking the box itself signals nothing while the
    // user types; its editor does.
    auto *editor = spin->findChild<QLineEdit *>();
    QObject::connect(editor, &QLineEdit::textEdited, label, [spin, label, labelText] {
        bool number = false;
        const int months = spin->locale().toInt(spin->cleanText(), &number);
        if (number && months >= spin->minimum() && months <= spin->maximum())
            label->setText(labelText(months));
    });
}

} // namespace

SettingsWindow::SettingsWindow(const ViewEnvironment &env, AppUpdater *updater, QWidget *parent)
    : QWidget(parent, Qt::Window), m_env(env), m_updater(updater)
{
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(tr("Settings"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedWidth(kWidth);

    // A window without buttons of its own closes from the keyboard as a
    // dialog does. Written out, as the menus' keys are.
    auto *closeWindow = new QAction(this);
    closeWindow->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    connect(closeWindow, &QAction::triggered, this, &QWidget::close);
    addAction(closeWindow);

    const auto caption = [this](const QString &text, QWidget *parent) {
        auto *label = new PlainLabel(text, parent);
        label->setWordWrap(true);
        label->setFont(textStyleFont(TextStyle::caption));
        m_captions.append(label);
        return label;
    };

    auto *layout = new QVBoxLayout(this);

    auto *privacy = new QGroupBox(tr("Privacy"), this);
    auto *privacyLayout = new QVBoxLayout(privacy);
    m_shareUsageData = new QCheckBox(tr("Share anonymous usage statistics and crash reports"), privacy);
    privacyLayout->addWidget(m_shareUsageData);
    privacyLayout->addWidget(caption(tr("Counts, versions and errors. Never app names, device names or your email. "
                                        "Turning this off stops crash reports too."),
                                     privacy));
    layout->addWidget(privacy);
    connect(m_shareUsageData, &QCheckBox::clicked, this,
            [this](bool on) { editSettings([on](AppSettings &s) { s.shareUsageData = on; }); });

    if (m_updater) {
        auto *updates = new QGroupBox(tr("Updates"), this);
        auto *updatesLayout = new QVBoxLayout(updates);
        m_updateChecks = new QCheckBox(tr("Check for updates automatically"), updates);
        m_updateChecks->setChecked(m_updater->automaticallyChecksForUpdates());
        updatesLayout->addWidget(m_updateChecks);
        layout->addWidget(updates);
        connect(m_updateChecks, &QCheckBox::clicked, this, &SettingsWindow::setUpdateChecks);
        connect(m_updater, &AppUpdater::automaticallyChecksForUpdatesChanged, m_updateChecks, [this](bool on) {
            const QSignalBlocker blocker(m_updateChecks);
            m_updateChecks->setChecked(on);
        });
    }

    auto *appStore = new QGroupBox(tr("App Store"), this);
    auto *appStoreLayout = new QGridLayout(appStore);
    appStoreLayout->setColumnStretch(1, 1);
    m_checkAppStore = new QCheckBox(tr("Check the App Store for each app"), appStore);
    appStoreLayout->addWidget(m_checkAppStore, 0, 0, 1, 2);
    m_followDeviceStorefront =
        new QCheckBox(tr("Use the device's own App Store country when it can be detected"), appStore);
    appStoreLayout->addWidget(m_followDeviceStorefront, 1, 0, 1, 2);
    auto *storefrontLabel = new PlainLabel(tr("App Store country"), appStore);
    m_storefront = new QComboBox(appStore);
    m_storefront->setAccessibleName(storefrontLabel->text());
    // Some 250 entries: a scrolling list rather than a menu taller than the screen.
    m_storefront->setMaxVisibleItems(20);
    m_storefront->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    storefrontLabel->setBuddy(m_storefront);
    appStoreLayout->addWidget(storefrontLabel, 2, 0);
    appStoreLayout->addWidget(m_storefront, 2, 1);
    m_explanation = caption(QString(), appStore);
    appStoreLayout->addWidget(m_explanation, 3, 1);
    auto *fallbacksLabel = new PlainLabel(tr("Fallback storefronts"), appStore);
    m_fallbacks = new QLineEdit(appStore);
    m_fallbacks->setAccessibleName(fallbacksLabel->text());
    fallbacksLabel->setBuddy(m_fallbacks);
    appStoreLayout->addWidget(fallbacksLabel, 4, 0);
    appStoreLayout->addWidget(m_fallbacks, 4, 1);
    auto *clearCache = new QPushButton(tr("Clear lookup cache"), appStore);
    clearCache->setAutoDefault(false);
    appStoreLayout->addWidget(clearCache, 5, 1, Qt::AlignLeft);
    appStoreLayout->addWidget(
        caption(tr("Bundle IDs of installed apps are sent to Apple's iTunes Lookup API when this is on."), appStore), 6,
        0, 1, 2);
    layout->addWidget(appStore);
    connect(m_checkAppStore, &QCheckBox::clicked, this,
            [this](bool on) { editSettings([on](AppSettings &s) { s.checkAppStore = on; }); });
    connect(m_followDeviceStorefront, &QCheckBox::clicked, this,
            [this](bool on) { editSettings([on](AppSettings &s) { s.followDeviceStorefront = on; }); });
    connect(m_storefront, &QComboBox::activated, this, [this](int index) {
        const QString code = m_storefront->itemData(index).toString();
        editSettings([&code](AppSettings &s) { s.storefront = code; });
    });
    // Not editingFinished: that also fires when the field loses the focus.
    connect(m_fallbacks, &QLineEdit::returnPressed, this, &SettingsWindow::commitFallbackField);
    connect(clearCache, &QPushButton::clicked, this, [this] { m_env.state->cache()->clear(); });

    auto *thresholds = new QGroupBox(tr("Thresholds"), this);
    auto *thresholdsLayout = new QGridLayout(thresholds);
    thresholdsLayout->setColumnStretch(0, 1);
    m_abandonedLabel = new PlainLabel(thresholds);
    m_abandonedMonths = monthsSpinBox(thresholds);
    m_abandonedLabel->setBuddy(m_abandonedMonths);
    thresholdsLayout->addWidget(m_abandonedLabel, 0, 0);
    thresholdsLayout->addWidget(m_abandonedMonths, 0, 1);
    m_staleLabel = new PlainLabel(thresholds);
    m_staleMonths = monthsSpinBox(thresholds);
    m_staleLabel->setBuddy(m_staleMonths);
    thresholdsLayout->addWidget(m_staleLabel, 1, 0);
    thresholdsLayout->addWidget(m_staleMonths, 1, 1);
    layout->addWidget(thresholds);
    connect(m_abandonedMonths, &QSpinBox::valueChanged, this,
            [this](int months) { editSettings([months](AppSettings &s) { s.thresholds.abandonedMonths = months; }); });
    connect(m_staleMonths, &QSpinBox::valueChanged, this,
            [this](int months) { editSettings([months](AppSettings &s) { s.thresholds.staleMonths = months; }); });
    // The setting waits for the finished edit, but the label reads out every
    // digit as it is typed.
    followTypedMonths(m_abandonedMonths, m_abandonedLabel, &abandonedThresholdLabel);
    followTypedMonths(m_staleMonths, m_staleLabel, &staleThresholdLabel);

    layout->addStretch(1);

    AppState *state = m_env.state;
    for (auto signal : {&AppState::appSettingsChanged, &AppState::devicesChanged, &AppState::selectedDeviceIDChanged,
                        &AppState::deviceStorefrontChanged})
        connect(state, signal, this, &SettingsWindow::sync);
    sync();
    applyCaptionColour();
}

template <typename Edit>
void SettingsWindow::editSettings(Edit edit)
{
    AppSettings settings = m_env.state->appSettings();
    edit(settings);
    m_env.state->setAppSettings(settings);
}

void SettingsWindow::sync()
{
    const AppState &state = *m_env.state;
    const AppSettings settings = state.appSettings();
    // The controls only show here; the blockers keep the spin boxes, which
    // signal on every setValue, from writing the value straight back.
    const QSignalBlocker blockers[] = {QSignalBlocker(m_shareUsageData), QSignalBlocker(m_checkAppStore),
                                       QSignalBlocker(m_followDeviceStorefront), QSignalBlocker(m_storefront),
                                       QSignalBlocker(m_abandonedMonths), QSignalBlocker(m_staleMonths)};
    m_shareUsageData->setChecked(settings.shareUsageData);
    m_checkAppStore->setChecked(settings.checkAppStore);
    m_followDeviceStorefront->setChecked(settings.followDeviceStorefront);

    const QList<Storefronts::Region> regions = pickerRegions(settingsRegions(), settings.storefront);
    bool sameItems = m_storefront->count() == regions.size();
    for (qsizetype i = 0; sameItems && i < regions.size(); ++i)
        sameItems = m_storefront->itemData(int(i)).toString() == regions.at(i).code;
    if (!sameItems) {
        m_storefront->clear();
        for (const Storefronts::Region &region : regions)
            m_storefront->addItem(pickerItemText(region), region.code);
    }
    m_storefront->setCurrentIndex(m_storefront->findData(settings.storefront));

    m_explanation->setText(storefrontExplanation(state.devices(), state.selectedDeviceID(), state.deviceStorefront(),
                                                 settings));
    // A stored value outside the steppers' range shows as the value the box
    // can hold, in the label too, so the two never disagree.
    const int abandoned = clampedMonths(settings.thresholds.abandonedMonths);
    const int stale = clampedMonths(settings.thresholds.staleMonths);
    m_abandonedLabel->setText(abandonedThresholdLabel(abandoned));
    m_abandonedMonths->setValue(abandoned);
    m_staleLabel->setText(staleThresholdLabel(stale));
    m_staleMonths->setValue(stale);
    if (isVisible())
        fitHeight();
}

void SettingsWindow::setUpdateChecks(bool on)
{
    m_updater->setAutomaticallyChecksForUpdates(on);
    TelemetrySink *sink = m_env.state->telemetrySink();
    if (sink && sink->enabled())
        sink->capture(TelemetryEvent::settingChanged(QStringLiteral("update_checks"),
                                                     on ? QStringLiteral("true") : QStringLiteral("false")));
}

void SettingsWindow::commitFallbackField()
{
    // The field keeps the text as typed; the record gets the parsed codes.
    const QStringList codes = commitFallbacks(m_fallbacks->text());
    editSettings([&codes](AppSettings &s) { s.fallbackStorefronts = codes; });
}

QSize SettingsWindow::sizeHint() const
{
    return QSize(kWidth, layout()->totalHeightForWidth(kWidth));
}

// Qt gives a window whose texts wrap no minimum height of its own, so the
// explanation, which grows with the device's name and the fallbacks, could
// be cut off.
void SettingsWindow::fitHeight()
{
    // A text set just now has only asked its group to lay out again; until
    // that happens the window's layout still answers with the old text's
    // height, and the longer text would be cut at both ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    setMinimumHeight(layout()->totalHeightForWidth(kWidth));
}

void SettingsWindow::showEvent(QShowEvent *event)
{
    m_fallbacks->setText(loadFallbacks(m_env.state->appSettings()));
    fitHeight();
    QWidget::showEvent(event);
}

void SettingsWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        applyCaptionColour();
    QWidget::changeEvent(event);
}

// The secondary colour derives from the window's text colour, so it follows
// a switch between light and dark palettes.
void SettingsWindow::applyCaptionColour()
{
    const QColor colour = hierarchical(Hierarchy::secondary, palette());
    for (QLabel *label : std::as_const(m_captions))
        setTextColor(label, colour);
}

} // namespace brindlecap
