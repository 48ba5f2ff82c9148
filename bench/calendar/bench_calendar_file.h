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
    std::optional<std::string> notes;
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
                             "repeat, weekdays, repeat_until, notes, reminder_minutes, created_at, updated_at, hlc) "
                             "VALUES (?, ?, ?, ?, 'blue', ?, ?, ?, ?, ?, ?, ?, 10, 1700000000, 1700000000, '')");
    int i = 0;
    for (const Row& row : rows) {
        const QString title = QStringLiteral("Reunião de equipe %1").arg(i);
        const QString location = QStringLiteral("Sala %1").arg(i % 40);
        insert.bind(1, QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0')).toStdString());
        insert.bind(2, title.toStdString());
        insert.bind(3, location.toStdString());
        const std::optional<QString> notes =
            row.notes ? std::optional<QString>(QString::fromStdString(*row.notes)) : std::nullopt;
        insert.bind(4, buildSearchText(title, notes, location).toStdString());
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
        if (row.notes)
            insert.bind(11, *row.notes);
        else
            insert.bind(11);
        insert.exec();
        insert.reset();
        ++i;
    }
    tx.commit();
    db.exec("ANALYZE");
}

// 10,000 events: 70 % one-off within a year of `today` (seconds of its floating midnight; a fifth
// all-day, some over several days), 30 % repeating of every kind started up to 30 years ago, two
// in three without a last date. Another `count` keeps the mix and the span: 100,000 make every
// week ten times as dense.
inline std::vector<Row> mixedCalendar(std::int64_t today, int count = 10000)
{
    std::mt19937 rng(42);
    std::vector<Row> rows;
    rows.reserve(size_t(count));
    for (int id = 1; id <= count; ++id) {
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

// 100,000 events over the 28 years up to a year after `today`: the 10,000 of mixedCalendar, so
// the weeks around today are as dense as there, and a history of 90,000 more, nine in ten one-off
// events spread evenly (about 60 a week), one in ten a series that ended years ago.
inline std::vector<Row> spreadCalendar(std::int64_t today)
{
    std::vector<Row> rows = mixedCalendar(today);
    std::mt19937 rng(28);
    const std::int64_t firstDay = today - std::int64_t(27 * 365) * 86400;
    for (int id = 1; id <= 90000; ++id) {
        Row row;
        row.allDay = rng() % 8 == 0;
        const bool series = id % 10 == 0;
        // Series start at least three years before today and last up to a year.
        const std::int64_t span = series ? 24 * 365 : 28 * 365;
        const std::int64_t day = firstDay + std::int64_t(rng() % span) * 86400;
        row.start = row.allDay ? day : day + (7 * 60 + std::int64_t(rng() % (12 * 60))) * 60;
        row.end = row.allDay ? day + std::int64_t(rng() % 2) * 86400 : row.start + (30 + std::int64_t(rng() % 120)) * 60;
        if (series) {
            static const char* kinds[] = {"daily", "weekly", "monthly", "yearly"};
            const int kind = int(rng() % 4);
            row.repeat = kinds[kind];
            if (kind == 1)
                row.weekdays = "[2,4]";
            row.until = day + std::int64_t(30 + rng() % 335) * 86400;
        }
        rows.push_back(row);
    }
    return rows;
}

// Words in the notes of every i-th row (from 0) so that one search term matches a known share of
// a calendar: "auditoria" one in 1,000, "consulta" 7 in 100, "projeto" 7 in 10 (10, 700 and 7,000
// of the 10,000-event calendar).
inline void addSearchWords(std::vector<Row>& rows)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string notes;
        if (i % 1000 == 0)
            notes += "auditoria ";
        if (i % 100 < 7)
            notes += "consulta ";
        if (i % 10 < 7)
            notes += "projeto";
        if (!notes.empty())
            rows[i].notes = notes;
    }
}

} // namespace orvanta::bench
