/*
 * Runs a BrindlecapApplication for tests over fakes and records what it asks of them. options()
 * builds callbacks that answer from the fixture, some of them logging the call; start() passes
 * them to a new application, and TearDown() settles and destroys it. The message recorder keeps
 * its list and the previous handler in file-wide variables, so only one recorder may live at a
 * time.
 */
#include "window_app_fixture.h"

#include "view_checks.h"

#include <QMutex>
#include <QMutexLocker>

namespace brindlecap::test {

namespace {

QMutex recordedMutex;
QStringList recorded;
QtMessageHandler previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        // The lock ends before the message is passed on, so the previous handler never runs under
        // it.
        QMutexLocker lock(&recordedMutex);
        recorded.append(message);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

WarningRecorder::WarningRecorder()
{
    // Held across the install: a message from another thread waits in recordMessage until
    // previousHandler is set.
    QMutexLocker lock(&recordedMutex);
    recorded.clear();
    previousHandler = qInstallMessageHandler(recordMessage);
}

WarningRecorder::~WarningRecorder()
{
    qInstallMessageHandler(previousHandler);
}

QStringList WarningRecorder::messages() const
{
    QMutexLocker lock(&recordedMutex);
    return recorded;
}

void WindowAppTest::TearDown()
{
    // Refreshes still posted or held end before the state and the fakes go.
    if (app && log.contains(QStringLiteral("state")))
        fixture.settle();
    app.reset();
}

FakeUpdaterBackend &WindowAppTest::withUpdater(bool canCheck)
{
    auto fake = std::make_unique<FakeUpdaterBackend>();
    fake->canCheck = canCheck;
    backend = fake.get();
    // The updater owns the fake, so `backend` is usable only as long as `updater` lives.
    updater = std::make_unique<AppUpdater>(std::move(fake), [] { return static_cast<Telemetry *>(nullptr); });
    return *backend;
}

BrindlecapApplication::Options WindowAppTest::options()
{
    BrindlecapApplication::Options options;
    options.makeState = [this] {
        log.append(QStringLiteral("state"));
        return fixture.takeState();
    };
    options.settings = settings;
    options.configureTelemetry = [this](bool on) {
        log.append(on ? QStringLiteral("telemetry true") : QStringLiteral("telemetry false"));
    };
    options.makeUpdater = [this] {
        log.append(QStringLiteral("updater"));
        // Null unless withUpdater() ran before the application asks.
        return updater.get();
    };
    options.makeEnvironment = [this](AppState *state) {
        return ViewEnvironment{state, &fixture.icons, &fixture.workspace};
    };
    options.dumpExport.chooseFile = [this](QWidget *, const QString &suggestedName) {
        suggestedNames.append(suggestedName);
        // The member is read at each call, so a test may replace it after start().
        return chooseFile();
    };
    options.dumpExport.showError = [this](QWidget *, const QString &message) { shownErrors.append(message); };
    return options;
}

BrindlecapApplication &WindowAppTest::start()
{
    app = std::make_unique<BrindlecapApplication>(options());
    app->start();
    return *app;
}

void WindowAppTest::showCatalogueWindow()
{
    if (!app)
        start();
    showAndActivate(window());
    fixture.showCatalogue();
    spinUntil([this] { return window().table() != nullptr; });
}

} // namespace brindlecap::test
