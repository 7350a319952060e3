// The fakes that the state's tests, and those of the refresh and delete
// flows, rely on to hold, fail and record calls.

#include "fake_device_provider.h"
#include "fake_http_client.h"
#include "recording_telemetry_sink.h"
#include "row_fixtures.h"
#include "run_task.h"
#include "spin_until.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace brindlecap;
using namespace brindlecap::test;
using namespace std::chrono_literals;

namespace {

// Flattens the apps to their bundle ids in list order, so comparing the result with a QStringList
// checks order and duplicates as well as membership.
QStringList ids(const QList<InstalledApp> &apps)
{
    QStringList list;
    for (const InstalledApp &app : apps)
        list.append(app.bundleID);
    return list;
}

class FakeProvider : public ::testing::Test
{
protected:
    // hold() hands the provider the address of a gate. Members are destroyed in reverse order, so
    // both gates, declared first, outlive the fixture's own reference to the provider.
    Gate first;
    Gate second;
    std::shared_ptr<FakeDeviceProvider> provider = std::make_shared<FakeDeviceProvider>(
        DeviceDescriptor{QStringLiteral("A"), QStringLiteral("Anna's iPhone"), DeviceKind::usb, {}, {}});
};

TEST_F(FakeProvider, AHeldCallAnswersWhatIsCurrentWhenItsGateOpens)
{
    provider->setApps({storeApp(QStringLiteral("old"))});
    provider->hold(FakeDeviceProvider::Op::apps, &first);

    // The call is started here but not yet awaited, and it has already run up to its gate when
    // this line returns. Changing the apps between here and open() tells an answer read after the
    // wait from one copied on entry.
    auto held = provider->apps(true);
    EXPECT_EQ(provider->calls(), QStringList{"apps(true)"}) << "logged on entry";
    EXPECT_EQ(provider->waiting(), 1);
    provider->setApps({storeApp(QStringLiteral("new"))});
    first.open();

    EXPECT_EQ(ids(runTask(std::move(held))), QStringList{"new"});
    EXPECT_EQ(provider->waiting(), 0);
}

TEST_F(FakeProvider, GatesAndFailuresAreUsedFirstInFirstOutAndThrowAfterTheWait)
{
    // There are sizes for "a" only, so a request that also names "b" shows what happens to an id
    // without an entry.
    provider->setSizes({{QStringLiteral("a"), AppSizes{1, 2}}});
    provider->hold(FakeDeviceProvider::Op::sizes, &first);
    provider->hold(FakeDeviceProvider::Op::sizes, &second);
    provider->failNext(FakeDeviceProvider::Op::sizes, std::make_exception_ptr(std::runtime_error("chunk failed")));

    auto one = provider->sizes({QStringLiteral("a"), QStringLiteral("b")});
    auto two = provider->sizes({QStringLiteral("a")});
    EXPECT_EQ(provider->waiting(), 2);
    // Opening the second gate first makes the calls finish in the reverse of their starting order.
    // If the failure were handed out on completion, it would strike this call instead of the
    // first.
    second.open();
    const auto answer = runTask(std::move(two));
    EXPECT_EQ(answer.value(QStringLiteral("a")), (AppSizes{1, 2})) << "the second call had no failure";
    EXPECT_EQ(provider->waiting(), 1) << "the first still waits: its failure comes after the wait";

    first.open();
    EXPECT_THROW(runTask(std::move(one)), std::runtime_error);
    EXPECT_EQ(provider->calls(), (QStringList{"sizes(a,b)", "sizes(a)"}));
    // Both gates and the one queued failure are used up by now, so this third call neither waits
    // nor throws.
    EXPECT_EQ(runTask(provider->sizes({QStringLiteral("a"), QStringLiteral("b")})).keys(), QList<QString>{"a"})
        << "only the ids it has sizes for";
}

TEST_F(FakeProvider, ADeleteRemovesTheAppUnlessItsDeleteFails)
{
    provider->setApps({storeApp(QStringLiteral("a")), storeApp(QStringLiteral("b"))});
    provider->setSizes({{QStringLiteral("a"), AppSizes{1, 2}}});
    // This failure belongs to one bundle id and is not used up, unlike one from failNext(), which
    // is why the second delete of "b" throws as well.
    provider->failDelete(QStringLiteral("b"), std::make_exception_ptr(std::runtime_error("refused")));

    runTask(provider->deleteApp(QStringLiteral("a")));
    EXPECT_THROW(runTask(provider->deleteApp(QStringLiteral("b"))), std::runtime_error);
    EXPECT_THROW(runTask(provider->deleteApp(QStringLiteral("b"))), std::runtime_error) << "every time";

    // "b" outlives two refused deletes, while "a" is gone from the apps and, as the next check
    // shows, from the sizes too. Reading currentApps() adds no entry to the call log.
    EXPECT_EQ(ids(provider->currentApps()), QStringList{"b"});
    EXPECT_TRUE(runTask(provider->sizes({QStringLiteral("a")})).isEmpty());
    EXPECT_EQ(provider->calls(), (QStringList{"deleteApp(a)", "deleteApp(b)", "deleteApp(b)", "sizes(a)"}));
}

TEST(FakeHTTPClientGate, AHeldAnswerFailsWhenItsTokenIsCancelledMeanwhile)
{
    Gate gate;
    FakeHTTPClient client;
    // Both answers wait on the same gate, so a single open() releases them together and only the
    // tokens can make the outcomes differ.
    client.enqueue(200, FakeHTTPClient::emptyResults(), &gate);
    client.enqueue(200, FakeHTTPClient::emptyResults(), &gate);
    CancellationToken kept;
    CancellationToken cancelled;

    auto answered = client.get(QUrl(QStringLiteral("https://example.com/a")), kept);
    auto aborted = client.get(QUrl(QStringLiteral("https://example.com/b")), cancelled);
    EXPECT_EQ(client.waiting, 2);
    // The cancel has to come after the request has started and before the gate opens. The status
    // 200 is already queued, so the HTTPError can only come from looking at the token once the
    // wait is over.
    cancelled.cancel();
    gate.open();

    EXPECT_EQ(runTask(std::move(answered)).status, 200);
    EXPECT_THROW(runTask(std::move(aborted)), HTTPError);
    ASSERT_EQ(client.tokens.size(), 2);
    EXPECT_TRUE(client.tokens[1].isCancelled()) << "the call's own token is kept";
    EXPECT_EQ(client.waiting, 0);
}

TEST(RecordingSink, SentKeepsCallsMadeWhileEnabledAndEverySetEnabled)
{
    // The sink starts disabled, so the first capture is recorded as a call but not as sent.
    RecordingTelemetrySink sink(false);
    sink.capture(TelemetryEvent::tabViewed(QStringLiteral("all")));
    sink.setEnabled(true);
    sink.breadcrumb(Breadcrumb::refreshStarted);
    sink.log(LogMessage::deletesFailed, AppLog::Level::error);
    sink.setEnabled(false);
    sink.capture(TelemetryEvent::tabViewed(QStringLiteral("system")));

    // Six calls went in: two captures, two setEnabled, one breadcrumb and one log. Both captures
    // fell while the sink was off, which leaves four sent lines, the closing "setEnabled false"
    // among them.
    EXPECT_EQ(sink.calls().size(), 6);
    EXPECT_EQ(sink.sentLines(), (QStringList{"setEnabled true", "breadcrumb refresh started",
                                             R"(log Some deletes failed {"level":"error"})", "setEnabled false"}));
}

// The negative tests rest on it: whatever a chain of posted calls, zero
// timers and deferred deletes would do has been done when it returns, even
// when the chain takes longer than one pass of the event loop.
TEST(FlushQueuedEvents, RunsEveryChainOfPostedWorkToItsEndButNoLaterTimer)
{
    QStringList steps;
    auto *doomed = new QObject;
    const QPointer<QObject> watched(doomed);
    int hopsLeft = 20;
    // Each posted call copies the function object, but the copies refer to the same locals, so the
    // count is shared. It runs 20 times: 19 runs post the next one, and the last, with hopsLeft at
    // 0, adds "posted". At 2 ms or more a run, the chain takes at least 40 ms. The locals must
    // stay alive until the queue is drained.
    std::function<void()> hop = [&] {
        QThread::msleep(2);
        if (--hopsLeft > 0) {
            QMetaObject::invokeMethod(qApp, hop, Qt::QueuedConnection);
            return;
        }
        steps << QStringLiteral("posted");
        // The timer is queued only by the last hop and the deferred delete only by the timer, so
        // each kind of work appears after the one before it has run.
        QTimer::singleShot(0, qApp, [&] {
            steps << QStringLiteral("zero timer");
            doomed->deleteLater();
        });
    };
    QMetaObject::invokeMethod(qApp, hop, Qt::QueuedConnection);
    // A timer that is not yet due must neither fire nor keep the flush waiting for its 10 seconds.
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, [&] { steps << QStringLiteral("later"); });
    later.start(10s);

    flushQueuedEvents();

    EXPECT_EQ(steps, (QStringList{"posted", "zero timer"}));
    EXPECT_TRUE(watched.isNull()) << "the deferred delete ran";
}

} // namespace
