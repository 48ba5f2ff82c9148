// The events data-access queries on a real database file.
#include "database/sql_connection.h"
#include "tests/database/store_fixture.h"

#include <QSignalSpy>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <sqlite3.h>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// Checks the data-access queries on a real database in three ways. Range, search and reminder
// reads are held against lists worked out by hand or against a plain SQL walk over the table,
// which must give the same rows in the same order. Speed is checked without timing: a trace hook
// collects the SQL a call really runs, and EXPLAIN QUERY PLAN shows which index it uses. Writes
// are followed by reads of the row, the search index or the tableUpdated signal, so that a change
// missing from one of them is noticed.
class EventsDaoTest : public StoreFixture {
protected:
    int uidSerial = 0;

    EventModelCompanion companion(const QString& title, FloatingDateTime start, FloatingDateTime end,
                                  RepeatRule repeat = RepeatRule()) {
        EventDraft draft = timedDraft(title, start, end);
        draft.repeat = std::move(repeat);
        EventModelCompanion c = toCompanion(draft);
        // The counter written in decimal and padded with zeros to 32 characters, so 1 becomes 31
        // zeros and a 1. It grows with each call, so two companions in a test differ in uid unless
        // the test reuses one.
        c.uid = QStringLiteral("%1").arg(++uidSerial, 32, 10, QLatin1Char('0'));
        c.createdAt = instantAt(1000);
        c.updatedAt = instantAt(2000);
        c.hlc = QStringLiteral("hlc-%1").arg(uidSerial);
        return c;
    }
    int insert(const QString& title, FloatingDateTime start, FloatingDateTime end, RepeatRule repeat = RepeatRule()) {
        return awaitTask(dao.insert(companion(title, start, end, std::move(repeat))));
    }
    QStringList titles(const QList<EventModelData>& rows) {
        QStringList out;
        for (const auto& row : rows) out << row.title;
        return out;
    }
};

} // namespace

TEST_F(EventsDaoTest, RangeBoundariesOfOneOffAndRepeatingEvents) {
    // The range is 10 May 00:00 up to 11 May 00:00. The query is a coarse pre-filter with slack: a
    // one-off event may end up to one day before the range, a series up to two days.
    const FloatingDateTime d = at(2024, 5, 10);
    // One-off events: an end exactly one day before `from` still qualifies, a second earlier not.
    insert(QStringLiteral("endsDayBefore"), at(2024, 5, 8, 23), addDays(d, -1));
    insert(QStringLiteral("endsSecondEarlier"), at(2024, 5, 8, 23), addDays(d, -1) - std::chrono::seconds(1));
    // Repeating, one hour long: the last date two days before qualifies; an hour and a second earlier not.
    insert(QStringLiteral("untilTwoDaysBefore"), at(2024, 4, 1, 0), at(2024, 4, 1, 1), DailyRepeat{addDays(d, -2)});
    // Last date plus length is what counts for a series. Here that is two days and one second
    // before the range, so it just misses; the one above reaches two days less an hour and stays.
    insert(QStringLiteral("untilTooEarly"), at(2024, 4, 1, 0), at(2024, 4, 1, 1),
           DailyRepeat{addDays(d, -2) - std::chrono::hours(1) - std::chrono::seconds(1)});
    // Weekly on Monday while the range is a Friday: it has no occurrence there, but a series
    // without a last date is a candidate all the same.
    insert(QStringLiteral("endless"), at(2020, 1, 1, 8), at(2020, 1, 1, 9), WeeklyRepeat({1}));
    // Five days long: the last occurrence, six days before, still runs into the range; eight days
    // before, it has ended.
    insert(QStringLiteral("longLastOccurrence"), at(2024, 3, 1), at(2024, 3, 6), WeeklyRepeat({5}, addDays(d, -6)));
    // Last date plus five days is three days before the range, past the two-day slack; the series
    // above gives one day before and qualifies.
    insert(QStringLiteral("longEndedEarlier"), at(2024, 3, 1), at(2024, 3, 6), WeeklyRepeat({5}, addDays(d, -8)));
    // Starting exactly at `to` is outside the range.
    insert(QStringLiteral("startsAtTo"), addDays(d, 1), addDays(d, 1) + std::chrono::hours(1));
    insert(QStringLiteral("inside"), d + std::chrono::hours(9), d + std::chrono::hours(10));

    const auto rows = awaitTask(dao.inRange(d, addDays(d, 1)));
    // Ordered by the start of the stored event, not of the occurrence in range, so the series from
    // 2020 leads.
    EXPECT_EQ(titles(rows), (QStringList{QStringLiteral("endless"), QStringLiteral("longLastOccurrence"),
                                         QStringLiteral("untilTwoDaysBefore"), QStringLiteral("endsDayBefore"),
                                         QStringLiteral("inside")}));
}

namespace {

// Collects, with its parameters in place, every statement the connection runs while it is set.
std::mutex tracedMutex;
// Global because SQLite calls back through a plain function pointer, which can carry no captures.
// The mutex is there because the callback runs wherever the connection runs, which need not be the
// test's thread.
std::vector<std::string> traced;

int traceStatement(unsigned, void*, void* statement, void*) {
    // The expanded text is allocated by SQLite and must be released with sqlite3_free; it is null
    // when it could not be built, and the statement is then left out.
    char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
    if (sql) {
        std::lock_guard lock(tracedMutex);
        traced.emplace_back(sql);
        sqlite3_free(sql);
    }
    return 0;
}

void traceStatements(AppDatabase& db, bool on) {
    // The hook is set from inside a job so that the handle is used where the connection runs.
    // Awaiting the job means the next dao call is already traced, or no longer traced.
    std::function<void(SqlConnection&)> job = [on](SqlConnection& c) {
        sqlite3_trace_v2(c.db().getHandle(), on ? SQLITE_TRACE_STMT : 0, on ? traceStatement : nullptr, nullptr);
    };
    awaitTask(db.run<void>(std::move(job)));
}

} // namespace

TEST_F(EventsDaoTest, TheRangeQueryWalksNeitherEveryEarlierRowNorEverySeries) {
    // The plan of the statement the range query really runs, on a file without statistics.
    insert(QStringLiteral("inside"), at(2024, 5, 10, 9), at(2024, 5, 10, 10));
    traced.clear();
    traceStatements(db, true);
    EXPECT_EQ(awaitTask(dao.inRange(at(2024, 5, 10), at(2024, 5, 11))).size(), 1);
    // Switched off before the plan is asked for, or the test's own EXPLAIN statement would join
    // the list.
    traceStatements(db, false);
    std::vector<std::string> statements;
    {
        std::lock_guard lock(tracedMutex);
        statements = traced;
    }
    ASSERT_EQ(statements.size(), 1u);
    // The collected text has its values filled in, so it can be explained without binding
    // anything.
    const auto plan = rows(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromStdString(statements.front()));
    QString detail;
    for (const auto& row : plan) detail += std::get<QString>(row.back()) + u'\n';
    // Short one-off events by a bounded stretch of their starts, the rest by where they end.
    EXPECT_TRUE(detail.contains(QStringLiteral("event_model_repeat_start_at (repeat=? AND start_at>? AND start_at<?)")))
        << detail.toStdString();
    EXPECT_TRUE(detail.contains(QStringLiteral("event_model_long_reach"))) << detail.toStdString();
    EXPECT_FALSE(detail.contains(QStringLiteral("SCAN"))) << detail.toStdString();
    EXPECT_FALSE(detail.contains(QStringLiteral("event_model_start_at "))) << detail.toStdString();
}

TEST_F(EventsDaoTest, LongEventsAndTheShortSpanBoundaryMeetTheRange) {
    const FloatingDateTime d = at(2024, 5, 10);
    const auto span = std::chrono::seconds(kLongEventSpanSeconds);
    // Exactly the longest short event, starting as early as one can still reach the range.
    insert(QStringLiteral("shortAtTheBound"), addDays(d, -1) - span, addDays(d, -1));
    // Same length as the event before it, but it starts and ends one second earlier, so its end
    // misses the limit of one day before the range.
    insert(QStringLiteral("shortBeforeTheBound"), addDays(d, -1) - span - std::chrono::seconds(1),
           addDays(d, -1) - std::chrono::seconds(1));
    // One second longer: a long event, found through where it ends.
    insert(QStringLiteral("longJustOver"), addDays(d, -1) - span - std::chrono::seconds(1), addDays(d, -1));
    // Started twenty days ago and still running two hours into the range: a search bounded by
    // recent starts alone would lose it.
    insert(QStringLiteral("conference"), addDays(d, -20), d + std::chrono::hours(2));
    insert(QStringLiteral("conferenceOver"), addDays(d, -20), addDays(d, -3));
    insert(QStringLiteral("yearlyOld"), at(1990, 5, 10, 9), at(1990, 5, 10, 10), YearlyRepeat{});
    // Its last date, 10 April, plus one hour lies a month before the range, while the yearly
    // series above has no last date and stays.
    insert(QStringLiteral("monthlyEnded"), at(2000, 1, 10, 9), at(2000, 1, 10, 10), MonthlyRepeat{at(2024, 4, 10)});
    const int deleted = insert(QStringLiteral("deletedSeries"), at(2020, 1, 1, 8), at(2020, 1, 1, 9), DailyRepeat{});
    awaitTask(dao.softDeleteById(deleted, instantAt(5000), QStringLiteral("hlc-x")));

    const auto rows = awaitTask(dao.inRange(d, addDays(d, 1)));
    // longJustOver and shortAtTheBound end at the same moment and start one second apart, yet are
    // found by different halves of the query; the shared order by start puts the longer one first.
    EXPECT_EQ(titles(rows), (QStringList{QStringLiteral("yearlyOld"), QStringLiteral("conference"),
                                         QStringLiteral("longJustOver"), QStringLiteral("shortAtTheBound")}));
}

TEST_F(EventsDaoTest, TheRangeQueryFindsWhatTheWholeTableWouldGive) {
    // The candidates of a plain walk over every live row, against the two indexed parts.
    std::mt19937 rng(11);
    const FloatingDateTime base = at(2024, 1, 1);
    for (int i = 0; i < 600; ++i) {
        const FloatingDateTime start = base + std::chrono::hours(std::int64_t(rng() % (24 * 400)));
        // Every seventh event may last up to twenty days, the others under five hours, so both the
        // short and the long half of the query get rows.
        const auto length = std::chrono::minutes(i % 7 == 0 ? std::int64_t(rng() % (60 * 24 * 20)) : std::int64_t(rng() % 300));
        RepeatRule repeat;
        // The last date may fall on the day of the start itself or up to 199 days later; about
        // half the draws leave it out.
        const OptionalDate until = rng() % 2 ? OptionalDate(addDays(dateOnly(start), std::int64_t(rng() % 200))) : std::nullopt;
        // Three of six draws leave the rule empty, so about half the events are one-off.
        switch (rng() % 6) {
        case 0: repeat = DailyRepeat{until}; break;
        case 1: repeat = WeeklyRepeat({1 + int(rng() % 7)}, until); break;
        case 2: repeat = MonthlyRepeat{until}; break;
        default: break;
        }
        insert(QStringLiteral("e%1").arg(i), start, start + length, repeat);
    }
    for (int k = 0; k < 40; ++k) {
        const FloatingDateTime from = base + std::chrono::hours(std::int64_t(rng() % (24 * 420)));
        const FloatingDateTime to = addDays(from, 1 + std::int64_t(rng() % 42));
        const std::int64_t f = floatingSeconds(from);
        // The rule in plain SQL: start before the end of the range, and for a one-off event an end
        // no earlier than one day (86400 s) before it begins. A series needs its last date plus
        // its length to reach two days (172800 s) before it, or no last date at all. The indexed
        // query has to give exactly these rows.
        const auto expected = rows(QStringLiteral(
            "SELECT title FROM event_model WHERE deleted_at IS NULL AND (start_at < ?1 AND ((repeat = 'none' AND "
            "end_at >= ?2) OR (NOT (repeat = 'none') AND (repeat_until IS NULL OR repeat_until + end_at - start_at >= ?3)))) "
            "ORDER BY start_at, id"), {floatingSeconds(to), f - 86400, f - 172800});
        QStringList want;
        for (const auto& row : expected) want << std::get<QString>(row[0]);
        EXPECT_EQ(titles(awaitTask(dao.inRange(from, to))), want) << floatingIsoText(from).toStdString();
    }
}

TEST_F(EventsDaoTest, ALimitedSearchGivesTheFirstMatchesInStartOrder) {
    // Inserted out of start order; a deleted match and a row that does not match between them.
    insert(QStringLiteral("Team c"), at(2024, 3, 1, 9), at(2024, 3, 1, 10));
    insert(QStringLiteral("Team a"), at(2024, 1, 1, 9), at(2024, 1, 1, 10));
    insert(QStringLiteral("Lunch"), at(2024, 1, 2, 9), at(2024, 1, 2, 10));
    insert(QStringLiteral("Team b"), at(2024, 2, 1, 9), at(2024, 2, 1, 10));
    // Lies between a and b in start order, so counting it toward a limit of 2 would push Team b
    // out.
    insert(QStringLiteral("Team gone"), at(2024, 1, 15, 9), at(2024, 1, 15, 10));
    // Raw SQL sets the deletion time but leaves title and search text in place, which the dao's
    // own deletion would blank. The row still matches the term, so only the test on deleted_at can
    // hide it.
    exec(QStringLiteral("UPDATE event_model SET deleted_at = 1700000000 WHERE title = 'Team gone'"));
    const QStringList all{QStringLiteral("Team a"), QStringLiteral("Team b"), QStringLiteral("Team c")};
    EXPECT_EQ(titles(awaitTask(dao.search({QStringLiteral("team")}))), all);
    // 0 must give nothing rather than no limit, and 4 is more than the three matches.
    for (int limit = 0; limit <= 4; ++limit)
        EXPECT_EQ(titles(awaitTask(dao.search({QStringLiteral("team")}, limit))), all.mid(0, limit)) << limit;
}

// A limited search gives the first matches of the whole search, in its order, whether they lie
// among the earliest rows (a common term) or far after them (a rare one), with deleted rows, rows
// that start together and rows inserted out of start order among them.
TEST_F(EventsDaoTest, ALimitedSearchOverALongCalendarGivesTheFirstMatchesOfTheWholeSearch) {
    std::mt19937 rng(57);
    std::vector<EventModelCompanion> companions;
    for (int i = 0; i < 2600; ++i) {
        QStringList words{QStringLiteral("Evento %1").arg(i)};
        if (rng() % 10 < 7) words << QStringLiteral("projeto");
        if (rng() % 100 < 2) words << QStringLiteral("consulta");
        // One hundred rows, i from 2301 to 2598 in steps of 3; the starts below put them 1000
        // hours further on, behind the first 2301 rows. raro is on six rows: 7, 507 and so on up
        // to 2507.
        if (i > 2300 && i % 3 == 0) words << QStringLiteral("tardio");
        if (i % 500 == 7) words << QStringLiteral("raro");
        // Starts on a few hundred hours, many shared, in no order.
        const FloatingDateTime start = at(2020, 1, 1) + std::chrono::hours(rng() % 400) + std::chrono::hours(i > 2300 ? 1000 : 0);
        EventModelCompanion c = companion(words.join(u' '), start, start + std::chrono::hours(1));
        c.searchText = buildSearchText(words.join(u' '), std::nullopt, std::nullopt);
        companions.push_back(c);
    }
    std::function<void(SqlConnection&)> job = [&companions](SqlConnection& c) { EventsDao::Sync::insertMany(c, companions); };
    awaitTask(db.run<void>(std::move(job)));
    // Deletes every eleventh id while leaving its text, so matches that must not count lie all
    // through the calendar.
    exec(QStringLiteral("UPDATE event_model SET deleted_at = 1700000000 WHERE id % 11 = 0"));

    for (const QStringList& terms : {QStringList{QStringLiteral("projeto")}, QStringList{QStringLiteral("consulta")},
                                     QStringList{QStringLiteral("tardio")}, QStringList{QStringLiteral("raro")},
                                     QStringList{QStringLiteral("evento"), QStringLiteral("projeto")},
                                     QStringList{QStringLiteral("ev")}, QStringList{QStringLiteral("ausente")}}) {
        SCOPED_TRACE(terms.join(u' ').toStdString());
        const QList<EventModelData> all = awaitTask(dao.search(terms));
        // 400 is more than tardio or raro can match, and mid() then gives the whole list; with
        // projeto it cuts inside the list.
        for (const int limit : {1, 64, 400}) {
            QList<int> want;
            for (const EventModelData& row : all.mid(0, limit)) want << row.id;
            QList<int> got;
            for (const EventModelData& row : awaitTask(dao.search(terms, limit))) got << row.id;
            EXPECT_EQ(got, want) << "limit " << limit << " of " << all.size();
        }
    }
}

TEST_F(EventsDaoTest, SearchMatchesEveryTermLiterally) {
    insert(QStringLiteral("Desconto de 50% na loja"), at(2024, 1, 1, 9), at(2024, 1, 1, 10));
    // Would match '50%' if the percent sign worked as a wildcard; 'axb' plays the same part for
    // the underscore in 'a_b'.
    insert(QStringLiteral("Meta 500 vendas"), at(2024, 1, 2, 9), at(2024, 1, 2, 10));
    insert(QStringLiteral("Arquivo a_b"), at(2024, 1, 3, 9), at(2024, 1, 3, 10));
    insert(QStringLiteral("Arquivo axb"), at(2024, 1, 4, 9), at(2024, 1, 4, 10));
    insert(QStringLiteral("Pasta c:\\temp"), at(2024, 1, 5, 9), at(2024, 1, 5, 10));
    insert(QStringLiteral("Reunião semanal"), at(2024, 1, 6, 9), at(2024, 1, 6, 10));
    // Terms are written without accents and in lower case because dao.search() is given them
    // directly, without searchTerms().
    const struct {
        QStringList terms;
        QStringList expected;
    } cases[] = {
        {{QStringLiteral("50%")}, {QStringLiteral("Desconto de 50% na loja")}},
        {{QStringLiteral("a_b")}, {QStringLiteral("Arquivo a_b")}},
        {{QStringLiteral("c:\\temp")}, {QStringLiteral("Pasta c:\\temp")}},
        {{QStringLiteral("arquivo")}, {QStringLiteral("Arquivo a_b"), QStringLiteral("Arquivo axb")}},
        {{QStringLiteral("reuniao"), QStringLiteral("semanal")}, {QStringLiteral("Reunião semanal")}},
        {{QStringLiteral("reuniao"), QStringLiteral("mensal")}, {}},
        {{QStringLiteral("'); DROP TABLE event_model; --")}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.terms.join(u'|').toStdString());
        EXPECT_EQ(titles(awaitTask(dao.search(c.terms))), c.expected);
    }
    EXPECT_TRUE(awaitTask(dao.search({})).isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM event_model")), 6);
}

namespace {

// The search as a plain walk over every live row with the LIKE tests alone: what the index must
// never change.
QString likeOf(const QString& term) {
    QString escaped = term;
    // The backslash has to be doubled first; done last, it would also double the ones added before
    // % and _. The term 50% becomes %50\%%, where only the outer signs are wildcards.
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    return u'%' + escaped + u'%';
}

} // namespace

// Compares the indexed search with scanned(), a walk with LIKE alone, so the index may speed a
// search up but never change its answer. indexed() asks the index table directly, where entries of
// deleted or rolled-back rows would show.
class SearchIndexTest : public EventsDaoTest {
protected:
    int add(const QString& title, std::optional<QString> notes = std::nullopt, std::optional<QString> location = std::nullopt) {
        // Moves each event one hour on, so the order of adding is the order of the results and no
        // two starts are equal.
        ++hour;
        EventDraft draft = timedDraft(title, at(2024, 1, 1, 9) + std::chrono::hours(hour), at(2024, 1, 1, 10) + std::chrono::hours(hour));
        draft.notes = std::move(notes);
        draft.location = std::move(location);
        EventModelCompanion c = toCompanion(draft);
        c.uid = QStringLiteral("%1").arg(++uidSerial, 32, 10, QLatin1Char('0'));
        c.createdAt = instantAt(1000);
        c.updatedAt = instantAt(2000);
        c.hlc = QStringLiteral("hlc-%1").arg(uidSerial);
        return awaitTask(dao.insert(c));
    }
    QStringList scanned(const QStringList& terms) {
        QString sql = QStringLiteral("SELECT title FROM event_model WHERE deleted_at IS NULL");
        SqlParams params;
        // With no terms the loop adds no condition and the query returns every live row, unlike
        // dao.search(), which returns none.
        for (const QString& term : terms) {
            sql += QStringLiteral(" AND search_text LIKE ? ESCAPE '\\'");
            params.push_back(likeOf(term));
        }
        QStringList out;
        for (const auto& row : rows(sql + QStringLiteral(" ORDER BY start_at, id"), params)) out << std::get<QString>(row[0]);
        return out;
    }
    // The rows the index alone holds for one phrase.
    std::vector<std::int64_t> indexed(const QString& phrase) {
        // The phrase is put in double quotes unchanged, so it must hold none of its own. The row
        // ids returned are event ids, which lets the tests compare them with what add() gave.
        std::vector<std::int64_t> ids;
        for (const auto& row : rows(QStringLiteral("SELECT rowid FROM event_model_search WHERE event_model_search MATCH ? "
                                                   "ORDER BY rowid"),
                                    {u'"' + phrase + u'"'}))
            ids.push_back(std::get<std::int64_t>(row[0]));
        return ids;
    }
    int hour = 0;
};

TEST_F(SearchIndexTest, FindsWhatTheScanFinds) {
    add(QStringLiteral("Reunião de Equipe"), QStringLiteral("Pauta: orçamento 2026*"), QStringLiteral("Sala \"Azul\""));
    add(QStringLiteral("CAFÉ com Ana"));
    add(QStringLiteral("Straße 5"));
    add(QStringLiteral("Dentista às 9"), std::nullopt, QStringLiteral("Clínica"));
    // Words and signs that mean something in an index query, here as plain text: a search for them
    // has to match letters, not run operators.
    add(QStringLiteral("AND OR NOT near(x) ^início -menos +mais col:valor"));
    add(QStringLiteral("50% off_sale c:\\temp"));
    add(QStringLiteral("Festa 🎉 日本語の会議"));
    add(QStringLiteral("ab cd ef"));
    add(QStringLiteral("Cafes"));
    const int gone = add(QStringLiteral("Reunião apagada"));
    awaitTask(dao.softDeleteById(gone, instantAt(5000), QStringLiteral("h")));
    // A row whose stored text was not folded (written by hand): LIKE ignores the case of ASCII
    // letters only, and so must the indexed search.
    exec(QStringLiteral("INSERT INTO event_model (uid, title, search_text, start_at, end_at, created_at, updated_at) "
                        "VALUES ('legacy', 'Legacy', 'LEGACY ÉCOLE', 1, 2, 0, 0)"));

    const QString reuniao = QStringLiteral("Reunião de Equipe"), cafe = QStringLiteral("CAFÉ com Ana"),
                  strasse = QStringLiteral("Straße 5"), dentista = QStringLiteral("Dentista às 9"),
                  syntax = QStringLiteral("AND OR NOT near(x) ^início -menos +mais col:valor"),
                  percent = QStringLiteral("50% off_sale c:\\temp"), festa = QStringLiteral("Festa 🎉 日本語の会議"),
                  shortWords = QStringLiteral("ab cd ef"), cafes = QStringLiteral("Cafes"), legacy = QStringLiteral("Legacy");
    // Expected titles stand in start order, and the hand-written row starts at second 1, so it
    // leads where it matches. The query 'as' finds Straße because ß is folded to s letters, and 日本
    // has two characters, below the three an index term needs.
    const struct {
        QString query;
        QStringList expected;
    } cases[] = {
        {QStringLiteral("reuniao"), {reuniao}},
        {QStringLiteral("REUNIÃO equipe"), {reuniao}},
        {QStringLiteral("cafe ana"), {cafe}},
        {QStringLiteral("straße"), {strasse}},
        {QStringLiteral("clinica 9"), {dentista}},
        {QStringLiteral("as"), {strasse, dentista}},
        {QStringLiteral("a"), {legacy, reuniao, cafe, strasse, dentista, syntax, percent, festa, shortWords, cafes}},
        {QStringLiteral("\"azul\""), {reuniao}},
        {QStringLiteral("\"azul"), {reuniao}},
        {QStringLiteral("2026*"), {reuniao}},
        {QStringLiteral("*"), {reuniao}},
        {QStringLiteral("\""), {reuniao}},
        {QStringLiteral("near(x)"), {syntax}},
        {QStringLiteral("and or not"), {syntax}},
        {QStringLiteral("^inicio -menos +mais"), {syntax}},
        {QStringLiteral("col:valor"), {syntax}},
        {QStringLiteral("valor:col"), {}},
        {QStringLiteral("50%"), {percent}},
        {QStringLiteral("f_s"), {percent}},
        {QStringLiteral("c:\\temp"), {percent}},
        {QStringLiteral("🎉"), {festa}},
        {QStringLiteral("festa 🎉x"), {}},
        {QStringLiteral("日本語"), {festa}},
        {QStringLiteral("日本"), {festa}},
        {QStringLiteral("legacy"), {legacy}},
        {QStringLiteral("ecole"), {}},
        {QStringLiteral("apagada"), {}},
        {QStringLiteral("ab ef"), {shortWords}},
        {QStringLiteral("ab cd ef abc"), {}},
        {QStringLiteral("'); DROP TABLE event_model; --"), {}},
        // SQLite's LIKE reads a pattern only up to a NUL ("%fes"): the index must not narrow such a term.
        {QStringLiteral("fes") + QChar(u'\0') + QStringLiteral("xyz"), {cafes}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        const QStringList terms = searchTerms(c.query);
        EXPECT_EQ(titles(awaitTask(dao.search(terms))), c.expected);
        EXPECT_EQ(scanned(terms), c.expected);
    }
}

TEST_F(SearchIndexTest, FindsWhatTheScanFindsOverRandomTexts) {
    // Words over a small alphabet of plain and accented letters, upper case, the LIKE and index
    // query characters and a character outside the basic plane; queries are pieces of stored
    // texts or made up.
    const QStringList letters{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("á"), QStringLiteral("A"),
                              QStringLiteral("é"), QStringLiteral("ß"), QStringLiteral("\""), QStringLiteral("*"),
                              QStringLiteral("%"), QStringLiteral("_"), QStringLiteral("\\"), QStringLiteral("🎉"),
                              QStringLiteral("x"), QStringLiteral(":")};
    std::mt19937 rng(5);
    const auto word = [&](int length) {
        QString out;
        for (int i = 0; i < length; ++i) out += letters[rng() % letters.size()];
        return out;
    };
    QStringList stored;
    for (int i = 0; i < 300; ++i) {
        QStringList words;
        for (int w = 0, n = 1 + int(rng() % 4); w < n; ++w) words << word(1 + int(rng() % 6));
        // The notes are drawn from the same letters but not kept in stored, so pieces cut from
        // stored come from titles alone, while a match may also lie in the notes.
        add(words.join(u' '), rng() % 3 ? std::nullopt : std::optional<QString>(word(4)));
        stored << normalizeSearchText(words.join(u' '));
    }
    int found = 0;
    for (int k = 0; k < 300; ++k) {
        QStringList parts;
        for (int t = 0, n = 1 + int(rng() % 2); t < n; ++t) {
            // About one part in four is made up and may match nothing; the rest is cut from a
            // stored text.
            if (rng() % 4 == 0) {
                parts << word(1 + int(rng() % 5));
                continue;
            }
            // Cut by whole code points: a cut in UTF-16 could split the pair that makes up 🎉.
            const QList<uint> text = stored[rng() % stored.size()].toUcs4();
            const int from = int(rng() % text.size());
            // from is below the size, so at least one character is left and the divisor is 1 to 5,
            // never 0.
            const int length = 1 + int(rng() % std::min<int>(5, text.size() - from));
            parts << QString::fromUcs4(reinterpret_cast<const char32_t*>(text.constData() + from), length);
        }
        const QStringList terms = searchTerms(parts.join(u' '));
        // A part can consist of a space alone and leave no term. Such a query must be skipped,
        // since scanned() would return all rows and dao.search() none.
        if (terms.isEmpty()) continue;
        SCOPED_TRACE(terms.join(u'|').toStdString());
        const QStringList got = titles(awaitTask(dao.search(terms)));
        EXPECT_EQ(got, scanned(terms));
        if (!got.isEmpty()) ++found;
    }
    // Guards the test itself: if hardly any query found a row, equal answers would mean little.
    EXPECT_GT(found, 150);
}

TEST_F(SearchIndexTest, FollowsEveryWriteOfTheRowInItsTransaction) {
    const int id = add(QStringLiteral("Dentista"));
    EXPECT_EQ(indexed(QStringLiteral("dentista")), std::vector<std::int64_t>{id});
    awaitTask(dao.updateById(id, toCompanion(timedDraft(QStringLiteral("Padaria"), at(2024, 1, 1, 9), at(2024, 1, 1, 10)))));
    // The old word has to be gone as well as the new one present, or searches would find the event
    // by its former title.
    EXPECT_TRUE(indexed(QStringLiteral("dentista")).empty());
    EXPECT_EQ(titles(awaitTask(dao.search({QStringLiteral("padaria")}))), QStringList{QStringLiteral("Padaria")});
    // A change of other columns leaves the entry alone.
    awaitTask(dao.setSnooze(id, at(2024, 1, 1, 9), at(2024, 1, 1, 9, 10)));
    EXPECT_EQ(indexed(QStringLiteral("padaria")), std::vector<std::int64_t>{id});

    const QString uid = awaitTask(dao.findById(id))->uid;
    awaitTask(dao.softDeleteById(id, instantAt(5000), QStringLiteral("h")));
    EXPECT_TRUE(indexed(QStringLiteral("padaria")).empty());
    EventModelCompanion revived = toCompanion(timedDraft(QStringLiteral("Mercado"), at(2024, 1, 1, 9), at(2024, 1, 1, 10)));
    revived.createdAt = instantAt(1000);
    revived.updatedAt = instantAt(2000);
    revived.hlc = QStringLiteral("h2");
    // Reviving keeps the id, so the new entry sits under the same row id as the one that was
    // removed.
    EXPECT_EQ(awaitTask(dao.upsertByUid(uid, revived)), id);
    EXPECT_EQ(indexed(QStringLiteral("mercado")), std::vector<std::int64_t>{id});
    // Purging takes deleted rows only, so the revived event has to be deleted again first.
    awaitTask(dao.softDeleteById(id, instantAt(6000), QStringLiteral("h3")));
    EXPECT_EQ(awaitTask(dao.purgeByUids({uid})), 1);

    const int other = add(QStringLiteral("Mercado"));
    EXPECT_EQ(indexed(QStringLiteral("mercado")), std::vector<std::int64_t>{other});
    // A transaction that fails after writing a row takes the row's index entry back with it.
    std::function<void(SqlConnection&)> failing = [](SqlConnection& c) {
        // Never committed: the exception leaves the scope, and the transaction's destructor rolls
        // back. The index entry has to go with the row.
        SQLite::Transaction transaction(c.db());
        c.execute("INSERT INTO event_model (uid, title, search_text, start_at, end_at, created_at, updated_at) "
                  "VALUES ('rolled-back', 'Mercado', 'mercado', 1, 2, 0, 0)",
                  {});
        throw std::runtime_error("failed after the write");
    };
    EXPECT_THROW(awaitTask(db.run<void>(std::move(failing))), std::runtime_error);
    EXPECT_EQ(indexed(QStringLiteral("mercado")), std::vector<std::int64_t>{other});
    awaitTask(dao.deleteAll());
    EXPECT_TRUE(indexed(QStringLiteral("mercado")).empty());
}

TEST_F(SearchIndexTest, ATermOfThreeCharactersGoesThroughTheIndexAndShorterOnesReadTheTableOnce) {
    add(QStringLiteral("Dentista"));
    // Returns the plan of the one statement by which dao.search() reads events. Statements the
    // index runs for itself are traced too and are filtered out by how the text begins, so a
    // change in the order of the first selected columns breaks the filter.
    const auto planOf = [this](const QStringList& terms) {
        traced.clear();
        traceStatements(db, true);
        awaitTask(dao.search(terms));
        traceStatements(db, false);
        std::vector<std::string> statements;
        {
            std::lock_guard lock(tracedMutex);
            statements = traced;
        }
        // The search's own statement, not those the index runs on its tables.
        std::erase_if(statements, [](const std::string& sql) { return sql.rfind("SELECT \"id\", \"uid\"", 0) != 0; });
        EXPECT_EQ(statements.size(), 1u);
        // ASSERT cannot be used in a lambda that returns a value, so an empty list is handled by
        // hand before front().
        if (statements.empty()) return QString();
        QString detail;
        for (const auto& row : rows(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromStdString(statements.front())))
            detail += std::get<QString>(row.back()) + u'\n';
        return detail;
    };
    // The second list holds de, too short for the index, beside tis: one term of three characters
    // is enough to narrow the rows.
    for (const QStringList& terms : {QStringList{QStringLiteral("den")}, QStringList{QStringLiteral("de"), QStringLiteral("tis")}}) {
        const QString detail = planOf(terms);
        // The index gives the ids; each row is then read by its id, not by walking the table.
        EXPECT_TRUE(detail.contains(QStringLiteral("VIRTUAL TABLE INDEX"))) << detail.toStdString();
        EXPECT_TRUE(detail.contains(QStringLiteral("SEARCH event_model USING INTEGER PRIMARY KEY"))) << detail.toStdString();
    }
    // Short terms read the table once, never row by row along the index of starts.
    const QString scan = planOf({QStringLiteral("de"), QStringLiteral("🎉x")});
    // 🎉x has two characters but three UTF-16 units, so a length taken from QString::size() would
    // send it to the index.
    EXPECT_FALSE(scan.contains(QStringLiteral("VIRTUAL TABLE"))) << scan.toStdString();
    // The line break makes sure the plan line ends there; a walk along an index would read SCAN
    // event_model USING INDEX and not match.
    EXPECT_TRUE(scan.contains(QStringLiteral("SCAN event_model\n"))) << scan.toStdString();
}

TEST_F(EventsDaoTest, TombstonesAreHiddenFromLiveReadsButFoundByUid) {
    const int id = insert(QStringLiteral("x"), at(2024, 1, 1, 9), at(2024, 1, 1, 10));
    const QString uid = awaitTask(dao.findById(id))->uid;
    exec(QStringLiteral("INSERT INTO event_completion_model (event_id, occurrence_start_at, done_at) VALUES (?, 1, 2)"),
         {std::int64_t(id)});
    awaitTask(dao.setSnooze(id, at(2024, 1, 1, 9), at(2024, 1, 1, 9, 10)));
    awaitTask(dao.softDeleteById(id, instantAt(5000), QStringLiteral("hlc-del")));
    EXPECT_FALSE(awaitTask(dao.findById(id)));
    EXPECT_TRUE(awaitTask(dao.allLive()).isEmpty());
    const auto tomb = awaitTask(dao.findByUid(uid));
    ASSERT_TRUE(tomb);
    EXPECT_EQ(tomb->title, QString());
    EXPECT_EQ(tomb->searchText, QString());
    EXPECT_EQ(tomb->notes, std::nullopt);
    EXPECT_EQ(tomb->snoozedUntil, std::nullopt);
    EXPECT_EQ(tomb->snoozedOccurrenceStartAt, std::nullopt);
    EXPECT_EQ(tomb->deletedAt, instantAt(5000));
    // updatedAt keeps 2000 and the start stays; the deletion shows in deletedAt and hlc, while
    // title, search text and snooze are emptied.
    EXPECT_EQ(tomb->updatedAt, instantAt(2000));
    EXPECT_EQ(tomb->startAt, at(2024, 1, 1, 9));
    EXPECT_EQ(tomb->hlc, QStringLiteral("hlc-del"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM event_completion_model")), 0);
    EXPECT_EQ(awaitTask(dao.listTombstones()), (QList<std::pair<QString, Instant>>{{uid, instantAt(5000)}}));

    // A second deletion keeps the first time and takes the new clock text.
    awaitTask(dao.softDeleteByUid(uid, instantAt(9000), QStringLiteral("hlc-again")));
    const auto again = awaitTask(dao.findByUid(uid));
    // The first deletion time wins while the clock text moves on, even though the new time is
    // later.
    EXPECT_EQ(again->deletedAt, instantAt(5000));
    EXPECT_EQ(again->hlc, QStringLiteral("hlc-again"));
    // Unknown uids change nothing.
    awaitTask(dao.softDeleteByUid(QStringLiteral("nope"), instantAt(1), QStringLiteral("h")));
}

TEST_F(EventsDaoTest, SnoozeChangesOnlyTheSnoozeColumns) {
    const int id = insert(QStringLiteral("x"), at(2024, 1, 1, 9), at(2024, 1, 1, 10));
    const auto before = *awaitTask(dao.findById(id));
    awaitTask(dao.setSnooze(id, at(2024, 1, 1, 9), at(2024, 1, 1, 9, 20)));
    auto after = *awaitTask(dao.findById(id));
    EXPECT_EQ(after.snoozedUntil, at(2024, 1, 1, 9, 20));
    EXPECT_EQ(after.snoozedOccurrenceStartAt, at(2024, 1, 1, 9));
    // With the two snooze fields emptied again, comparing whole rows shows that no other column
    // moved, hlc and updatedAt included.
    after.snoozedUntil.reset();
    after.snoozedOccurrenceStartAt.reset();
    EXPECT_EQ(after, before);
}

TEST_F(EventsDaoTest, UpsertRevivesATombstoneOrInserts) {
    const int id = insert(QStringLiteral("old"), at(2024, 1, 1, 9), at(2024, 1, 1, 10));
    const QString uid = awaitTask(dao.findById(id))->uid;
    awaitTask(dao.softDeleteById(id, instantAt(5000), QStringLiteral("h")));
    EventModelCompanion change = companion(QStringLiteral("revived"), at(2024, 2, 1, 9), at(2024, 2, 1, 10));
    // Takes the uid out of the change set, so the row can get it only from the argument of
    // upsertByUid().
    change.uid = Value<QString>();
    EXPECT_EQ(awaitTask(dao.upsertByUid(uid, change)), id);
    const auto row = awaitTask(dao.findById(id));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->title, QStringLiteral("revived"));
    EXPECT_EQ(row->deletedAt, std::nullopt);
    EXPECT_EQ(row->uid, uid);

    const QString fresh = QStringLiteral("abcdefabcdefabcdefabcdefabcdefab");
    // The same change set with an unknown uid inserts instead, so it has to hold all that a new
    // row needs.
    const int newId = awaitTask(dao.upsertByUid(fresh, change));
    EXPECT_NE(newId, id);
    EXPECT_EQ(awaitTask(dao.findById(newId))->uid, fresh);
    EXPECT_EQ(awaitTask(dao.allEventUids()), (QStringList{uid, fresh}));
}

TEST_F(EventsDaoTest, InsertRefusesADuplicateUidAndABrokenChangeSet) {
    EventModelCompanion c = companion(QStringLiteral("a"), at(2024, 1, 1, 9), at(2024, 1, 1, 10));
    awaitTask(dao.insert(c));
    EXPECT_THROW(awaitTask(dao.insert(c)), SQLite::Exception);
    EventModelCompanion noTitle = c;
    // Given another uid so that the missing title is the one reason left to refuse it; it fails
    // with InvalidDataError, not with an SQL error.
    noTitle.uid = QStringLiteral("other");
    noTitle.title = Value<QString>();
    EXPECT_THROW(awaitTask(dao.insert(noTitle)), InvalidDataError);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM event_model")), 1);
}

TEST_F(EventsDaoTest, InsertManyWritesEveryRowInOrderAndIndexesItForSearch) {
    // This local hides the fixture's rows(), which is why the query below is written this->rows().
    std::vector<EventModelCompanion> rows;
    for (int i = 0; i < 1700; ++i) {
        EventModelCompanion c = companion(QStringLiteral("Reunião %1").arg(i), at(2024, 1, 1, 9), at(2024, 1, 1, 10));
        // More rows than one statement binds; a location on some; the last row writes one more
        // column (a snooze) and goes in a statement of its own.
        if (i % 700 == 5) {
            // Happens for i = 5, 705 and 1405, the three matches expected for azul below. The
            // search text must be copied along with the location, or the row would have the place
            // but not be found by it.
            EventDraft draft = timedDraft(QStringLiteral("Reunião %1").arg(i), at(2024, 1, 1, 9), at(2024, 1, 1, 10));
            draft.location = QStringLiteral("Sala azul");
            const EventModelCompanion withLocation = toCompanion(draft);
            c.location = withLocation.location;
            c.searchText = withLocation.searchText;
        }
        // A set column outside the usual ones: rows in one INSERT share a single column list, so
        // this row cannot go in with the others.
        if (i == 1699) c.snoozedUntil = Value<FloatingDateTime>(at(2024, 1, 1, 9, 5));
        rows.push_back(std::move(c));
    }
    QSignalSpy spy(&db, &AppDatabase::tableUpdated);
    // Captured by reference, which holds because the test awaits the job before rows goes away.
    // insertMany() needs the connection itself, so it runs inside db.run().
    std::function<void(SqlConnection&)> job = [&rows](SqlConnection& c) { EventsDao::Sync::insertMany(c, rows); };
    awaitTask(db.run<void>(job));
    EXPECT_EQ(spy.size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM event_model")), 1700);
    // Ids follow the given order.
    const auto ordered = this->rows(QStringLiteral("SELECT title FROM event_model ORDER BY id"));
    // The picks lie around the seams: 5 and 705 carry a location, 6 does not, and 1699 is written
    // by another statement than 1698.
    for (int i : {0, 5, 6, 705, 1698, 1699}) EXPECT_EQ(std::get<QString>(ordered[std::size_t(i)][0]), QStringLiteral("Reunião %1").arg(i));
    const auto found = awaitTask(dao.findByUid(*rows[705].uid.value()));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->location, std::optional<QString>(QStringLiteral("Sala azul")));
    EXPECT_TRUE(awaitTask(dao.findByUid(*rows[1699].uid.value()))->snoozedUntil.has_value());
    EXPECT_EQ(titles(awaitTask(dao.search({QStringLiteral("reuniao"), QStringLiteral("1234")}))), QStringList{QStringLiteral("Reunião 1234")});
    EXPECT_EQ(awaitTask(dao.search({QStringLiteral("azul")})).size(), 3);

    // A duplicate uid fails the statement; nothing of it is written.
    std::vector<EventModelCompanion> clash{companion(QStringLiteral("novo"), at(2024, 1, 2, 9), at(2024, 1, 2, 10)), rows[3]};
    std::function<void(SqlConnection&)> failing = [&clash](SqlConnection& c) { EventsDao::Sync::insertMany(c, clash); };
    EXPECT_THROW(awaitTask(db.run<void>(failing)), SQLite::Exception);
    // novo stood first and had a free uid, yet it is gone too, because both rows went in with one
    // statement.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM event_model")), 1700);
}

TEST_F(EventsDaoTest, UpdateManyChangesEachRowAndItsSearchText) {
    std::vector<std::pair<int, EventModelCompanion>> updates;
    std::vector<QString> uids;
    for (int i = 0; i < 1700; ++i) {
        const int id = insert(QStringLiteral("Antigo %1").arg(i), at(2024, 1, 1, 9), at(2024, 1, 1, 10));
        EventModelCompanion c = toCompanion(timedDraft(QStringLiteral("Novo %1").arg(i), at(2024, 2, 1, 9), at(2024, 2, 1, 10)));
        // Title and clock text both carry i, so values that landed on the wrong row would show in
        // the checks below.
        c.hlc = QStringLiteral("h%1").arg(i);
        // The last rows also clear a deletion: a statement of their own.
        if (i >= 1698) c.deletedAt = Value<Instant>::null();
        updates.emplace_back(id, std::move(c));
    }
    updates.emplace_back(99999, updates.front().second);  // no such row: nothing
    // Started after the inserts, so it counts the announcements of updateMany() alone.
    QSignalSpy spy(&db, &AppDatabase::tableUpdated);
    std::function<void(SqlConnection&)> job = [&updates](SqlConnection& c) { EventsDao::Sync::updateMany(c, updates); };
    awaitTask(db.run<void>(job));
    EXPECT_EQ(spy.size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM event_model WHERE title LIKE 'Novo %'")), 1700);
    for (int i : {0, 1, 1000, 1698, 1699}) {
        const auto row = awaitTask(dao.findById(updates[std::size_t(i)].first));
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->title, QStringLiteral("Novo %1").arg(i));
        EXPECT_EQ(row->hlc, QStringLiteral("h%1").arg(i));
        EXPECT_EQ(row->startAt, at(2024, 2, 1, 9));
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM event_model")), 1700);
    EXPECT_EQ(titles(awaitTask(dao.search({QStringLiteral("novo"), QStringLiteral("1234")}))), QStringList{QStringLiteral("Novo 1234")});
    EXPECT_TRUE(awaitTask(dao.search({QStringLiteral("antigo")})).isEmpty());

    // Nothing matched: nothing announced.
    spy.clear();
    // The same missing id on its own: no row changed, so listeners must not be woken.
    std::vector<std::pair<int, EventModelCompanion>> nobody{{99999, updates.front().second}};
    std::function<void(SqlConnection&)> none = [&nobody](SqlConnection& c) { EventsDao::Sync::updateMany(c, nobody); };
    awaitTask(db.run<void>(none));
    EXPECT_EQ(spy.size(), 0);
}

TEST_F(EventsDaoTest, PurgeRemovesTombstonesInChunksOf500AndNeverLiveRows) {
    // 1200 tombstones and one live row, written directly for speed.
    exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
        "INSERT INTO event_model (uid, title, search_text, start_at, end_at, created_at, updated_at, deleted_at) "
        "SELECT printf('t%04d', i), '', '', 0, 3600, 0, 0, 1 FROM n"));
    const int live = insert(QStringLiteral("live"), at(2024, 1, 1, 9), at(2024, 1, 1, 10));
    const QString liveUid = awaitTask(dao.findById(live))->uid;
    // One completion per event, 1201 in all, so the count at the end shows that those of the
    // purged events went and the live one's stayed.
    exec(QStringLiteral("INSERT INTO event_completion_model (event_id, occurrence_start_at, done_at) SELECT id, 0, 0 FROM "
                        "event_model"));

    EXPECT_EQ(awaitTask(dao.purgeByUids({liveUid})), 0);
    EXPECT_EQ(awaitTask(dao.purgeByUids({})), 0);

    // Record the statements the purge prepares.
    static std::vector<std::string> traced;
    // Static so that the callback, a lambda without captures, can reach it; it outlives the test
    // and is therefore emptied first.
    traced.clear();
    awaitTask(db.run<void>([](SqlConnection& c) {
        sqlite3_trace_v2(
            c.db().getHandle(), SQLITE_TRACE_STMT,
            [](unsigned, void*, void* statement, void*) {
                // Unlike the expanded text, this form keeps the ? marks that are counted below,
                // and it belongs to the statement, so it is not freed.
                const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
                // Keeps the lookups of ids by uid and ignores the purge's other statements.
                if (sql && std::string(sql).rfind("SELECT \"id\" FROM \"event_model\" WHERE \"uid\" IN", 0) == 0)
                    traced.emplace_back(sql);
                return 0;
            },
            nullptr);
    }));
    QStringList uids{liveUid};
    for (int i = 1; i <= 1200; ++i) uids << QStringLiteral("t%1").arg(i, 4, 10, QLatin1Char('0'));
    // Moves the live uid from the front to the end, so it lands in the last chunk beside deleted
    // ones.
    uids.removeFirst();
    uids << liveUid;  // 1201 uids: chunks of 500, 500 and 201
    EXPECT_EQ(awaitTask(dao.purgeByUids(uids)), 1200);
    awaitTask(db.run<void>([](SqlConnection& c) { sqlite3_trace_v2(c.db().getHandle(), 0, nullptr, nullptr); }));
    std::vector<long> chunkSizes;
    for (const auto& sql : traced) chunkSizes.push_back(std::count(sql.begin(), sql.end(), '?'));
    EXPECT_EQ(chunkSizes, (std::vector<long>{500, 500, 201}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM event_model")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM event_completion_model")), 1);
    EXPECT_TRUE(awaitTask(dao.findById(live)));
}

TEST_F(EventsDaoTest, ChangesAreAnnouncedOnlyWhenRowsChanged) {
    QSignalSpy spy(&db, &AppDatabase::tableUpdated);
    // Reads the signals so far as table:kind and empties the spy, so each check sees only what
    // came since the last one.
    const auto kinds = [&spy] {
        QStringList out;
        for (const auto& args : spy) {
            const auto update = args.at(0).value<TableUpdate>();
            out << update.table + u':' + enumName(update.kind);
        }
        spy.clear();
        return out;
    };
    const int id = insert(QStringLiteral("x"), at(2024, 1, 1, 9), at(2024, 1, 1, 10));
    EXPECT_EQ(kinds(), QStringList{QStringLiteral("event_model:insert")});
    awaitTask(dao.updateById(id + 100, toCompanion(timedDraft(QStringLiteral("y"), at(2024, 1, 1, 9), at(2024, 1, 1, 10)))));
    // A change set without values, on a row that exists: nothing to write, so nothing to announce.
    // The calls around it name rows that are not there.
    awaitTask(dao.updateById(id, EventModelCompanion{}));
    awaitTask(dao.purgeByUids({QStringLiteral("nothing")}));
    awaitTask(dao.softDeleteById(id + 100, instantAt(1), QStringLiteral("h")));
    EXPECT_EQ(kinds(), QStringList{});
    awaitTask(dao.setSnooze(id, std::nullopt, at(2024, 1, 1, 9, 5)));
    EXPECT_EQ(kinds(), QStringList{QStringLiteral("event_model:update")});
    exec(QStringLiteral("INSERT INTO event_completion_model (event_id, occurrence_start_at, done_at) VALUES (?, 1, 2)"),
         {std::int64_t(id)});
    EXPECT_EQ(kinds(), QStringList{});  // raw statements announce nothing
    awaitTask(dao.softDeleteById(id, instantAt(1), QStringLiteral("h")));
    // Completions are deleted before the event is marked, and both tables are announced, in that
    // order.
    EXPECT_EQ(kinds(), (QStringList{QStringLiteral("event_completion_model:delete"), QStringLiteral("event_model:update")}));
    awaitTask(dao.deleteAll());
    EXPECT_EQ(kinds(), QStringList{QStringLiteral("event_model:delete")});
    awaitTask(dao.deleteAll());
    EXPECT_EQ(kinds(), QStringList{});
}

namespace {

// A live event written as the store writes it, with its reminder, all-day flag and snooze.
struct ReminderRow {
    const char* title;
    FloatingDateTime start;
    EventReminder reminder;
    RepeatRule repeat = RepeatRule();
    bool allDay = false;
    std::optional<FloatingDateTime> snoozedUntil = std::nullopt;
};

} // namespace

TEST_F(EventsDaoTest, TheReminderQueryReadsWhatMayStillRemindThroughItsIndex) {
    const FloatingDateTime now = at(2024, 5, 10, 12);
    // 7 May 12:00, the limit: a one-off event whose reminder and snooze lie before it is not read.
    // With a 10-minute reminder the start at 12:10 reaches it exactly and counts; one second
    // earlier does not.
    const FloatingDateTime threeDaysBefore = now - std::chrono::hours(72);
    // The negative reminder of -10000 minutes falls 6 days, 22 hours and 40 minutes after the
    // start on 5 May 12:00, so at 12 May 10:40, still ahead of now. The old snooze that ended four
    // days ago lies outside the three-day limit, while the running one counts without any reminder
    // set.
    const ReminderRow table[] = {
        {"upcoming", now + std::chrono::hours(1), MinutesBeforeReminder{10}},
        {"reachThreeDaysBefore", threeDaysBefore + std::chrono::minutes(10), MinutesBeforeReminder{10}},
        {"reachASecondEarlier", threeDaysBefore + std::chrono::minutes(10) - std::chrono::seconds(1),
         MinutesBeforeReminder{10}},
        {"pastOneOff", at(2024, 5, 1, 9), MinutesBeforeReminder{10}},
        // A reminder after the start (a negative offset, as another program may store it).
        {"remindsAfterItsStart", now - std::chrono::hours(120), MinutesBeforeReminder{-10000}},
        {"upcomingWithoutReminder", now + std::chrono::hours(2), EventReminder()},
        {"allDayTwoDaysBefore", addDays(dateOnly(now), 3), DaysBeforeReminder{2}, RepeatRule(), true},
        // Days before an all-day event; a minutes value of a timed one is not its reminder.
        {"allDayPastWithMinutes", addDays(dateOnly(now), -20), EventReminder(), RepeatRule(), true},
        {"seriesForThirtyYears", at(1994, 1, 3, 9), MinutesBeforeReminder{10}, WeeklyRepeat({1})},
        {"seriesEndingTomorrow", at(2023, 1, 1, 9), MinutesBeforeReminder{10}, DailyRepeat{addDays(dateOnly(now), 1)}},
        {"seriesEndedLastYear", at(2020, 1, 1, 9), MinutesBeforeReminder{10}, DailyRepeat{at(2023, 5, 1)}},
        {"seriesWithoutReminder", at(2020, 1, 1, 9), EventReminder(), DailyRepeat{}},
        {"oldSnoozedRunning", at(2024, 4, 1, 9), EventReminder(), RepeatRule(), false, now + std::chrono::minutes(5)},
        {"oldSnoozeOver", at(2024, 4, 1, 9), MinutesBeforeReminder{10}, RepeatRule(), false, addDays(now, -4)},
    };
    for (const ReminderRow& row : table) {
        EventModelCompanion c = companion(QString::fromLatin1(row.title), row.start, row.start + std::chrono::hours(1),
                                          row.repeat);
        // companion() takes no reminder, so a second draft is converted for the reminder and
        // all-day columns alone, and they are copied over.
        EventDraft draft = timedDraft(QString::fromLatin1(row.title), row.start, row.start + std::chrono::hours(1));
        draft.reminder = row.reminder;
        draft.allDay = row.allDay;
        draft.repeat = row.repeat;
        const EventModelCompanion reminder = toCompanion(draft);
        c.allDay = reminder.allDay;
        c.reminderMinutes = reminder.reminderMinutes;
        c.reminderDaysBefore = reminder.reminderDaysBefore;
        if (row.allDay) c.reminderMinutes = Value<int>(10); // not the reminder of an all-day event
        if (row.snoozedUntil) {
            c.snoozedUntil = Value<FloatingDateTime>(*row.snoozedUntil);
            c.snoozedOccurrenceStartAt = Value<FloatingDateTime>(row.start);
        }
        awaitTask(dao.insert(c));
    }
    const int deleted = insert(QStringLiteral("deletedUpcoming"), now + std::chrono::hours(3), now + std::chrono::hours(4));
    awaitTask(dao.softDeleteById(deleted, instantAt(3000), QStringLiteral("h")));

    traced.clear();
    traceStatements(db, true);
    const QList<CalendarEvent> found = awaitTask(store.reminderCandidates(now));
    traceStatements(db, false);
    QStringList names;
    for (const CalendarEvent& event : found) names << event.title;
    // Order follows the stored start, so the series of 1994 leads, and the all-day event of 13 May
    // comes last.
    EXPECT_EQ(names, (QStringList{QStringLiteral("seriesForThirtyYears"), QStringLiteral("seriesEndingTomorrow"),
                                  QStringLiteral("oldSnoozedRunning"), QStringLiteral("remindsAfterItsStart"),
                                  QStringLiteral("reachThreeDaysBefore"), QStringLiteral("upcoming"),
                                  QStringLiteral("allDayTwoDaysBefore")}))
        << "in start order, then id";

    // Through the index of what may still remind, not by reading every row.
    std::vector<std::string> statements;
    {
        std::lock_guard lock(tracedMutex);
        statements = traced;
    }
    ASSERT_EQ(statements.size(), 1u);
    QString detail;
    for (const auto& row : rows(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromStdString(statements.front())))
        detail += std::get<QString>(row.back()) + u'\n';
    EXPECT_TRUE(detail.contains(QStringLiteral("USING INDEX event_model_reminder_reach"))) << detail.toStdString();
    EXPECT_FALSE(detail.contains(QStringLiteral("SCAN"))) << detail.toStdString();
}

TEST_F(EventsDaoTest, EventsAreFoundByTheirIdsWhileLive) {
    const int a = insert(QStringLiteral("a"), at(2024, 5, 10, 9), at(2024, 5, 10, 10));
    const int b = insert(QStringLiteral("b"), at(2020, 5, 10, 9), at(2020, 5, 10, 10));
    const int gone = insert(QStringLiteral("gone"), at(2024, 5, 11, 9), at(2024, 5, 11, 10));
    awaitTask(dao.softDeleteById(gone, instantAt(3000), QStringLiteral("h")));
    // A deleted id, an unknown one and two given twice: the answer must hold a and b once each and
    // nothing else.
    QList<int> ids{b, gone, 999, a, b};
    // More than one statement's worth of ids.
    for (int i = 0; i < EventsDao::kPurgeChunk; ++i) ids << 100000 + i;
    QStringList names;
    for (const CalendarEvent& event : awaitTask(store.findByIds(ids))) names << event.title;
    // Sorted because the order of the answer is not part of what is checked; the ids go out in
    // more than one statement.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(awaitTask(store.findByIds({})).isEmpty());
}
