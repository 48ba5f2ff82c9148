/*
 * Tests the channels between the application and its Linux host without a bus, a panel or a real
 * sleep lock. The fixture opens the host's channels on one end of a messenger and calls them by
 * name from the other, so a test can check both the answer and what the host did to the window,
 * the tray, the lifecycle or the inhibitor. Small fakes play the outside: they count requests, or
 * let the test choose when an answer or a change comes. The fakes must outlive the channels, and
 * some tests close the channels early to see what that lets go.
 */
#include "engine/method_channel.h"
#include "host/host_lifecycle.h"
#include "host/host_window.h"
#include "host/linux/channel_activity.h"
#include "host/linux/channel_appearance.h"
#include "host/linux/channel_clock.h"
#include "host/linux/channel_dock.h"
#include "host/linux/clock_signals.h"
#include "host/linux/host_channels.h"
#include "host/linux/sleep_inhibitor.h"
#include "host/linux/tray_availability.h"
#include "host/linux/tray_icon.h"
#include "tests/support/channel_call.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QBuffer>
#include <QMenu>
#include <QPainter>
#include <QImage>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <optional>
#include <gtest/gtest.h>

using namespace orvanta;
using orvanta::testing::callAndWait;
using orvanta::testing::waitUntil;

namespace {

// Counts the requests and acts on none of them, so a test can ask for a quit and still be running
// to check it.
class CountingLifecycle final : public HostLifecycle {
public:
    void requestExit() override { ++exits; }
    void reopen() override { ++reopens; }
    int exits = 0;
    int reopens = 0;
};

// Appends the entries in the order given, so a test writes an expected answer or a call's
// arguments in one expression.
EncodableValue map(std::initializer_list<std::pair<const char*, EncodableValue>> entries)
{
    EncodableMap m;
    for (const auto& [k, v] : entries)
        m.push_back({std::string(k), v});
    return m;
}

// Encodes a square PNG in memory. An invalid `right`, the default, gives one colour all over.
// Otherwise the right part starts at size / 2 and takes the rest, so an odd size leaves no gap: of
// 5 columns, 2 are `colour` and 3 are `right`.
EncodableBytes pngOf(QColor colour, QColor right = {}, int size = 64)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    // The painter lives only in this block: it must have finished with the image before the image
    // is saved below.
    if (right.isValid()) { // the right half in another colour
        QPainter painter(&image);
        painter.fillRect(size / 2, 0, size - size / 2, size, right);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return EncodableBytes(png.begin(), png.end());
}

// A tray that the test switches on and off.
class ManualTray final : public TrayAvailability {
public:
    bool available() const override { return on; }
    // The value is stored before the signal goes out, because a listener that asks available()
    // from its slot must see the new state. The signal is sent even when the value stays the same.
    void set(bool value)
    {
        on = value;
        emit changed();
    }
    bool on = false;
};

// A sleep inhibitor that the test answers: at once (held), or by hand with settle().
class ScriptedInhibitor final : public SleepInhibitor {
public:
    // Keeps the callback until settle() runs it. With answersAtOnce that happens before acquire()
    // returns, so the caller must cope with an answer that comes inside its own call. A second
    // acquire while one waits replaces the first callback.
    void acquire(const QString& reason, Done done) override
    {
        reasons << reason;
        waiting = std::move(done);
        if (answersAtOnce)
            settle();
    }
    // Drops a waiting callback without calling it, and counts the call even if nothing was held,
    // so a needless release shows up in `releases`.
    void release() override
    {
        held = false;
        waiting = nullptr;
        ++releases;
    }
    // Answers the waiting acquire: held, or refused for `failure`.
    void settle(const QString& failure = {})
    {
        // The callback is moved out and `waiting` cleared before it runs, since it may lead to a
        // new acquire() whose callback must not be wiped afterwards. `held` is also up to date by
        // then. An acquire must be waiting: there is nothing to call otherwise.
        const Done done = std::move(waiting);
        waiting = nullptr;
        held = failure.isEmpty();
        done(failure);
    }
    bool answersAtOnce = true;
    QStringList reasons;
    Done waiting;
    bool held = false;
    int releases = 0;
};

// The host's channels on an engine, and the application's end of each.
class HostChannelsTest : public ::testing::Test {
protected:
    HostChannelsTest()
    {
        HostChannelOptions options;
        // The options take pointers to the fixture's own fakes, so the fixture keeps ownership and
        // can drive them while the channels use them.
        options.trayAvailability = &tray;
        // Not connected: these tests do not reach any bus.
        options.sessionBus = QDBusConnection(QStringLiteral("orvanta-test-no-bus"));
        options.systemBus = QDBusConnection(QStringLiteral("orvanta-test-no-bus"));
        // Nothing is created at this path, so the zone file of the machine running the tests plays
        // no part.
        options.localtimePath = dir.filePath(QStringLiteral("localtime"));
        options.sleepInhibitor = &inhibitor;
        channels = openHostChannels(engine.host(), window, lifecycle, options);
    }

    // Sends from the application's end and waits for the answer. Without `args` the host receives
    // a null value, which several tests use as the missing argument.
    MethodResponse call(const std::string& channel, const std::string& method, const EncodableValue& args = {})
    {
        return callAndWait(engine.app(), channel, method, args);
    }

    QTemporaryDir dir;
    EngineMessenger engine;
    HostWindow window;
    CountingLifecycle lifecycle;
    ManualTray tray;
    ScriptedInhibitor inhibitor;
    // Declared last so that it is destroyed first: the channels still use the engine, the window
    // and the fakes above while they close.
    std::unique_ptr<HostChannels> channels;
};

// A call whose answer is awaited later.
QCoro::Task<MethodResponse> callLater(MethodChannel& channel, std::string method, EncodableValue arguments)
{
    // The method and arguments are taken by value and so live in the coroutine until the answer
    // comes; the channel is only referenced and must outlive the task. A QCoro task starts at
    // once, so the message is sent before anyone awaits it.
    co_return co_await channel.call(std::move(method), std::move(arguments));
}

const MethodResponse notImplemented = MethodResponse::notImplemented();

} // namespace

TEST_F(HostChannelsTest, EveryChannelIsServedAndAnswersUnknownMethodsWithNotImplemented)
{
    for (const char* channel :
         {"orvanta/appearance", "orvanta/activity", "orvanta/clock", "orvanta/dock", "orvanta/microphone", "orvanta/dev"}) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(call(channel, "noSuchMethod"), notImplemented);
    }
    // Closing the channels removes their handlers. The answer then differs in kind: notImplemented
    // comes from a handler that does not know the method, missingHandler means nobody is
    // listening.
    channels.reset();
    EXPECT_EQ(call("orvanta/activity", "begin").kind, MethodResponse::Kind::missingHandler);
}

// The text is kept exactly as sent, with no list of known modes and no change of case, which is
// why "DARK" is stored as it is.
TEST_F(HostChannelsTest, AppearanceSetTakesOnlyATextAndAccessibilityIsAMapWithoutABus)
{
    EXPECT_EQ(call("orvanta/appearance", "set", "dark"), MethodResponse::success());
    EXPECT_EQ(channels->appearance().appearance(), QStringLiteral("dark"));
    EXPECT_EQ(call("orvanta/appearance", "set", "DARK"), MethodResponse::success());
    EXPECT_EQ(channels->appearance().appearance(), QStringLiteral("DARK"));
    EXPECT_EQ(call("orvanta/appearance", "set"), notImplemented);
    EXPECT_EQ(call("orvanta/appearance", "set", 1), notImplemented);
    EXPECT_EQ(call("orvanta/appearance", "set", map({{"mode", "dark"}})), notImplemented);
    // The three refused calls, with null, a number and a map, have left the last good text in
    // place.
    EXPECT_EQ(channels->appearance().appearance(), QStringLiteral("DARK"));

    // With no bus to ask, the answer is still a success that holds all three flags, each of them
    // off, and not an error.
    EXPECT_EQ(call("orvanta/appearance", "accessibility"),
              MethodResponse::success(map({{"increaseContrast", false},
                                           {"reduceMotion", false},
                                           {"differentiateWithoutColor", false}})));
}

// Follows one counter through good and bad calls. It moves on with each begin that succeeds and
// never goes back, so a late end for an old token cannot close somebody else's activity.
TEST_F(HostChannelsTest, ActivityTokensCountUpAndAreNeverReused)
{
    for (std::int64_t expected : {1, 2, 3})
        EXPECT_EQ(call("orvanta/activity", "begin", map({{"reason", "backup"}})), MethodResponse::success(expected));
    EXPECT_EQ(call("orvanta/activity", "end", map({{"token", std::int64_t(2)}})), MethodResponse::success());
    EXPECT_EQ(channels->activity().activities().size(), 2u);
    EXPECT_TRUE(channels->activity().activities().contains(1));
    EXPECT_TRUE(channels->activity().activities().contains(3));
    // Ending the same token again succeeds and removes nothing, so a caller may repeat an end
    // without harm.
    EXPECT_EQ(call("orvanta/activity", "end", map({{"token", std::int64_t(2)}})), MethodResponse::success());
    EXPECT_EQ(channels->activity().activities().size(), 2u);

    // Bad arguments never fail: the reason falls back, a bad token ends nothing.
    EXPECT_EQ(call("orvanta/activity", "begin", 12), MethodResponse::success(std::int64_t(4)));
    EXPECT_EQ(call("orvanta/activity", "begin", map({{"reason", 5}})), MethodResponse::success(std::int64_t(5)));
    EXPECT_EQ(call("orvanta/activity", "begin"), MethodResponse::success(std::int64_t(6)));
    // The table maps each token to its reason. "Orvanta" is the fallback both for arguments that
    // are not a map (token 4) and for a reason that is not text (token 5).
    EXPECT_EQ(channels->activity().activities().at(1), QStringLiteral("backup"));
    EXPECT_EQ(channels->activity().activities().at(4), QStringLiteral("Orvanta"));
    EXPECT_EQ(channels->activity().activities().at(5), QStringLiteral("Orvanta"));
    // Activity 3 is open here, so a host that converted "3" or 3.0 to a token would end it and the
    // count below would show it. Only a 64-bit integer under "token" counts.
    for (const EncodableValue& bad : {EncodableValue(), EncodableValue("3"), map({{"token", "3"}}),
                                      map({{"token", 3.0}}), map({{"token", std::int64_t(99)}})})
        EXPECT_EQ(call("orvanta/activity", "end", bad), MethodResponse::success()) << describe(bad);
    // Tokens 1, 3, 4, 5 and 6 are still open; only 2 was ended.
    EXPECT_EQ(channels->activity().activities().size(), 5u);
    EXPECT_EQ(call("orvanta/activity", "end", map({{"token", std::int64_t(1)}})), MethodResponse::success());
    EXPECT_EQ(call("orvanta/activity", "begin", map({{"reason", "again"}})), MethodResponse::success(std::int64_t(7)));
}

TEST_F(HostChannelsTest, TheSleepInhibitorIsHeldFromTheFirstBeginToTheLastEnd)
{
    // Must be set before the first begin, so that both begins below arrive while the lock is still
    // being asked for.
    inhibitor.answersAtOnce = false;
    MethodChannel app(engine.app(), "orvanta/activity");
    const auto end = [&](std::int64_t token) {
        EXPECT_EQ(call("orvanta/activity", "end", map({{"token", token}})), MethodResponse::success());
    };
    // Two begins while the lock is being taken: one request, with the first one's reason, and
    // both answered once the lock is held. (The end of an unknown token goes after them.)
    QCoro::Task<MethodResponse> first = callLater(app, "begin", map({{"reason", "backup"}}));
    QCoro::Task<MethodResponse> second = callLater(app, "begin", map({{"reason", "replan"}}));
    // This call waits for its own answer, and by then the host has handled the two begins sent
    // before it. Without it the checks below could run before any request was made.
    end(99);
    EXPECT_EQ(inhibitor.reasons, QStringList{QStringLiteral("backup")});
    EXPECT_FALSE(first.isReady());
    inhibitor.settle();
    EXPECT_EQ(orvanta::testing::waitForTask(std::move(first)), MethodResponse::success(std::int64_t(1)));
    EXPECT_EQ(orvanta::testing::waitForTask(std::move(second)), MethodResponse::success(std::int64_t(2)));
    // While held, a begin is answered at once.
    EXPECT_EQ(call("orvanta/activity", "begin", map({{"reason", "agenda"}})), MethodResponse::success(std::int64_t(3)));
    // The third begin joined the lock already held and made no request of its own.
    EXPECT_EQ(inhibitor.reasons.size(), 1);
    // The tokens end out of order, 1 and 3 before 2: the lock depends on whether any activity is
    // left, not on the one that first asked for it.
    end(1);
    end(3);
    EXPECT_TRUE(inhibitor.held);
    end(2);
    EXPECT_FALSE(inhibitor.held);
    EXPECT_EQ(inhibitor.releases, 1);

    // Refused: the platform error, no activity, and no token spent; the next begin asks again.
    QCoro::Task<MethodResponse> refused = callLater(app, "begin", map({{"reason", "backup"}}));
    // The begin has to reach the inhibitor first, since settle() needs a waiting callback to
    // answer.
    ASSERT_TRUE(waitUntil([&] { return bool(inhibitor.waiting); }));
    inhibitor.settle(QStringLiteral("logind: org.freedesktop.DBus.Error.ServiceUnknown"));
    const MethodResponse refusal = orvanta::testing::waitForTask(std::move(refused));
    EXPECT_EQ(refusal.kind, MethodResponse::Kind::error);
    EXPECT_EQ(refusal.error.code, "sleepInhibitorUnavailable");
    EXPECT_TRUE(channels->activity().activities().empty());
    QCoro::Task<MethodResponse> again = callLater(app, "begin", map({{"reason", "replan"}}));
    ASSERT_TRUE(waitUntil([&] { return bool(inhibitor.waiting); }));
    // Three requests so far: the first "backup", the refused "backup" and now "replan". The
    // refusal was not remembered as an answer for later begins.
    EXPECT_EQ(inhibitor.reasons.size(), 3);
    inhibitor.settle();
    // Token 4 follows 3 directly, so the refused begin left no hole in the count.
    EXPECT_EQ(orvanta::testing::waitForTask(std::move(again)), MethodResponse::success(std::int64_t(4)));

    // Quitting with an activity still open lets the lock go.
    channels.reset();
    EXPECT_FALSE(inhibitor.held);
    // One release came from end(2) and one from closing the channels. The refused request added
    // none, as there was no lock to give back.
    EXPECT_EQ(inhibitor.releases, 2);
}

TEST_F(HostChannelsTest, ClockChannelWatchesTheClockAndAcceptsNoCalls)
{
    EXPECT_EQ(call("orvanta/clock", "dayChanged"), notImplemented);
    EXPECT_TRUE(channels->clock().clockChangeDetector().isArmed());
    // In milliseconds. A positive value shows that the timer runs, and the limit is 25 hours
    // because the day on which the clocks go back is that long: 25 * 3600 * 1000 = 90,000,000.
    const int remaining = channels->clock().midnightTimerRemaining();
    EXPECT_GT(remaining, 0);
    EXPECT_LE(remaining, 25 * 3600 * 1000);
}

// By default this checks only that the detector is armed once built; the part that sets the clock
// runs on request.
TEST(ClockChangeDetector, ArmsATimerCancelledBySettingTheClock)
{
    ClockChangeDetector detector;
    ASSERT_TRUE(detector.isArmed());
    // Setting the real-time clock needs privileges the tests do not take by default.
    if (qEnvironmentVariable("ORVANTA_TEST_SET_CLOCK") != QLatin1String("1"))
        GTEST_SKIP() << "setting the system clock needs ORVANTA_TEST_SET_CLOCK=1 and CAP_SYS_TIME";
    int changes = 0;
    QObject::connect(&detector, &ClockChangeDetector::clockChanged, [&] { ++changes; });
    // The clock is set to the time just read, so it hardly moves, yet the kernel still treats this
    // as a clock being set, which is what the detector listens for.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    ASSERT_EQ(clock_settime(CLOCK_REALTIME, &now), 0);
    EXPECT_TRUE(waitUntil([&] { return changes == 1; }));
    // The detector must arm itself again after a notice, or a second change of the clock would go
    // unseen.
    EXPECT_TRUE(detector.isArmed());
}

TEST_F(HostChannelsTest, DockSetIconShowsAnImageAndRefusesAnythingElse)
{
    EXPECT_EQ(call("orvanta/dock", "setIcon", pngOf(Qt::red)), MethodResponse::success(true));
    ASSERT_FALSE(channels->dock().icon().isNull());
    // The centre pixel is enough to tell the icons apart, as each test image has one plain colour
    // there.
    const QImage shown = window.windowIcon().pixmap(64, 64).toImage();
    EXPECT_EQ(shown.pixelColor(32, 32), QColor(Qt::red));
    EXPECT_EQ(QApplication::windowIcon().pixmap(64, 64).toImage().pixelColor(32, 32), QColor(Qt::red));
    // Without a tray nothing is shown, and nothing fails.
    EXPECT_FALSE(channels->dock().tray().isShown());

    // In turn: no argument, a text, no bytes, bytes that start like a PNG but cannot be decoded,
    // and a good image wrapped in a list. The answer is success(false) and not an error, and the
    // red icon stays.
    const EncodableValue refused[] = {EncodableValue(), EncodableValue("png"), EncodableValue(EncodableBytes{}),
                                      EncodableValue(EncodableBytes{0x89, 'P', 'N', 'G', 1, 2, 3}),
                                      EncodableValue(EncodableList{pngOf(Qt::blue)})};
    for (const EncodableValue& bad : refused)
        EXPECT_EQ(call("orvanta/dock", "setIcon", bad), MethodResponse::success(false)) << describe(bad);
    EXPECT_EQ(window.windowIcon().pixmap(64, 64).toImage().pixelColor(32, 32), QColor(Qt::red));

    EXPECT_EQ(call("orvanta/dock", "reset"), MethodResponse::success(true));
    EXPECT_TRUE(channels->dock().icon().isNull());
    // A reset clears the window's icon as well as the channel's own copy.
    EXPECT_TRUE(window.windowIcon().isNull());
}

TEST_F(HostChannelsTest, TheWindowIconComesAtTheSizesADesktopUsesFromTheSameDrawing)
{
    EXPECT_EQ(call("orvanta/dock", "setIcon", pngOf(Qt::red, Qt::blue, 1024)), MethodResponse::success(true));
    // The list is compared with its order, from the smallest size to the largest, and the 1024
    // pixel source is not itself among the sizes.
    const QList<QSize> sizes = window.windowIcon().availableSizes();
    QList<QSize> expected;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        expected << QSize(size, size);
    EXPECT_EQ(sizes, expected);
    EXPECT_EQ(QApplication::windowIcon().availableSizes(), expected);
    // The columns checked lie near the edges, away from the blended seam in the middle: 1 and 14
    // of 16, 1 and 254 of 256. A piece cut from the top left of the drawing would be red at both.
    for (const int size : {16, 256}) { // the drawing scaled, not cut: red on the left, blue on the right
        const QImage shown = window.windowIcon().pixmap(size, size).toImage();
        ASSERT_EQ(shown.size(), QSize(size, size));
        EXPECT_EQ(shown.pixelColor(1, size / 2), QColor(Qt::red)) << size;
        EXPECT_EQ(shown.pixelColor(size - 2, size / 2), QColor(Qt::blue)) << size;
    }
}

TEST_F(HostChannelsTest, OfIconsSentWithoutWaitingTheLastSentShowsWhicheverDecodeEndsFirst)
{
    // A large drawing takes longer to decode than a small one: sent first, it must not replace
    // the icon sent after it; an undecodable one keeps the icon before it; a reset wins over
    // an icon still being decoded.
    struct Case {
        const char* name;
        std::vector<EncodableValue> calls; // each "setIcon" with these bytes; null: "reset"
        // One entry per call. Cases with two calls leave the third entry false, and it is never
        // read, because the loop below stops at calls.size().
        bool answersTrue[3];
        QColor shown; // invalid: the original icon
    };
    const EncodableValue bigRed = pngOf(Qt::red, {}, 1024);
    const EncodableValue smallGreen = pngOf(Qt::green);
    const EncodableValue notAnImage = EncodableBytes{0x89, 'P', 'N', 'G', 1, 2, 3};
    const Case cases[] = {
        {"large then small", {bigRed, smallGreen}, {true, true}, QColor(Qt::green)},
        {"small then undecodable", {smallGreen, notAnImage}, {true, false}, QColor(Qt::green)},
        {"large then reset", {bigRed, EncodableValue()}, {true, true}, QColor()},
        {"large, small, large", {bigRed, smallGreen, pngOf(Qt::blue, {}, 1024)}, {true, true, true}, QColor(Qt::blue)},
    };
    // Worked through for "small then undecodable": the answers are true and false, and the icon
    // shown stays green, since a failed decode must not count as the latest icon.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the original icon, so nothing shown by the case before can make
        // this one pass.
        ASSERT_EQ(call("orvanta/dock", "reset"), MethodResponse::success(true));
        // The cache key identifies an icon's contents, so the same key after a reset means the
        // original icon is back.
        const qint64 original = window.windowIcon().cacheKey();
        MethodChannel dock(engine.app(), "orvanta/dock");
        // Sized before the calls go out, with one empty place each. The callbacks write by index,
        // so the answers may come in any order and an empty place means still waiting.
        std::vector<std::optional<MethodResponse>> answers(c.calls.size());
        for (std::size_t i = 0; i < c.calls.size(); ++i) {
            const bool reset = c.calls[i].isNull();
            // `i` is captured by value, because the loop has moved on by the time the answer
            // arrives. The calls are sent back to back with no wait between them, which is what
            // lets the decodes overlap.
            dock.invokeMethod(reset ? "reset" : "setIcon", c.calls[i],
                              [&answers, i](MethodResponse response) { answers[i] = std::move(response); });
        }
        ASSERT_TRUE(waitUntil([&] {
            return std::all_of(answers.begin(), answers.end(), [](const auto& a) { return a.has_value(); });
        }));
        for (std::size_t i = 0; i < c.calls.size(); ++i)
            EXPECT_EQ(*answers[i], MethodResponse::success(c.answersTrue[i])) << i;
        // An invalid colour marks the case where the reset wins: the large image was still
        // answered with true, but it must not appear after the reset.
        if (!c.shown.isValid()) {
            EXPECT_TRUE(channels->dock().icon().isNull());
            EXPECT_EQ(window.windowIcon().cacheKey(), original);
            continue;
        }
        ASSERT_FALSE(channels->dock().icon().isNull());
        EXPECT_EQ(window.windowIcon().pixmap(64, 64).toImage().pixelColor(32, 32), c.shown);
        EXPECT_EQ(QApplication::windowIcon().pixmap(64, 64).toImage().pixelColor(32, 32), c.shown);
    }
}

TEST_F(HostChannelsTest, TheTrayShowsTodaysIconAsSoonAsATrayAppears)
{
    EXPECT_EQ(call("orvanta/dock", "setIcon", pngOf(Qt::green)), MethodResponse::success(true));
    // The icon is accepted and kept although there is no tray, so it is ready for the moment one
    // appears.
    EXPECT_FALSE(channels->dock().tray().isShown());
    EXPECT_EQ(channels->dock().tray().trayIcon(), nullptr);

    tray.set(true); // a tray host started after the application: no new day is needed
    // There is no wait here: the tray icon has to be up by the time the changed signal returns,
    // with the drawing sent earlier.
    ASSERT_TRUE(channels->dock().tray().isShown());
    EXPECT_EQ(channels->dock().tray().trayIcon()->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::green));

    // The next day's icon replaces it there too.
    EXPECT_EQ(call("orvanta/dock", "setIcon", pngOf(Qt::yellow)), MethodResponse::success(true));
    EXPECT_EQ(channels->dock().tray().trayIcon()->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::yellow));

    tray.set(false); // the panel went away: a closed window can no longer come back from there
    EXPECT_FALSE(channels->dock().tray().isShown());
}

TEST_F(HostChannelsTest, TheTrayMenuShowsOrQuitsThroughTheHostsOneRoad)
{
    tray.set(true);
    EXPECT_EQ(call("orvanta/dock", "setIcon", pngOf(Qt::green)), MethodResponse::success(true));
    TrayIcon& icon = channels->dock().tray();
    ASSERT_NE(icon.trayIcon(), nullptr);
    EXPECT_EQ(icon.trayIcon()->contextMenu(), icon.menu());
    // These pointers are used to the end of the test. New texts are written into the same two
    // actions, so neither the menu nor its actions may be rebuilt when the language changes.
    const QList<QAction*> actions = icon.menu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Show Orvanta"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Quit Orvanta"));

    // The application gives the texts of its language.
    EXPECT_EQ(call("orvanta/dock", "setTrayMenu", map({{"show", "Orvanta anzeigen"}, {"quit", "Orvanta beenden"}})),
              MethodResponse::success(true));
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Orvanta anzeigen"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Orvanta beenden"));
    // Both texts must be there, be text and not be empty. A map with only "show" is refused as a
    // whole.
    for (const EncodableValue& bad : {EncodableValue(), EncodableValue(map({{"show", "Zeigen"}})),
                                      EncodableValue(map({{"show", ""}, {"quit", "Beenden"}})),
                                      EncodableValue(map({{"show", 1}, {"quit", "Beenden"}}))})
        EXPECT_EQ(call("orvanta/dock", "setTrayMenu", bad), MethodResponse::success(false)) << describe(bad);
    // "Zeigen" was a usable text in a refused map and has not been applied: the labels change
    // together or not at all.
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Orvanta anzeigen"));

    actions[0]->trigger();
    EXPECT_EQ(lifecycle.reopens, 1);
    EXPECT_EQ(lifecycle.exits, 0);
    actions[1]->trigger(); // a quit request like any other: the application's close guard decides
    EXPECT_EQ(lifecycle.exits, 1);

    // Context is the click that opens the menu, so it must not bring the window back as well;
    // Trigger, the plain click, does.
    emit icon.trayIcon()->activated(QSystemTrayIcon::Context);
    EXPECT_EQ(lifecycle.reopens, 1);
    emit icon.trayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(lifecycle.reopens, 2);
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
    // Points into `state`, so it must not be used once `state` takes the second answer further
    // down.
    const EncodableMap* entries = state.value.get<EncodableMap>();
    ASSERT_NE(entries, nullptr);
    std::vector<std::string> keys;
    for (const auto& e : *entries)
        keys.push_back(*e.key.get<std::string>());
    // The vectors are compared in order, so moving an entry fails this check just as a missing one
    // does.
    EXPECT_EQ(keys, (std::vector<std::string>{"activationPolicy", "active", "frontmostIsMe", "keyWindow", "alpha",
                                              "ignoresMouse", "onScreen", "nativeVisible"}));
    EXPECT_EQ(*state.value.find("activationPolicy"), EncodableValue(std::int64_t(0)));
    EXPECT_EQ(*state.value.find("alpha"), EncodableValue(1.0));
    EXPECT_EQ(*state.value.find("ignoresMouse"), EncodableValue(false));
    EXPECT_EQ(*state.value.find("nativeVisible"), EncodableValue(true));
    // The values of entries such as "active" or "keyWindow" depend on the desktop and the focus,
    // so for these only the type is checked.
    for (const auto& e : *entries) {
        const std::string& key = *e.key.get<std::string>();
        if (key != "activationPolicy" && key != "alpha") {
            EXPECT_TRUE(e.value.is<bool>()) << key;
        }
    }

    // Hidden and see-through, as in the background-only test mode.
    window.setWindowOpacity(0.0);
    window.hide();
    // Asked again without waiting, as the state must be read from the window at the time of the
    // call and not kept from the first answer.
    state = call("orvanta/dev", "state");
    EXPECT_EQ(*state.value.find("nativeVisible"), EncodableValue(false));
    EXPECT_EQ(*state.value.find("onScreen"), EncodableValue(false));
    EXPECT_EQ(*state.value.find("keyWindow"), EncodableValue(false));
    EXPECT_EQ(*state.value.find("alpha"), EncodableValue(0.0));
}

TEST_F(HostChannelsTest, DevCommandsGoThroughTheLifecycleAfterTheAnswer)
{
    EXPECT_EQ(call("orvanta/dev", "requestExit"), MethodResponse::success(true));
    // The answer can arrive before the lifecycle is called, so the count is waited for and not
    // read at once.
    EXPECT_TRUE(waitUntil([&] { return lifecycle.exits == 1; }));
    EXPECT_EQ(call("orvanta/dev", "reopen"), MethodResponse::success(true));
    EXPECT_TRUE(waitUntil([&] { return lifecycle.reopens == 1; }));
    // The reopen has not set off a second exit request.
    EXPECT_EQ(lifecycle.exits, 1);
}
