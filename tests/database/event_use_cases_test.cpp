// The five event use cases over a real database file.
#include "database/transaction_runner.h"
#include "events/clock.h"
#include "events/usecases/event_use_cases.h"
#include "tests/database/store_fixture.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// Runs saving, deleting, snoozing, loading and searching of events through their use cases, with a
// clock that stands still and a re-plan trigger that only counts. The fixed time lets expected
// results be written out, and the counter shows whether a call asked for a re-plan. Tests act
// through a use case, then read the outcome through the store, the dao or a row count. Where a
// refused or failed call must leave no trace, the run count is compared as well as the rows.
class FixedClock : public Clock {
public:
    FloatingDateTime now() const override { return current; }
    Instant nowInstant() const override { return instant; }
    // The 45 seconds matter: the snooze test expects 14:17:00, which proves that the end is
    // counted from the full minute 14:07.
    FloatingDateTime current = at(2024, 5, 10, 14, 7, 45);
    Instant instant = instantAt(1715350065);
};

class CountingTrigger : public ReminderReplanTrigger {
public:
    QCoro::Task<void> replanAsLongTask() override {
        ++runs;
        co_return;
    }
    int runs = 0;
};

class UseCaseTest : public StoreFixture {
protected:
    // The clock and trigger must stay above the use cases: members are built in order of
    // declaration, and the use cases are given both when they are built.
    FixedClock fixedClock;
    CountingTrigger trigger;
    SaveEventUseCase save{store, trigger, fixedClock};
    DeleteEventUseCase remove{store, trigger, fixedClock};
    SnoozeOccurrenceUseCase snooze{store, trigger, fixedClock};
    LoadOccurrencesUseCase load{store};
    SearchEventsUseCase search{store};

    // No id means a new event. A refused draft comes back as a result without eventId; throwing
    // here keeps a test from going on with an event that was never stored.
    int saveNew(const EventDraft& draft) {
        const auto result = awaitTask(save.call(SaveEventRequest{draft, std::nullopt}));
        if (!result.eventId) throw std::runtime_error("not saved");
        return *result.eventId;
    }
    // A table name cannot be bound as a parameter, so it is put into the SQL text; pass literals
    // only.
    std::int64_t count(const char* table) { return scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))); }
    QStringList titles(const QList<CalendarEvent>& events) {
        QStringList out;
        for (const auto& e : events) out << e.title;
        return out;
    }
};

EventDraft meeting() {
    // The start is also the occurrence named by the tests that snooze a meeting, so moving it away
    // from 14:00 makes their snooze calls return nothing.
    EventDraft d = timedDraft(QStringLiteral("Reunião"), at(2024, 5, 10, 14, 0), at(2024, 5, 10, 15, 0));
    d.reminder = MinutesBeforeReminder{10};
    return d;
}

} // namespace

TEST_F(UseCaseTest, SaveNormalisesAndRefusesABrokenDraftWithoutWriting) {
    EventDraft blank = meeting();
    blank.title = QStringLiteral("   ");
    // A title of blanks alone is refused with an empty result: no row, and no re-plan asked for.
    EXPECT_EQ(awaitTask(save.call(SaveEventRequest{blank, std::nullopt})), SaveEventResult{});
    EXPECT_EQ(count("event_model"), 0);
    EXPECT_EQ(trigger.runs, 0);

    EventDraft messy = meeting();
    messy.title = QStringLiteral("  Reunião  ");
    // 14:00:42 is stored as 14:00: the save cuts the start to the minute, as it trims the title.
    messy.start = messy.start + std::chrono::seconds(42);
    const int id = saveNew(messy);
    const auto stored = awaitTask(store.findById(id));
    EXPECT_EQ(stored->title, QStringLiteral("Reunião"));
    EXPECT_EQ(stored->start, at(2024, 5, 10, 14, 0));
    EXPECT_EQ(stored->createdAt, fixedClock.instant);
    EXPECT_EQ(trigger.runs, 1);
}

TEST_F(UseCaseTest, SaveKeepsTheSnoozeOnlyWhenTimingAndReminderStay) {
    struct Case {
        const char* name;
        std::function<void(EventDraft&)> change;
        bool keepsSnooze;
    };
    const std::vector<Case> cases{
        {"titleOnly", [](EventDraft& d) { d.title = QStringLiteral("Outro"); }, true},
        {"start", [](EventDraft& d) { d.start = at(2024, 5, 10, 13, 0); }, false},
        {"end", [](EventDraft& d) { d.end = at(2024, 5, 10, 16, 0); }, false},
        {"allDay",
         [](EventDraft& d) {
             // Two fields change together here, so this case does not show which of them ends the
             // snooze.
             d.allDay = true;
             d.reminder = EventReminder{};
         },
         false},
        {"repeat", [](EventDraft& d) { d.repeat = DailyRepeat{}; }, false},
        {"reminder", [](EventDraft& d) { d.reminder = MinutesBeforeReminder{30}; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new event per case, so that a snooze kept by one case cannot show up in the next.
        const int id = saveNew(meeting());
        ASSERT_TRUE(awaitTask(snooze.call(SnoozeRequest{id, at(2024, 5, 10, 14, 0)})));
        EventDraft edited = meeting();
        c.change(edited);
        EXPECT_EQ(awaitTask(save.call(SaveEventRequest{edited, id})), SaveEventResult{id});
        const auto event = awaitTask(store.findById(id));
        EXPECT_EQ(event->snoozedUntil.has_value(), c.keepsSnooze);
        EXPECT_EQ(event->snoozedOccurrenceStart.has_value(), c.keepsSnooze);
    }
}

TEST_F(UseCaseTest, SavingAnEditOfADeletedEventCreatesANewOne) {
    const int id = saveNew(meeting());
    // Taken before the deletion and through the first uid in the table, which is right only while
    // a single event exists.
    const QString oldUid = awaitTask(dao.findByUid(awaitTask(dao.allEventUids()).first()))->uid;
    awaitTask(remove.call(id));
    const auto result = awaitTask(save.call(SaveEventRequest{meeting(), id}));
    ASSERT_TRUE(result.eventId);
    EXPECT_NE(*result.eventId, id);
    // A new uid as well as a new id: the deleted row is left as it is and not revived.
    EXPECT_NE(awaitTask(store.findById(*result.eventId))->uid, oldUid);
    // A missing id creates too.
    EXPECT_TRUE(awaitTask(save.call(SaveEventRequest{meeting(), 4242})).eventId);
}

TEST_F(UseCaseTest, AnEditRacingADeletionIsNotReportedAsSaved) {
    const int id = saveNew(meeting());
    const QString uid = awaitTask(dao.allEventUids()).first();
    const int runsBefore = trigger.runs;
    EventDraft edited = meeting();
    edited.title = QStringLiteral("Editado");
    // The save looks the event up first; the deletion (from another device) lands right after.
    QCoro::Task<SaveEventResult> saving = save.call(SaveEventRequest{edited, id});
    // QCoro tasks start running when called, so the save has already begun its lookup. Awaiting
    // the deletion first puts it between the save's read and its write.
    awaitTask(dao.softDeleteById(id, instantAt(1), QStringLiteral("9999999999999-0000-") + QString(32, u'e')));
    EXPECT_EQ(awaitTask(std::move(saving)), SaveEventResult{});
    const auto row = awaitTask(dao.findByUid(uid));
    EXPECT_TRUE(row->deletedAt.has_value());
    EXPECT_EQ(row->title, QString());
    // The update that hit a deleted row is given up; it does not fall back to inserting the edit
    // as a new event.
    EXPECT_EQ(count("event_model"), 1);
    EXPECT_EQ(trigger.runs, runsBefore);
}

TEST_F(UseCaseTest, DeleteAsksForAReplanEvenWhenNothingWasDeleted) {
    const int id = saveNew(meeting());
    const int before = trigger.runs;
    awaitTask(remove.call(id));
    EXPECT_FALSE(awaitTask(store.findById(id)));
    awaitTask(remove.call(777));
    // Both calls count, though id 777 does not exist: the use case asks for a re-plan whether or
    // not a row changed.
    EXPECT_EQ(trigger.runs, before + 2);
}

TEST_F(UseCaseTest, SnoozeEndsTenMinutesAfterTheCurrentMinuteWithoutTouchingSync) {
    const int id = saveNew(meeting());
    exec(QStringLiteral("DELETE FROM sync_outbox"));
    const auto before = awaitTask(dao.findById(id));
    const auto end = awaitTask(snooze.call(SnoozeRequest{id, at(2024, 5, 10, 14, 0)}));
    EXPECT_EQ(end, at(2024, 5, 10, 14, 17, 0));
    const auto after = awaitTask(dao.findById(id));
    EXPECT_EQ(after->snoozedUntil, at(2024, 5, 10, 14, 17));
    EXPECT_EQ(after->snoozedOccurrenceStartAt, at(2024, 5, 10, 14, 0));
    EXPECT_EQ(after->hlc, before->hlc);
    EXPECT_EQ(after->updatedAt, before->updatedAt);
    EXPECT_EQ(count("sync_outbox"), 0);
    EXPECT_FALSE(awaitTask(snooze.call(SnoozeRequest{9999, at(2024, 5, 10, 14, 0)})));
}

TEST_F(UseCaseTest, SnoozeOfAMomentThatStartsNoOccurrenceChangesNothing) {
    // Weekly on Monday and Friday from Friday 10 May to Friday 31 May, 09:00.
    EventDraft weekly = timedDraft(QStringLiteral("Treino"), at(2024, 5, 10, 9), at(2024, 5, 10, 10));
    weekly.repeat = WeeklyRepeat({1, 5}, at(2024, 5, 31));
    const int id = saveNew(weekly);
    const auto before = awaitTask(dao.findById(id));
    const int runs = trigger.runs;
    // In turn: one second after a real start, a Monday before the series begins, a Monday after
    // its last date of 31 May, and a Wednesday, which is not one of its days.
    for (const FloatingDateTime moment : {at(2024, 5, 13, 9, 0, 1), at(2024, 5, 6, 9), at(2024, 6, 3, 9), at(2024, 5, 15, 9)}) {
        EXPECT_FALSE(awaitTask(snooze.call(SnoozeRequest{id, moment}))) << floatingIsoText(moment).toStdString();
    }
    EXPECT_EQ(awaitTask(dao.findById(id)), before);
    EXPECT_EQ(trigger.runs, runs);
    // The same event accepts Monday 13 May 09:00, so the refusals above come from the moments, not
    // from the event.
    EXPECT_TRUE(awaitTask(snooze.call(SnoozeRequest{id, at(2024, 5, 13, 9)})));
}

TEST_F(UseCaseTest, LoadKeepsOnlyEventsWithAnOccurrenceInTheRange) {
    EventDraft daily = timedDraft(QStringLiteral("Diário"), at(2024, 4, 20, 8), at(2024, 4, 20, 9));
    daily.repeat = DailyRepeat{};
    saveNew(daily);
    EventDraft ended = timedDraft(QStringLiteral("Acabou"), at(2024, 4, 20, 8), at(2024, 4, 20, 9));
    // The last date is the day before the range, and its occurrence ends at 09:00 that day.
    ended.repeat = DailyRepeat{at(2024, 5, 9)};
    saveNew(ended);
    // Weekly on Sunday only: a candidate of the stored pre-filter, but no occurrence on Friday 10 May.
    EventDraft sundays = timedDraft(QStringLiteral("Domingo"), at(2024, 4, 21, 8), at(2024, 4, 21, 9));
    sundays.repeat = WeeklyRepeat({7});
    saveNew(sundays);
    saveNew(timedDraft(QStringLiteral("Hoje"), at(2024, 5, 10, 7), at(2024, 5, 10, 7, 30)));
    const auto result = awaitTask(load.call(DateRange{at(2024, 5, 10), at(2024, 5, 11)}));
    EXPECT_EQ(titles(result.events), (QStringList{QStringLiteral("Diário"), QStringLiteral("Hoje")}));
}

TEST_F(UseCaseTest, SearchFoldsTheQueryAndNeedsATerm) {
    saveNew(timedDraft(QStringLiteral("Café com Ana"), at(2024, 5, 10, 8), at(2024, 5, 10, 9)));
    saveNew(timedDraft(QStringLiteral("Almoço"), at(2024, 5, 10, 12), at(2024, 5, 10, 13)));
    EXPECT_TRUE(awaitTask(search.call(QStringLiteral("  "))).isEmpty());
    EXPECT_EQ(titles(awaitTask(search.call(QStringLiteral("Café café")))), QStringList{QStringLiteral("Café com Ana")});
    EXPECT_EQ(titles(awaitTask(search.call(QStringLiteral("ana CAFE")))), QStringList{QStringLiteral("Café com Ana")});
    // Both words exist, but in different events; a match needs all terms in one event.
    EXPECT_TRUE(awaitTask(search.call(QStringLiteral("cafe almoco"))).isEmpty());
}

TEST_F(UseCaseTest, ASaveInsideABatchReplansOnlyAfterTheCommit) {
    TransactionRunner runner(db);
    int runsInside = -1;
    std::function<QCoro::Task<void>()> work = [&]() -> QCoro::Task<void> {
        return [](SaveEventUseCase& s, CountingTrigger& t, int& inside) -> QCoro::Task<void> {
            QCoro::Task<SaveEventResult> first = s.call(SaveEventRequest{meeting(), std::nullopt});
            co_await first;
            QCoro::Task<SaveEventResult> second = s.call(SaveEventRequest{meeting(), std::nullopt});
            co_await second;
            // Read before the commit; starting from -1 tells 'no run yet' apart from 'never got
            // here'.
            inside = t.runs;
        }(save, trigger, runsInside);
    };
    awaitTask(runner.run<void>(work));
    EXPECT_EQ(runsInside, 0);
    EXPECT_EQ(trigger.runs, 2);
    EXPECT_EQ(count("event_model"), 2);
}

TEST_F(UseCaseTest, AStoreFailureReachesTheCallerAndAsksForNoReplan) {
    exec(QStringLiteral("CREATE TRIGGER no_events BEFORE INSERT ON event_model BEGIN SELECT RAISE(ABORT, 'full'); END"));
    EXPECT_THROW(awaitTask(save.call(SaveEventRequest{meeting(), std::nullopt})), std::exception);
    EXPECT_EQ(trigger.runs, 0);
    EXPECT_EQ(count("sync_outbox"), 0);
}
