#include "engine/method_channel.h"
#include "host/host_lifecycle.h"
#include "host/host_window.h"
#include "host/linux/channel_activity.h"
#include "host/linux/channel_appearance.h"
#include "host/linux/channel_clock.h"
#include "host/linux/channel_dock.h"
#include "host/linux/clock_signals.h"
#include "host/linux/host_channels.h"
#include "host/linux/tray_icon.h"
#include "tests/support/channel_call.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <ctime>
#include <gtest/gtest.h>

using namespace orvanta;
using orvanta::testing::callAndWait;
using orvanta::testing::waitUntil;

namespace {

class CountingLifecycle final : public HostLifecycle {
public:
    void requestExit() override { ++exits; }
    void reopen() override { ++reopens; }
    int exits = 0;
    int reopens = 0;
};

EncodableValue map(std::initializer_list<std::pair<const char*, EncodableValue>> entries)
{
    EncodableMap m;
    for (const auto& [k, v] : entries)
        m.push_back({std::string(k), v});
    return m;
}

EncodableBytes pngOf(QColor colour)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return EncodableBytes(png.begin(), png.end());
}

// The host's channels on an engine, and the application's end of each.
class HostChannelsTest : public ::testing::Test {
protected:
    HostChannelsTest()
    {
        HostChannelOptions options;
        // Not connected: these tests do not reach any bus.
        options.sessionBus = QDBusConnection(QStringLiteral("orvanta-test-no-bus"));
        options.systemBus = QDBusConnection(QStringLiteral("orvanta-test-no-bus"));
        options.localtimePath = dir.filePath(QStringLiteral("localtime"));
        channels = openHostChannels(engine.host(), window, lifecycle, options);
    }

    MethodResponse call(const std::string& channel, const std::string& method, const EncodableValue& args = {})
    {
        return callAndWait(engine.app(), channel, method, args);
    }

    QTemporaryDir dir;
    EngineMessenger engine;
    HostWindow window;
    CountingLifecycle lifecycle;
    std::unique_ptr<HostChannels> channels;
};

const MethodResponse notImplemented = MethodResponse::notImplemented();

} // namespace

TEST_F(HostChannelsTest, EveryChannelIsServedAndAnswersUnknownMethodsWithNotImplemented)
{
    for (const char* channel :
         {"orvanta/appearance", "orvanta/activity", "orvanta/clock", "orvanta/dock", "orvanta/microphone", "orvanta/dev"}) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(call(channel, "noSuchMethod"), notImplemented);
    }
    channels.reset();
    EXPECT_EQ(call("orvanta/activity", "begin").kind, MethodResponse::Kind::missingHandler);
}

TEST_F(HostChannelsTest, AppearanceSetTakesOnlyATextAndAccessibilityIsAMapWithoutABus)
{
    EXPECT_EQ(call("orvanta/appearance", "set", "dark"), MethodResponse::success());
    EXPECT_EQ(channels->appearance().appearance(), QStringLiteral("dark"));
    EXPECT_EQ(call("orvanta/appearance", "set", "DARK"), MethodResponse::success());
    EXPECT_EQ(channels->appearance().appearance(), QStringLiteral("DARK"));
    EXPECT_EQ(call("orvanta/appearance", "set"), notImplemented);
    EXPECT_EQ(call("orvanta/appearance", "set", 1), notImplemented);
    EXPECT_EQ(call("orvanta/appearance", "set", map({{"mode", "dark"}})), notImplemented);
    EXPECT_EQ(channels->appearance().appearance(), QStringLiteral("DARK"));

    EXPECT_EQ(call("orvanta/appearance", "accessibility"),
              MethodResponse::success(map({{"increaseContrast", false},
                                           {"reduceMotion", false},
                                           {"differentiateWithoutColor", false}})));
}

TEST_F(HostChannelsTest, ActivityTokensCountUpAndAreNeverReused)
{
    for (std::int64_t expected : {1, 2, 3})
        EXPECT_EQ(call("orvanta/activity", "begin", map({{"reason", "backup"}})), MethodResponse::success(expected));
    EXPECT_EQ(call("orvanta/activity", "end", map({{"token", std::int64_t(2)}})), MethodResponse::success());
    EXPECT_EQ(channels->activity().activities().size(), 2u);
    EXPECT_TRUE(channels->activity().activities().contains(1));
    EXPECT_TRUE(channels->activity().activities().contains(3));
    EXPECT_EQ(call("orvanta/activity", "end", map({{"token", std::int64_t(2)}})), MethodResponse::success());
    EXPECT_EQ(channels->activity().activities().size(), 2u);

    // Bad arguments never fail: the reason falls back, a bad token ends nothing.
    EXPECT_EQ(call("orvanta/activity", "begin", 12), MethodResponse::success(std::int64_t(4)));
    EXPECT_EQ(call("orvanta/activity", "begin", map({{"reason", 5}})), MethodResponse::success(std::int64_t(5)));
    EXPECT_EQ(call("orvanta/activity", "begin"), MethodResponse::success(std::int64_t(6)));
    EXPECT_EQ(channels->activity().activities().at(1), QStringLiteral("backup"));
    EXPECT_EQ(channels->activity().activities().at(4), QStringLiteral("Orvanta"));
    EXPECT_EQ(channels->activity().activities().at(5), QStringLiteral("Orvanta"));
    for (const EncodableValue& bad : {EncodableValue(), EncodableValue("3"), map({{"token", "3"}}),
                                      map({{"token", 3.0}}), map({{"token", std::int64_t(99)}})})
        EXPECT_EQ(call("orvanta/activity", "end", bad), MethodResponse::success()) << describe(bad);
    EXPECT_EQ(channels->activity().activities().size(), 5u);
    EXPECT_EQ(call("orvanta/activity", "end", map({{"token", std::int64_t(1)}})), MethodResponse::success());
    EXPECT_EQ(call("orvanta/activity", "begin", map({{"reason", "again"}})), MethodResponse::success(std::int64_t(7)));
}

TEST_F(HostChannelsTest, ClockChannelWatchesTheClockAndAcceptsNoCalls)
{
    EXPECT_EQ(call("orvanta/clock", "dayChanged"), notImplemented);
    EXPECT_TRUE(channels->clock().clockChangeDetector().isArmed());
    const int remaining = channels->clock().midnightTimerRemaining();
    EXPECT_GT(remaining, 0);
    EXPECT_LE(remaining, 25 * 3600 * 1000);
}

TEST(ClockChangeDetector, ArmsATimerCancelledBySettingTheClock)
{
    ClockChangeDetector detector;
    ASSERT_TRUE(detector.isArmed());
    // Setting the real-time clock needs privileges the tests do not take by default.
    if (qEnvironmentVariable("ORVANTA_TEST_SET_CLOCK") != QLatin1String("1"))
        GTEST_SKIP() << "setting the system clock needs ORVANTA_TEST_SET_CLOCK=1 and CAP_SYS_TIME";
    int changes = 0;
    QObject::connect(&detector, &ClockChangeDetector::clockChanged, [&] { ++changes; });
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    ASSERT_EQ(clock_settime(CLOCK_REALTIME, &now), 0);
    EXPECT_TRUE(waitUntil([&] { return changes == 1; }));
    EXPECT_TRUE(detector.isArmed());
}

TEST_F(HostChannelsTest, DockSetIconShowsAnImageAndRefusesAnythingElse)
{
    EXPECT_EQ(call("orvanta/dock", "setIcon", pngOf(Qt::red)), MethodResponse::success(true));
    ASSERT_FALSE(channels->dock().icon().isNull());
    const QImage shown = window.windowIcon().pixmap(64, 64).toImage();
    EXPECT_EQ(shown.pixelColor(32, 32), QColor(Qt::red));
    EXPECT_EQ(QApplication::windowIcon().pixmap(64, 64).toImage().pixelColor(32, 32), QColor(Qt::red));
    // Offscreen there is no tray: nothing is shown, and nothing fails.
    EXPECT_FALSE(channels->dock().tray().isShown());

    const EncodableValue refused[] = {EncodableValue(), EncodableValue("png"), EncodableValue(EncodableBytes{}),
                                      EncodableValue(EncodableBytes{0x89, 'P', 'N', 'G', 1, 2, 3}),
                                      EncodableValue(EncodableList{pngOf(Qt::blue)})};
    for (const EncodableValue& bad : refused)
        EXPECT_EQ(call("orvanta/dock", "setIcon", bad), MethodResponse::success(false)) << describe(bad);
    EXPECT_EQ(window.windowIcon().pixmap(64, 64).toImage().pixelColor(32, 32), QColor(Qt::red));

    EXPECT_EQ(call("orvanta/dock", "reset"), MethodResponse::success(true));
    EXPECT_TRUE(channels->dock().icon().isNull());
    EXPECT_TRUE(window.windowIcon().isNull());
}

TEST(TrayIcon, ShowsOnlyWhereThereIsATrayAndActivationReopens)
{
    CountingLifecycle lifecycle;
    TrayIcon none(lifecycle, [] { return false; });
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::green);
    none.show(QIcon(pixmap));
    EXPECT_EQ(none.trayIcon(), nullptr);

    bool available = false;
    TrayIcon later(lifecycle, [&] { return available; });
    later.show(QIcon(pixmap));
    EXPECT_EQ(later.trayIcon(), nullptr);
    available = true; // a tray host appeared
    later.show(QIcon(pixmap));
    ASSERT_NE(later.trayIcon(), nullptr);
    emit later.trayIcon()->activated(QSystemTrayIcon::Context);
    EXPECT_EQ(lifecycle.reopens, 0);
    emit later.trayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(lifecycle.reopens, 1);
}

TEST_F(HostChannelsTest, MicrophoneStatusIsUnknown)
{
    EXPECT_EQ(call("orvanta/microphone", "status"), MethodResponse::success("unknown"));
}

TEST_F(HostChannelsTest, DevStateListsEightEntriesInOrder)
{
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
    MethodResponse state = call("orvanta/dev", "state");
    ASSERT_TRUE(state.isSuccess());
    const EncodableMap* entries = state.value.get<EncodableMap>();
    ASSERT_NE(entries, nullptr);
    std::vector<std::string> keys;
    for (const auto& e : *entries)
        keys.push_back(*e.key.get<std::string>());
    EXPECT_EQ(keys, (std::vector<std::string>{"activationPolicy", "active", "frontmostIsMe", "keyWindow", "alpha",
                                              "ignoresMouse", "onScreen", "nativeVisible"}));
    EXPECT_EQ(*state.value.find("activationPolicy"), EncodableValue(std::int64_t(0)));
    EXPECT_EQ(*state.value.find("alpha"), EncodableValue(1.0));
    EXPECT_EQ(*state.value.find("ignoresMouse"), EncodableValue(false));
    EXPECT_EQ(*state.value.find("nativeVisible"), EncodableValue(true));
    for (const auto& e : *entries) {
        const std::string& key = *e.key.get<std::string>();
        if (key != "activationPolicy" && key != "alpha") {
            EXPECT_TRUE(e.value.is<bool>()) << key;
        }
    }

    // Hidden and see-through, as in the background-only test mode.
    window.setWindowOpacity(0.0);
    window.hide();
    state = call("orvanta/dev", "state");
    EXPECT_EQ(*state.value.find("nativeVisible"), EncodableValue(false));
    EXPECT_EQ(*state.value.find("onScreen"), EncodableValue(false));
    EXPECT_EQ(*state.value.find("keyWindow"), EncodableValue(false));
    EXPECT_EQ(*state.value.find("alpha"), EncodableValue(0.0));
}

TEST_F(HostChannelsTest, DevCommandsGoThroughTheLifecycleAfterTheAnswer)
{
    EXPECT_EQ(call("orvanta/dev", "requestExit"), MethodResponse::success(true));
    EXPECT_TRUE(waitUntil([&] { return lifecycle.exits == 1; }));
    EXPECT_EQ(call("orvanta/dev", "reopen"), MethodResponse::success(true));
    EXPECT_TRUE(waitUntil([&] { return lifecycle.reopens == 1; }));
    EXPECT_EQ(lifecycle.exits, 1);
}
