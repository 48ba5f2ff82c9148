// The database file: schema, pragmas, upgrades, the worker and its transactions.
#include "database/app_database.h"
#include "database/events_dao.h"
#include "database/schema.h"
#include "database/sql_connection.h"
#include "tests/database/db_test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QCoro/QCoroTimer>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sched.h>
#include <fcntl.h>
#include <unistd.h>
#include <future>
#include <thread>
#include <QDir>
#include "database/database_worker.h"
#include "tests/support/test_support.h"
#include <cstdio>
#include <cstdlib>

using namespace orvanta;
using orvanta::testing::awaitTask;

namespace {

// Runs SQL straight on the file, outside the application's worker (fixtures and inspection).
struct RawFile {
    explicit RawFile(const QString& path)
        : db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) {}
    void exec(const std::string& sql) { db.exec(sql); }
    int userVersion() { return db.execAndGet("PRAGMA user_version").getInt(); }
    // Reads the first column of each row as text. A NULL comes back as "<null>", so it can be told
    // apart from an empty string, which matters for hlc (empty by default) and deleted_at (NULL by
    // default).
    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> out;
        SQLite::Statement st(db, sql);
        while (st.executeStep()) out.push_back(st.getColumn(0).isNull() ? std::string("<null>") : st.getColumn(0).getString());
        return out;
    }
    // The connection closes when the RawFile goes out of scope. Tests therefore keep fixtures in a
    // block of their own, so that the file is closed before AppDatabase opens it.
    SQLite::Database db;
};

// Gives each test a temporary folder of its own, removed with the fixture, so no file or version
// number carries over from one test to the next.
class DatabaseFileTest : public ::testing::Test {
protected:
    // Builds a name inside the temporary folder and creates nothing. Tests that need a second file
    // pass another name.
    QString path(const char* name = "orvanta.sqlite") const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

// The exact text expected of the events table. The clock and deletion columns stand last because
// ALTER TABLE ADD COLUMN can only append, so an upgraded file ends up with the same column order
// as a new one. As a plain literal it needs no destruction and can still be read from an exit
// handler.
const char* kEventModelStatement =
    "CREATE TABLE IF NOT EXISTS \"event_model\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"uid\" TEXT NOT NULL "
    "UNIQUE, \"title\" TEXT NOT NULL, \"notes\" TEXT NULL, \"location\" TEXT NULL, \"search_text\" TEXT NOT NULL, "
    "\"color\" TEXT NOT NULL DEFAULT 'none', \"all_day\" INTEGER NOT NULL DEFAULT 0 CHECK (\"all_day\" IN (0, 1)), "
    "\"start_at\" INTEGER NOT NULL, \"end_at\" INTEGER NOT NULL, \"repeat\" TEXT NOT NULL DEFAULT 'none', \"weekdays\" "
    "TEXT NULL, \"repeat_until\" INTEGER NULL, \"reminder_minutes\" INTEGER NULL, \"reminder_days_before\" INTEGER NULL, "
    "\"snoozed_until\" INTEGER NULL, \"snoozed_occurrence_start_at\" INTEGER NULL, \"created_at\" INTEGER NOT NULL, "
    "\"updated_at\" INTEGER NOT NULL, \"hlc\" TEXT NOT NULL DEFAULT '', \"deleted_at\" INTEGER NULL);";

// The version-1 schema: events without clock and deletion columns, completions and indexes.
const char* kVersion1Schema =
    "CREATE TABLE \"event_model\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"uid\" TEXT NOT NULL UNIQUE, "
    "\"title\" TEXT NOT NULL, \"notes\" TEXT NULL, \"location\" TEXT NULL, \"search_text\" TEXT NOT NULL, \"color\" TEXT "
    "NOT NULL DEFAULT 'none', \"all_day\" INTEGER NOT NULL DEFAULT 0 CHECK (\"all_day\" IN (0, 1)), \"start_at\" INTEGER "
    "NOT NULL, \"end_at\" INTEGER NOT NULL, \"repeat\" TEXT NOT NULL DEFAULT 'none', \"weekdays\" TEXT NULL, "
    "\"repeat_until\" INTEGER NULL, \"reminder_minutes\" INTEGER NULL, \"reminder_days_before\" INTEGER NULL, "
    "\"snoozed_until\" INTEGER NULL, \"snoozed_occurrence_start_at\" INTEGER NULL, \"created_at\" INTEGER NOT NULL, "
    "\"updated_at\" INTEGER NOT NULL);"
    "CREATE TABLE \"event_completion_model\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"event_id\" INTEGER NOT "
    "NULL, \"occurrence_start_at\" INTEGER NOT NULL, \"done_at\" INTEGER NOT NULL, \"source\" TEXT NOT NULL DEFAULT 'app');"
    "CREATE INDEX event_model_start_at ON event_model (start_at);"
    "CREATE INDEX event_model_repeat_start_at ON event_model (repeat, start_at);"
    "INSERT INTO event_model (uid, title, search_text, start_at, end_at, created_at, updated_at) VALUES "
    "('u1', 'A', 'a', 100, 200, 5, 1700000000), ('u2', 'B', 'b', 100, 200, 5, 7);";

// Joins the column names in table order with a comma after each one, the last included, so
// expected strings must end with a comma too.
std::string columnNames(RawFile& raw) {
    std::string out;
    for (const auto& name : raw.column("SELECT name FROM pragma_table_info('event_model')")) out += name + ",";
    return out;
}

} // namespace

TEST_F(DatabaseFileTest, NewFileGetsEveryEntityInOrderAtTheCurrentVersion) {
    {
        AppDatabase db(path());
        // Waiting for one statement means waiting for the opening, since statements are answered
        // after the schema is in place. Leaving the block then releases the database before the
        // raw inspection.
        awaitTask(db.select(QStringLiteral("SELECT 1")));
    }
    RawFile raw(path());
    EXPECT_EQ(raw.userVersion(), 6);
    // The names stand in creation order, which is the rowid order of sqlite_master. The search
    // index's inner tables are filtered out by their name prefix; its three triggers share that
    // prefix, so the query lets them back in by type.
    const std::vector<std::string> expected{"event_model",
                                            "event_completion_model",
                                            "veradyne_executed_request_model",
                                            "sync_outbox",
                                            "sync_meta",
                                            "event_model_start_at",
                                            "event_model_repeat_start_at",
                                            "event_completion_model_occurrence",
                                            "event_completion_model_occurrence_start_at",
                                            "event_model_long_reach",
                                            "event_model_search",
                                            "event_model_search_insert",
                                            "event_model_search_delete",
                                            "event_model_search_update",
                                            "event_model_reminder_reach"};
    // The search index's own tables (its trigram lists and settings) are SQLite's to make.
    EXPECT_EQ(raw.column("SELECT name FROM sqlite_master WHERE (name NOT LIKE 'sqlite_%' AND name NOT GLOB "
                         "'event_model_search_*') OR type = 'trigger' ORDER BY rowid"),
              expected);
    // The sizes must match before the loop, which indexes both lists with the same counter.
    ASSERT_EQ(AppDatabase::allSchemaEntities().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(AppDatabase::allSchemaEntities()[i].name.toStdString(), expected[i]);
    // Indexes that SQLite makes itself for UNIQUE and PRIMARY KEY have a NULL sql column, so this
    // leaves just those created by a statement.
    const auto indexSql = raw.column("SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid");
    // SQLite uses an index on an expression, or a partial one, only for queries whose terms match
    // its definition, so these texts are pinned to the letter. In the long-event index 172800 is
    // two days in seconds, and 9223372036854775807, the largest 64-bit integer, stands for a
    // series without an end.
    const std::vector<std::string> expectedIndexes{
        "CREATE INDEX event_model_start_at ON event_model (start_at)",
        "CREATE INDEX event_model_repeat_start_at ON event_model (repeat, start_at)",
        "CREATE UNIQUE INDEX event_completion_model_occurrence ON event_completion_model (event_id, occurrence_start_at)",
        "CREATE INDEX event_completion_model_occurrence_start_at ON event_completion_model (occurrence_start_at)",
        "CREATE INDEX event_model_long_reach ON event_model (CASE WHEN \"repeat\" = 'none' THEN \"end_at\" ELSE "
        "COALESCE(\"repeat_until\" + \"end_at\" - \"start_at\", 9223372036854775807) END) WHERE \"deleted_at\" IS NULL "
        "AND (\"repeat\" <> 'none' OR \"end_at\" - \"start_at\" > 172800)",
        "CREATE INDEX event_model_reminder_reach ON event_model (MAX(COALESCE(\"snoozed_until\", -9223372036854775808), "
        "CASE WHEN (CASE WHEN \"all_day\" THEN \"reminder_days_before\" * 86400 ELSE \"reminder_minutes\" * 60 END) IS "
        "NULL THEN -9223372036854775808 WHEN \"repeat\" IN ('daily', 'weekly', 'monthly', 'yearly') THEN "
        "COALESCE(\"repeat_until\" - (CASE WHEN \"all_day\" THEN \"reminder_days_before\" * 86400 ELSE "
        "\"reminder_minutes\" * 60 END), 9223372036854775807) ELSE \"start_at\" - (CASE WHEN \"all_day\" THEN "
        "\"reminder_days_before\" * 86400 ELSE \"reminder_minutes\" * 60 END) END)) WHERE \"deleted_at\" IS NULL"};
    EXPECT_EQ(indexSql, expectedIndexes);
}

TEST_F(DatabaseFileTest, TheDefaultFileLivesInTheApplicationDataDirectory) {
    // The variable belongs to the whole process, so its value is kept here and put back at the end
    // for the tests that follow.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    const QString file = databaseFile();
    EXPECT_TRUE(file.startsWith(dir.filePath(QStringLiteral("data/")))) << file.toStdString();
    EXPECT_TRUE(file.endsWith(QStringLiteral("/orvanta.sqlite"))) << file.toStdString();
    // No AppDatabase exists yet at this point, so the folder has to come from the path functions
    // themselves and not from opening the database.
    EXPECT_TRUE(QFileInfo(databaseDirectory()).isDir());
    {
        AppDatabase db;
        EXPECT_EQ(db.filePath(), file);
        awaitTask(db.select(QStringLiteral("SELECT 1")));
    }
    EXPECT_TRUE(QFileInfo::exists(file));

    // A regular file where the directory should be: the connection fails, and so does every statement.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    // Opening for writing is enough to create the empty file; its content does not matter.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The new data folder would lie beneath a regular file, where no directory can be created,
    // whatever rights the user running the test has.
    qputenv("XDG_DATA_HOME", (blocker.fileName() + QStringLiteral("/data")).toUtf8());
    {
        // Construction must not throw even though the file cannot be opened: the error is
        // delivered through each awaited call, to reads and writes alike.
        AppDatabase db;
        EXPECT_THROW(awaitTask(db.select(QStringLiteral("SELECT 1"))), std::runtime_error);
        EXPECT_THROW(awaitTask(db.execute(QStringLiteral("SELECT 1"))), std::runtime_error);
    }
    // qgetenv returns a null array for an unset variable and an empty one for a variable set to
    // nothing, so isNull restores the right one of the two states.
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}

TEST(SchemaStatements, TablesAreWrittenExactly) {
    // Compared as text rather than by running the statement, so a changed default, CHECK or column
    // order shows up here even where SQLite would accept it.
    EXPECT_EQ(tableStatement(eventModelTable()), kEventModelStatement);
    EXPECT_EQ(tableStatement(syncOutboxTable()),
              "CREATE TABLE IF NOT EXISTS \"sync_outbox\" (\"entity\" TEXT NOT NULL, \"uid\" TEXT NOT NULL, \"enqueued_at\" "
              "INTEGER NOT NULL, \"batch_id\" TEXT NULL, \"changed_after_send\" INTEGER NOT NULL DEFAULT 0 CHECK "
              "(\"changed_after_send\" IN (0, 1)), PRIMARY KEY (\"entity\", \"uid\"));");
    EXPECT_EQ(tableStatement(syncMetaTable()),
              "CREATE TABLE IF NOT EXISTS \"sync_meta\" (\"key\" TEXT NOT NULL, \"value\" TEXT NOT NULL, PRIMARY KEY (\"key\"));");
    EXPECT_EQ(tableStatement(eventCompletionModelTable()),
              "CREATE TABLE IF NOT EXISTS \"event_completion_model\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
              "\"event_id\" INTEGER NOT NULL, \"occurrence_start_at\" INTEGER NOT NULL, \"done_at\" INTEGER NOT NULL, "
              "\"source\" TEXT NOT NULL DEFAULT 'app');");
    EXPECT_EQ(tableStatement(veradyneExecutedRequestModelTable()),
              "CREATE TABLE IF NOT EXISTS \"veradyne_executed_request_model\" (\"request_id\" TEXT NOT NULL, \"caller_app_id\" "
              "TEXT NOT NULL, \"action\" TEXT NOT NULL, \"fingerprint\" TEXT NOT NULL, \"response\" TEXT NOT NULL, "
              "\"executed_at\" INTEGER NOT NULL, PRIMARY KEY (\"request_id\"));");
}

TEST_F(DatabaseFileTest, EveryConnectionRunsBothPragmas) {
    AppDatabase db(path());
    // WAL mode is stored in the file, but the busy timeout belongs to a single connection. Both
    // are therefore asked for through the worker's own connection; a RawFile would report its own
    // timeout.
    const auto mode = awaitTask(db.select(QStringLiteral("PRAGMA journal_mode")));
    ASSERT_EQ(mode.size(), 1u);
    EXPECT_EQ(std::get<QString>(mode[0][0]), QStringLiteral("wal"));
    const auto timeout = awaitTask(db.select(QStringLiteral("PRAGMA busy_timeout")));
    // The unit is milliseconds: a statement waits up to five seconds for another connection's lock
    // before it fails as busy.
    EXPECT_EQ(std::get<std::int64_t>(timeout[0][0]), 5000);
}

TEST_F(DatabaseFileTest, TwoDatabasesOnOneFileShareTheWorker) {
    AppDatabase a(path());
    AppDatabase b(path());
    // Both databases are alive here, so equal pointers really mean one shared worker. With a
    // single worker per file, statements from both go through one queue and one connection.
    EXPECT_EQ(a.worker(), b.worker());
    AppDatabase other(path("other.sqlite"));
    EXPECT_NE(a.worker(), other.worker());
}

// One starting point for the upgrade: the version stamped on the file, and whether the
// executed-request table is already there, as it is from version 2 on.
struct UpgradeCase {
    const char* name;
    int fromVersion;
    bool hasVeradyneBefore;
};

// Joins the temporary-folder fixture with the parameter, so each starting version runs the same
// test on a fresh file.
class UpgradeTest : public DatabaseFileTest, public ::testing::WithParamInterface<UpgradeCase> {};

TEST_P(UpgradeTest, UpgradesWithExactBackFill) {
    const UpgradeCase c = GetParam();
    {
        RawFile raw(path());
        // The two rows differ in updated_at, one with ten digits and one with a single digit, so
        // the back-fill is tested both for its conversion and for its padding.
        raw.exec(kVersion1Schema);
        if (c.hasVeradyneBefore) raw.exec(tableStatement(veradyneExecutedRequestModelTable()));
        raw.exec("PRAGMA user_version = " + std::to_string(c.fromVersion));
    }
    {
        AppDatabase db(path());
        awaitTask(db.select(QStringLiteral("SELECT 1")));
    }
    RawFile raw(path());
    EXPECT_EQ(raw.userVersion(), 6);
    const auto tables = raw.column("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND "
                                   "name NOT GLOB 'event_model_search_*' ORDER BY rowid");
    // The order is the same for both starting versions: the executed-request table comes third
    // whether the fixture made it or the first upgrade step did. The search table itself is
    // listed, because the GLOB pattern needs an underscore after its name.
    const std::vector<std::string> expected{"event_model", "event_completion_model", "veradyne_executed_request_model",
                                            "sync_outbox", "sync_meta", "event_model_search"};
    EXPECT_EQ(tables, expected);
    // The clock is derived from updated_at, turned from seconds into milliseconds and padded to 13
    // digits, followed by a zero counter and a zero node part. So 1700000000 gives 1700000000000,
    // and 7 gives 7000, written 0000000007000. The padding makes text order agree with time order.
    EXPECT_EQ(raw.column("SELECT hlc FROM event_model ORDER BY id"),
              (std::vector<std::string>{"1700000000000-0000-00000000000000000000000000000000",
                                        "0000000007000-0000-00000000000000000000000000000000"}));
    // Old rows must come out of the upgrade as live ones: a NULL deletion time is what the
    // application's indexes test for.
    EXPECT_EQ(raw.column("SELECT deleted_at FROM event_model ORDER BY id"), (std::vector<std::string>{"<null>", "<null>"}));
    // The upgrade adds only the index of long events and that of what may still remind to the two
    // the file had.
    EXPECT_EQ(raw.column("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid"),
              (std::vector<std::string>{"event_model_start_at", "event_model_repeat_start_at", "event_model_long_reach",
                                        "event_model_reminder_reach"}));
}

// The last argument makes each case's name part of the test name, so names may hold letters,
// digits and underscores but no spaces.
INSTANTIATE_TEST_SUITE_P(Versions, UpgradeTest,
                         ::testing::Values(UpgradeCase{"version1", 1, false}, UpgradeCase{"version2", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DatabaseFileTest, PresentColumnsAreNotAddedAgainAndStampedRowsKeepTheirClock) {
    {
        RawFile raw(path());
        raw.exec(kVersion1Schema);
        raw.exec(tableStatement(veradyneExecutedRequestModelTable()));
        // The file has both newer columns while its version still says 2. Adding them blindly
        // would fail with a duplicate column, so the upgrade has to look at the table and not just
        // at the version.
        raw.exec("ALTER TABLE \"event_model\" ADD COLUMN \"hlc\" TEXT NOT NULL DEFAULT '';");
        raw.exec("ALTER TABLE \"event_model\" ADD COLUMN \"deleted_at\" INTEGER NULL;");
        // Only u1 receives a clock; u2 keeps the empty default, so one file holds both a row to
        // leave alone and a row to fill.
        raw.exec("UPDATE event_model SET hlc = 'kept', deleted_at = 9 WHERE uid = 'u1'");
        raw.exec("PRAGMA user_version = 2");
    }
    {
        AppDatabase db(path());
        awaitTask(db.select(QStringLiteral("SELECT 1")));
    }
    RawFile raw(path());
    EXPECT_EQ(raw.userVersion(), 6);
    // Each of the two columns appears exactly once, at the end.
    EXPECT_EQ(columnNames(raw),
              "id,uid,title,notes,location,search_text,color,all_day,start_at,end_at,repeat,weekdays,repeat_until,"
              "reminder_minutes,reminder_days_before,snoozed_until,snoozed_occurrence_start_at,created_at,updated_at,hlc,"
              "deleted_at,");
    // The back-fill touches rows whose clock is still empty: 'kept' survives, while u2 gets 7
    // seconds as 0000000007000. Overwriting a stamped clock would lose the order of that row's
    // last change.
    EXPECT_EQ(raw.column("SELECT hlc FROM event_model ORDER BY id"),
              (std::vector<std::string>{"kept", "0000000007000-0000-00000000000000000000000000000000"}));
    EXPECT_EQ(raw.column("SELECT deleted_at FROM event_model WHERE uid = 'u1'"), std::vector<std::string>{"9"});
}

// Gives an empty array for a file that cannot be opened, so a caller must first check that the
// result is not empty; otherwise two failed reads would compare as equal.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(DatabaseFileTest, ANewerFileIsRefusedAndLeftUntouched) {
    {
        RawFile raw(path());
        raw.exec("CREATE TABLE future (x INTEGER)");
        // One above the current version 6, the smallest number that must be refused.
        raw.exec("PRAGMA user_version = 7");
    }
    const QByteArray before = fileBytes(path());
    ASSERT_FALSE(before.isEmpty());
    {
        AppDatabase db(path());
        try {
            awaitTask(db.select(QStringLiteral("SELECT 1")));
            // Without this a successful opening would pass unnoticed, since the version check sits
            // in the handler. The failure is not fatal, so the checks on the file still run.
            ADD_FAILURE() << "a newer file was opened";
        } catch (const DatabaseFromNewerVersionError& error) {
            EXPECT_EQ(error.version(), 7);
        }
        // Nothing of this build's reaches the file, a write least of all.
        EXPECT_THROW(awaitTask(db.execute(QStringLiteral("CREATE TABLE event_model (x INTEGER)"))),
                     DatabaseFromNewerVersionError);
    }
    EXPECT_EQ(fileBytes(path()), before);
    EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral("-wal")));
    RawFile raw(path());
    EXPECT_EQ(raw.userVersion(), 7);
    // "delete" is SQLite's default journal mode, the one the fixture left in the file.
    EXPECT_EQ(raw.column("PRAGMA journal_mode"), std::vector<std::string>{"delete"});
    EXPECT_EQ(raw.column("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'"), std::vector<std::string>{"future"});
}

// A file of the current version whose tables lack a column would read the quoted column name as a
// text literal (every title "title"): it is refused at open instead.
TEST_F(DatabaseFileTest, AFileWhoseTablesLackAColumnIsRefused) {
    // Each case starts from a complete file of the current version and applies one change to it.
    struct Case {
        const char* name;
        const char* change;
    };
    const Case cases[] = {
        {"renamed title", "ALTER TABLE event_model RENAME COLUMN title TO name"},
        {"dropped location", "ALTER TABLE event_model DROP COLUMN location"},
        {"renamed sync key", "ALTER TABLE sync_meta RENAME COLUMN value TO content"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name doubles as the file name, so no case sees the damage done by another.
        const QString file = path(c.name);
        {
            // The first opening builds the whole schema, and the row makes sure there is a title
            // that could be misread.
            AppDatabase db(file);
            awaitTask(db.execute(QStringLiteral("INSERT INTO event_model (uid, title, search_text, start_at, end_at, "
                                                "created_at, updated_at) VALUES ('u1', 'Dentist', 'dentist', 1, 2, 3, 4)")));
        }
        {
            RawFile raw(file);
            // The change leaves user_version at 6, so no upgrade step runs on the next opening and
            // the version number gives no hint. The columns themselves have to be compared.
            raw.exec(c.change);
        }
        AppDatabase db(file);
        EXPECT_THROW(awaitTask(db.select(QStringLiteral("SELECT \"title\" FROM event_model"))), DatabaseSchemaMismatchError);
    }
    // The same file untouched opens and reads its title.
    const QString intact = path("intact");
    {
        AppDatabase db(intact);
        awaitTask(db.execute(QStringLiteral("INSERT INTO event_model (uid, title, search_text, start_at, end_at, "
                                            "created_at, updated_at) VALUES ('u1', 'Dentist', 'dentist', 1, 2, 3, 4)")));
    }
    AppDatabase db(intact);
    const auto rows = awaitTask(db.select(QStringLiteral("SELECT \"title\" FROM event_model")));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::get<QString>(rows[0][0]), QStringLiteral("Dentist"));
}

TEST_F(DatabaseFileTest, TheFileAndTheFolderItMakesAreTheUsersAlone) {
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // Neither "fresh" nor "data" exists yet, so the application has to create the whole path.
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("fresh/data")).toUtf8());
    // The mask is fixed so that the result does not depend on the machine. With 022 an ordinary
    // new folder gets 0777 less 022, that is 0755, and an ordinary file 0644; the stricter 0700
    // and 0600 below must therefore come from the application.
    const mode_t mask = ::umask(022);
    {
        AppDatabase db;
        // A write is needed, not just a read, so that the write-ahead log exists when its mode is
        // checked.
        awaitTask(db.execute(QStringLiteral("INSERT INTO sync_meta (key, value) VALUES ('k', 'v')")));
        // Keeps the nine permission bits and drops the file type. A path that does not exist gives
        // -1, which equals no mode, so a missing file fails the comparison.
        const auto mode = [](const QString& p) {
            struct stat info {};
            return ::stat(QFile::encodeName(p).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
        };
        EXPECT_EQ(mode(databaseDirectory()), 0700);
        EXPECT_EQ(mode(databaseFile()), 0600);
        // Checked while the database is open, because SQLite removes the log when the last
        // connection closes. The log holds the same rows as the main file, so it needs the same
        // mode.
        EXPECT_EQ(mode(databaseFile() + QStringLiteral("-wal")), 0600);
        // A folder that was there already keeps its mode.
        EXPECT_EQ(mode(dir.filePath(QStringLiteral("fresh"))), 0755);
    }
    ::umask(mask);
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}

// The worker may still be creating the schema while the process runs its exit handlers: the
// schema's statements must outlive them. An exit handler registered before the schema is first
// built runs after the handlers that would destroy it.
void checkSchemaAtExit() {
    // Reads the first and last entities and both expression strings, so a list or string already
    // destroyed shows up as wrong content or as a crash; either one ends the child with something
    // other than 0.
    const auto& entities = AppDatabase::allSchemaEntities();
    const bool whole = entities.size() == 15 && entities.front().statement == kEventModelStatement &&
                       entities.back().name == QStringLiteral("event_model_reminder_reach") &&
                       eventReachExpression().rfind("CASE WHEN", 0) == 0 &&
                       reminderReachExpression().rfind("MAX(", 0) == 0;
    // _Exit flushes no streams, so pending output is written first. Calling exit again from inside
    // an exit handler would be undefined, hence _Exit with a code of its own.
    std::fflush(nullptr);
    if (!whole) std::_Exit(3);
}

TEST(SchemaLifetime, TheSchemaOutlivesTheExitHandlers) {
    // In this style the child starts the test program anew instead of continuing a fork. The
    // schema is therefore not yet built when the handler is registered, whichever tests ran
    // before, and the order this test depends on holds.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Handlers run in the reverse of their registration, so the one registered before the schema
    // is built runs last. Code 4 means the schema was wrong while the program still ran, 3 that it
    // was wrong at exit, and 0 that it held throughout.
    EXPECT_EXIT(
        {
            std::atexit(checkSchemaAtExit);
            if (AppDatabase::allSchemaEntities().size() != 15 || longEventCondition().empty()) std::_Exit(4);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DatabaseFileTest, FailureHalfWayThroughCreateLeavesAFileThatOpensLater) {
    {
        // An object that makes the second index fail after the tables and the first index.
        RawFile raw(path());
        // Index names are unique across the whole database, so an index of that name on another
        // table blocks the application's own.
        raw.exec("CREATE TABLE blocker (x INTEGER); CREATE INDEX event_model_repeat_start_at ON blocker (x);");
    }
    {
        AppDatabase db(path());
        EXPECT_THROW(awaitTask(db.select(QStringLiteral("SELECT 1"))), std::exception);
    }
    {
        RawFile raw(path());
        // Version 0 and the two fixture objects are all that remains, so the tables and the index
        // made before the failure were rolled back with it. Creation is one transaction, version
        // number included.
        EXPECT_EQ(raw.userVersion(), 0);
        EXPECT_EQ(raw.column("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid"),
                  (std::vector<std::string>{"blocker", "event_model_repeat_start_at"}));
        // Dropping the table drops its index too, which frees the name for the next opening.
        raw.exec("DROP TABLE blocker");
    }
    AppDatabase db(path());
    const auto rows = awaitTask(db.select(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")));
    // Six named indexes: two on completions, and on events those for start, for repeat with start,
    // for long reach and for reminder reach. The automatic ones have no sql and are not counted.
    EXPECT_EQ(std::get<std::int64_t>(rows[0][0]), 6);
    RawFile raw(path());
    EXPECT_EQ(raw.userVersion(), 6);
}

TEST_F(DatabaseFileTest, AVersion3FileGainsTheIndexOfLongEventsAndKeepsItsRows) {
    {
        AppDatabase db(path());
        // Builds a complete current file first; the next block takes away what later versions
        // added. This spares a second copy of the old schema.
        awaitTask(db.select(QStringLiteral("SELECT 1")));
    }
    {
        // The file as version 3 wrote it: the same tables, four indexes, no search index.
        RawFile raw(path());
        // The triggers go along with the search table they write to; if they stayed, the inserts
        // below would fail. Dropping the virtual table also removes its inner tables.
        raw.exec("DROP INDEX event_model_reminder_reach; DROP INDEX event_model_long_reach; DROP TRIGGER "
                 "event_model_search_insert; DROP TRIGGER "
                 "event_model_search_delete; DROP TRIGGER event_model_search_update; DROP TABLE event_model_search; "
                 "PRAGMA user_version = 3;");
        // Weekly counts as long because it repeats. Trip lasts 864000 - 86400 = 777600 seconds,
        // more than 172800, so it counts too. Call lasts 1800 seconds and stays out. Weekly has no
        // repeat_until, so its reach is the largest integer. That leaves two rows in the index.
        raw.exec("INSERT INTO event_model (uid, title, search_text, start_at, end_at, repeat, created_at, updated_at, hlc) "
                 "VALUES ('a', 'Weekly', 'weekly', 0, 3600, 'weekly', 1, 1, 'h1'), "
                 "('b', 'Trip', 'trip', 86400, 864000, 'none', 1, 1, 'h2'), "
                 "('c', 'Call', 'call', 7200, 9000, 'none', 1, 1, 'h3')");
    }
    {
        AppDatabase db(path());
        const auto rows = awaitTask(db.select(QStringLiteral("SELECT uid FROM event_model ORDER BY id")));
        EXPECT_EQ(rows.size(), 3u);
    }
    RawFile raw(path());
    // The count that follows names its index with INDEXED BY, which makes SQLite fail rather than
    // scan the table if the index is absent or does not fit the query. The number thus comes from
    // the index.
    EXPECT_EQ(raw.userVersion(), 6);
    // Only the two long rows are in the partial index.
    EXPECT_EQ(raw.column("SELECT count(*) FROM event_model INDEXED BY event_model_long_reach WHERE \"deleted_at\" IS NULL "
                         "AND (\"repeat\" <> 'none' OR \"end_at\" - \"start_at\" > 172800) AND (CASE WHEN \"repeat\" = "
                         "'none' THEN \"end_at\" ELSE COALESCE(\"repeat_until\" + \"end_at\" - \"start_at\", "
                         "9223372036854775807) END) >= 0"),
              std::vector<std::string>{"2"});
    EXPECT_EQ(raw.column("SELECT title FROM event_model ORDER BY id"), (std::vector<std::string>{"Weekly", "Trip", "Call"}));
}

TEST_F(DatabaseFileTest, AVersion4FileGainsTheSearchIndexOverItsRows) {
    {
        AppDatabase db(path());
        awaitTask(db.select(QStringLiteral("SELECT 1")));
    }
    {
        // The file as version 4 wrote it: no search index, live rows and a tombstone.
        RawFile raw(path());
        // The version is set back along with the objects; at 6 the opening would have no upgrade
        // step to run.
        raw.exec("DROP INDEX event_model_reminder_reach; DROP TRIGGER event_model_search_insert; DROP TRIGGER event_model_search_delete; "
                 "DROP TRIGGER event_model_search_update; DROP TABLE event_model_search; PRAGMA user_version = 4;");
        // The triggers are gone, so these rows reach no search index now, and the upgrade has to
        // fill it from search_text. The second title keeps its accents while its search text is
        // folded, which lets the checks tell which of the two was indexed.
        raw.exec("INSERT INTO event_model (uid, title, search_text, start_at, end_at, created_at, updated_at, hlc, deleted_at) "
                 "VALUES ('a', 'Dentista', 'dentista sala 2', 0, 3600, 1, 1, 'h1', NULL), "
                 "('b', 'Reunião', 'reuniao sala 3', 7200, 9000, 1, 1, 'h2', NULL), "
                 "('c', '', '', 0, 3600, 1, 1, 'h3', 5)");
    }
    {
        AppDatabase db(path());
        // Searches through the application's own query first, so the upgraded index is shown to
        // work for its real user and not just to exist.
        EventsDao dao(db);
        QStringList titles;
        for (const auto& row : awaitTask(dao.search({QStringLiteral("sala")}))) titles << row.title;
        EXPECT_EQ(titles, (QStringList{QStringLiteral("Dentista"), QStringLiteral("Reunião")}));
    }
    RawFile raw(path());
    EXPECT_EQ(raw.userVersion(), 6);
    // Each live row is in the index under its own text; the tombstone's empty text adds nothing.
    EXPECT_EQ(raw.column("SELECT rowid FROM event_model_search WHERE event_model_search MATCH '\"sala\"' ORDER BY rowid"),
              (std::vector<std::string>{"1", "2"}));
    // A word of one row alone proves that the index entry carries that row's own id and text,
    // which the shared word "sala" could not show.
    EXPECT_EQ(raw.column("SELECT rowid FROM event_model_search WHERE event_model_search MATCH '\"reuniao\"'"),
              std::vector<std::string>{"2"});
    // The triggers came with it: a row written afterwards is indexed too.
    raw.exec("INSERT INTO event_model (uid, title, search_text, start_at, end_at, created_at, updated_at) "
             "VALUES ('d', 'Salão', 'salao', 0, 60, 1, 1)");
    // Three letters are the shortest text a trigram index can match. "sal" occurs in both "sala"
    // rows and in "salao", whose row has id 4 because the tombstone took 3.
    EXPECT_EQ(raw.column("SELECT rowid FROM event_model_search WHERE event_model_search MATCH '\"sal\"' ORDER BY rowid"),
              (std::vector<std::string>{"1", "2", "4"}));
}

TEST_F(DatabaseFileTest, AVersion5FileGainsTheIndexOfWhatMayStillRemindOverItsRows) {
    {
        AppDatabase db(path());
        awaitTask(db.select(QStringLiteral("SELECT 1")));
    }
    {
        // The file as version 5 wrote it, with rows of every kind of reminder.
        RawFile raw(path());
        // Only the reminder index separates version 5 from the current file, so this is all there
        // is to undo.
        raw.exec("DROP INDEX event_model_reminder_reach; PRAGMA user_version = 5;");
        // Call: 100000 - 10 * 60 = 99400. Party is all-day, so its one day counts and its 99
        // minutes do not: 172800 - 86400 = 86400. Gym ends at 50000 with an offset of 0. Rent has
        // no last date and gets the largest integer. Quiet has neither reminder nor snooze, gets
        // the smallest integer and is filtered out. Snoozed counts to 70000. The last row is
        // deleted, so its reminder does not matter.
        raw.exec("INSERT INTO event_model (uid, title, search_text, all_day, start_at, end_at, repeat, repeat_until, "
                 "reminder_minutes, reminder_days_before, snoozed_until, created_at, updated_at, hlc, deleted_at) VALUES "
                 "('a', 'Call', 'call', 0, 100000, 103600, 'none', NULL, 10, NULL, NULL, 1, 1, 'h1', NULL), "
                 "('b', 'Party', 'party', 1, 172800, 172800, 'none', NULL, 99, 1, NULL, 1, 1, 'h2', NULL), "
                 "('c', 'Gym', 'gym', 0, 0, 3600, 'weekly', 50000, 0, NULL, NULL, 1, 1, 'h3', NULL), "
                 "('d', 'Rent', 'rent', 0, 0, 3600, 'monthly', NULL, 60, NULL, NULL, 1, 1, 'h4', NULL), "
                 "('e', 'Quiet', 'quiet', 0, 5000, 6000, 'none', NULL, NULL, NULL, NULL, 1, 1, 'h5', NULL), "
                 "('f', 'Snoozed', 'snoozed', 0, 0, 60, 'none', NULL, NULL, NULL, 70000, 1, 1, 'h6', NULL), "
                 "('g', '', '', 0, 900000, 903600, 'none', NULL, 10, NULL, NULL, 1, 1, 'h7', 5)");
    }
    {
        AppDatabase db(path());
        const auto rows = awaitTask(db.select(QStringLiteral("SELECT uid FROM event_model")));
        // All seven rows are still in the table; the deleted one is missing from the index, not
        // from the data.
        EXPECT_EQ(rows.size(), 7u);
    }
    RawFile raw(path());
    // The query that follows builds its condition and order from reminderReachExpression().
    // INDEXED BY makes it fail unless that text still matches the expression the index was created
    // with.
    EXPECT_EQ(raw.userVersion(), 6);
    // Each live row under the last moment it may remind: a single event its start less the
    // reminder of its kind (an all-day one its days), a series its last date less the offset or
    // for ever, a snooze its end; without either the smallest integer. The tombstone is left out.
    EXPECT_EQ(raw.column("SELECT uid || '=' || " + reminderReachExpression() +
                         " FROM event_model INDEXED BY event_model_reminder_reach WHERE \"deleted_at\" IS NULL AND " +
                         reminderReachExpression() + " > -9223372036854775808 ORDER BY " + reminderReachExpression()),
              (std::vector<std::string>{"c=50000", "f=70000", "b=86400", "a=99400", "d=9223372036854775807"}));
}

namespace {
// A Qt message handler is a plain function pointer and cannot capture anything, so the messages go
// into a variable at file level. A test must clear it before use.
QStringList capturedLog;
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message) { capturedLog << message; }
} // namespace

TEST_F(DatabaseFileTest, AFailedUpgradeLeavesTheOldVersionWhole) {
    {
        // A version-1 file whose events table is missing: adding the clock column fails after the
        // first upgrade step created its table.
        RawFile raw(path());
        // The version claims tables that are not there, so the step that creates a new table
        // succeeds and the one that alters the events table fails.
        raw.exec("CREATE TABLE other (x INTEGER); PRAGMA user_version = 1;");
    }
    {
        AppDatabase db(path());
        EXPECT_THROW(awaitTask(db.select(QStringLiteral("SELECT 1"))), std::exception);
    }
    RawFile raw(path());
    // Version and tables are checked together: a committed first step would leave an extra table
    // or a raised number. All steps share one transaction, so a later opening starts again from
    // version 1.
    EXPECT_EQ(raw.userVersion(), 1);
    EXPECT_EQ(raw.column("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'"), std::vector<std::string>{"other"});
}

TEST_F(DatabaseFileTest, CompactionReportsSuccessAndFailure) {
    AppDatabase db(path());
    capturedLog.clear();
    // The handler is installed for the whole process, so the previous one is kept for restoring.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    EXPECT_TRUE(awaitTask(db.compactDatabase()));
    // Success is silent, which means the single message counted further down comes from the
    // failure.
    EXPECT_TRUE(capturedLog.isEmpty());
    // VACUUM cannot run inside a transaction: the compaction fails, logs and answers false.
    const bool insideTransaction = awaitTask(db.transaction<bool>([&db]() { return db.compactDatabase(); }));
    // Restored before the checks, because a failing ASSERT leaves the test at once and would
    // otherwise leave the capturing handler in place for later tests.
    qInstallMessageHandler(previous);
    EXPECT_FALSE(insideTransaction);
    // Fatal on a mismatch, since the next line reads the first message.
    ASSERT_EQ(capturedLog.size(), 1);
    EXPECT_TRUE(capturedLog[0].startsWith(QStringLiteral("dados: não deu para compactar o banco: Exception")))
        << capturedLog[0].toStdString();
}

// ---- the worker's transactions ----

namespace {

// A count query returns one row even for an empty table, so the first cell can be read without a
// check. The database is held by reference and has to outlive the task.
QCoro::Task<std::int64_t> countMeta(AppDatabase& db) {
    const auto rows = co_await db.select(QStringLiteral("SELECT count(*) FROM sync_meta"));
    co_return std::get<std::int64_t>(rows[0][0]);
}

// The key is taken by value, so the coroutine owns a copy in its frame. A reference to a temporary
// could dangle once the task is suspended and its caller has moved on.
QCoro::Task<void> insertMeta(AppDatabase& db, QString key) {
    SqlParams params;
    params.push_back(key);
    co_await db.execute(QStringLiteral("INSERT INTO sync_meta (key, value) VALUES (?, 'v')"), std::move(params));
}

} // namespace

// The second query is started after the first has been answered, so at any moment one call at most
// is in flight per reader. Waiting for just the calls known at the start would miss the second.
QCoro::Task<> readTwice(AppDatabase& db, int* finished) {
    QCoro::Task<std::vector<SqlRow>> first = db.select(QStringLiteral("SELECT 1"));
    co_await first;
    QCoro::Task<std::vector<SqlRow>> second = db.select(QStringLiteral("SELECT 2"));
    co_await second;
    ++*finished;
}

// What quitting does before the services go: the calls in flight answer their callers, and so
// do the calls those callers make next, within the limit given.
TEST_F(DatabaseFileTest, FinishingTheCallsInFlightAnswersEveryCallerWithinTheLimit) {
    AppDatabase db(path());
    // With no call open the answer is true even with a limit of zero: the result says whether
    // everything is finished, not whether any time was spent.
    EXPECT_TRUE(finishDatabaseCalls(std::chrono::milliseconds(0))) << "nothing in flight";

    int finished = 0;
    QCoro::Task<> a = readTwice(db, &finished);
    QCoro::Task<> b = readTwice(db, &finished);
    // Both readers are suspended at their first query. Nothing has let them resume yet, so the
    // count reached below is the work of finishDatabaseCalls.
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(finishDatabaseCalls(std::chrono::seconds(30)));
    // Two means each reader got past its second query as well, a call that did not exist when the
    // wait began.
    EXPECT_EQ(finished, 2);

    // A call that takes longer than the limit: the wait ends unfinished, and a longer one finishes it.
    QCoro::Task<int> slow = db.run<int>([](SqlConnection&) {
        // The callback blocks for half a second, far longer than the 20 milliseconds given next
        // and far shorter than the 30 seconds after that, so neither result hangs on exact timing.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return 1;
    });
    EXPECT_FALSE(finishDatabaseCalls(std::chrono::milliseconds(20)));
    // Running out of time does not cancel the call; it stays pending, and the next wait picks it
    // up.
    EXPECT_FALSE(slow.isReady());
    EXPECT_TRUE(finishDatabaseCalls(std::chrono::seconds(30)));
    EXPECT_TRUE(slow.isReady());
}

TEST_F(DatabaseFileTest, StatementsFromOutsideWaitForTheCommit) {
    AppDatabase db(path());
    // Holds the outside task beyond the transaction that starts it, so its result can be collected
    // once the rollback is over.
    std::optional<QCoro::Task<std::int64_t>> outside;
    // The coroutine is a lambda without captures that receives references as parameters. Captures
    // live in the lambda object and not in the coroutine frame, so a capturing coroutine would
    // break once its lambda is gone; parameters stay with the frame. The other tests use the same
    // pattern.
    auto work = [&]() -> QCoro::Task<void> { return [](AppDatabase& db, std::optional<QCoro::Task<std::int64_t>>& outside) -> QCoro::Task<void> {
        co_await insertMeta(db, QStringLiteral("a"));
        {
            // Started from outside the transaction: it must not see the uncommitted row.
            DbContextScope detached{DbContext{}};
            // Started but not awaited here: the count waits for the transaction to end, so
            // awaiting it inside that transaction would block both for good.
            outside.emplace(countMeta(db));
        }
        // The empty context ended with its block, so this insert belongs to the transaction again.
        co_await insertMeta(db, QStringLiteral("b"));
        throw std::runtime_error("abandon");
    }(db, outside); };
    EXPECT_THROW(awaitTask(db.transaction<void>(work)), std::runtime_error);
    ASSERT_TRUE(outside.has_value());
    // Zero rather than one: the worker's connection could see its own uncommitted row "a", so a
    // count let in between the two inserts would have returned 1. It ran after the rollback.
    EXPECT_EQ(awaitTask(std::move(*outside)), 0);
    EXPECT_EQ(awaitTask(countMeta(db)), 0);
}

TEST_F(DatabaseFileTest, CommittedWorkStaysAndANestedFailureRollsBackOnlyItsOwnPart) {
    AppDatabase db(path());
    // The inner work writes first and fails afterwards, so there is something of its own to undo.
    std::function<QCoro::Task<void>()> inner = [&db]() -> QCoro::Task<void> {
        return [](AppDatabase& db) -> QCoro::Task<void> {
            co_await insertMeta(db, QStringLiteral("inner"));
            throw std::runtime_error("inner fails");
        }(db);
    };
    std::function<QCoro::Task<void>()> outer = [&db, &inner]() -> QCoro::Task<void> {
        return [](AppDatabase& db, std::function<QCoro::Task<void>()>& inner) -> QCoro::Task<void> {
            co_await insertMeta(db, QStringLiteral("outer"));
            // The failure is caught inside the outer work, which then ends normally and commits.
            // Let through, it would roll back the outer row too.
            try {
                co_await db.transaction<void>(inner);
            } catch (const std::runtime_error&) {
            }
        }(db, inner);
    };
    awaitTask(db.transaction<void>(outer));
    const auto rows = awaitTask(db.select(QStringLiteral("SELECT key FROM sync_meta")));
    // One row remains. Two would mean the nested part was not undone, none that its failure took
    // the outer write with it.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::get<QString>(rows[0][0]), QStringLiteral("outer"));
}

TEST_F(DatabaseFileTest, AnnouncementsOfATransactionComeAfterItsCommitAndNeverAfterARollback) {
    AppDatabase db(path());
    QSignalSpy spy(&db, &AppDatabase::tableUpdated);
    // Announces a change without writing one, which tests the timing of the signal apart from any
    // SQL.
    auto announceOne = [&db]() {
        return db.run<void>([](SqlConnection& c) { c.announce(QStringLiteral("event_model"), TableChangeKind::update); });
    };
    // Starts at -1, a value no count can have, so the 0 expected later also proves that the work
    // got as far as reading it.
    int seenInside = -1;
    std::function<QCoro::Task<void>()> committed = [&]() -> QCoro::Task<void> {
        return [](decltype(announceOne)& announce, QSignalSpy& spy, int& seen) -> QCoro::Task<void> {
            co_await announce();
            seen = spy.count();
        }(announceOne, spy, seenInside);
    };
    awaitTask(db.transaction<void>(committed));
    EXPECT_EQ(seenInside, 0);
    ASSERT_EQ(spy.count(), 1);
    // The signal carries the table and the kind of change through the commit unaltered.
    EXPECT_EQ(spy.at(0).at(0).value<TableUpdate>(), (TableUpdate{QStringLiteral("event_model"), TableChangeKind::update}));

    std::function<QCoro::Task<void>()> failed = [&]() -> QCoro::Task<void> {
        return [](decltype(announceOne)& announce) -> QCoro::Task<void> {
            co_await announce();
            throw std::runtime_error("fail");
        }(announceOne);
    };
    EXPECT_THROW(awaitTask(db.transaction<void>(failed)), std::runtime_error);
    // Still one: the announcement of the rolled-back work is dropped, not kept for the next
    // commit.
    EXPECT_EQ(spy.count(), 1);

    // Outside a transaction there is no commit to wait for, so the signal has arrived by the time
    // the call is answered.
    awaitTask(announceOne());
    EXPECT_EQ(spy.count(), 2);
}

// ---- awaits of other work inside a transaction ----

namespace {

QCoro::Task<int> valueAfterTimer(int value, bool fail) {
    // The timer is a local of the coroutine and lives in its frame, so it survives the suspension
    // it is awaited in.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(30);
    co_await timer;  // resumes from the event loop, outside any database context
    // Thrown after the wait, so the exception takes the resumed path back to the caller. Its type
    // differs from the runtime_error that ends a page, which keeps the two failures apart.
    if (fail) throw std::logic_error("other work failed");
    co_return value;
}

QCoro::Task<void> insertName(AppDatabase& db, QString name) {
    SqlParams params;
    params.push_back(name);
    co_await db.execute(QStringLiteral("INSERT INTO page_rows (name) VALUES (?)"), std::move(params));
}

// The id grows with each insert, so ordering by it gives the order in which the rows were really
// written.
QCoro::Task<QStringList> namesInOrder(AppDatabase& db) {
    const auto rows = co_await db.select(QStringLiteral("SELECT name FROM page_rows ORDER BY id"));
    QStringList names;
    for (const auto& row : rows) names << std::get<QString>(row[0]);
    co_return names;
}

// What one run of applyPage leaves for its test. The two tasks are started inside the transaction
// but finish after it, so this object has to live longer than the transaction.
struct PageRun {
    std::optional<QCoro::Task<void>> outsideWrite;
    std::optional<QCoro::Task<QStringList>> outsideRead;
    int fromOtherWork = 0;
    bool otherWorkFailureSeen = false;
};

// A received page: a write, an await of work that is not the database's (while an unrelated
// write and read arrive from outside), a second write; optionally the page fails at its end.
QCoro::Task<void> applyPage(AppDatabase& db, PageRun& run, bool otherWorkFails, bool pageFails) {
    co_await insertName(db, QStringLiteral("first"));
    {
        DbContextScope detached{DbContext{}};
        // The read is queued ahead of the write. In that order it can see the page's rows but not
        // "outside", which fixes what each case expects.
        run.outsideRead.emplace(namesInOrder(db));
        run.outsideWrite.emplace(insertName(db, QStringLiteral("outside")));
    }
    try {
        // The timer resumes this coroutine from the event loop, where no transaction is current.
        // keepingDbContext puts the context back; without it "second" would count as an outside
        // statement and would not belong to the page.
        QCoro::Task<int> other = keepingDbContext(valueAfterTimer(7, otherWorkFails));
        run.fromOtherWork = co_await other;
    } catch (const std::logic_error&) {
        // The failure of other work is noted and the page goes on, so the context has to be back
        // in place after an exception as well as after a value.
        run.otherWorkFailureSeen = true;
    }
    co_await insertName(db, QStringLiteral("second"));
    if (pageFails) throw std::runtime_error("page fails");
}

// A disk that fills up during a transaction: the failure that reaches the caller is the full disk,
// not the rollback that finds SQLite had already ended the transaction; nothing of it stays.
TEST_F(DatabaseFileTest, ADiskFullInATransactionIsReportedAsSuchAndLeavesNothing) {
    AppDatabase db(path());
    awaitTask(db.execute(QStringLiteral("CREATE TABLE blobs (b BLOB)")));
    // Caps the file at 40 pages, which makes SQLite report a full disk without filling a real one.
    // At the default page size of 4096 bytes that is 163840 bytes, while the loop below tries to
    // write 200 * 8192 = 1638400.
    awaitTask(db.select(QStringLiteral("PRAGMA max_page_count = 40")));
    auto work = [&]() -> QCoro::Task<void> {
        return [](AppDatabase& db) -> QCoro::Task<void> {
            for (int i = 0; i < 200; ++i) {
                QCoro::Task<int> insert = db.execute(QStringLiteral("INSERT INTO blobs VALUES (zeroblob(8192))"));
                co_await std::move(insert);
            }
        }(db);
    };
    try {
        awaitTask(db.transaction<void>(work));
        ADD_FAILURE() << "the disk never filled";
    } catch (const SQLite::Exception& error) {
        // SQLite may end a transaction by itself when the disk is full, and a later ROLLBACK then
        // fails with a generic error. The code shows that the first error reaches the caller and
        // is not replaced by that second one.
        EXPECT_EQ(error.getErrorCode(), SQLITE_FULL) << error.what();
        EXPECT_NE(std::string(error.what()).find("full"), std::string::npos) << error.what();
    }
    const auto rows = awaitTask(db.select(QStringLiteral("SELECT count(*) FROM blobs")));
    // The table was created before the transaction and is still there, but none of the inserts
    // that succeeded before the limit remain.
    EXPECT_EQ(std::get<std::int64_t>(rows[0][0]), 0);
    // The connection goes on: a later transaction works.
    awaitTask(db.execute(QStringLiteral("INSERT INTO blobs VALUES (x'00')")));
}

// Opens the file in a child process that sees its folder mounted read-only (user and mount
// namespaces of its own). Exit 0: the opening failed as "not writable"; 1: another failure;
// 2: it opened; 77: no namespaces on this machine.
int openInReadOnlyFolder(const QString& folder, const QString& file)
{
    // Forking keeps the namespaces and the read-only mount away from the test process. The child
    // leaves through _Exit on each of its paths, so the parent's exit handlers and test
    // bookkeeping do not run twice.
    const pid_t child = ::fork();
    if (child == 0) {
        // Read before unshare: in a new user namespace without a mapping these calls return the
        // overflow ids, not the real ones.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        // The new user namespace grants the right to mount inside it, so the test needs no root.
        // Machines that forbid this end with 77, which the test turns into a skip.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            std::_Exit(77);
        // The files under /proc take a mapping in a single write, so a short write counts as
        // failure and is not continued.
        const auto writeFile = [](const char* path, const std::string& text) {
            const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
            const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
            if (fd >= 0)
                ::close(fd);
            return ok;
        };
        // Without privileges the kernel accepts a gid_map only after setgroups has been denied.
        // The result is not checked here, because the gid_map write that follows fails if this was
        // needed and did not work.
        writeFile("/proc/self/setgroups", "deny");
        // Maps root inside the namespace to the current user outside, one id long; for user 1000
        // the line reads "0 1000 1". The files on disk keep their owner.
        if (!writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            std::_Exit(77);
        const QByteArray native = QFile::encodeName(folder);
        // Mounts are made private first, so that none of this spreads to the rest of the system.
        // The folder is then bound onto itself and remounted, since a bind mount does not take the
        // read-only flag in its first call.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, native.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            std::_Exit(77);
        // Carries the outcome from the worker's callback to this thread, which waits on the
        // future; no event loop is needed in the child.
        std::promise<std::exception_ptr> opened;
        {
            // The worker is made after the fork because threads are not carried into a child. It
            // runs the same connection setup and upgrade that the child is meant to see fail.
            DatabaseWorker worker(file, [](SqlConnection& c) {
                setupConnection(c);
                migrateConnection(c);
            });
            worker.submit([&opened](SqlConnection*, std::exception_ptr error) { opened.set_value(error); }, nullptr);
            const std::exception_ptr error = opened.get_future().get();
            if (!error)
                std::_Exit(2);
            try {
                // Rethrowing is the way to learn the type of a stored exception, and the type is
                // the point: a generic error would not tell the user that the folder is the cause.
                std::rethrow_exception(error);
            } catch (const DatabaseNotWritableError&) {
                std::_Exit(0);
            } catch (...) {
                std::_Exit(1);
            }
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal gives 100 plus the signal number, for example 111 for signal 11,
    // which cannot be mistaken for 0, 1, 2 or 77.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// A folder that cannot be written: the calendar is intact, and the failure says it is the folder.
TEST_F(DatabaseFileTest, AFolderThatCannotBeWrittenIsToldApartAndTheFileStaysIntact) {
    const QString folder = dir.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/orvanta.sqlite");
    {
        AppDatabase db(file);
        awaitTask(db.execute(QStringLiteral("INSERT INTO sync_meta (key, value) VALUES ('k', 'v')")));
    }
    // Taken after the database has gone out of scope, so the bytes are those of a file at rest.
    const QByteArray before = fileBytes(file);
    const int result = openInReadOnlyFolder(folder, file);
    // Missing namespaces say nothing about the code, so the test is recorded as skipped for a
    // missing facility instead of passing or failing.
    if (result == 77) {
        orvanta::testing::markSkippedForMissingFacility(QStringLiteral("user and mount namespaces for a read-only folder"));
        GTEST_SKIP() << "no namespaces here";
    }
    EXPECT_EQ(result, 0);
    // The refused opening must leave the main file byte for byte as it was, the stored row
    // included.
    EXPECT_EQ(fileBytes(file), before);
}

} // namespace

TEST_F(DatabaseFileTest, AWriteFromOutsideLandsAfterATransactionThatAwaitsOtherWork) {
    // Two switches choose which part fails, and two lists give the rows at the end and those the
    // outside read sees. The lists differ by "outside" in each case, because the read is queued
    // before that write.
    struct Case {
        const char* name;
        bool otherWorkFails;
        bool pageFails;
        QStringList finalRows;
        QStringList seenByOutsideRead;
    };
    const Case cases[] = {
        {"committed", false, false, {"first", "second", "outside"}, {"first", "second"}},
        {"other work fails, page goes on", true, false, {"first", "second", "outside"}, {"first", "second"}},
        {"page rolls back", false, true, {"outside"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so the rows of one do not show up in the next.
        QTemporaryDir caseDir;
        AppDatabase db(caseDir.filePath(QStringLiteral("page.sqlite")));
        awaitTask(db.execute(QStringLiteral("CREATE TABLE page_rows (id INTEGER PRIMARY KEY, name TEXT NOT NULL)")));
        // Declared after the database and therefore destroyed before it, so the tasks it holds
        // never outlive the database they refer to.
        PageRun run;
        std::function<QCoro::Task<void>()> work = [&db, &run, &c]() { return applyPage(db, run, c.otherWorkFails, c.pageFails); };
        if (c.pageFails)
            EXPECT_THROW(awaitTask(db.transaction<void>(work)), std::runtime_error);
        else
            awaitTask(db.transaction<void>(work));
        // A failing timer leaves the field at its initial 0; otherwise the 7 passed in comes back,
        // which shows that the wrapper hands the value on.
        EXPECT_EQ(run.fromOtherWork, c.otherWorkFails ? 0 : 7);
        EXPECT_EQ(run.otherWorkFailureSeen, c.otherWorkFails);
        // Both tasks must exist before they are dereferenced below.
        ASSERT_TRUE(run.outsideWrite && run.outsideRead);
        // The write is awaited first although the read was queued first. The read still does not
        // see "outside", so the order comes from the worker's queue and not from the order of
        // waiting.
        awaitTask(std::move(*run.outsideWrite));
        // The outside read, queued before the outside write, sees the transaction's end result.
        EXPECT_EQ(awaitTask(std::move(*run.outsideRead)), c.seenByOutsideRead);
        // When the page commits, "outside" comes third although it was started between the other
        // two; when the page rolls back, it is the one row left, so the rollback did not take it
        // along.
        EXPECT_EQ(awaitTask(namesInOrder(db)), c.finalRows);
    }
}

TEST_F(DatabaseFileTest, KeepingTheContextOutsideATransactionLeavesStatementsOutside) {
    AppDatabase db(path());
    awaitTask(db.execute(QStringLiteral("CREATE TABLE page_rows (id INTEGER PRIMARY KEY, name TEXT NOT NULL)")));
    // The same wait as in a page, but with no transaction to return to: the wrapper must then
    // restore the empty context and not invent one.
    auto plain = []() -> QCoro::Task<int> {
        QCoro::Task<int> kept = keepingDbContext(valueAfterTimer(3, false));
        co_return co_await kept;
    };
    EXPECT_EQ(awaitTask(plain()), 3);
    // A context left behind here would make later statements look like part of a transaction that
    // does not exist.
    EXPECT_FALSE(currentDbContext().transaction);
    // The failing path is tried too, since the context has to be right after an exception as well.
    EXPECT_THROW(awaitTask(keepingDbContext(valueAfterTimer(3, true))), std::logic_error);
    // A plain write after both waits shows that statements still run on their own and are kept.
    awaitTask(insertName(db, QStringLiteral("after")));
    EXPECT_EQ(awaitTask(namesInOrder(db)), QStringList{QStringLiteral("after")});
}
