// The main window over generated apps, offscreen at 1200×720: a search
// keystroke, a sort click, the first paint after the provider's answer, one
// size chunk, resident memory and the arrival of 3,000 icons. Every timed
// step ends when the table has painted, so layout and painting count too.
#include "app_sort_proxy.h"
#include "app_state.h"
#include "app_state_test_access.h"
#include "app_table.h"
#include "app_table_columns.h"
#include "app_table_model.h"
#include "artwork_server.h"
#include "bench_runner.h"
#include "compact_reporter.h"
#include "fixtures.h"
#include "http_client.h"
#include "icon_cache.h"
#include "local_history_store.h"
#include "lookup_cache.h"
#include "main_window.h"
#include "measured_sizes_cache.h"
#include "network_icon_fetcher.h"
#include "pin_test_environment.h"
#include "refresh_controller.h"
#include "translations.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBuffer>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace brindlecap::bench {
namespace {

using Clock = std::chrono::steady_clock;

// CPU time of the calling thread: on a loaded machine the wall clock
// mostly measures the other processes, and the main thread's own work is
// what a stall is made of.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Main-thread CPU per iteration, in ms, beside the wall time.
void setCpuCounter(benchmark::State &state, double cpuSeconds)
{
    state.counters["cpu_ms"] = benchmark::Counter(cpuSeconds * 1000, benchmark::Counter::kAvgIterations);
}

const QString kDeviceID = QStringLiteral("00008120-BENCH0000000001");

// Serves the generated apps and their sizes. Every answer comes back through
// the event loop, as a real device's does from its own thread, so the window
// paints between the steps of a refresh.
class BenchProvider : public DeviceProvider
{
public:
    BenchProvider(QList<InstalledApp> apps, QHash<QString, AppSizes> sizes)
        : m_apps(std::move(apps)), m_sizes(std::move(sizes))
    {
    }

    DeviceDescriptor descriptor() const override
    {
        return DeviceDescriptor{kDeviceID, QStringLiteral("Bench iPhone"), DeviceKind::usb, QStringLiteral("18.2"),
                                QStringLiteral("iPhone17,1")};
    }

    QCoro::Task<QList<InstalledApp>> apps(bool) override
    {
        const QList<InstalledApp> apps = m_apps;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        appsReturnedAt = Clock::now();
        appsReturnedCpu = threadCpuSeconds();
        if (onAppsReturned)
            onAppsReturned();
        co_return apps;
    }

    QCoro::Task<QHash<QString, AppSizes>> sizes(QStringList bundleIDs) override
    {
        QHash<QString, AppSizes> answer;
        for (const QString &id : std::as_const(bundleIDs)) {
            if (const auto found = m_sizes.constFind(id); found != m_sizes.cend()) {
                AppSizes sizes = *found;
                if (sizes.staticBytes)
                    *sizes.staticBytes += sizeShift;
                answer.insert(id, sizes);
            }
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        sizeAnswers.append(Clock::now());
        sizeAnswersCpu.append(threadCpuSeconds());
        co_return answer;
    }

    QCoro::Task<void> deleteApp(QString) override { co_return; }

    qsizetype appCount() const { return m_apps.size(); }

    Clock::time_point appsReturnedAt;
    double appsReturnedCpu = 0;
    std::function<void()> onAppsReturned;
    QList<Clock::time_point> sizeAnswers;
    QList<double> sizeAnswersCpu;
    // Added to every static size answered, so that a pass that raises it
    // gives every row a new size.
    qint64 sizeShift = 0;

private:
    QList<InstalledApp> m_apps;
    QHash<QString, AppSizes> m_sizes;
};

// Every listing is in the lookup cache, so nothing should reach the network.
class RefusingHTTPClient : public HTTPClient
{
public:
    QCoro::Task<HTTPResponse> get(QUrl url, CancellationToken) override
    {
        Q_UNUSED(url);
        co_return HTTPResponse{{}, 500};
    }
};

// The same small picture for every URL, handed out when the gate opens.
class GatedIconFetcher : public QObject, public IconFetcher
{
    Q_OBJECT

public:
    GatedIconFetcher()
    {
        QImage image(60, 60, QImage::Format_ARGB32);
        image.fill(QColor(40, 120, 200));
        QPainter(&image).fillRect(10, 10, 40, 40, Qt::white);
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }

    QCoro::Task<std::optional<QByteArray>> fetch(QUrl) override
    {
        const QByteArray png = m_png;
        if (!m_open)
            co_await qCoro(this, &GatedIconFetcher::opened);
        if (m_refused)
            co_return std::nullopt;
        co_return png;
    }

    void open()
    {
        m_open = true;
        emit opened();
    }

    // Every download fails from now on, as without a network.
    void refuse()
    {
        m_refused = true;
        open();
    }

signals:
    void opened();

private:
    QByteArray m_png;
    bool m_open = false;
    bool m_refused = false;
};

// Counts the paints of the table's viewport, whichever table it is.
class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            if (auto *table = qobject_cast<AppTable *>(watched->parent()); table && table->viewport() == watched) {
                if (++paints == 1) {
                    firstPaintAt = Clock::now();
                    firstPaintCpu = threadCpuSeconds();
                }
            }
        }
        return false;
    }

    quint64 paints = 0;
    // When the first table of the process painted.
    Clock::time_point firstPaintAt;
    double firstPaintCpu = 0;
};

// The main thread's passes through the event loop: the main thread's CPU
// time of each (waiting costs none), and the longest one, which is the
// longest the window could not answer.
class DispatchWatch
{
public:
    DispatchWatch() { s_active = this; }
    ~DispatchWatch() { s_active = nullptr; }

    static void pass(double cpu)
    {
        if (s_active && Clock::now() >= s_active->since)
            s_active->longestCpu = std::max(s_active->longestCpu, cpu);
    }

    // Passes that ended before are not counted.
    Clock::time_point since = Clock::time_point::max();
    double longestCpu = 0;

private:
    static inline DispatchWatch *s_active = nullptr;
};

// The longest pass of the event loop while it is set, in main-thread CPU:
// one pass is what stands between two chances to paint.
struct PassWatch {
    double longest = 0;
    qsizetype passes = 0;
};
PassWatch *activePassWatch = nullptr;

// Sleeps in the event loop between events, as the program does: a loop
// that polls would count its own polling as the main thread's CPU while a
// refresh waits for another thread. The tick wakes it for a test that
// turns true without an event.
bool spinUntil(const std::function<bool()> &done, int timeoutMs = 120000)
{
    QElapsedTimer timer;
    timer.start();
    QTimer tick;
    tick.start(10);
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        const double passStart = threadCpuSeconds();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // What a running event loop does after each pass: a loop driven from
        // outside exec() leaves deleteLater() undone, and a table the window
        // dropped would go on sorting every new row list.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const double passCpu = threadCpuSeconds() - passStart;
        DispatchWatch::pass(passCpu);
        if (activePassWatch) {
            activePassWatch->longest = std::max(activePassWatch->longest, passCpu);
            ++activePassWatch->passes;
        }
    }
    return true;
}

// Artwork over the network instead of the gate: the listings' artwork URLs
// moved to `base`, and the fetcher that downloads them.
struct ArtworkSource {
    QUrl base;
    std::shared_ptr<IconFetcher> fetcher;
};

// The listing's artwork URLs on another host, same paths.
void moveArtwork(StoreListing &listing, const QUrl &base)
{
    for (std::optional<QUrl> *url : {&listing.artworkURL60, &listing.artworkURL100}) {
        if (*url) {
            QUrl moved = base;
            moved.setPath((*url)->path());
            *url = moved;
        }
    }
}

// One window over n generated apps, with the App Store statuses served from
// a filled lookup cache and every size measured once.
class WindowHarness
{
public:
    explicit WindowHarness(int n, std::shared_ptr<GatedIconFetcher> fetcher = nullptr,
                           const ArtworkSource *artwork = nullptr)
        : iconFetcher(fetcher ? std::move(fetcher) : std::make_shared<GatedIconFetcher>())
    {
        const RowInputs inputs = rowInputs(n);
        QHash<QString, AppSizes> sizes;
        for (const InstalledApp &app : inputs.apps)
            sizes.insert(app.bundleID, AppSizes{3'000'000 + qint64(sizes.size()) * 1000, 400'000});
        provider = std::make_shared<BenchProvider>(inputs.apps, sizes);

        AppStateOptions options;
        options.testProvider = provider;
        options.httpClient = std::make_shared<RefusingHTTPClient>();
        options.historyDirectory = dir.filePath(QStringLiteral("history"));
        options.paths = AppPaths{dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("cache"))};
        options.settingsStore = std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        state = std::make_unique<AppState>(std::move(options));

        AppSettings settings = state->appSettings();
        settings.storefront = QStringLiteral("us");
        settings.followDeviceStorefront = false;
        settings.fallbackStorefronts = {};
        settings.shareUsageData = false;
        state->setAppSettings(settings);
        const QDateTime fetched = QDateTime::currentDateTimeUtc();
        for (const InstalledApp &app : inputs.apps) {
            if (!app.isStoreCandidate())
                continue;
            const StoreStatus status = inputs.statuses.value(app.bundleID, StoreStatus::notChecked());
            const StoreListing *listing = status.listing();
            std::optional<StoreListing> stored = listing ? std::optional(*listing) : std::nullopt;
            if (stored && artwork)
                moveArtwork(*stored, artwork->base);
            state->cache()->store(CachedLookup{std::move(stored), fetched}, QStringLiteral("us"), app.bundleID);
        }

        QObject::connect(state.get(), &AppState::isLoadingChanged, state.get(), [this] {
            if (state->isLoading())
                ++runsStarted;
        });
        icons = std::make_unique<IconCache>(artwork ? artwork->fetcher : iconFetcher);
        // A start with every size measured before, as on a second launch; the
        // size pass is timed on its own.
        const QString folder = dir.filePath(QStringLiteral("history"));
        MeasuredSizesCache{QDateTime::currentDateTimeUtc(), sizes}.save(folder, kDeviceID);
        // And the device's history, which every refresh reads and writes.
        QHash<QString, HistoryEntry> history;
        const QDateTime seen = QDateTime::currentDateTimeUtc().addDays(-30);
        for (const InstalledApp &app : inputs.apps)
            history.insert(app.bundleID, HistoryEntry{seen, seen, app.version, app.version, std::nullopt});
        {
            QFile file(LocalHistoryStore::filePathIn(folder, kDeviceID));
            if (file.open(QIODevice::WriteOnly))
                file.write(LocalHistoryStore::encodeHistory(history));
        }
        qApp->installEventFilter(&counter);
        openWindow();
        dispatches = std::make_unique<DispatchWatch>();
        provider->onAppsReturned = [this] { dispatches->since = provider->appsReturnedAt; };
        state->setSelectedDeviceID(kDeviceID);
        ok = waitForRuns(0) && state->rows().size() == provider->appCount();
        // With no apps the window shows its empty page and no table, so
        // there is no table paint to wait for.
        ok = ok && (n == 0 || waitForPaint(0));
    }

    ~WindowHarness()
    {
        qApp->removeEventFilter(&counter);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Downloads still held at the gate wait on a fetcher that would never
        // answer, which no real fetcher does; they end before the cache goes,
        // or their coroutines would stay suspended for the rest of the
        // process.
        iconFetcher->open();
        spinUntil([this] {
            const QList<AppRow> &rows = state->rows();
            return std::none_of(rows.cbegin(), rows.cend(), [this](const AppRow &row) {
                const std::optional<QUrl> url = artworkURL(row);
                return url && icons->isInFlight(*url);
            });
        });
    }

    void openWindow()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window = std::make_unique<MainWindow>(ViewEnvironment{state.get(), icons.get(), nullptr}, nullptr);
        window->resize(1200, 720);
        window->show();
        spinUntil([] { return false; }, 50);
    }

    // Until the table has painted after `since` paints.
    bool waitForPaint(quint64 since) { return spinUntil([this, since] { return counter.paints > since; }); }

    // The run is posted, so it has ended once loading has begun since and
    // stopped again.
    bool refreshAndWait(RefreshMode mode)
    {
        const quint64 started = runsStarted;
        state->refresh(mode);
        return waitForRuns(started);
    }

    bool waitForRuns(quint64 started)
    {
        return spinUntil([this, started] { return runsStarted > started && !state->isLoading(); });
    }

    // The toolbar's search field, opened as Ctrl+F opens it.
    QLineEdit *searchField() const
    {
        for (QAction *action : window->findChildren<QAction *>()) {
            if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_F))
                action->trigger();
        }
        spinUntil([] { return false; }, 20);
        return window->findChild<QLineEdit *>(QStringLiteral("toolbarSearchField"));
    }

    std::shared_ptr<GatedIconFetcher> iconFetcher;
    QTemporaryDir dir;
    std::shared_ptr<BenchProvider> provider;
    std::unique_ptr<AppState> state;
    std::unique_ptr<IconCache> icons;
    std::unique_ptr<MainWindow> window;
    PaintCounter counter;
    // From the first app list returned on.
    std::unique_ptr<DispatchWatch> dispatches;
    quint64 runsStarted = 0;
    bool ok = false;
};

void sendKey(QWidget *target, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

double seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// One key typed into the empty search field (type) or the one letter
// erased again (erase): key press to repainted table.
void Keystroke(benchmark::State &state, bool typing)
{
    const int n = int(state.range(0));
    WindowHarness harness(n);
    QLineEdit *field = harness.searchField();
    if (!harness.ok || !field) {
        state.SkipWithError("the window did not show the rows");
        return;
    }
    const auto type = [&] { sendKey(field, Qt::Key_K, QStringLiteral("k")); };
    const auto erase = [&] { sendKey(field, Qt::Key_Backspace, QString()); };
    double cpu = 0;
    for (auto _ : state) {
        if (!typing) {
            state.PauseTiming();
            type();
            harness.waitForPaint(harness.counter.paints);
            state.ResumeTiming();
        }
        const quint64 before = harness.counter.paints;
        const double cpuStart = threadCpuSeconds();
        typing ? type() : erase();
        const bool painted = harness.waitForPaint(before);
        cpu += threadCpuSeconds() - cpuStart;
        if (!painted) {
            const QByteArray problem = "the table did not repaint; the search is \"" + harness.state->searchText().toUtf8()
                + "\", the field holds \"" + field->text().toUtf8() + "\"";
            state.SkipWithError(problem.constData());
            break;
        }
        if (typing) {
            state.PauseTiming();
            erase();
            harness.waitForPaint(harness.counter.paints);
            state.ResumeTiming();
        }
    }
    if (harness.state->searchText() != QString())
        state.SkipWithError("the search did not end empty");
    setCpuCounter(state, cpu);
    setAppCounters(state, n);
}

void KeystrokeType(benchmark::State &state) { Keystroke(state, true); }
void KeystrokeErase(benchmark::State &state) { Keystroke(state, false); }

// A click on another column's header: the sort and the repaint.
void SortClick(benchmark::State &state)
{
    const int n = int(state.range(0));
    WindowHarness harness(n);
    if (!harness.ok || !harness.window->table()) {
        state.SkipWithError("the window did not show the rows");
        return;
    }
    const AppColumn columns[] = {AppColumn::version, AppColumn::developer, AppColumn::size, AppColumn::status,
                                 AppColumn::name};
    size_t next = 0;
    double cpu = 0;
    for (auto _ : state) {
        AppTable *table = harness.window->table();
        const quint64 before = harness.counter.paints;
        const double cpuStart = threadCpuSeconds();
        // What a click on a header section does in a sorting table.
        table->horizontalHeader()->setSortIndicator(int(columns[next++ % std::size(columns)]), Qt::AscendingOrder);
        const bool painted = harness.waitForPaint(before);
        cpu += threadCpuSeconds() - cpuStart;
        if (!painted) {
            state.SkipWithError("the table did not repaint");
            break;
        }
    }
    setCpuCounter(state, cpu);
    setAppCounters(state, n);
}

// An incremental refresh with every size known: from the provider's answer
// to the first paint of the table that shows it. The window shows its empty
// page before each run, as at start-up.
void FirstPaint(benchmark::State &state)
{
    const int n = int(state.range(0));
    WindowHarness harness(n);
    if (!harness.ok) {
        state.SkipWithError("the window did not show the rows");
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        brindlecap::test::internals(*harness.state).setRows({});
        spinUntil([] { return false; }, 20);
        const quint64 before = harness.counter.paints;
        const quint64 started = harness.runsStarted;
        harness.state->refresh(RefreshMode::incremental);
        if (!harness.waitForPaint(before) || harness.state->rows().size() != n) {
            state.SkipWithError("the rows were not painted");
            break;
        }
        state.SetIterationTime(seconds(Clock::now() - harness.provider->appsReturnedAt));
        cpu += threadCpuSeconds() - harness.provider->appsReturnedCpu;
        harness.waitForRuns(started);
    }
    setCpuCounter(state, cpu);
    setAppCounters(state, n);
}

// A full refresh measures every app in chunks of 25; the time between two
// chunk answers is what one chunk's update costs the main thread, since the
// provider answers at once. With `sizesChange`, every size differs from the
// last refresh's, so each chunk gives 25 rows new sizes and the table really
// updates. Reports the mean and the worst gap between two chunk answers.
void measureSizeChunks(benchmark::State &state, bool sizesChange)
{
    const int n = int(state.range(0));
    WindowHarness harness(n);
    if (!harness.ok) {
        state.SkipWithError("the window did not show the rows");
        return;
    }
    double worst = 0;
    double worstCpu = 0;
    double cpu = 0;
    qsizetype chunks = 0;
    for (auto _ : state) {
        harness.provider->sizeAnswers.clear();
        harness.provider->sizeAnswersCpu.clear();
        if (sizesChange)
            harness.provider->sizeShift += 4096;
        if (!harness.refreshAndWait(RefreshMode::full) || harness.provider->sizeAnswers.size() < 2) {
            state.SkipWithError("the size pass did not run");
            break;
        }
        const QList<Clock::time_point> &answers = harness.provider->sizeAnswers;
        const QList<double> &cpuAt = harness.provider->sizeAnswersCpu;
        for (qsizetype i = 1; i < answers.size(); ++i) {
            worst = std::max(worst, seconds(answers.at(i) - answers.at(i - 1)));
            worstCpu = std::max(worstCpu, cpuAt.at(i) - cpuAt.at(i - 1));
        }
        chunks = answers.size();
        state.SetIterationTime(seconds(answers.last() - answers.first()) / double(answers.size() - 1));
        cpu += (cpuAt.last() - cpuAt.first()) / double(cpuAt.size() - 1);
    }
    setCpuCounter(state, cpu);
    state.counters["chunks"] = double(chunks);
    state.counters["worst_ms"] = worst * 1000;
    state.counters["worst_cpu_ms"] = worstCpu * 1000;
    setAppCounters(state, n);
}

// Chunks that bring the sizes the rows already show.
void SizeChunk(benchmark::State &state)
{
    measureSizeChunks(state, false);
}

void SizeChunkChanging(benchmark::State &state)
{
    measureSizeChunks(state, true);
}

// The first paint of a window that has never painted, in a fresh state, as
// at start-up on a second launch (sizes and history on disk, listings in the
// cache): from the provider's answer to the table's first paint. Also the
// longest pass of the main thread's event loop from that answer to the end
// of the refresh.
void FirstPaintCold(benchmark::State &state)
{
    const int n = int(state.range(0));
    double cpu = 0;
    double longestCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto harness = std::make_unique<WindowHarness>(n);
        if (!harness->ok || harness->counter.paints == 0) {
            state.SkipWithError("the window did not show the rows");
            break;
        }
        state.SetIterationTime(seconds(harness->counter.firstPaintAt - harness->provider->appsReturnedAt));
        cpu += harness->counter.firstPaintCpu - harness->provider->appsReturnedCpu;
        longestCpu = std::max(longestCpu, harness->dispatches->longestCpu);
        harness.reset();
        state.ResumeTiming();
    }
    setCpuCounter(state, cpu);
    state.counters["longest_dispatch_cpu_ms"] = longestCpu * 1000;
    setAppCounters(state, n);
}

// One header click on a column, the first since the rows last changed (the
// worst a user meets), from a table sorted by another column: the sort and
// the repaint. One figure per column.
void SortColumn(benchmark::State &state)
{
    const int n = int(state.range(0));
    const int column = int(state.range(1));
    WindowHarness harness(n);
    if (!harness.ok || !harness.window->table()) {
        state.SkipWithError("the window did not show the rows");
        return;
    }
    const QList<AppRow> all = harness.state->rows();
    const QList<AppRow> lessOne = all.mid(0, all.size() - 1);
    const int other = column == int(AppColumn::status) ? int(AppColumn::name) : int(AppColumn::status);
    double cpu = 0;
    int iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AppTable *table = harness.window->table();
        table->horizontalHeader()->setSortIndicator(other, Qt::AscendingOrder);
        // New rows: every key made before is out of date.
        brindlecap::test::internals(*harness.state).setRows(iteration++ % 2 ? all : lessOne);
        harness.waitForPaint(harness.counter.paints);
        // The quiet moment before a user's click.
        spinUntil([] { return false; }, 200);
        const quint64 before = harness.counter.paints;
        state.ResumeTiming();
        const double cpuStart = threadCpuSeconds();
        table->horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
        const bool painted = harness.waitForPaint(before);
        cpu += threadCpuSeconds() - cpuStart;
        if (!painted) {
            state.SkipWithError("the table did not repaint");
            break;
        }
    }
    state.SetLabel(appTableColumns()[column].id.toStdString());
    setCpuCounter(state, cpu);
    setAppCounters(state, n);
}

// 3,000 of the 5,000 rows have artwork; from the first answer to the table
// painted with every icon it asked for (those of the rows on screen).
void IconArrival(benchmark::State &state)
{
    const int n = int(state.range(0));
    int icons = 0;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto fetcher = std::make_shared<GatedIconFetcher>();
        auto harness = std::make_unique<WindowHarness>(n, fetcher);
        if (!harness->ok) {
            state.SkipWithError("the window did not show the rows");
            break;
        }
        // What the table asked for: the rows on screen.
        QSet<QUrl> urls;
        for (const AppRow &row : harness->state->rows()) {
            if (const auto url = artworkURL(row); url && harness->icons->isInFlight(*url))
                urls.insert(*url);
        }
        icons = int(urls.size());
        const quint64 before = harness->counter.paints;
        state.ResumeTiming();
        const double cpuStart = threadCpuSeconds();
        fetcher->open();
        const bool loaded = spinUntil([&] {
            return std::all_of(urls.cbegin(), urls.cend(),
                               [&](const QUrl &url) { return harness->icons->cached(url).has_value(); });
        });
        const bool painted = loaded && harness->waitForPaint(before);
        cpu += threadCpuSeconds() - cpuStart;
        if (!painted) {
            state.SkipWithError("the icons did not arrive");
            break;
        }
        state.PauseTiming();
        harness.reset();
        state.ResumeTiming();
    }
    setCpuCounter(state, cpu);
    state.counters["icons"] = icons;
    state.counters["per_icon"] = benchmark::Counter(icons, benchmark::Counter::kIsIterationInvariantRate
                                                               | benchmark::Counter::kInvert);
}

// The artwork URLs of the rows, each once.
QSet<QUrl> artworkOf(const QList<AppRow> &rows)
{
    QSet<QUrl> urls;
    for (const AppRow &row : rows) {
        if (const auto url = artworkURL(row))
            urls.insert(*url);
    }
    return urls;
}

// Scrolls the table from the first row to the last a page at a time, as a
// user reading the list does, each time until the icons on screen have
// arrived (the server answers every one); true once every row's icon is
// cached.
bool scrollThroughArtwork(WindowHarness &harness)
{
    AppTable *table = harness.window->table();
    if (!table)
        return false;
    QScrollBar *bar = table->verticalScrollBar();
    const auto onScreenArrived = [&] {
        const int top = std::max(0, table->rowAt(0));
        int bottom = table->rowAt(table->viewport()->height() - 1);
        if (bottom < 0)
            bottom = table->model()->rowCount() - 1;
        for (int row = top; row <= bottom; ++row) {
            const QModelIndex source = table->sortProxy()->mapToSource(table->model()->index(row, 0));
            if (const auto url = artworkURL(table->tableModel()->rowAt(source.row()));
                url && !harness.icons->cached(*url))
                return false;
        }
        return true;
    };
    spinUntil([] { return false; }, 10);
    for (int value = bar->minimum();; value = std::min(value + bar->pageStep(), bar->maximum())) {
        bar->setValue(value);
        if (!spinUntil(onScreenArrived, 60000))
            return false;
        if (value == bar->maximum())
            break;
    }
    const QSet<QUrl> urls = artworkOf(harness.state->rows());
    return spinUntil(
        [&] { return std::all_of(urls.cbegin(), urls.cend(), [&](const QUrl &url) { return harness.icons->cached(url).has_value(); }); },
        60000);
}

// The artwork of n generated apps (3,000 of 5,000 have a listing, each with
// its own URL) downloaded through the program's own fetcher from a loopback
// server, while the refresh that brings the listings runs and then while
// the table is scrolled from top to bottom. Reports the longest pass of the
// event loop in each phase (main-thread CPU): what keeps the window from
// painting.
void NetworkArtwork(benchmark::State &state)
{
    const int n = int(state.range(0));
    ArtworkServer server(smallArtworkJpeg());
    double refreshLongest = 0;
    double scrollLongest = 0;
    double cpu = 0;
    int icons = 0;
    int requests = 0;
    for (auto _ : state) {
        const int requestsBefore = server.requests();
        const ArtworkSource artwork{server.base(), std::make_shared<NetworkIconFetcher>()};
        PassWatch refresh;
        const double cpuStart = threadCpuSeconds();
        activePassWatch = &refresh;
        auto harness = std::make_unique<WindowHarness>(n, nullptr, &artwork);
        PassWatch scroll;
        activePassWatch = &scroll;
        const bool arrived = harness->ok && scrollThroughArtwork(*harness);
        activePassWatch = nullptr;
        cpu += threadCpuSeconds() - cpuStart;
        if (!arrived) {
            state.SkipWithError("the icons did not arrive");
            break;
        }
        refreshLongest = std::max(refreshLongest, refresh.longest);
        scrollLongest = std::max(scrollLongest, scroll.longest);
        icons = int(artworkOf(harness->state->rows()).size());
        requests = server.requests() - requestsBefore;
        state.PauseTiming();
        harness.reset();
        state.ResumeTiming();
    }
    setCpuCounter(state, cpu);
    state.counters["icons"] = icons;
    state.counters["requests"] = requests;
    state.counters["refresh_longest_ms"] = refreshLongest * 1000;
    state.counters["scroll_longest_ms"] = scrollLongest * 1000;
    setAppCounters(state, n);
}

// Runs this program again as a child with `childFlag`=n and reports the
// resident memory and heap it prints, so that nothing the other benchmarks
// left counts.
void measureChildMemory(benchmark::State &state, const QString &childFlag)
{
    const int n = int(state.range(0));
    double rss = 0;
    double heap = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("%1=%2").arg(childFlag).arg(n)});
        if (!child.waitForFinished(300000) || child.exitCode() != 0) {
            state.SkipWithError("the child failed");
            break;
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 2) {
            state.SkipWithError("the child printed no figures");
            break;
        }
        rss = figures.at(0).toDouble() / 1024;
        heap = figures.at(1).toDouble() / 1024;
    }
    state.counters["rss_MiB"] = rss;
    state.counters["heap_MiB"] = heap;
}

// A fresh process that showed n apps and every one of their icons,
// downloaded as in NetworkArtwork, once it has been quiet.
void ResidentMemoryWithArtwork(benchmark::State &state)
{
    measureChildMemory(state, QStringLiteral("--window-artwork-memory-child"));
}

// A fresh process that showed n apps.
void ResidentMemory(benchmark::State &state)
{
    measureChildMemory(state, QStringLiteral("--window-memory-child"));
}

BENCHMARK(KeystrokeType)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(KeystrokeErase)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(SortClick)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FirstPaint)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(FirstPaintCold)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(SortColumn)
    ->ArgsProduct({{1000, 5000},
                   {int(AppColumn::name), int(AppColumn::version), int(AppColumn::storeVersion), int(AppColumn::size),
                    int(AppColumn::latestRelease), int(AppColumn::boughtFrom), int(AppColumn::developer),
                    int(AppColumn::source), int(AppColumn::minimumOS), int(AppColumn::location),
                    int(AppColumn::permissions), int(AppColumn::status)}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(SizeChunkChanging)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(SizeChunk)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(IconArrival)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ResidentMemory)->Arg(0)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(NetworkArtwork)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ResidentMemoryWithArtwork)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Prints the resident set and the heap in use, in KiB.
void printMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 rss = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                rss = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    const struct mallinfo2 info = mallinfo2();
    std::printf("%lld %lld\n", static_cast<long long>(rss), static_cast<long long>(info.uordblks / 1024));
    std::fflush(stdout);
}

// The child of ResidentMemoryWithArtwork: shows n apps, scrolls through
// them until every icon has arrived, waits as long as the idle trim does
// and prints its memory.
int artworkMemoryChild(int argc, char **argv, int n)
{
    QApplication app(argc, argv);
    brindlecap::installTranslations();
    QApplication::setStyle(QStringLiteral("Fusion"));
    ArtworkServer server(smallArtworkJpeg());
    {
        const ArtworkSource artwork{server.base(), std::make_shared<NetworkIconFetcher>()};
        WindowHarness harness(n, nullptr, &artwork);
        if (!harness.ok || !scrollThroughArtwork(harness))
            return 1;
        spinUntil([] { return false; }, int(RefreshController::idleTrimDelay.count()) + 300);
        printMemory();
    }
    return 0;
}

// The child of ResidentMemory: shows n apps, lets the refresh end and prints
// its resident set and the heap in use, in KiB.
int memoryChild(int argc, char **argv, int n)
{
    QApplication app(argc, argv);
    brindlecap::installTranslations();
    QApplication::setStyle(QStringLiteral("Fusion"));
    {
        WindowHarness harness(n);
        if (!harness.ok && n > 0)
            return 1;
        // No artwork: its downloads fail, as without a network, rather than
        // wait for ever.
        harness.iconFetcher->refuse();
        spinUntil([&] {
            const QList<AppRow> &rows = harness.state->rows();
            return std::none_of(rows.cbegin(), rows.cend(), [&](const AppRow &row) {
                const std::optional<QUrl> url = artworkURL(row);
                return url && harness.icons->isInFlight(*url);
            });
        });
        // What the user has once the window is quiet: the memory freed on
        // the way is handed back after the state has been idle a while.
        spinUntil([] { return false; }, int(RefreshController::idleTrimDelay.count()) + 300);
        printMemory();
    }
    return 0;
}

} // namespace
} // namespace brindlecap::bench

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    constexpr const char *childFlag = "--window-memory-child=";
    if (argc == 2 && std::strncmp(argv[1], childFlag, std::strlen(childFlag)) == 0) {
        brindlecap::test::pinTestEnvironment();
        return brindlecap::bench::memoryChild(argc, argv, std::atoi(argv[1] + std::strlen(childFlag)));
    }
    constexpr const char *artworkChildFlag = "--window-artwork-memory-child=";
    if (argc == 2 && std::strncmp(argv[1], artworkChildFlag, std::strlen(artworkChildFlag)) == 0) {
        brindlecap::test::pinTestEnvironment();
        return brindlecap::bench::artworkMemoryChild(argc, argv,
                                                     std::atoi(argv[1] + std::strlen(artworkChildFlag)));
    }
    return brindlecap::bench::runBenchmarks(argc, argv, [](int &count, char **values) {
        auto app = std::make_unique<QApplication>(count, values);
        brindlecap::installTranslations();
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        return app;
    });
}

#include "bench_window.moc"
