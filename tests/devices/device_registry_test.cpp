/*
 * Tests the registry that joins attached USB devices and booted simulators into one device list
 * and hands out a provider for each. USB devices come from a fake device library, whose
 * notifications the tests send themselves, and simulators come from setSimulators or from a poll
 * of the simulator tool. The tool is replaced by RecordingRunner, which answers from a responder,
 * or by GatedTool, which holds its answers back until told. The fixture counts the registry's
 * signals, so tests can show that a change notifies and that an equal listing does not.
 */
#include "case_name.h"
#include "device_registry.h"
#include "fake_mobile_device_scope.h"
#include "md_values.h"
#include "plist_builder.h"
#include "qt_print.h"
#include "recording_runner.h"
#include "spin_until.h"
#include "usb_device_provider.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <coroutine>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

using namespace brindlecap;
using namespace brindlecap::test;
using namespace std::chrono_literals;

namespace {

// Short, so that several poll cycles fit into a test. Waiting five intervals is how the tests show
// that no further cycle follows.
constexpr auto interval = 10ms;

// The runtime name must match the runtime key that listing() writes, or a simulator read back from
// the tool's output would not equal this one.
SimulatorDevice simulator(const QString &udid, const QString &name)
{
    return SimulatorDevice{udid, name, QStringLiteral("iOS 17.2"), QStringLiteral("Booted"),
                           QUrl::fromLocalFile(QStringLiteral("/sim/") + udid + QStringLiteral("/data"))};
}

// The simulator tool's device list with these simulators booted.
QByteArray listing(const QList<SimulatorDevice> &simulators)
{
    QJsonArray entries;
    for (const SimulatorDevice &device : simulators)
        entries.append(QJsonObject{{"udid", device.udid},
                                   {"name", device.name},
                                   {"state", device.state},
                                   {"dataPath", device.dataRoot.toLocalFile()}});
    // The entries carry no runtime name of their own; it is read from this key, with iOS-17-2
    // giving iOS 17.2. A simulator with another runtime name would not survive the round trip.
    const QJsonObject runtimes{{"com.apple.CoreSimulator.SimRuntime.iOS-17-2", entries}};
    return QJsonDocument(QJsonObject{{"devices", runtimes}}).toJson();
}

QStringList ids(const QList<DeviceDescriptor> &devices)
{
    QStringList listed;
    for (const DeviceDescriptor &device : devices)
        listed.append(device.id);
    return listed;
}

// A simulator tool whose runs wait until the test lets them answer.
class GatedTool
{
public:
    // Resumes the runs that still wait, since a suspended coroutine that nobody resumes would
    // never reach its end.
    ~GatedTool() { openAll(); }

    SimulatorTools tools() const
    {
        SimulatorTools tools;
        // Captures the shared state and not this, so the tools stay usable independently of the
        // GatedTool object.
        tools.run = [state = m_state](QString, QStringList, std::optional<QByteArray>) { return answer(state); };
        return tools;
    }

    // The output is read when a run is resumed, not when it starts, so it may be set while runs
    // are already waiting.
    void setOutput(QByteArray output) { m_state->output = std::move(output); }
    int calls() const { return m_state->calls; }

    void openFirst()
    {
        ASSERT_FALSE(m_state->waiting.empty());
        const std::coroutine_handle<> first = m_state->waiting.front();
        // Removed before the resume, because the resumed poll may start another run, which appends
        // to the same vector.
        m_state->waiting.erase(m_state->waiting.begin());
        first.resume();
    }

    void openAll()
    {
        // Takes the list out first. A run that starts during these resumes lands in the new, empty
        // list and waits for the next call, so the loop neither follows it nor iterates a vector
        // that is changing.
        for (std::coroutine_handle<> waiting : std::exchange(m_state->waiting, {}))
            waiting.resume();
    }

private:
    struct State {
        std::vector<std::coroutine_handle<>> waiting;
        int calls = 0;
        QByteArray output;
    };

    struct Opened {
        State *state;
        // False makes each run suspend, even when the output is already set.
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { state->waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };

    // Takes the state by value, so that the coroutine frame owns a share of it for as long as the
    // run is suspended.
    static QCoro::Task<ProcessRunner::Result> answer(std::shared_ptr<State> state)
    {
        // Counted before the wait, so calls() includes runs that have not answered yet.
        ++state->calls;
        co_await Opened{state.get()};
        co_return ProcessRunner::Result{state->output, {}, 0};
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

class Registry : public ::testing::Test
{
protected:
    // Builds the registry but does not start it. The signals are connected before the test does
    // anything, so the counters start from the first change it makes.
    void make(MobileDeviceLoadResult load, SimulatorTools tools)
    {
        registry = std::make_unique<DeviceRegistry>(std::move(load), std::move(tools), interval);
        QObject::connect(registry.get(), &DeviceRegistry::simulatorsChanged, [this] { ++simulatorsChanges; });
        QObject::connect(registry.get(), &DeviceRegistry::devicesChanged, [this] { ++devicesChanges; });
        QObject::connect(registry.get(), &DeviceRegistry::pollTaskChanged, [this] { ++pollTaskChanges; });
    }

    void makeWithFake(SimulatorTools tools = {}) { make(md, std::move(tools)); }

    // Needs a watcher that has been started. The name is set before the notification, because
    // identification reads it from the device; without one the device is listed under a
    // placeholder name.
    md_device_ref attachUSB(const char *udid, std::optional<QString> name = std::nullopt)
    {
        md_device_ref device = fakemd_add_device(udid, 1);
        if (name) {
            const OwnedValue value(valueFromPlist(pl::text(*name)));
            fakemd_set_value(device, "DeviceName", value.get());
        }
        EXPECT_EQ(fakemd_notify(device, 1, 0), 0);
        // Being listed and being identified are two separate changes. Waiting for the second lets
        // the name order and the change counts settle before the test looks at them.
        spinUntil([&] {
            const auto entries = registry->usb()->entries();
            return entries.contains(QString::fromUtf8(udid)) && entries.value(QString::fromUtf8(udid)).identified;
        });
        return device;
    }

    // The order of these members matters, as they are destroyed in reverse: the registry goes
    // first, then the tools it polls, the library and last the fake's scope. Polls still held by
    // gatedTool are thus resumed when their registry is already gone.
    FakeMobileDeviceScope scope;
    std::shared_ptr<const MobileDevice> md = MobileDevice::load(QStringLiteral(FAKE_MD_PATH));
    RecordingRunner runner;
    GatedTool gatedTool;
    std::unique_ptr<DeviceRegistry> registry;
    int simulatorsChanges = 0;
    int devicesChanges = 0;
    int pollTaskChanges = 0;
};

// --- what it is made of ---------------------------------------------------------

TEST_F(Registry, WithoutTheFrameworkItGivesTheReasonAndStillPollsSimulators)
{
    const QList<SimulatorDevice> booted{simulator("S1", "iPhone 15")};
    // Captures the list by reference, so each run answers with what the list holds at that moment.
    runner.setResponder([&](const RecordedCall &) { return ToolReply::output(listing(booted)); });
    // The default load: this system has no framework at the built-in path.
    make(MobileDevice::shared(), runner.tools());

    EXPECT_EQ(registry->usb(), nullptr);
    ASSERT_TRUE(registry->usbUnavailableReason().has_value());
    EXPECT_TRUE(registry->usbUnavailableReason()->startsWith("MobileDevice.framework could not be loaded: "))
        << registry->usbUnavailableReason()->toStdString();

    registry->start();
    ASSERT_TRUE(spinUntil([&] { return !registry->devices().isEmpty(); }));
    EXPECT_EQ(registry->devices(), (QList<DeviceDescriptor>{
                                       {"S1", "iPhone 15", DeviceKind::simulator, "iOS 17.2", "Simulator"}}));
    const auto provider = registry->provider("S1");
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->descriptor().kind, DeviceKind::simulator);
    // An unknown UDID gives no provider, here in a registry that has no USB watcher at all.
    EXPECT_EQ(registry->provider("00008110-AAA"), nullptr);
}

TEST_F(Registry, WithTheFrameworkItHasAnIdleWatcherAndNoReason)
{
    makeWithFake(runner.tools());

    ASSERT_NE(registry->usb(), nullptr);
    // The registry owns the watcher through Qt's parent relation.
    EXPECT_EQ(registry->usb()->parent(), registry.get());
    EXPECT_EQ(registry->usbUnavailableReason(), std::nullopt);
    EXPECT_EQ(fakemd_subscribe_count(), 0) << "not started yet";
    EXPECT_TRUE(runner.calls().isEmpty());
}

// --- devices() ----------------------------------------------------------------

struct OrderCase {
    std::string name;
    std::vector<std::pair<const char *, std::optional<QString>>> usb; // UDID, device name
    QList<SimulatorDevice> simulators;
    QStringList expected;

    friend void PrintTo(const OrderCase &c, std::ostream *os) { *os << c.name; }
};

// Combines the fixture with the parameter interface, since Registry itself is a plain fixture
// without parameters.
class DeviceOrder : public Registry, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(DeviceOrder, ListsUSBDevicesByNameThenUDIDBeforeTheSimulators)
{
    const OrderCase &c = GetParam();
    makeWithFake();
    registry->usb()->start();
    for (const auto &[udid, name] : c.usb)
        attachUSB(udid, name);
    // Set directly, without a poll, so the order of the simulators is the one given in the case.
    registry->setSimulators(c.simulators);

    EXPECT_EQ(ids(registry->devices()), c.expected);
}

// Names are compared by character code and with their case, so Zed comes before alpha. In the case
// of composed names the four count as equal and the UDID decides. Compared unit by unit, a plain e
// would sort before the precomposed letter and give U1, U4, U2, U3.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceOrder,
    ::testing::Values(
        OrderCase{"two placeholders go by UDID", {{"UDID-B", std::nullopt}, {"UDID-A", std::nullopt}}, {},
                  {"UDID-A", "UDID-B"}},
        OrderCase{"iPad before iPhone", {{"1", "iPhone"}, {"2", "iPad"}}, {}, {"2", "1"}},
        OrderCase{"Zed before alpha", {{"1", "alpha"}, {"2", "Zed"}}, {}, {"2", "1"}},
        OrderCase{"same name goes by UDID", {{"B", "Phone"}, {"A", "Phone"}, {"C", "Pad"}}, {}, {"C", "A", "B"}},
        // Equal only once composed: precomposed é against e + combining acute.
        OrderCase{"same composed name goes by UDID",
                  {{"U2", QStringLiteral("Caf\u00e9")}, {"U1", QStringLiteral("Cafe\u0301")},
                   {"U4", QStringLiteral("Cafe\u0301")}, {"U3", QStringLiteral("Caf\u00e9")}},
                  {},
                  {"U1", "U2", "U3", "U4"}},
        OrderCase{"USB before every simulator, simulators unsorted",
                  {{"U", "zzz"}},
                  {simulator("S2", "Zeta"), simulator("S1", "Alpha")},
                  {"U", "S2", "S1"}}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST_F(Registry, WatcherChangesAreDeviceChanges)
{
    makeWithFake();
    registry->usb()->start();
    md_device_ref device = attachUSB("00008110-AAA", QStringLiteral("Anna's iPhone"));
    EXPECT_EQ(devicesChanges, 2) << "listed, then identified";
    EXPECT_EQ(registry->devices().value(0).name, QStringLiteral("Anna's iPhone"));

    // The second argument tells the event: 1 attached the device in attachUSB, and 2 removes it.
    // The checks below follow without a wait, so the entry must be gone when the call returns.
    ASSERT_EQ(fakemd_notify(device, 2, 0), 0);
    EXPECT_EQ(devicesChanges, 3);
    EXPECT_TRUE(registry->devices().isEmpty());
    EXPECT_EQ(simulatorsChanges, 0);
}

TEST_F(Registry, AssigningAnEqualSimulatorListNotifiesNobody)
{
    makeWithFake();
    const QList<SimulatorDevice> booted{simulator("S1", "iPhone 15")};

    registry->setSimulators(booted);
    // Equal to the list already held, so neither counter may move.
    registry->setSimulators(booted);
    EXPECT_EQ(simulatorsChanges, 1);
    EXPECT_EQ(devicesChanges, 1);

    QList<SimulatorDevice> renamed = booted;
    // The UDID and the name stay the same, which shows that the whole simulator is compared.
    renamed[0].runtimeName = QStringLiteral("iOS 17.4");
    registry->setSimulators(renamed);
    EXPECT_EQ(registry->simulators(), renamed);
    EXPECT_EQ(simulatorsChanges, 2);
    // A change of the simulators is a change of the combined list too, so both signals are sent.
    EXPECT_EQ(devicesChanges, 2);
}

// --- provider() -----------------------------------------------------------------

TEST_F(Registry, ASimulatorWinsOverAUSBDeviceWithTheSameUDID)
{
    makeWithFake();
    registry->usb()->start();
    attachUSB("SAME", QStringLiteral("Anna's iPhone"));
    // The same UDID is now known to both sources, and provider() must look among the simulators
    // first.
    registry->setSimulators({simulator("SAME", "iPhone 15")});

    const auto provider = registry->provider("SAME");
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->descriptor().kind, DeviceKind::simulator);
    EXPECT_EQ(provider->descriptor().name, QStringLiteral("iPhone 15"));
}

TEST_F(Registry, EachUSBProviderHoldsAReferenceOfItsOwn)
{
    makeWithFake();
    registry->usb()->start();
    md_device_ref device = attachUSB("00008110-AAA", QStringLiteral("Anna's iPhone"));
    // Taken after the watcher has its own reference, so the checks below count just what the
    // providers add.
    const int64_t listed = fakemd_refcount(device);

    auto first = registry->provider("00008110-AAA");
    auto second = registry->provider("00008110-AAA");
    ASSERT_NE(dynamic_cast<USBDeviceProvider *>(first.get()), nullptr);
    EXPECT_EQ(first->descriptor(), registry->usb()->entries().value("00008110-AAA").descriptor);
    // One reference for each of the two live providers. Once both are reset the count must return
    // to the starting value.
    EXPECT_EQ(fakemd_refcount(device), listed + 2);

    first.reset();
    second.reset();
    EXPECT_EQ(fakemd_refcount(device), listed);
    EXPECT_EQ(registry->provider("00008110-BBB"), nullptr);
}

// --- the simulator poll -------------------------------------------------------------

TEST_F(Registry, OnlyAChangedListingNotifies)
{
    QList<SimulatorDevice> booted{simulator("S1", "iPhone 15")};
    runner.setResponder([&](const RecordedCall &) { return ToolReply::output(listing(booted)); });
    makeWithFake(runner.tools());

    registry->start();
    // The first cycle starts at once; its listing is parsed off the main thread.
    ASSERT_TRUE(spinUntil([&] { return registry->simulators() == booted; }));
    EXPECT_EQ(runner.calls().size(), 1);
    // At least three more runs with an equal listing, during which the counters must stay at one.
    ASSERT_TRUE(spinUntil([&] { return runner.calls().size() >= 4; }));
    EXPECT_EQ(simulatorsChanges, 1);
    EXPECT_EQ(devicesChanges, 1);

    booted.append(simulator("S2", "iPad Air"));
    ASSERT_TRUE(spinUntil([&] { return registry->simulators().size() == 2; }));
    // The count at the moment of change is the base for three further runs, so a repeated
    // notification for the same listing would show.
    const qsizetype callsAtChange = runner.calls().size();
    ASSERT_TRUE(spinUntil([&] { return runner.calls().size() >= callsAtChange + 3; }));
    EXPECT_EQ(simulatorsChanges, 2);
    EXPECT_EQ(devicesChanges, 2);
    EXPECT_EQ(runner.calls().value(0).arguments,
              (QStringList{"simctl", "list", "devices", "-j"}));
}

struct ToolFailureCase {
    std::string name;
    ToolReply reply;

    friend void PrintTo(const ToolFailureCase &c, std::ostream *os) { *os << c.name; }
};

class ToolFailure : public Registry, public ::testing::WithParamInterface<ToolFailureCase> {};

TEST_P(ToolFailure, IsIgnoredAndThePollGoesOn)
{
    makeWithFake(runner.tools());
    const QList<SimulatorDevice> earlier{simulator("S1", "iPhone 15")};
    registry->setSimulators(earlier);
    // Filling in the earlier list was itself a change, so the counter starts again from zero.
    simulatorsChanges = 0;
    runner.setResponder([reply = GetParam().reply](const RecordedCall &) { return reply; });

    registry->start();
    // The third run can only come from a poll that went on after two failed ones.
    ASSERT_TRUE(spinUntil([&] { return runner.calls().size() >= 3; }));
    EXPECT_EQ(registry->simulators(), earlier);
    EXPECT_EQ(simulatorsChanges, 0);
}

// One case for each point of failure: the tool ran and reported an error, it did not start, or it
// succeeded with text that is not valid JSON.
INSTANTIATE_TEST_SUITE_P(Cases, ToolFailure,
                         ::testing::Values(ToolFailureCase{"non-zero exit", ToolReply::failing(72, "xcrun: error")},
                                           ToolFailureCase{"tool missing", ToolReply::notStarted()},
                                           ToolFailureCase{"unreadable listing", ToolReply::output("{not json")}),
                         [](const auto &info) { return caseName(info.param.name, info.index); });

TEST_F(Registry, StartingAgainLeavesOneSubscriptionAndOnePoll)
{
    makeWithFake(gatedTool.tools());
    registry->start();
    registry->start();
    // The watcher is not subscribed a second time, while the poll is replaced, as the two task
    // changes show.
    EXPECT_EQ(fakemd_subscribe_count(), 1);
    EXPECT_EQ(pollTaskChanges, 2);
    ASSERT_EQ(gatedTool.calls(), 2) << "the replaced poll was waiting on the tool";

    // The replaced poll still assigns what its tool run found, then ends.
    const QList<SimulatorDevice> booted{simulator("S1", "iPhone 15")};
    gatedTool.setOutput(listing(booted));
    // The replaced poll called the tool first, so it is at the front of the waiting list. The new
    // poll keeps waiting.
    gatedTool.openFirst();
    ASSERT_TRUE(spinUntil([&] { return registry->simulators() == booted; }));
    spinFor(5 * interval);
    EXPECT_EQ(gatedTool.calls(), 2) << "the replaced poll ran no further cycle";

    // Each round answers the one waiting run and expects one new call, so the count goes 3, 4, 5.
    // If both polls were alive, a round would add two.
    for (int expected = 3; expected <= 5; ++expected) {
        gatedTool.openAll();
        ASSERT_TRUE(spinUntil([&] { return gatedTool.calls() >= expected; }));
        spinFor(5 * interval);
        EXPECT_EQ(gatedTool.calls(), expected) << "one cycle per answer, not two";
    }
}

TEST_F(Registry, ARegistryDeletedMidCycleGetsNoAssignmentAndThePollEnds)
{
    makeWithFake(gatedTool.tools());
    registry->start();
    ASSERT_EQ(gatedTool.calls(), 1);

    // The poll is suspended inside the tool at this point, so it resumes after its registry has
    // been deleted and must notice that before it assigns the listing or starts another cycle.
    registry.reset();
    gatedTool.setOutput(listing({simulator("S1", "iPhone 15")}));
    gatedTool.openAll();
    spinFor(5 * interval);
    EXPECT_EQ(gatedTool.calls(), 1) << "the poll ended with its registry";
}

} // namespace
