// What the main window shows of the engine's statuses, in virtual time: the show delay and the
// minimum show are fired by hand, as the moments they stand for pass.
#include "sync/coordinator/home_sync_status_controller.h"

#include "tests/support/fake_timers.h"
#include "tests/sync/coordinator/status_feed_double.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using testing::FakeTimers;
using testing::StatusFeedDouble;

// What a view sees: "none" or the state's text, with "!" when no refresh can be asked for.
QString seen(const HomeSyncStatusValue& value)
{
    // Only the state's name and canRefresh go into the text. A change in the pending count leaves
    // it the same, so tests that care about the count read value().shown->pending directly.
    QString text = value.shown ? enumName(value.shown->state) : QStringLiteral("none");
    return value.canRefresh ? text : text + QLatin1Char('!');
}

// Every controller a test makes shares one feed, one set of timers and one record of changes. A
// test drives them by hand: it sets or publishes a state, fires a timer by its length, then reads
// value() or the record.
class HomeSyncStatusControllerTest : public ::testing::Test {
protected:
    // A default SyncStatus is off, which reads "none!". Starting from idle gives tests a plain
    // "none" with refresh on offer.
    void SetUp() override { feed->current.state = SyncState::idle; }

    // The listener is connected after the constructor returns, so the starting value never lands
    // in told; a test that cares about it reads value().
    std::unique_ptr<HomeSyncStatusController> make()
    {
        auto controller = std::make_unique<HomeSyncStatusController>(feed, timers);
        QObject::connect(controller.get(), &HomeSyncStatusController::changed, &context,
                         [this](const HomeSyncStatusValue& value) { told << seen(value); });
        return controller;
    }
    // The two timers are told apart by length alone: 500 ms is the wait before syncing shows, 1000
    // ms the least time it then stays.
    bool delayArmed() const { return armed(500ms); }
    bool minimumArmed() const { return armed(1000ms); }
    bool armed(std::chrono::microseconds delay) const
    {
        // The result is held in a local so that begin and end come from the same container.
        const auto live = timers->live();
        return std::any_of(live.begin(), live.end(), [delay](const auto& t) { return t->delay == delay; });
    }

    std::shared_ptr<StatusFeedDouble> feed = std::make_shared<StatusFeedDouble>();
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    // Texts of every changed signal, in order, from all controllers the fixture made; it is not
    // cleared between them.
    QStringList told;
    QObject context;
};

TEST_F(HomeSyncStatusControllerTest, ARunOfThreeHundredMillisecondsShowsNothing)
{
    auto controller = make();
    feed->publish(SyncState::syncing);
    EXPECT_EQ(seen(controller->value()), QStringLiteral("none"));
    EXPECT_TRUE(delayArmed());
    feed->publish(SyncState::idle); // at 300 ms, before the delay ran out
    EXPECT_FALSE(delayArmed());
    // With no timer left at all, the minimum was not started either: it begins only once the
    // indicator shows.
    EXPECT_TRUE(timers->live().empty());
    EXPECT_EQ(seen(controller->value()), QStringLiteral("none"));
    // A run cut off within the delay emits no signal at all, not even one that repeats "none".
    EXPECT_TRUE(told.isEmpty());
}

TEST_F(HomeSyncStatusControllerTest, ARunOfSevenHundredMillisecondsShowsFromHalfASecondUntilOneAndAHalf)
{
    auto controller = make();
    feed->publish(SyncState::syncing, 3); // 0 ms
    ASSERT_TRUE(timers->fire(500ms));     // 500 ms
    EXPECT_EQ(told, QStringList{QStringLiteral("syncing")});
    EXPECT_EQ(controller->value().shown->pending, 3);
    // The minimum counts from the moment the indicator appears, so it ends at 500 + 1000 = 1500 ms
    // after the run began.
    EXPECT_TRUE(minimumArmed());
    // Still syncing: the shown status follows the engine's.
    feed->publish(SyncState::syncing, 1);
    // This change of pending from 3 to 1 emits a signal although the text stays "syncing", hence
    // the second "syncing" in the list below.
    EXPECT_EQ(controller->value().shown->pending, 1);
    feed->publish(SyncState::idle); // 700 ms: the indicator stays for its minimum
    EXPECT_EQ(seen(controller->value()), QStringLiteral("syncing"));
    ASSERT_TRUE(timers->fire(1000ms)); // 1.5 s
    EXPECT_EQ(seen(controller->value()), QStringLiteral("none"));
    // Three entries for four steps: the idle published at 700 ms emitted nothing, and "none" came
    // only when the minimum fired.
    EXPECT_EQ(told, QStringList({QStringLiteral("syncing"), QStringLiteral("syncing"), QStringLiteral("none")}));
    EXPECT_TRUE(timers->live().empty());
}

TEST_F(HomeSyncStatusControllerTest, ARunLongerThanTheMinimumEndsTheIndicatorWithIt)
{
    auto controller = make();
    feed->publish(SyncState::syncing);
    ASSERT_TRUE(timers->fire(500ms));
    // The minimum running out does not hide a run still in progress; after it, idle takes effect
    // without another timer.
    ASSERT_TRUE(timers->fire(1000ms)); // 1.5 s, still syncing
    EXPECT_EQ(seen(controller->value()), QStringLiteral("syncing"));
    feed->publish(SyncState::idle); // 2 s
    EXPECT_EQ(seen(controller->value()), QStringLiteral("none"));
}

TEST_F(HomeSyncStatusControllerTest, ProblemStatesShowAtOnceAndStayUntilTheNextStateThatIsNotOne)
{
    for (const SyncState problem :
         {SyncState::offline, SyncState::error, SyncState::needsUpdate, SyncState::accountSwitchPending}) {
        SCOPED_TRACE(enumName(problem).toStdString());
        // Set without publishing, so that the controller made next starts from idle instead of the
        // previous round's state.
        feed->current.state = SyncState::idle;
        auto controller = make();
        feed->publish(problem);
        // No timer was fired between publishing and this check, so a problem skips the 500 ms
        // delay.
        EXPECT_EQ(seen(controller->value()), enumName(problem));
        EXPECT_TRUE(controller->value().canRefresh);
        feed->publish(SyncState::idle);
        EXPECT_EQ(seen(controller->value()), QStringLiteral("none"));
    }
}

TEST_F(HomeSyncStatusControllerTest, AProblemReplacesTheSyncingIndicatorAtOnceEvenWithinItsMinimum)
{
    auto controller = make();
    feed->publish(SyncState::syncing);
    ASSERT_TRUE(timers->fire(500ms));
    feed->publish(SyncState::error);
    EXPECT_EQ(seen(controller->value()), QStringLiteral("error"));
    // The pending 1000 ms timer is cancelled, so it cannot fire later and act on the error now
    // showing.
    EXPECT_TRUE(timers->live().empty());
}

TEST_F(HomeSyncStatusControllerTest, AfterAnOfflineRunTheNextRunKeepsOfflineForHalfASecondThenShowsSyncingOrNothing)
{
    auto controller = make();
    feed->publish(SyncState::offline);
    EXPECT_EQ(seen(controller->value()), QStringLiteral("offline"));
    EXPECT_TRUE(controller->value().canRefresh);

    // A next run that lasts: offline during its first 500 ms, then syncing.
    feed->publish(SyncState::syncing);
    EXPECT_EQ(seen(controller->value()), QStringLiteral("offline"));
    ASSERT_TRUE(timers->fire(500ms));
    EXPECT_EQ(seen(controller->value()), QStringLiteral("syncing"));

    // It ends offline again; a further run that ends idle within 500 ms leaves nothing.
    feed->publish(SyncState::offline);
    // The minimum armed by the 500 ms firing has not run out here, and offline still replaces
    // syncing.
    EXPECT_EQ(seen(controller->value()), QStringLiteral("offline"));
    feed->publish(SyncState::syncing);
    EXPECT_EQ(seen(controller->value()), QStringLiteral("offline"));
    feed->publish(SyncState::idle);
    // Idle during the delay clears the offline that was being kept, and cancels the delay with it.
    EXPECT_EQ(seen(controller->value()), QStringLiteral("none"));
    EXPECT_TRUE(timers->live().empty());
}

TEST_F(HomeSyncStatusControllerTest, OffAndSignedOutShowNothingAndOfferNoRefresh)
{
    auto controller = make();
    EXPECT_EQ(seen(controller->value()), QStringLiteral("none")); // idle: a refresh can be asked for
    EXPECT_TRUE(controller->value().canRefresh);
    feed->publish(SyncState::signedOut);
    EXPECT_EQ(seen(controller->value()), QStringLiteral("none!"));
    feed->publish(SyncState::off);
    EXPECT_EQ(seen(controller->value()), QStringLiteral("none!"));
    feed->publish(SyncState::idle);
    EXPECT_EQ(seen(controller->value()), QStringLiteral("none"));
    // Three publishes give two entries: going from signedOut to off leaves the value equal, so
    // nothing is emitted.
    EXPECT_EQ(told, QStringList({QStringLiteral("none!"), QStringLiteral("none")}));
}

TEST_F(HomeSyncStatusControllerTest, AViewMadeWhileAProblemShowsStartsWithIt)
{
    // The state is in place before the controller exists, so the constructor has to read it from
    // the feed; no publish follows.
    feed->current.state = SyncState::needsUpdate;
    auto controller = make();
    EXPECT_EQ(seen(controller->value()), QStringLiteral("needsUpdate"));
    feed->current.state = SyncState::signedOut;
    auto signedOut = make();
    EXPECT_EQ(seen(signedOut->value()), QStringLiteral("none!"));
}

TEST_F(HomeSyncStatusControllerTest, DisposingStopsFollowingCancelsTheTimersAndDropsListeners)
{
    auto controller = make();
    feed->publish(SyncState::syncing);
    ASSERT_TRUE(timers->fire(500ms));
    ASSERT_TRUE(minimumArmed());
    controller->dispose();
    EXPECT_TRUE(controller->isDisposed());
    EXPECT_TRUE(timers->live().empty());
    feed->publish(SyncState::offline);
    // After disposal the value stays frozen at the last one shown, and the published offline is
    // ignored.
    EXPECT_EQ(seen(controller->value()), QStringLiteral("syncing"));
    EXPECT_EQ(told, QStringList{QStringLiteral("syncing")});
    // The listeners are gone: even an emitted value reaches no one.
    emit controller->changed(HomeSyncStatusValue{});
    EXPECT_EQ(told, QStringList{QStringLiteral("syncing")});
}

TEST_F(HomeSyncStatusControllerTest, TwoViewsFollowTheEngineIndependently)
{
    auto card = make();
    feed->publish(SyncState::syncing);
    auto notice = make(); // made 500 ms later: its own delay starts now
    // Two 500 ms timers are live and one call fires just one, the card's. The card then waits on
    // its 1000 ms minimum, so the second call can only reach the notice's.
    ASSERT_TRUE(timers->fire(500ms));
    EXPECT_EQ(seen(card->value()), QStringLiteral("syncing"));
    EXPECT_EQ(seen(notice->value()), QStringLiteral("none"));
    ASSERT_TRUE(timers->fire(500ms));
    EXPECT_EQ(seen(notice->value()), QStringLiteral("syncing"));
}

TEST(HomeSyncStatusValueTest, TextFormAndEqualityLeavePulledOut)
{
    SyncStatus syncing;
    syncing.state = SyncState::syncing;
    const HomeSyncStatusValue shown{syncing, true, false};
    EXPECT_EQ(shown.toString(), QStringLiteral("HomeSyncStatusValue(shown: SyncState.syncing, canRefresh: true, pulled: false)"));
    EXPECT_EQ(HomeSyncStatusValue{}.toString(),
              QStringLiteral("HomeSyncStatusValue(shown: null, canRefresh: false, pulled: false)"));
    // Only pulled differs, and the values still count as equal, although toString prints it.
    EXPECT_EQ(shown, (HomeSyncStatusValue{syncing, true, true}));
    EXPECT_NE(shown, (HomeSyncStatusValue{syncing, false, false}));
    EXPECT_NE(shown, (HomeSyncStatusValue{std::nullopt, true, false}));
    SyncStatus more = syncing;
    more.pending = 2;
    // The whole status is compared, pending included, not just its state.
    EXPECT_NE(shown, (HomeSyncStatusValue{more, true, false}));
}

TEST(SyncStatusTextTest, StatusesAndErrorsPrintForTheLog)
{
    SyncStatus status;
    status.state = SyncState::error;
    status.pending = 4;
    status.realtime = true;
    status.error = SyncError::api(QStringLiteral("too_many"), 429);
    // The error prints its kind and message but not the 429.
    EXPECT_EQ(status.toString(),
              QStringLiteral("SyncStatus(SyncState.error pending=4 realtime=true lastSyncAt=null error=SyncError(api: too_many))"));
    EXPECT_EQ(SyncError::clearFailed().toString(), QStringLiteral("SyncError(clear_failed)"));
    EXPECT_EQ(SyncStatus{}.toString(),
              QStringLiteral("SyncStatus(SyncState.off pending=0 realtime=false lastSyncAt=null error=null)"));
    // Equal statuses differ at most in the error's HTTP status.
    SyncStatus other = status;
    other.error->status = 503;
    EXPECT_EQ(status, other);
    other.error->message = QStringLiteral("slow_down");
    EXPECT_NE(status, other);
}

} // namespace
} // namespace orvanta
