#include "database/schema.h"

#include "database/sql_connection.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>

namespace orvanta {

namespace {

ColumnDef col(const char* name, const char* type, bool nullable, std::optional<QString> def = std::nullopt,
              std::optional<QString> constraint = std::nullopt) {
    return ColumnDef{QString::fromLatin1(name), QString::fromLatin1(type), nullable, std::move(def), std::move(constraint)};
}

QString quoted(const QString& identifier) {
    QString escaped = identifier;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

const ColumnDef& eventColumn(const QString& name) {
    for (const auto& column : eventModelTable().columns)
        if (column.name == name) return column;
    throw std::invalid_argument("unknown event_model column: " + name.toStdString());
}

} // namespace

// Every table, statement and text below is built once and never destroyed: the database worker
// may still be opening the file (creating the schema) while the process runs its exit handlers,
// and a destroyed list would be read after it was freed.
const std::string& longEventCondition() {
    static const std::string& condition = *new std::string(
        "(\"repeat\" <> 'none' OR \"end_at\" - \"start_at\" > " + std::to_string(kLongEventSpanSeconds) + ")");
    return condition;
}

const std::string& eventReachExpression() {
    static const std::string& expression = *new std::string(
        "CASE WHEN \"repeat\" = 'none' THEN \"end_at\" "
        "ELSE COALESCE(\"repeat_until\" + \"end_at\" - \"start_at\", 9223372036854775807) END");
    return expression;
}

const std::string& reminderReachExpression() {
    // The offset in seconds of the reminder of the row's kind: days before an all-day event,
    // minutes before a timed one. The kinds are the repeat names a series is read with; any
    // other text reads as a single event.
    static const std::string offset =
        "(CASE WHEN \"all_day\" THEN \"reminder_days_before\" * 86400 ELSE \"reminder_minutes\" * 60 END)";
    static const std::string& expression = *new std::string(
        "MAX(COALESCE(\"snoozed_until\", -9223372036854775808), CASE WHEN " + offset + " IS NULL THEN "
        "-9223372036854775808 WHEN \"repeat\" IN ('daily', 'weekly', 'monthly', 'yearly') THEN "
        "COALESCE(\"repeat_until\" - " + offset + ", 9223372036854775807) ELSE \"start_at\" - " + offset + " END)");
    return expression;
}

namespace {

// Live long rows by the end of their last occurrence: a month's load skips the series and the
// long events that ended before it instead of walking every row that started earlier.
std::string longReachIndexStatement() {
    return "CREATE INDEX event_model_long_reach ON event_model (" + eventReachExpression() +
           ") WHERE \"deleted_at\" IS NULL AND " + longEventCondition();
}

// Live rows by the last moment they may remind (reminderReachExpression): a planning run reads the
// few that may still remind instead of every row of the calendar's history.
std::string reminderReachIndexStatement() {
    return "CREATE INDEX event_model_reminder_reach ON event_model (" + reminderReachExpression() +
           ") WHERE \"deleted_at\" IS NULL";
}

// External content: the index keeps only the trigrams, the text stays in "event_model". The
// search asks it for row ids only, so no per-row sizes are kept either.
const char* const kSearchTableStatement =
    "CREATE VIRTUAL TABLE event_model_search USING fts5(search_text, content='event_model', content_rowid='id', "
    "columnsize=0, tokenize='trigram')";
const char* const kSearchInsertTrigger =
    "CREATE TRIGGER event_model_search_insert AFTER INSERT ON event_model BEGIN "
    "INSERT INTO event_model_search(rowid, search_text) VALUES (new.id, new.search_text); END";
const char* const kSearchDeleteTrigger =
    "CREATE TRIGGER event_model_search_delete AFTER DELETE ON event_model BEGIN "
    "INSERT INTO event_model_search(event_model_search, rowid, search_text) VALUES ('delete', old.id, old.search_text); "
    "END";
const char* const kSearchUpdateTrigger =
    "CREATE TRIGGER event_model_search_update AFTER UPDATE OF id, search_text ON event_model BEGIN "
    "INSERT INTO event_model_search(event_model_search, rowid, search_text) VALUES ('delete', old.id, old.search_text); "
    "INSERT INTO event_model_search(rowid, search_text) VALUES (new.id, new.search_text); END";

} // namespace

const TableDef& eventModelTable() {
    static const TableDef& table = *new TableDef{
        QStringLiteral("event_model"),
        {
            col("id", "INTEGER", false, std::nullopt, QStringLiteral("PRIMARY KEY AUTOINCREMENT")),
            col("uid", "TEXT", false, std::nullopt, QStringLiteral("UNIQUE")),
            col("title", "TEXT", false),
            col("notes", "TEXT", true),
            col("location", "TEXT", true),
            col("search_text", "TEXT", false),
            col("color", "TEXT", false, QStringLiteral("'none'")),
            col("all_day", "INTEGER", false, QStringLiteral("0"), QStringLiteral("CHECK (\"all_day\" IN (0, 1))")),
            col("start_at", "INTEGER", false),
            col("end_at", "INTEGER", false),
            col("repeat", "TEXT", false, QStringLiteral("'none'")),
            col("weekdays", "TEXT", true),
            col("repeat_until", "INTEGER", true),
            col("reminder_minutes", "INTEGER", true),
            col("reminder_days_before", "INTEGER", true),
            col("snoozed_until", "INTEGER", true),
            col("snoozed_occurrence_start_at", "INTEGER", true),
            col("created_at", "INTEGER", false),
            col("updated_at", "INTEGER", false),
            col("hlc", "TEXT", false, QStringLiteral("''")),
            col("deleted_at", "INTEGER", true),
        },
        {}};
    return table;
}

const TableDef& eventCompletionModelTable() {
    static const TableDef& table = *new TableDef{
        QStringLiteral("event_completion_model"),
        {
            col("id", "INTEGER", false, std::nullopt, QStringLiteral("PRIMARY KEY AUTOINCREMENT")),
            col("event_id", "INTEGER", false),
            col("occurrence_start_at", "INTEGER", false),
            col("done_at", "INTEGER", false),
            col("source", "TEXT", false, QStringLiteral("'app'")),
        },
        {}};
    return table;
}

const TableDef& veradyneExecutedRequestModelTable() {
    static const TableDef& table = *new TableDef{
        QStringLiteral("veradyne_executed_request_model"),
        {
            col("request_id", "TEXT", false),
            col("caller_app_id", "TEXT", false),
            col("action", "TEXT", false),
            col("fingerprint", "TEXT", false),
            col("response", "TEXT", false),
            col("executed_at", "INTEGER", false),
        },
        {QStringLiteral("request_id")}};
    return table;
}

const TableDef& syncOutboxTable() {
    static const TableDef& table = *new TableDef{
        QStringLiteral("sync_outbox"),
        {
            col("entity", "TEXT", false),
            col("uid", "TEXT", false),
            col("enqueued_at", "INTEGER", false),
            col("batch_id", "TEXT", true),
            col("changed_after_send", "INTEGER", false, QStringLiteral("0"),
                QStringLiteral("CHECK (\"changed_after_send\" IN (0, 1))")),
        },
        {QStringLiteral("entity"), QStringLiteral("uid")}};
    return table;
}

const TableDef& syncMetaTable() {
    static const TableDef& table = *new TableDef{
        QStringLiteral("sync_meta"),
        {col("key", "TEXT", false), col("value", "TEXT", false)},
        {QStringLiteral("key")}};
    return table;
}

std::string columnDefinition(const ColumnDef& column) {
    QString out = quoted(column.name) + u' ' + column.type + (column.nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
    if (column.defaultLiteral) out += QStringLiteral(" DEFAULT ") + *column.defaultLiteral;
    if (column.constraint) out += u' ' + *column.constraint;
    return out.toStdString();
}

std::string tableStatement(const TableDef& table) {
    std::string out = "CREATE TABLE IF NOT EXISTS " + quoted(table.name).toStdString() + " (";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (i) out += ", ";
        out += columnDefinition(table.columns[i]);
    }
    if (!table.key.empty()) {
        out += ", PRIMARY KEY (";
        for (std::size_t i = 0; i < table.key.size(); ++i) {
            if (i) out += ", ";
            out += quoted(table.key[i]).toStdString();
        }
        out += ")";
    }
    out += ");";
    return out;
}

const std::vector<SchemaEntity>& allSchemaEntities() {
    static const std::vector<SchemaEntity>& entities = *new std::vector<SchemaEntity>([] {
        std::vector<SchemaEntity> list;
        for (const TableDef* table : {&eventModelTable(), &eventCompletionModelTable(), &veradyneExecutedRequestModelTable(),
                                      &syncOutboxTable(), &syncMetaTable()})
            list.push_back({SchemaEntity::Kind::table, table->name, tableStatement(*table)});
        // Filled member by member: GCC 12 warns about a braced SchemaEntity built from a literal.
        const auto add = [&list](SchemaEntity::Kind kind, const char* name, const char* statement) {
            SchemaEntity entity;
            entity.kind = kind;
            entity.name = QString::fromLatin1(name);
            entity.statement.assign(statement);
            list.push_back(std::move(entity));
        };
        const auto addIndex = [&add](const char* name, const char* statement) { add(SchemaEntity::Kind::index, name, statement); };
        addIndex("event_model_start_at", "CREATE INDEX event_model_start_at ON event_model (start_at)");
        addIndex("event_model_repeat_start_at", "CREATE INDEX event_model_repeat_start_at ON event_model (repeat, start_at)");
        addIndex("event_completion_model_occurrence",
                 "CREATE UNIQUE INDEX event_completion_model_occurrence ON event_completion_model (event_id, occurrence_start_at)");
        addIndex("event_completion_model_occurrence_start_at",
                 "CREATE INDEX event_completion_model_occurrence_start_at ON event_completion_model (occurrence_start_at)");
        addIndex("event_model_long_reach", longReachIndexStatement().c_str());
        add(SchemaEntity::Kind::table, "event_model_search", kSearchTableStatement);
        add(SchemaEntity::Kind::trigger, "event_model_search_insert", kSearchInsertTrigger);
        add(SchemaEntity::Kind::trigger, "event_model_search_delete", kSearchDeleteTrigger);
        add(SchemaEntity::Kind::trigger, "event_model_search_update", kSearchUpdateTrigger);
        addIndex("event_model_reminder_reach", reminderReachIndexStatement().c_str());
        return list;
    }());
    return entities;
}

void setupConnection(SqlConnection& connection) {
    connection.executeScript("PRAGMA busy_timeout = 5000;");
    // Before the journal mode, which would write to the file: a newer file stays as it is.
    if (const int version = userVersion(connection); version > kSchemaVersion) throw DatabaseFromNewerVersionError(version);
    // journal_mode answers with a row; run it as a query so the answer is consumed.
    connection.select("PRAGMA journal_mode = WAL;");
    // A month grid over a large calendar walks tens of thousands of index entries and rows; with
    // SQLite's default 2 MiB page cache each load would read them from the file again.
    connection.executeScript("PRAGMA cache_size = -32768;");
}

int userVersion(SqlConnection& connection) {
    const auto rows = connection.select("PRAGMA user_version;");
    if (rows.empty() || rows.front().empty()) return 0;
    const auto* value = std::get_if<std::int64_t>(&rows.front().front());
    return value ? int(*value) : 0;
}

void createSchema(SqlConnection& connection) {
    for (const SchemaEntity& entity : allSchemaEntities()) connection.executeScript(entity.statement);
}

bool addEventColumnIfMissing(SqlConnection& connection, const QString& column) {
    const auto rows = connection.select("PRAGMA table_info('event_model')");
    for (const SqlRow& row : rows) {
        // table_info: cid, name, type, notnull, dflt_value, pk
        if (row.size() > 1 && std::holds_alternative<QString>(row[1]) && std::get<QString>(row[1]) == column) return false;
    }
    connection.executeScript("ALTER TABLE " + quoted(eventModelTable().name).toStdString() + " ADD COLUMN " +
                             columnDefinition(eventColumn(column)) + ";");
    return true;
}

void upgradeSchema(SqlConnection& connection, int from, int /*to*/) {
    if (from < 2) connection.executeScript(tableStatement(veradyneExecutedRequestModelTable()));
    if (from < 3) {
        addEventColumnIfMissing(connection, QStringLiteral("hlc"));
        addEventColumnIfMissing(connection, QStringLiteral("deleted_at"));
        connection.executeScript(
            "UPDATE event_model SET hlc = printf('%013d', updated_at * 1000) || '-0000-' || "
            "'00000000000000000000000000000000' WHERE hlc = ''");
        connection.executeScript(tableStatement(syncOutboxTable()));
        connection.executeScript(tableStatement(syncMetaTable()));
    }
    if (from < 4) connection.executeScript(longReachIndexStatement());
    if (from < 5) {
        for (const char* statement : {kSearchTableStatement, kSearchInsertTrigger, kSearchDeleteTrigger, kSearchUpdateTrigger})
            connection.executeScript(statement);
        // The rows already stored enter the index in the same transaction.
        connection.executeScript("INSERT INTO event_model_search(event_model_search) VALUES ('rebuild')");
    }
    // The rows already stored enter the index in the same transaction.
    if (from < 6) connection.executeScript(reminderReachIndexStatement());
}

void checkSchemaColumns(SqlConnection& connection) {
    for (const TableDef* table : {&eventModelTable(), &eventCompletionModelTable(), &veradyneExecutedRequestModelTable(),
                                  &syncOutboxTable(), &syncMetaTable()}) {
        std::vector<QString> present;
        for (const SqlRow& row : connection.select("SELECT name FROM pragma_table_info(?)", {table->name}))
            if (!row.empty() && std::holds_alternative<QString>(row[0])) present.push_back(std::get<QString>(row[0]));
        for (const ColumnDef& column : table->columns)
            if (std::find(present.begin(), present.end(), column.name) == present.end())
                throw DatabaseSchemaMismatchError("the table \"" + table->name.toStdString() + "\" has no column \"" +
                                                  column.name.toStdString() + "\"");
    }
}

void migrateConnection(SqlConnection& connection) {
    int version = userVersion(connection);
    // A file written by a newer build is never opened (nor written) by this one.
    if (version > kSchemaVersion) throw DatabaseFromNewerVersionError(version);
    if (version == kSchemaVersion) {
        checkSchemaColumns(connection);
        return;
    }
    SQLite::Transaction transaction(connection.db(), SQLite::TransactionBehavior::IMMEDIATE);
    // Read again under the write lock: another process may have migrated the file meanwhile.
    version = userVersion(connection);
    if (version > kSchemaVersion) throw DatabaseFromNewerVersionError(version);
    if (version == kSchemaVersion) {
        checkSchemaColumns(connection);
        return;
    }
    if (version == 0)
        createSchema(connection);
    else
        upgradeSchema(connection, version, kSchemaVersion);
    checkSchemaColumns(connection);
    connection.executeScript("PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";");
    transaction.commit();
}

} // namespace orvanta
