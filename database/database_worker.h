#pragma once
// The one background thread per database file that owns its SQLite connection. Every
// AppDatabase of the process that opens the same file reaches the same worker.
//
// The worker also keeps the transaction gate: while a transaction runs, statements that do not
// belong to it wait (in order) until its COMMIT or ROLLBACK, because they share the connection.
#include "database/db_context.h"

#include <QString>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace orvanta {

class SqlConnection;

class DatabaseWorker {
public:
    // Runs on the worker thread; the connection is null when opening failed (error set).
    using Job = std::function<void(SqlConnection* connection, std::exception_ptr openError)>;
    // Runs once on the new connection before any job: pragmas, schema and upgrades.
    using OpenStep = std::function<void(SqlConnection&)>;

    // The worker registered for the file, or a new one that opens it.
    static std::shared_ptr<DatabaseWorker> connectShared(const QString& path, OpenStep onOpen);

    DatabaseWorker(QString path, OpenStep onOpen, std::exception_ptr openError = {});
    // A worker whose connection could not even be attempted (no directory for the file): every
    // statement fails with that error.
    static std::shared_ptr<DatabaseWorker> failed(std::exception_ptr error);
    ~DatabaseWorker();

    // Queues a job. A job of the running transaction goes straight to the worker; any other waits
    // while a transaction runs or others wait before it. Returns whether it runs in `tx`.
    bool submit(Job job, const std::shared_ptr<TransactionState>& tx);
    // Queues the BEGIN of a new outermost transaction; it takes the gate when its turn comes.
    void submitBegin(Job job, std::shared_ptr<TransactionState> tx);
    // Called on the worker thread by the job that ends the running transaction.
    void releaseGate();
    bool owns(const std::shared_ptr<TransactionState>& tx) const;
    bool openFailed() const;
    const QString& path() const { return path_; }

private:
    struct Waiting {
        Job job;
        std::shared_ptr<TransactionState> begins;  // set for the BEGIN of a transaction
    };

    void loop();
    void drainLocked();

    QString path_;
    OpenStep onOpen_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    std::deque<Waiting> waiting_;
    std::shared_ptr<TransactionState> owner_;
    bool stopping_ = false;
    bool openFailed_ = false;
    std::exception_ptr preOpenError_;
    std::thread thread_;
};

} // namespace orvanta
