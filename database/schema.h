#pragma once
// The schema of the local database: five tables, five indexes, the search index with its three
// triggers and the index of what may still remind, at version 6; the statements run on every new
// connection, the create step and the upgrades from every older version.
// All of this runs on the database worker's thread while the connection opens.
#include <QString>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvanta {

class SqlConnection;

inline constexpr int kSchemaVersion = 6;

// The file was written by a newer version of the application: it is not opened, nor written to.
class DatabaseFromNewerVersionError : public std::runtime_error {
public:
    explicit DatabaseFromNewerVersionError(int version)
        : std::runtime_error("the database was written by a newer version (schema " + std::to_string(version) + ")"),
          version_(version) {}
    int version() const { return version_; }

private:
    int version_;
};

// A table of the file lacks a column this version reads (a damaged or foreign file). Opening it
// anyway would read a double-quoted unknown column as a text literal.
class DatabaseSchemaMismatchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file or its folder cannot be written: the calendar cannot be kept, though the file is intact.
class DatabaseNotWritableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An event spanning more than this (or repeating) is "long": the range query finds it through the
// index of where its occurrences end, every other one through its start.
inline constexpr long long kLongEventSpanSeconds = 172800;
// The SQL condition that makes an "event_model" row long, and the end of its last possible
// occurrence (the largest integer when a series has no last date): the index over long rows and
// the range query must use these very texts for SQLite to match them.
const std::string& longEventCondition();
const std::string& eventReachExpression();

// A moment that no notification of an "event_model" row fires two days or more after: the end of
// its snooze, or the start less its reminder's offset (for a series its last date less the
// offset; a series without a last date reminds for ever). A row without a reminder of its kind
// and without a snooze gets the smallest integer. The reminder planner reads, through the index
// over it, only the rows that may still remind; the query must use this very text.
const std::string& reminderReachExpression();

// The trigram index over the events' search text ("event_model_search"): triggers keep it in the
// transaction that writes the row. It finds terms of at least this many characters; shorter
// terms are matched by reading every live row.
inline constexpr int kSearchIndexMinTermLength = 3;

struct ColumnDef {
    QString name;
    QString type;  // INTEGER or TEXT
    bool nullable = false;
    std::optional<QString> defaultLiteral;  // as written after DEFAULT
    std::optional<QString> constraint;      // written after one blank
};

struct TableDef {
    QString name;
    std::vector<ColumnDef> columns;
    std::vector<QString> key;  // empty when the key is an AUTOINCREMENT column
};

struct SchemaEntity {
    enum class Kind { table, index, trigger };
    Kind kind = Kind::table;
    QString name;
    std::string statement;
};

const TableDef& eventModelTable();
const TableDef& eventCompletionModelTable();
const TableDef& veradyneExecutedRequestModelTable();
const TableDef& syncOutboxTable();
const TableDef& syncMetaTable();

// "\"name\" TYPE NOT NULL DEFAULT x CONSTRAINT"
std::string columnDefinition(const ColumnDef& column);
// "CREATE TABLE IF NOT EXISTS \"name\" (...);"
std::string tableStatement(const TableDef& table);
// The five tables, the five indexes, the search index and its three triggers, then the index of
// what may still remind, in order.
const std::vector<SchemaEntity>& allSchemaEntities();

// "PRAGMA busy_timeout = 5000;" then "PRAGMA journal_mode = WAL;". A file of a newer schema
// version is refused in between (DatabaseFromNewerVersionError), before anything is written.
void setupConnection(SqlConnection& connection);
// Fails with DatabaseSchemaMismatchError when a table of the schema lacks one of its columns.
void checkSchemaColumns(SqlConnection& connection);
// Reads the user version and creates or upgrades the schema inside one transaction, so a failure
// half-way leaves the file as it was. A file newer than this build is refused, untouched.
void migrateConnection(SqlConnection& connection);
void createSchema(SqlConnection& connection);
void upgradeSchema(SqlConnection& connection, int from, int to);
// Adds one "event_model" column when the table lacks it; returns whether it was added.
bool addEventColumnIfMissing(SqlConnection& connection, const QString& column);
int userVersion(SqlConnection& connection);

} // namespace orvanta
