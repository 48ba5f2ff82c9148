// The channels that follow desktop services, against fakes on a private bus started here.
#include "app/host/keep_awake.h"
#include "app/host/long_task.h"
#include "engine/method_channel.h"
#include "host/linux/channel_activity.h"
#include "host/linux/channel_appearance.h"
#include "host/linux/channel_clock.h"
#include "host/linux/sleep_inhibitor.h"
#include "host/linux/tray_availability.h"
#include "tests/app/category_log_capture.h"
#include "tests/app/channel_test_support.h"
#include "tests/host/host_dbus_fakes.h"
#include "tests/support/channel_call.h"
#include "tests/support/private_bus.h"
#include "tests/support/test_support.h"

#include <QDBusMessage>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

EncodableValue flagsMap(bool contrast, bool reduceMotion)
{
    EncodableMap m;
    m.push_back({std::string("increaseContrast"), contrast});
    m.push_back({std::string("reduceMotion"), reduceMotion});
    m.push_back({std::string("differentiateWithoutColor"), false});
    return m;
}

// The code under test and the fakes of the desktop services, each on a connection of its own.
class BusTest : public PrivateBusTest {
protected:
    void SetUp() override
    {
        PrivateBusTest::SetUp();
        if (IsSkipped())
            return;
        code = std::make_unique<QDBusConnection>(bus().connect(QStringLiteral("code")));
        fake = std::make_unique<QDBusConnection>(bus().connect(QStringLiteral("fake")));
        ASSERT_TRUE(code->isConnected());
        ASSERT_TRUE(fake->isConnected());
    }
    void own(const QString& name) { ASSERT_TRUE(fake->registerService(name)) << name.toStdString(); }
    void emitSignal(const QString& path, const QString& interface, const QString& name, const QVariantList& args)
    {
        PrivateBus::sync(*code); // the code's match rules are in place
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
        signal.setArguments(args);
        ASSERT_TRUE(fake->send(signal));
    }

    std::unique_ptr<QDBusConnection> code;
    std::unique_ptr<QDBusConnection> fake;
    EngineMessenger engine;
};

// The application's end of a channel, recording what the host sends.
struct AppEnd {
    AppEnd(EngineMessenger& engine, const std::string& name) : channel(engine.app(), name)
    {
        channel.setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
            calls.push_back(call);
            result.success();
        });
    }
    MethodResponse call(const std::string& method) { return callAndWait(channel, method); }
    MethodChannel channel;
    std::vector<MethodCall> calls;
};

} // namespace

TEST_F(BusTest, AccessibilityFlagsComeFromThePortalAndFollowItsChanges)
{
    FakePortalSettings portal;
    portal.values[QStringLiteral("org.freedesktop.appearance/contrast")] = QVariant::fromValue(quint32(1));
    portal.values[QStringLiteral("org.gnome.desktop.interface/enable-animations")] = true;
    ASSERT_TRUE(fake->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                     QDBusConnection::ExportAllSlots));
    own(QStringLiteral("org.freedesktop.portal.Desktop"));

    AppearanceChannel host(engine.host(), *code);
    AppEnd app(engine, "orvanta/appearance");
    EXPECT_EQ(app.call("accessibility"), MethodResponse::success(flagsMap(true, false)));

    portal.doubleWrapped = false;
    portal.values[QStringLiteral("org.freedesktop.appearance/contrast")] = QVariant::fromValue(quint32(0));
    EXPECT_EQ(app.call("accessibility"), MethodResponse::success(flagsMap(false, false)));

    // A change of a setting the flags do not read sends nothing.
    emitSignal(QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.portal.Settings"),
               QStringLiteral("SettingChanged"),
               {QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("clock-format"),
                QVariant::fromValue(QDBusVariant(QStringLiteral("24h")))});
    // Animations switched off: "accessibilityChanged" with a freshly read map.
    portal.values[QStringLiteral("org.gnome.desktop.interface/enable-animations")] = false;
    emitSignal(QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.portal.Settings"),
               QStringLiteral("SettingChanged"),
               {QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"),
                QVariant::fromValue(QDBusVariant(false))});
    ASSERT_TRUE(waitUntil([&] { return !app.calls.empty(); }));
    // Every notice reads the portal before it is sent, in the order the notices came: an answer
    // to a later read of our own arrives after any message the two signals could have caused.
    EXPECT_EQ(app.call("accessibility"), MethodResponse::success(flagsMap(false, true)));
    ASSERT_EQ(app.calls.size(), 1u);
    EXPECT_EQ(app.calls[0], (MethodCall{"accessibilityChanged", flagsMap(false, true)}));

    // A portal that does not know a setting leaves that flag off.
    portal.values.remove(QStringLiteral("org.gnome.desktop.interface/enable-animations"));
    portal.values[QStringLiteral("org.freedesktop.appearance/contrast")] = QVariant::fromValue(quint32(1));
    EXPECT_EQ(app.call("accessibility"), MethodResponse::success(flagsMap(true, false)));
    fake->unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
}

TEST_F(BusTest, NoPortalMeansNoFlags)
{
    AppearanceChannel host(engine.host(), *code);
    AppEnd app(engine, "orvanta/appearance");
    EXPECT_EQ(app.call("accessibility"), MethodResponse::success(flagsMap(false, false)));
}

TEST_F(BusTest, ZoneChangesFromTimedatedAndTheZoneFileSendOneMessageEach)
{
    own(QStringLiteral("org.freedesktop.timedate1"));
    own(QStringLiteral("org.freedesktop.login1"));
    QTemporaryDir dir;
    const QString zones = QStringLiteral("/usr/share/zoneinfo/");
    const QString localtime = dir.filePath(QStringLiteral("localtime"));
    ASSERT_TRUE(QFile::link(zones + QStringLiteral("Europe/Lisbon"), localtime));

    ClockChannel host(engine.host(), *code, localtime);
    AppEnd app(engine, "orvanta/clock");
    // Past every zone message the notices so far could cause: they are sent when the coalescing
    // timer started by the last of them fires.
    const auto settle = [&] { waitPastTimers(std::chrono::milliseconds(ClockChannel::zoneCoalesceMs)); };
    // Waking is told at once: once its message is here, the notices sent before it were handled.
    const auto wakeAfterTheNotices = [&] {
        const std::size_t before = app.calls.size();
        emitSignal(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
                   QStringLiteral("PrepareForSleep"), {false});
        ASSERT_TRUE(waitUntil([&] {
            return app.calls.size() > before && app.calls.back().method == "wake";
        }));
        app.calls.pop_back();
    };
    const auto propertiesChanged = [&](const QString& property) {
        emitSignal(QStringLiteral("/org/freedesktop/timedate1"), QStringLiteral("org.freedesktop.DBus.Properties"),
                   QStringLiteral("PropertiesChanged"),
                   {QStringLiteral("org.freedesktop.timedate1"),
                    QVariantMap{{property, QStringLiteral("Europe/Berlin")}}, QStringList{}});
    };

    propertiesChanged(QStringLiteral("Timezone"));
    ASSERT_TRUE(waitUntil([&] { return app.calls.size() == 1; }));
    EXPECT_EQ(app.calls[0].method, "timeZoneChanged");

    propertiesChanged(QStringLiteral("NTP"));
    wakeAfterTheNotices();
    settle();
    EXPECT_EQ(app.calls.size(), 1u);

    // The zone file replaced by a new link.
    ASSERT_TRUE(QFile::remove(localtime));
    ASSERT_TRUE(QFile::link(zones + QStringLiteral("Europe/Berlin"), localtime));
    ASSERT_TRUE(waitUntil([&] { return app.calls.size() == 2; }));
    EXPECT_EQ(app.calls[1].method, "timeZoneChanged");

    // timedated changing the link and announcing it: one notice, one message.
    ASSERT_TRUE(QFile::remove(localtime));
    ASSERT_TRUE(QFile::link(zones + QStringLiteral("Asia/Tokyo"), localtime));
    propertiesChanged(QStringLiteral("Timezone"));
    ASSERT_TRUE(waitUntil([&] { return app.calls.size() == 3; }));
    wakeAfterTheNotices();
    settle();
    EXPECT_EQ(app.calls.size(), 3u);
}

TEST_F(BusTest, WakingFromSleepSendsWake)
{
    own(QStringLiteral("org.freedesktop.login1"));
    own(QStringLiteral("org.freedesktop.timedate1"));
    QTemporaryDir dir;
    ClockChannel host(engine.host(), *code, dir.filePath(QStringLiteral("localtime")));
    AppEnd app(engine, "orvanta/clock");
    const auto prepareForSleep = [&](bool start) {
        emitSignal(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
                   QStringLiteral("PrepareForSleep"), {start});
    };
    prepareForSleep(true);
    prepareForSleep(false);
    // A zone notice after them: its message comes later than anything the two could cause.
    emitSignal(QStringLiteral("/org/freedesktop/timedate1"), QStringLiteral("org.freedesktop.DBus.Properties"),
               QStringLiteral("PropertiesChanged"),
               {QStringLiteral("org.freedesktop.timedate1"), QVariantMap{{QStringLiteral("Timezone"), QStringLiteral("UTC")}},
                QStringList{}});
    ASSERT_TRUE(waitUntil([&] { return !app.calls.empty() && app.calls.back().method == "timeZoneChanged"; }));
    ASSERT_EQ(app.calls.size(), 2u);
    EXPECT_EQ(app.calls[0].method, "wake");
}

TEST_F(BusTest, ATrayIsThereOnceAStatusNotifierHostIsAndNoticedWhenItStartsLater)
{
    DesktopTrayAvailability tray(*code);
    int changes = 0;
    QObject::connect(&tray, &TrayAvailability::changed, [&] { ++changes; });
    EXPECT_FALSE(tray.available());

    // A watcher without a host to show the items is no tray.
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(fake->registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                     QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSignals));
    own(QStringLiteral("org.kde.StatusNotifierWatcher"));
    // The panel's host registers: the tray is there at once.
    watcher.host = true;
    emitSignal(QStringLiteral("/StatusNotifierWatcher"), QStringLiteral("org.kde.StatusNotifierWatcher"),
               QStringLiteral("StatusNotifierHostRegistered"), {});
    ASSERT_TRUE(waitUntil([&] { return tray.available(); }));
    EXPECT_EQ(changes, 1);

    // The panel quits.
    fake->unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    ASSERT_TRUE(waitUntil([&] { return !tray.available(); }));
    EXPECT_EQ(changes, 2);
}

// A long task through the application's runner and the host's activity channel: logind hands out
// one lock for the activities that overlap, held while any of them runs and let go with the last.
TEST_F(BusTest, LongTasksHoldLogindsSleepLockUntilTheLastOfThemEnds)
{
    FakeLoginManager logind;
    ASSERT_TRUE(fake->registerObject(QStringLiteral("/org/freedesktop/login1"), &logind, QDBusConnection::ExportAllSlots));
    own(QStringLiteral("org.freedesktop.login1"));
    SystemSleepInhibitor inhibitor(*code, *code);
    std::optional<ActivityChannel> host;
    host.emplace(engine.host(), inhibitor);
    KeepAwakeService keepAwake(engine.app());
    LongTaskRunner runner(keepAwake);
    // Every message on the way, the answer with the descriptor included, is through.
    const auto lockHeld = [&](std::size_t index) {
        PrivateBus::sync(*fake);
        PrivateBus::sync(*code);
        return logind.held(index);
    };

    bool heldDuringTheTask = false;
    std::optional<std::int64_t> other;
    const int result = runTask(runner.run([&]() -> QCoro::Task<int> {
        heldDuringTheTask = logind.requests.size() == 1 && lockHeld(0);
        // Another long task begins meanwhile and shares the lock.
        other = co_await keepAwake.begin(QStringLiteral("another"));
        co_return 42;
    }));
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(heldDuringTheTask);
    ASSERT_EQ(logind.requests.size(), 1u);
    EXPECT_EQ(logind.requests[0].what, QStringLiteral("sleep:idle"));
    EXPECT_EQ(logind.requests[0].who, QStringLiteral("Orvanta"));
    EXPECT_EQ(logind.requests[0].why, QStringLiteral("Orvanta: trabalho longo"));
    EXPECT_EQ(logind.requests[0].mode, QStringLiteral("block"));
    ASSERT_EQ(other, std::optional<std::int64_t>(2));
    // The first task has ended; the other still runs.
    EXPECT_TRUE(lockHeld(0));
    runTask(keepAwake.end(*other));
    EXPECT_TRUE(waitUntil([&] { return !logind.held(0); }));

    // The next long task takes a lock of its own; quitting lets it go.
    EXPECT_EQ(runTask(keepAwake.begin(QStringLiteral("backup"))), std::optional<std::int64_t>(3));
    ASSERT_EQ(logind.requests.size(), 2u);
    EXPECT_EQ(logind.requests[1].why, QStringLiteral("backup"));
    EXPECT_TRUE(lockHeld(1));
    host.reset();
    EXPECT_TRUE(waitUntil([&] { return !logind.held(1); }));
}

TEST_F(BusTest, WithoutLogindThePortalInhibitsSuspendAndIdleUntilTheActivityEnds)
{
    FakePortalInhibit portal(*fake);
    ASSERT_TRUE(fake->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                     QDBusConnection::ExportAllSlots));
    own(QStringLiteral("org.freedesktop.portal.Desktop"));
    SystemSleepInhibitor inhibitor(*code, *code);
    ActivityChannel host(engine.host(), inhibitor);
    KeepAwakeService keepAwake(engine.app());

    const std::optional<std::int64_t> token = runTask(keepAwake.begin(QStringLiteral("Orvanta: trabalho longo")));
    ASSERT_EQ(token, std::optional<std::int64_t>(1));
    ASSERT_EQ(portal.requests.size(), 1u);
    EXPECT_EQ(portal.requests[0].window, QString());
    EXPECT_EQ(portal.requests[0].flags, 4u | 8u);
    EXPECT_EQ(portal.requests[0].options.value(QStringLiteral("reason")).toString(),
              QStringLiteral("Orvanta: trabalho longo"));
    PrivateBus::sync(*code);
    EXPECT_FALSE(portal.requests[0].object->closed);
    runTask(keepAwake.end(*token));
    EXPECT_TRUE(waitUntil([&] { return portal.requests[0].object->closed; }));
}

// With neither logind nor the portal (on a bus without them, or without any bus), "begin" answers
// the platform error, which the application logs, and the long task runs all the same.
TEST_F(BusTest, WithoutAnInhibitorALongTaskRunsAndTheRefusalIsLogged)
{
    const QDBusConnection none(QStringLiteral("orvanta-test-no-bus"));
    for (const bool onABus : {true, false}) {
        SCOPED_TRACE(onABus ? "a bus without the services" : "no bus");
        SystemSleepInhibitor inhibitor(onABus ? *code : none, onABus ? *code : none);
        ActivityChannel host(engine.host(), inhibitor);
        KeepAwakeService keepAwake(engine.app());
        LongTaskRunner runner(keepAwake);
        CategoryLogCapture log("orvanta.app.system");
        bool ran = false;
        const int result = runTask(runner.run([&]() -> QCoro::Task<int> {
            ran = true;
            co_return 42;
        }));
        EXPECT_TRUE(ran);
        EXPECT_EQ(result, 42);
        EXPECT_EQ(log.taken(), QStringList{QStringLiteral("sistema: o pedido para não dormir falhou: sleepInhibitorUnavailable")});
        EXPECT_TRUE(host.activities().empty());
    }
}
