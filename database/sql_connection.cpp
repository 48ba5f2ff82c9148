/*
 * Runs parameterised SQL on one SQLite connection and collects table-change announcements until
 * they are taken. Both execute and the row queries go through a Prepared guard, which borrows the
 * cached statement for that SQL text, binds the parameters and hands it back reset. Savepoints
 * group writes with their announcements, so a failed step loses both. The cache is keyed by the
 * exact text, so varying values belong in parameters.
 */
#include "database/sql_connection.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

namespace orvanta {

QString enumName(TableChangeKind kind) {
    switch (kind) {
    case TableChangeKind::insert: return QStringLiteral("insert");
    case TableChangeKind::update: return QStringLiteral("update");
    case TableChangeKind::delete_: return QStringLiteral("delete");
    }
    return {};
}

void bindParams(SQLite::Statement& statement, const SqlParams& params) {
    // SQLite numbers parameters from 1, so the first element of params fills the first question
    // mark.
    int index = 1;
    for (const SqlValue& value : params) {
        if (std::holds_alternative<std::monostate>(value)) {
            statement.bind(index);
        } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
            statement.bind(index, static_cast<int64_t>(*i));
        } else if (const auto* d = std::get_if<double>(&value)) {
            statement.bind(index, *d);
        } else {
            statement.bind(index, std::get<QString>(value).toStdString());
        }
        ++index;
    }
}

SqlValue columnValue(const SQLite::Column& column) {
    switch (column.getType()) {
    case SQLITE_INTEGER: return std::int64_t(column.getInt64());
    case SQLITE_FLOAT: return column.getDouble();
    case SQLITE_NULL: return std::monostate{};
    // A BLOB lands here as well as TEXT; both are decoded as UTF-8 using the stored byte count.
    default: return QString::fromUtf8(column.getText(), column.getBytes());
    }
}

SqlConnection::SqlConnection(const QString& path)
    : db_(std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)) {}

SqlConnection::~SqlConnection() {
    cache_.clear();  // statements must be finalised before the connection closes
}

SqlConnection::Prepared::Prepared(SqlConnection& connection, const std::string& sql, const SqlParams& params) {
    auto& entry = connection.cache_[sql];
    if (!entry.statement) entry.statement = std::make_unique<SQLite::Statement>(*connection.db_, sql);
    // An onRow callback may run the same SQL while the outer query is still stepping. Rebinding
    // the cached statement would disturb that query, so the inner call gets a private one that
    // dies with its guard.
    if (entry.busy) {
        owned_ = std::make_unique<SQLite::Statement>(*connection.db_, sql);
        statement_ = owned_.get();
    } else {
        entry.busy = true;
        statement_ = entry.statement.get();
        // The pointer survives later cache growth, because unordered_map does not move its
        // elements when it rehashes.
        busyFlag_ = &entry.busy;
    }
    try {
        bindParams(*statement_, params);
    } catch (...) {
        // The destructor does not run for a constructor that throws; without this call the cache
        // entry would stay busy.
        release();
        throw;
    }
}

void SqlConnection::Prepared::release() {
    if (!statement_) return;
    try {
        statement_->reset();
    } catch (...) {
        // reset reports the error of the last step again; the caller has seen it already
    }
    statement_->clearBindings();
    if (busyFlag_) *busyFlag_ = false;
    statement_ = nullptr;
}

SqlConnection::Prepared::~Prepared() { release(); }

int SqlConnection::execute(const std::string& sql, const SqlParams& params) {
    Prepared statement(*this, sql, params);
    while (statement->executeStep()) {
    }
    return changes();
}

void SqlConnection::executeScript(const std::string& sql) { db_->exec(sql); }

std::vector<SqlRow> SqlConnection::select(const std::string& sql, const SqlParams& params) {
    std::vector<SqlRow> rows;
    forEachRow(sql, params, [&](SQLite::Statement& statement) {
        SqlRow row;
        const int count = statement.getColumnCount();
        row.reserve(count);
        for (int i = 0; i < count; ++i) row.push_back(columnValue(statement.getColumn(i)));
        rows.push_back(std::move(row));
    });
    return rows;
}

void SqlConnection::forEachRow(const std::string& sql, const SqlParams& params,
                               const std::function<void(SQLite::Statement&)>& onRow) {
    Prepared statement(*this, sql, params);
    while (statement->executeStep()) onRow(*statement);
}

std::int64_t SqlConnection::lastInsertRowId() const { return db_->getLastInsertRowid(); }

int SqlConnection::changes() const { return sqlite3_changes(db_->getHandle()); }

void SqlConnection::atomically(const std::function<void()>& fn) {
    // The serial grows with nesting depth: an outermost call uses orvanta_step_1, a call inside
    // its fn orvanta_step_2.
    const std::string name = "orvanta_step_" + std::to_string(++savepointSerial_);
    const std::size_t mark = announcements_.size();
    db_->exec("SAVEPOINT " + name);
    try {
        fn();
        db_->exec("RELEASE " + name);
    } catch (...) {
        try {
            db_->exec("ROLLBACK TO " + name);
            // ROLLBACK TO undoes the writes but keeps the savepoint open, so it must still be
            // released to leave this level.
            db_->exec("RELEASE " + name);
        } catch (...) {
        }
        // Cuts the list back to its length at entry: with 2 announcements before and 3 added by
        // fn, the first 2 remain for the enclosing step.
        announcements_.resize(mark);
        --savepointSerial_;
        throw;
    }
    --savepointSerial_;
}

void SqlConnection::announce(const QString& table, TableChangeKind kind) {
    announcements_.push_back(TableUpdate{table, kind});
}

std::vector<TableUpdate> SqlConnection::takeAnnouncements() {
    std::vector<TableUpdate> out;
    // The swap leaves the member empty, so an announcement is handed out once.
    out.swap(announcements_);
    return out;
}

} // namespace orvanta
