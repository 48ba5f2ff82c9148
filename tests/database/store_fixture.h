/*
 * Builds everything from a temporary database file up to an event store, with the time under the
 * control of the test. The DAO and the recorder share one database; the tracker joins the recorder
 * to the hybrid clock, and the store works through DAO and tracker. Tests derive from the fixture,
 * act on the store and check the tables with the SQL helpers.
 */
#pragma once
// A real database file in a temp dir with everything the event store needs around it.
#include "database/app_database.h"
#include "database/change_recorder.h"
#include "database/event_mapping.h"
#include "database/event_store.h"
#include "database/events_dao.h"
#include "database/local_change_tracker.h"
#include "events/event_draft.h"
#include "sync/hlc/hlc_clock.h"
#include "tests/database/db_test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvanta::testing {

inline FloatingDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return floatingDateTime(y, mo, d, h, mi, s);
}

inline EventDraft timedDraft(const QString& title, FloatingDateTime start, FloatingDateTime end) {
    EventDraft draft;
    draft.title = title;
    draft.start = start;
    draft.end = end;
    return draft;
}

inline Instant instantAt(std::int64_t unixSeconds) { return Instant{std::chrono::seconds{unixSeconds}}; }

class StoreFixture : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("orvanta.sqlite")); }

    // Throws when there is no row or the first column holds no 64-bit integer, so a wrong query is
    // not mistaken for 0.
    std::int64_t scalar(const QString& sql, SqlParams params = {}) {
        const auto rows = awaitTask(db.select(sql, std::move(params)));
        if (rows.empty() || rows[0].empty()) throw std::runtime_error("no value");
        if (const auto* v = std::get_if<std::int64_t>(&rows[0][0])) return *v;
        throw std::runtime_error("not an integer");
    }
    std::vector<SqlRow> rows(const QString& sql, SqlParams params = {}) { return awaitTask(db.select(sql, std::move(params))); }
    void exec(const QString& sql, SqlParams params = {}) { awaitTask(db.execute(sql, std::move(params))); }

    // Must stay above db, whose initializer calls path().
    QTemporaryDir dir;
    AppDatabase db{path()};
    // Read at each call through the captured this, as outboxNow is: assigning it moves the time.
    std::int64_t wallMicros = 1'700'000'000'000'000;
    HlcClock clock{[this] { return std::chrono::sys_time<std::chrono::microseconds>(std::chrono::microseconds(wallMicros)); },
                   QStringLiteral("0123456789abcdef0123456789abcdef")};
    std::int64_t outboxNow = 1'700'000'000'000;
    ChangeRecorder recorder{db, [this] { return outboxNow; }};
    LocalChangeTracker tracker{clock, recorder};
    EventsDao dao{db};
    EventStore store{dao, tracker};
};

} // namespace orvanta::testing
