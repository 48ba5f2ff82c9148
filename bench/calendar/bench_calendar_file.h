#pragma once
// The calendar the benchmarks load: event rows written straight into a database file through SQL
// (set-up must stay quick), and the mixed calendar of 10,000 events around a given day.
#include "database/app_database.h"
#include "database/event_mapping.h"

#include <QEventLoop>
#include <SQLiteCpp/SQLiteCpp.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace orvanta::bench {

struct Row {
    bool allDay = false;
    std::int64_t start = 0;
    std::int64_t end = 0;
    const char* repeat = "none";
    std::optional<std::string> weekdays;
    std::optional<std::int64_t> until;
};

namespace detail {
inline QCoro::Task<void> createSchema(AppDatabase& db, bool* done, QEventLoop* loop)
{
    QCoro::Task<std::vector<SqlRow>> q = db.select(QStringLiteral("SELECT 1"));
    co_await q;
    *done = true;
    loop->quit();
}
} // namespace detail

// A new database file at `path` (its folder must exist) holding the rows, with statistics.
inline void writeCalendar(const QString& path, const std::vector<Row>& rows)
{
    {
        AppDatabase schema(path); // creates the schema
        QEventLoop loop;
        bool done = false;
        auto task = detail::createSchema(schema, &done, &loop);
        if (!done)
            loop.exec();
    }
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    SQLite::Transaction tx(db);
    SQLite::Statement insert(db,
                             "INSERT INTO event_model (uid, title, location, search_text, color, all_day, start_at, end_at, "
                             "repeat, weekdays, repeat_until, reminder_minutes, created_at, updated_at, hlc) "
                             "VALUES (?, ?, ?, ?, 'blue', ?, ?, ?, ?, ?, ?, 10, 1700000000, 1700000000, '')");
    int i = 0;
    for (const Row& row : rows) {
        const QString title = QStringLiteral("Reunião de equipe %1").arg(i);
        const QString location = QStringLiteral("Sala %1").arg(i % 40);
        insert.bind(1, QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0')).toStdString());
        insert.bind(2, title.toStdString());
        insert.bind(3, location.toStdString());
        insert.bind(4, buildSearchText(title, std::nullopt, location).toStdString());
        insert.bind(5, row.allDay ? 1 : 0);
        insert.bind(6, static_cast<int64_t>(row.start));
        insert.bind(7, static_cast<int64_t>(row.end));
        insert.bind(8, row.repeat);
        if (row.weekdays)
            insert.bind(9, *row.weekdays);
        else
            insert.bind(9);
        if (row.until)
            insert.bind(10, static_cast<int64_t>(*row.until));
        else
            insert.bind(10);
        insert.exec();
        insert.reset();
        ++i;
    }
    tx.commit();
    db.exec("ANALYZE");
}

// 10,000 events: 70 % one-off within a year of `today` (seconds of its floating midnight; a fifth
// all-day, some over several days), 30 % repeating of every kind started up to 30 years ago, two
// in three without a last date.
inline std::vector<Row> mixedCalendar(std::int64_t today)
{
    std::mt19937 rng(42);
    std::vector<Row> rows;
    for (int id = 1; id <= 10000; ++id) {
        Row row;
        const bool repeating = id % 10 < 3;
        row.allDay = rng() % 5 == 0;
        const std::int64_t dayOffset = repeating ? -std::int64_t(rng() % (30 * 365)) : std::int64_t(rng() % 730) - 365;
        const std::int64_t day = today + dayOffset * 86400;
        row.start = row.allDay ? day : day + (6 * 60 + std::int64_t(rng() % (14 * 60))) * 60;
        row.end = row.allDay ? day + std::int64_t(rng() % 3) * 86400 : row.start + (15 + std::int64_t(rng() % 180)) * 60;
        if (repeating) {
            static const char* kinds[] = {"daily", "weekly", "monthly", "yearly"};
            const int kind = int(rng() % 4);
            row.repeat = kinds[kind];
            if (kind == 1)
                row.weekdays = "[1,3,5]";
            if (rng() % 3 == 0)
                row.until = day + std::int64_t(400 + rng() % 4000) * 86400;
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace orvanta::bench
