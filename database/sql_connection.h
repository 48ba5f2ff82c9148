#pragma once
// The worker-thread side of the database: one SQLite connection with a statement cache.
// Only the database worker's thread ever touches a SqlConnection.
#include "database/sql_types.h"

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace SQLite {
class Database;
class Statement;
class Column;
} // namespace SQLite

namespace orvanta {

class SqlConnection {
public:
    explicit SqlConnection(const QString& path);
    ~SqlConnection();

    SQLite::Database& db() { return *db_; }

    // Runs one statement with bound parameters; returns the number of rows it changed.
    int execute(const std::string& sql, const SqlParams& params = {});
    // Runs SQL text without parameters (pragmas, DDL); may hold several statements.
    void executeScript(const std::string& sql);
    // All result rows of a query, each column as a plain value.
    std::vector<SqlRow> select(const std::string& sql, const SqlParams& params = {});
    // Calls onRow for every result row; the statement is reset afterwards.
    void forEachRow(const std::string& sql, const SqlParams& params,
                    const std::function<void(SQLite::Statement&)>& onRow);
    std::int64_t lastInsertRowId() const;
    int changes() const;

    // Runs fn atomically inside a savepoint (a transaction of its own outside one, a nested
    // step inside one). Announcements made by a failed fn are dropped with its writes.
    void atomically(const std::function<void()>& fn);

    void announce(const QString& table, TableChangeKind kind);
    std::vector<TableUpdate> takeAnnouncements();

    // A prepared statement from the cache, bound to params; reset when the guard ends.
    class Prepared {
    public:
        Prepared(SqlConnection& connection, const std::string& sql, const SqlParams& params);
        ~Prepared();
        Prepared(const Prepared&) = delete;
        Prepared& operator=(const Prepared&) = delete;
        SQLite::Statement& operator*() { return *statement_; }
        SQLite::Statement* operator->() { return statement_; }

    private:
        void release();
        SQLite::Statement* statement_ = nullptr;
        bool* busyFlag_ = nullptr;
        std::unique_ptr<SQLite::Statement> owned_;  // when the cached one is busy
    };

private:
    friend class Prepared;
    std::unique_ptr<SQLite::Database> db_;
    struct CacheEntry {
        std::unique_ptr<SQLite::Statement> statement;
        bool busy = false;
    };
    std::unordered_map<std::string, CacheEntry> cache_;
    std::vector<TableUpdate> announcements_;
    int savepointSerial_ = 0;
};

void bindParams(SQLite::Statement& statement, const SqlParams& params);
SqlValue columnValue(const SQLite::Column& column);

} // namespace orvanta
