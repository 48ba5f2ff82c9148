#include "database/events_dao.h"

#include "database/event_mapping.h"
#include "database/schema.h"
#include "database/sql_connection.h"
#include "events/occurrences.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cstring>
#include <limits>

namespace orvanta {

namespace {

const QString eventTable = QStringLiteral("event_model");
const QString completionTable = QStringLiteral("event_completion_model");

const std::string columnList =
    "\"id\", \"uid\", \"title\", \"notes\", \"location\", \"search_text\", \"color\", \"all_day\", \"start_at\", "
    "\"end_at\", \"repeat\", \"weekdays\", \"repeat_until\", \"reminder_minutes\", \"reminder_days_before\", "
    "\"snoozed_until\", \"snoozed_occurrence_start_at\", \"created_at\", \"updated_at\", \"hlc\", \"deleted_at\"";
const std::string selectColumns = "SELECT " + columnList + " FROM \"event_model\" ";

const std::string liveOrder = " ORDER BY \"start_at\" ASC, \"id\" ASC";

[[noreturn]] void nullInNotNull(const char* column) {
    throw std::runtime_error(std::string("NULL in the NOT NULL column ") + column);
}

QString textAt(SQLite::Statement& st, int i, const char* name) {
    const SQLite::Column col = st.getColumn(i);
    if (col.isNull()) nullInNotNull(name);
    return QString::fromUtf8(col.getText(), col.getBytes());
}
std::optional<QString> optTextAt(SQLite::Statement& st, int i) {
    const SQLite::Column col = st.getColumn(i);
    if (col.isNull()) return std::nullopt;
    return QString::fromUtf8(col.getText(), col.getBytes());
}
std::int64_t intAt(SQLite::Statement& st, int i, const char* name) {
    const SQLite::Column col = st.getColumn(i);
    if (col.isNull()) nullInNotNull(name);
    return col.getInt64();
}
std::optional<std::int64_t> optIntAt(SQLite::Statement& st, int i) {
    const SQLite::Column col = st.getColumn(i);
    if (col.isNull()) return std::nullopt;
    return col.getInt64();
}
std::optional<int> optSmallIntAt(SQLite::Statement& st, int i) {
    const auto v = optIntAt(st, i);
    if (!v) return std::nullopt;
    return int(*v);
}

EventModelData readRow(SQLite::Statement& st) {
    EventModelData row;
    row.id = int(intAt(st, 0, "id"));
    row.uid = textAt(st, 1, "uid");
    row.title = textAt(st, 2, "title");
    row.notes = optTextAt(st, 3);
    row.location = optTextAt(st, 4);
    row.searchText = textAt(st, 5, "search_text");
    row.color = textAt(st, 6, "color");
    row.allDay = intAt(st, 7, "all_day") != 0;
    row.startAt = FloatingTimeConverter::fromSeconds(intAt(st, 8, "start_at"));
    row.endAt = FloatingTimeConverter::fromSeconds(intAt(st, 9, "end_at"));
    row.repeat = textAt(st, 10, "repeat");
    row.weekdays = optTextAt(st, 11);
    row.repeatUntil = FloatingTimeConverter::fromSql(optIntAt(st, 12));
    row.reminderMinutes = optSmallIntAt(st, 13);
    row.reminderDaysBefore = optSmallIntAt(st, 14);
    row.snoozedUntil = FloatingTimeConverter::fromSql(optIntAt(st, 15));
    row.snoozedOccurrenceStartAt = FloatingTimeConverter::fromSql(optIntAt(st, 16));
    row.createdAt = instantFromSeconds(intAt(st, 17, "created_at"));
    row.updatedAt = instantFromSeconds(intAt(st, 18, "updated_at"));
    row.hlc = textAt(st, 19, "hlc");
    if (const auto deleted = optIntAt(st, 20)) row.deletedAt = instantFromSeconds(*deleted);
    return row;
}

// `tableHint` goes right after the table's name (such as NOT INDEXED).
QList<EventModelData> selectLive(SqlConnection& c, const std::string& extraCondition, const SqlParams& params,
                                 const std::string& tableHint = std::string(), std::optional<int> limit = std::nullopt) {
    std::string sql = selectColumns + tableHint + (tableHint.empty() ? "" : " ") + "WHERE \"deleted_at\" IS NULL";
    if (!extraCondition.empty()) sql += " AND (" + extraCondition + ")";
    sql += liveOrder;
    if (limit) sql += " LIMIT " + std::to_string(std::max(0, *limit));
    QList<EventModelData> rows;
    c.forEachRow(sql, params, [&rows](SQLite::Statement& st) { rows.append(readRow(st)); });
    return rows;
}

std::optional<EventModelData> firstOrNull(SqlConnection& c, const std::string& sql, const SqlParams& params) {
    std::optional<EventModelData> row;
    c.forEachRow(sql, params, [&row](SQLite::Statement& st) {
        if (!row) row = readRow(st);
    });
    return row;
}

QString likePattern(const QString& term) {
    QString escaped = term;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'%', QStringLiteral("\\%"));
    escaped.replace(u'_', QStringLiteral("\\_"));
    return u'%' + escaped + u'%';
}

// The index query for the terms it can find: each one a quoted phrase (a quote inside doubled, so
// no character of a term is read as query syntax), all of them required. Terms shorter than a
// trigram, and terms holding a NUL that SQLite's LIKE would read as their end, are left to the
// LIKE tests; no such term at all gives the empty text.
QString searchIndexQuery(const QStringList& terms) {
    QStringList phrases;
    for (const QString& term : terms) {
        if (term.toUcs4().size() < kSearchIndexMinTermLength || term.contains(QChar(u'\0'))) continue;
        QString phrase = term;
        phrase.replace(u'"', QStringLiteral("\"\""));
        phrases << u'"' + phrase + u'"';
    }
    return phrases.join(QStringLiteral(" AND "));
}

std::string placeholders(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += i ? ",?" : "?";
    return out;
}

// Runs a worker job through the database with every temporary named (see app_database.cpp).
template <typename R>
QCoro::Task<R> runJob(AppDatabase& db, std::function<R(SqlConnection&)> job) {
    QCoro::Task<R> task = db.run<R>(std::move(job));
    if constexpr (std::is_void_v<R>)
        co_await task;
    else
        co_return co_await task;
}

} // namespace

// ---- worker-side operations ----

std::optional<EventModelData> EventsDao::Sync::findById(SqlConnection& c, int id) {
    SqlParams params{std::int64_t(id)};
    return firstOrNull(c, selectColumns + "WHERE \"id\" = ? AND \"deleted_at\" IS NULL", params);
}

std::optional<EventModelData> EventsDao::Sync::findByUid(SqlConnection& c, const QString& uid) {
    SqlParams params{uid};
    return firstOrNull(c, selectColumns + "WHERE \"uid\" = ?", params);
}

int EventsDao::Sync::insert(SqlConnection& c, const EventModelCompanion& companion) {
    checkCompanion(companion, true);
    const auto columns = toColumns(companion);
    std::string sql = "INSERT INTO \"event_model\" ";
    SqlParams params;
    if (columns.empty()) {
        sql += "DEFAULT VALUES";
    } else {
        std::string names;
        for (const auto& [name, value] : columns) {
            names += names.empty() ? "" : ", ";
            names += std::string("\"") + name + "\"";
            params.push_back(value);
        }
        sql += "(" + names + ") VALUES (" + placeholders(columns.size()) + ")";
    }
    c.execute(sql, params);
    c.announce(eventTable, TableChangeKind::insert);
    return int(c.lastInsertRowId());
}

void EventsDao::Sync::insertMany(SqlConnection& c, const std::vector<EventModelCompanion>& companions) {
    // One statement for each run of rows that write the same columns: the search index is
    // brought up to date once per statement, not once per row. A row without columns goes alone.
    constexpr std::size_t kMaxParameters = 32000;
    std::size_t from = 0;
    while (from < companions.size()) {
        checkCompanion(companions[from], true);
        const auto first = toColumns(companions[from]);
        if (first.empty()) {
            insert(c, companions[from]);
            ++from;
            continue;
        }
        std::string names;
        for (const auto& [name, value] : first) {
            names += names.empty() ? "" : ", ";
            names += std::string("\"") + name + "\"";
        }
        const std::string row = "(" + placeholders(first.size()) + ")";
        const std::size_t maxRows = std::max<std::size_t>(1, kMaxParameters / first.size());
        std::string sql = "INSERT INTO \"event_model\" (" + names + ") VALUES ";
        SqlParams params;
        std::size_t rows = 0;
        std::size_t next = from;
        while (next < companions.size() && rows < maxRows) {
            if (next > from) checkCompanion(companions[next], true);
            const auto columns = next == from ? first : toColumns(companions[next]);
            const bool sameColumns = std::equal(columns.begin(), columns.end(), first.begin(), first.end(),
                                                [](const auto& a, const auto& b) { return std::strcmp(a.first, b.first) == 0; });
            if (!sameColumns) break;
            sql += rows ? "," + row : row;
            for (const auto& [name, value] : columns) params.push_back(value);
            ++rows;
            ++next;
        }
        c.execute(sql, params);
        from = next;
    }
    if (!companions.empty()) c.announce(eventTable, TableChangeKind::insert);
}

void EventsDao::Sync::updateById(SqlConnection& c, int id, const EventModelCompanion& companion) {
    checkCompanion(companion, false);
    const auto columns = toColumns(companion);
    if (columns.empty()) return;
    std::string sql = "UPDATE \"event_model\" SET ";
    SqlParams params;
    bool first = true;
    for (const auto& [name, value] : columns) {
        sql += first ? "" : ", ";
        first = false;
        sql += std::string("\"") + name + "\" = ?";
        params.push_back(value);
    }
    sql += " WHERE \"id\" = ?";
    params.push_back(std::int64_t(id));
    if (c.execute(sql, params) > 0) c.announce(eventTable, TableChangeKind::update);
}

void EventsDao::Sync::updateMany(SqlConnection& c, const std::vector<std::pair<int, EventModelCompanion>>& updates) {
    // As insertMany: one statement per run of rows that write the same columns, so the search
    // index is brought up to date once per statement.
    constexpr std::size_t kMaxParameters = 32000;
    int changed = 0;
    std::size_t from = 0;
    while (from < updates.size()) {
        checkCompanion(updates[from].second, false);
        const auto first = toColumns(updates[from].second);
        if (first.empty()) {
            ++from;
            continue;
        }
        std::string assignments;
        for (std::size_t i = 0; i < first.size(); ++i) {
            assignments += i ? ", " : "";
            assignments += std::string("\"") + first[i].first + "\" = v.column" + std::to_string(i + 2);
        }
        const std::string row = "(?," + placeholders(first.size()) + ")";
        const std::size_t maxRows = std::max<std::size_t>(1, kMaxParameters / (first.size() + 1));
        std::string values;
        SqlParams params;
        std::size_t rows = 0;
        std::size_t next = from;
        while (next < updates.size() && rows < maxRows) {
            if (next > from) checkCompanion(updates[next].second, false);
            const auto columns = next == from ? first : toColumns(updates[next].second);
            const bool sameColumns = std::equal(columns.begin(), columns.end(), first.begin(), first.end(),
                                                [](const auto& a, const auto& b) { return std::strcmp(a.first, b.first) == 0; });
            if (!sameColumns) break;
            values += rows ? "," + row : row;
            params.push_back(std::int64_t(updates[next].first));
            for (const auto& [name, value] : columns) params.push_back(value);
            ++rows;
            ++next;
        }
        changed += c.execute("UPDATE \"event_model\" SET " + assignments + " FROM (VALUES " + values +
                                 ") AS v WHERE \"event_model\".\"id\" = v.column1",
                             params);
        from = next;
    }
    if (changed > 0) c.announce(eventTable, TableChangeKind::update);
}

void EventsDao::Sync::softDeleteById(SqlConnection& c, int id, Instant deletedAt, const QString& hlc) {
    c.atomically([&] {
        SqlParams params{std::int64_t(id)};
        if (c.execute("DELETE FROM \"event_completion_model\" WHERE \"event_id\" = ?", params) > 0)
            c.announce(completionTable, TableChangeKind::delete_);
        updateById(c, id, tombstoneCompanion(deletedAt, hlc));
    });
}

EventModelCompanion EventsDao::tombstoneCompanion(Instant deletedAt, const QString& hlc) {
    EventModelCompanion c;
    c.title = QString();
    c.searchText = QString();
    c.notes = Value<QString>::null();
    c.location = Value<QString>::null();
    c.snoozedUntil = Value<FloatingDateTime>::null();
    c.snoozedOccurrenceStartAt = Value<FloatingDateTime>::null();
    c.hlc = hlc;
    c.deletedAt = deletedAt;
    return c;
}

// ---- awaitable operations ----

QCoro::Task<QList<EventModelData>> EventsDao::allLive() {
    std::function<QList<EventModelData>(SqlConnection&)> job = [](SqlConnection& c) {
        return selectLive(c, std::string(), {});
    };
    auto task = runJob(database_, std::move(job));
    co_return co_await task;
}

QCoro::Task<bool> EventsDao::anyLive() {
    std::function<bool(SqlConnection&)> job = [](SqlConnection& c) {
        bool found = false;
        c.forEachRow("SELECT 1 FROM \"event_model\" WHERE \"deleted_at\" IS NULL LIMIT 1", {},
                     [&found](SQLite::Statement&) { found = true; });
        return found;
    };
    auto task = runJob(database_, std::move(job));
    co_return co_await task;
}

QCoro::Task<std::optional<EventModelData>> EventsDao::findById(int id) {
    std::function<std::optional<EventModelData>(SqlConnection&)> job = [id](SqlConnection& c) { return Sync::findById(c, id); };
    auto task = runJob(database_, std::move(job));
    co_return co_await task;
}

QCoro::Task<std::optional<EventModelData>> EventsDao::findByUid(QString uid) {
    std::function<std::optional<EventModelData>(SqlConnection&)> job = [uid](SqlConnection& c) {
        return Sync::findByUid(c, uid);
    };
    auto task = runJob(database_, std::move(job));
    co_return co_await task;
}

namespace {

// The statement of inRange; parameters ?1 = to, ?2 = from - 1 day, ?3 = from - 2 days,
// ?4 = from - 1 day - kLongEventSpanSeconds (in floating seconds).
const std::string& rangeSql() {
    // What may meet [from, to): a day of slack on each side for the day arithmetic of the
    // occurrence test that follows, two for a series' occurrences. The unary + keeps SQLite from
    // answering the long part through the start index.
    static const std::string candidate =
        "(+\"start_at\" < ?1 AND ((\"repeat\" = 'none' AND \"end_at\" >= ?2) OR (NOT (\"repeat\" = 'none') "
        "AND (\"repeat_until\" IS NULL OR \"repeat_until\" + \"end_at\" - \"start_at\" >= ?3))))";
    // Short one-off events through their start (they began at most the long span before the slack),
    // long ones and series through the index of where they end: never every earlier row. No ORDER
    // BY: without statistics SQLite would rather walk the start index in order than sort.
    static const std::string sql =
        selectColumns + "WHERE \"deleted_at\" IS NULL AND \"repeat\" = 'none' AND \"start_at\" >= ?4 AND " +
        "\"start_at\" < ?1 AND \"end_at\" - \"start_at\" <= " + std::to_string(kLongEventSpanSeconds) + " AND " +
        candidate + " UNION ALL " + selectColumns + "WHERE \"deleted_at\" IS NULL AND " + longEventCondition() +
        " AND " + eventReachExpression() + " >= ?3 AND " + candidate;
    return sql;
}

// A limited search first walks the rows in start order, testing each, up to the start of the
// kSearchWalkRows-th row: a common term fills its first page from a few rows, however long the
// calendar's history, and a rare one costs at most that many rows before the index is asked.
constexpr int kSearchWalkRows = 512;

// The first `limit` live rows matching every term among the rows that start no later than the
// kSearchWalkRows-th row (deleted rows counted), in start order, then id; and whether those
// rows are the whole table.
std::pair<QList<EventModelData>, bool> searchEarliestRows(SqlConnection& c, const QStringList& terms, int limit) {
    std::int64_t cut = std::numeric_limits<std::int64_t>::max();
    bool whole = true;
    c.forEachRow("SELECT \"start_at\" FROM \"event_model\" INDEXED BY event_model_start_at ORDER BY \"start_at\" LIMIT 1 "
                 "OFFSET " + std::to_string(kSearchWalkRows - 1),
                 {}, [&](SQLite::Statement& st) {
                     cut = st.getColumn(0).getInt64();
                     whole = false;
                 });
    std::string condition = "\"start_at\" <= ?";
    SqlParams params{cut};
    for (const QString& term : terms) {
        condition += " AND \"search_text\" LIKE ? ESCAPE '\\'";
        params.push_back(likePattern(term));
    }
    // Along the index of starts, which gives the rows in the search's order: the walk ends at the
    // `limit`-th match.
    return {selectLive(c, condition, params, "INDEXED BY event_model_start_at", limit), whole};
}

// The live rows matching every term, in start order (the first `limit` of them with a limit).
QList<EventModelData> searchRows(SqlConnection& c, const QStringList& terms, std::optional<int> limit) {
    if (limit && *limit > 0) {
        // When the earliest rows hold the whole first page, it is the first `limit` matches overall.
        auto [earliest, whole] = searchEarliestRows(c, terms, *limit);
        if (whole || earliest.size() >= *limit) return earliest;
    }
    std::string condition = "1";
    SqlParams params;
    // The trigram index narrows the rows to those that hold every long enough term (in any
    // case); the LIKE tests decide, so the index can only save work, never change the answer.
    if (const QString match = searchIndexQuery(terms); !match.isEmpty()) {
        condition += " AND \"id\" IN (SELECT rowid FROM \"event_model_search\" WHERE \"event_model_search\" MATCH ?)";
        params.push_back(match);
    }
    for (const QString& term : terms) {
        condition += " AND \"search_text\" LIKE ? ESCAPE '\\'";
        params.push_back(likePattern(term));
    }
    // Never in the order of the start index: that walk would fetch every row one at a time.
    // The rows come by their ids from the trigram index, or from one pass over the table when
    // no term is long enough for it, and the matches are sorted.
    return selectLive(c, condition, params, "NOT INDEXED", limit);
}

// Every notification of a row fires less than two days after its reach (reminderReachExpression):
// rows whose reach lies three days or more before now can no longer remind.
constexpr std::int64_t kReminderReachSlackSeconds = 3 * 86400;

// The live rows that may still remind at or after `now` (floating seconds), in start order. No
// ORDER BY, which could make SQLite walk the start index instead of the reach index.
QList<EventModelData> reminderCandidateRows(SqlConnection& c, std::int64_t now) {
    static const std::string sql = selectColumns + "WHERE \"deleted_at\" IS NULL AND " + reminderReachExpression() + " >= ?";
    const SqlParams params{now - kReminderReachSlackSeconds};
    QList<EventModelData> rows;
    c.forEachRow(sql, params, [&rows](SQLite::Statement& st) { rows.append(readRow(st)); });
    std::sort(rows.begin(), rows.end(), [](const EventModelData& a, const EventModelData& b) {
        return a.startAt != b.startAt ? a.startAt < b.startAt : a.id < b.id;
    });
    return rows;
}

// The live rows that may have an occurrence in [from, to), in start order (floating seconds).
QList<EventModelData> rangeRows(SqlConnection& c, std::int64_t f, std::int64_t t) {
    const SqlParams params{t, f - 86400, f - 172800, f - 86400 - kLongEventSpanSeconds};
    QList<EventModelData> rows;
    c.forEachRow(rangeSql(), params, [&rows](SQLite::Statement& st) { rows.append(readRow(st)); });
    std::sort(rows.begin(), rows.end(), [](const EventModelData& a, const EventModelData& b) {
        return a.startAt != b.startAt ? a.startAt < b.startAt : a.id < b.id;
    });
    return rows;
}

} // namespace

QCoro::Task<QList<EventModelData>> EventsDao::inRange(FloatingDateTime from, FloatingDateTime to) {
    const std::int64_t f = floatingSeconds(from);
    const std::int64_t t = floatingSeconds(to);
    std::function<QList<EventModelData>(SqlConnection&)> job = [f, t](SqlConnection& c) { return rangeRows(c, f, t); };
    auto task = runJob(database_, std::move(job));
    co_return co_await task;
}

QCoro::Task<QList<EventModelData>> EventsDao::search(QStringList terms, std::optional<int> limit) {
    if (terms.isEmpty()) co_return QList<EventModelData>{};
    std::function<QList<EventModelData>(SqlConnection&)> job = [terms, limit](SqlConnection& c) {
        return searchRows(c, terms, limit);
    };
    auto task = runJob(database_, std::move(job));
    co_return co_await task;
}

// The rows read and made into events on the worker: the window's thread only receives them.
QCoro::Task<QList<CalendarEvent>> EventsDao::inRangeEvents(FloatingDateTime from, FloatingDateTime to) {
    const std::int64_t f = floatingSeconds(from);
    const std::int64_t t = floatingSeconds(to);
    std::function<QList<CalendarEvent>(SqlConnection&)> job = [f, t](SqlConnection& c) {
        return calendarEventsFromRows(rangeRows(c, f, t));
    };
    auto task = runJob(database_, std::move(job));
    co_return co_await task;
}

QCoro::Task<QList<CalendarEvent>> EventsDao::occurringEvents(FloatingDateTime from, FloatingDateTime to) {
    const std::int64_t f = floatingSeconds(from);
    const std::int64_t t = floatingSeconds(to);
    std::function<QList<CalendarEvent>(SqlConnection&)> job = [f, t, from, to](SqlConnection& c) {
        // Not reserved for every candidate: the list is kept (read ahead) and most series of a
        // short range have no occurrence in it.
        const QList<EventModelData> rows = rangeRows(c, f, t);
        QList<CalendarEvent> events;
        for (const EventModelData& row : rows) {
            CalendarEvent event = calendarEventFromRow(row);
            if (occursInRange(event, from, to)) events.append(std::move(event));
        }
        return events;
    };
    auto task = runJob(database_, std::move(job));
    co_return co_await task;
}

QCoro::Task<QList<CalendarEvent>> EventsDao::reminderCandidates(FloatingDateTime now) {
    const std::int64_t n = floatingSeconds(now);
    std::function<QList<CalendarEvent>(SqlConnection&)> job = [n](SqlConnection& c) {
        return calendarEventsFromRows(reminderCandidateRows(c, n));
    };
    auto task = runJob(database_, std::move(job));
    co_return co_await task;
}

QCoro::Task<QList<CalendarEvent>> EventsDao::liveEventsByIds(QList<int> ids) {
    if (ids.isEmpty()) co_return QList<CalendarEvent>{};
    std::function<QList<CalendarEvent>(SqlConnection&)> job = [ids](SqlConnection& c) {
        QList<EventModelData> rows;
        // As purgeByUids: at most 500 values per statement.
        for (qsizetype start = 0; start < ids.size(); start += kPurgeChunk) {
            const qsizetype count = std::min<qsizetype>(kPurgeChunk, ids.size() - start);
            SqlParams chunk;
            for (qsizetype i = 0; i < count; ++i) chunk.push_back(std::int64_t(ids[start + i]));
            c.forEachRow(selectColumns + "WHERE \"deleted_at\" IS NULL AND \"id\" IN (" + placeholders(chunk.size()) + ")",
                         chunk, [&rows](SQLite::Statement& st) { rows.append(readRow(st)); });
        }
        return calendarEventsFromRows(rows);
    };
    auto task = runJob(database_, std::move(job));
    co_return co_await task;
}

QCoro::Task<QList<CalendarEvent>> EventsDao::searchEvents(QStringList terms, std::optional<int> limit) {
    if (terms.isEmpty()) co_return QList<CalendarEvent>{};
    std::function<QList<CalendarEvent>(SqlConnection&)> job = [terms, limit](SqlConnection& c) {
        return calendarEventsFromRows(searchRows(c, terms, limit));
    };
    auto task = runJob(database_, std::move(job));
    co_return co_await task;
}

QCoro::Task<QStringList> EventsDao::allEventUids() {
    std::function<QStringList(SqlConnection&)> job = [](SqlConnection& c) {
        QStringList uids;
        c.forEachRow("SELECT \"uid\" FROM \"event_model\" ORDER BY \"id\" ASC", {},
                     [&uids](SQLite::Statement& st) { uids.append(QString::fromUtf8(st.getColumn(0).getText())); });
        return uids;
    };
    auto task = runJob(database_, std::move(job));
    co_return co_await task;
}

QCoro::Task<QList<std::pair<QString, Instant>>> EventsDao::listTombstones() {
    std::function<QList<std::pair<QString, Instant>>(SqlConnection&)> job = [](SqlConnection& c) {
        QList<std::pair<QString, Instant>> out;
        c.forEachRow("SELECT \"uid\", \"deleted_at\" FROM \"event_model\" WHERE \"deleted_at\" IS NOT NULL", {},
                     [&out](SQLite::Statement& st) {
                         out.append({QString::fromUtf8(st.getColumn(0).getText()), instantFromSeconds(st.getColumn(1).getInt64())});
                     });
        return out;
    };
    auto task = runJob(database_, std::move(job));
    co_return co_await task;
}

QCoro::Task<int> EventsDao::insert(EventModelCompanion companion) {
    std::function<int(SqlConnection&)> job = [companion](SqlConnection& c) { return Sync::insert(c, companion); };
    auto task = runJob(database_, std::move(job));
    co_return co_await task;
}

QCoro::Task<void> EventsDao::updateById(int id, EventModelCompanion companion) {
    std::function<void(SqlConnection&)> job = [id, companion](SqlConnection& c) { Sync::updateById(c, id, companion); };
    auto task = runJob(database_, std::move(job));
    co_await task;
}

QCoro::Task<void> EventsDao::setSnooze(int id, std::optional<FloatingDateTime> occurrenceStart,
                                       std::optional<FloatingDateTime> until) {
    EventModelCompanion companion;
    companion.snoozedUntil = Value<FloatingDateTime>::of(until);
    companion.snoozedOccurrenceStartAt = Value<FloatingDateTime>::of(occurrenceStart);
    QCoro::Task<void> task = updateById(id, std::move(companion));
    co_await task;
}

int EventsDao::Sync::upsertByUid(SqlConnection& c, const QString& uid, const EventModelCompanion& companion) {
    int id = 0;
    c.atomically([&] {
        const auto row = findByUid(c, uid);
        if (!row) {
            EventModelCompanion withUid = companion;
            withUid.uid = uid;
            id = insert(c, withUid);
        } else {
            EventModelCompanion revived = companion;
            revived.deletedAt = Value<Instant>::null();
            updateById(c, row->id, revived);
            id = row->id;
        }
    });
    return id;
}

void EventsDao::Sync::softDeleteByUid(SqlConnection& c, const QString& uid, Instant deletedAt, const QString& hlc) {
    const auto row = findByUid(c, uid);
    if (row) softDeleteById(c, row->id, row->deletedAt.value_or(deletedAt), hlc);
}

QCoro::Task<int> EventsDao::upsertByUid(QString uid, EventModelCompanion companion) {
    std::function<int(SqlConnection&)> job = [uid, companion](SqlConnection& c) {
        return Sync::upsertByUid(c, uid, companion);
    };
    auto task = runJob(database_, std::move(job));
    co_return co_await task;
}

QCoro::Task<void> EventsDao::softDeleteById(int id, Instant deletedAt, QString hlc) {
    std::function<void(SqlConnection&)> job = [id, deletedAt, hlc](SqlConnection& c) {
        Sync::softDeleteById(c, id, deletedAt, hlc);
    };
    auto task = runJob(database_, std::move(job));
    co_await task;
}

QCoro::Task<void> EventsDao::softDeleteByUid(QString uid, Instant deletedAt, QString hlc) {
    std::function<void(SqlConnection&)> job = [uid, deletedAt, hlc](SqlConnection& c) {
        c.atomically([&] { Sync::softDeleteByUid(c, uid, deletedAt, hlc); });
    };
    auto task = runJob(database_, std::move(job));
    co_await task;
}

QCoro::Task<int> EventsDao::purgeByUids(QStringList uids) {
    if (uids.isEmpty()) co_return 0;
    std::function<int(SqlConnection&)> job = [uids](SqlConnection& c) {
        int removed = 0;
        c.atomically([&] {
            for (qsizetype start = 0; start < uids.size(); start += kPurgeChunk) {
                const qsizetype count = std::min<qsizetype>(kPurgeChunk, uids.size() - start);
                SqlParams chunk;
                for (qsizetype i = 0; i < count; ++i) chunk.push_back(uids[start + i]);
                SqlParams ids;
                c.forEachRow("SELECT \"id\" FROM \"event_model\" WHERE \"uid\" IN (" + placeholders(chunk.size()) +
                                 ") AND \"deleted_at\" IS NOT NULL",
                             chunk, [&ids](SQLite::Statement& st) { ids.push_back(std::int64_t(st.getColumn(0).getInt64())); });
                if (ids.empty()) continue;
                const std::string idList = placeholders(ids.size());
                if (c.execute("DELETE FROM \"event_completion_model\" WHERE \"event_id\" IN (" + idList + ")", ids) > 0)
                    c.announce(completionTable, TableChangeKind::delete_);
                const int n = c.execute("DELETE FROM \"event_model\" WHERE \"id\" IN (" + idList + ")", ids);
                if (n > 0) c.announce(eventTable, TableChangeKind::delete_);
                removed += n;
            }
        });
        return removed;
    };
    auto task = runJob(database_, std::move(job));
    co_return co_await task;
}

QCoro::Task<void> EventsDao::deleteAll() {
    std::function<void(SqlConnection&)> job = [](SqlConnection& c) {
        c.atomically([&] {
            if (c.execute("DELETE FROM \"event_completion_model\"") > 0) c.announce(completionTable, TableChangeKind::delete_);
            if (c.execute("DELETE FROM \"event_model\"") > 0) c.announce(eventTable, TableChangeKind::delete_);
        });
    };
    auto task = runJob(database_, std::move(job));
    co_await task;
}

} // namespace orvanta
