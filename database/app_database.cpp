/*
 * Runs SQL jobs on a database worker and brings each result back to the thread that awaits it.
 * Each statement is wrapped in a DbCall, which submits the job under the current DbContext and
 * resumes the coroutine through a queued call. A transaction is a Frame opened by
 * beginTransaction, used as the context of the work, and closed by endTransaction; runTransaction
 * keeps that order. Table updates and after-commit callbacks gather in the shared TransactionState
 * until the outermost COMMIT succeeds, while updates made outside a transaction are emitted at
 * once.
 */
#include "database/app_database.h"

#include "database/schema.h"
#include "database/sql_connection.h"
#include "engine/type_names.h"
#include "platform/app_directories.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QThread>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>
#include <atomic>
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

Q_LOGGING_CATEGORY(lcDatabase, "orvanta.database")

namespace orvanta {

QString databaseDirectory() {
    const QString dir = appDataDirectory();
    if (dir.isEmpty()) throw std::runtime_error("no application-support directory");
    // A folder that already exists is returned with its permissions untouched; only a newly made
    // one is narrowed below.
    if (QFileInfo(dir).isDir()) return dir;
    if (!QDir().mkpath(dir)) throw std::runtime_error("cannot create the application-support directory");
    // The calendar is private: a folder this call made is the user's alone.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

QString databaseFile() { return databaseDirectory() + QStringLiteral("/orvanta.sqlite"); }

namespace detail {

// The receiver is created on first use by the awaiting thread and so has that thread's affinity,
// which is what makes a queued call posted from the worker run there. The thread needs a running
// event loop to receive it.
QObject* resumeContextForThisThread() {
    thread_local std::unique_ptr<QObject> receiver;
    if (!receiver) receiver = std::make_unique<QObject>();
    return receiver.get();
}

// Queued even when both threads are the same, so the coroutine never resumes inside the job that
// is still finishing.
void postResume(QObject* receiver, std::function<void()> resume) {
    QMetaObject::invokeMethod(receiver, std::move(resume), Qt::QueuedConnection);
}

namespace {
// Per thread: a caller is answered on the thread it awaits on.
thread_local int callsAwaitingAnswer = 0;
} // namespace

// Called just before a job is submitted, and its counterpart just before the coroutine resumes.
// Both run on the awaiting thread, so a plain int is enough.
void databaseCallStarted() { ++callsAwaitingAnswer; }
void databaseCallAnswered() { --callsAwaitingAnswer; }

} // namespace detail

// Sees only the calls awaited on the calling thread. With a limit of 0 and a call pending it
// returns false without processing an event.
bool finishDatabaseCalls(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // An answered caller may issue the next call at once: the count is read again each turn.
    while (detail::callsAwaitingAnswer > 0) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        // processEvents returns at once when nothing is queued; the pause keeps the loop from
        // spinning while the worker is busy.
        if (detail::callsAwaitingAnswer > 0) QThread::msleep(1);
    }
    return true;
}

namespace detail {

std::vector<TableUpdate> takeConnectionAnnouncements(SqlConnection& connection) {
    return connection.takeAnnouncements();
}

} // namespace detail

namespace {

// Shared by all databases of the process and incremented before use, so the first transaction gets
// serial 1.
std::atomic<std::uint64_t> transactionSerial{0};

DatabaseWorker::OpenStep openStep() {
    return [](SqlConnection& connection) {
        setupConnection(connection);
        migrateConnection(connection);
    };
}

} // namespace

// What one transaction level needs to end: `outer` is the caller's context, restored afterwards,
// and `inner` the one its work runs in. The savepoint name and the two marks are set only for a
// nested level.
struct AppDatabase::Frame {
    DbContext outer;
    DbContext inner;
    bool nested = false;
    std::string savepoint;
    std::size_t updatesMark = 0;
    std::size_t afterCommitMark = 0;
};

void AppDatabase::afterCommit(std::function<void()> fn) {
    const DbContext& context = currentDbContext();
    // A transaction of another database's worker does not count: fn then runs at once.
    if (context.transaction && worker_->owns(context.transaction)) {
        context.transaction->afterCommit.push_back(std::move(fn));
        return;
    }
    fn();
}

AppDatabase::AppDatabase() {
    qRegisterMetaType<orvanta::TableUpdate>();
    try {
        filePath_ = databaseFile();
    } catch (...) {
        // No place for the file: the connection fails and so does every statement, with this error.
        worker_ = DatabaseWorker::failed(std::current_exception());
        return;
    }
    worker_ = DatabaseWorker::connectShared(filePath_, openStep());
}

AppDatabase::AppDatabase(const QString& filePath, QObject* parent)
    : QObject(parent), filePath_(filePath), worker_(DatabaseWorker::connectShared(filePath, openStep())) {
    qRegisterMetaType<orvanta::TableUpdate>();
}

AppDatabase::~AppDatabase() = default;

// Called on the awaiting thread as the call resumes, before its result or error is handed over.
void AppDatabase::deliverUpdates(bool inTransaction, const std::shared_ptr<TransactionState>& tx,
                                 std::vector<TableUpdate> updates) {
    if (inTransaction && tx) {
        tx->pendingUpdates.insert(tx->pendingUpdates.end(), updates.begin(), updates.end());
        return;
    }
    for (const auto& update : updates) emit tableUpdated(update);
}

// Note for every coroutine here: GCC 12 mishandles non-trivial temporaries inside a co_await
// expression (double destruction), so awaitables and their jobs are always named locals.

QCoro::Task<int> AppDatabase::execute(QString sql, SqlParams params) {
    std::function<int(SqlConnection&)> job = [sql = sql.toStdString(), params = std::move(params)](SqlConnection& c) {
        return c.execute(sql, params);
    };
    detail::DbCall<int> call(this, std::move(job));
    co_return co_await call;
}

QCoro::Task<std::vector<SqlRow>> AppDatabase::select(QString sql, SqlParams params) {
    std::function<std::vector<SqlRow>(SqlConnection&)> job = [sql = sql.toStdString(), params = std::move(params)](
                                                                   SqlConnection& c) { return c.select(sql, params); };
    detail::DbCall<std::vector<SqlRow>> call(this, std::move(job));
    co_return co_await call;
}

QCoro::Task<std::shared_ptr<AppDatabase::Frame>> AppDatabase::beginTransaction(std::shared_ptr<BatchHooks> hooks) {
    auto frame = std::make_shared<Frame>();
    frame->outer = currentDbContext();
    // Nested only if the enclosing transaction belongs to this worker; inside another database's
    // transaction a separate one begins.
    frame->nested = frame->outer.transaction && worker_->owns(frame->outer.transaction);
    frame->inner.hooks = hooks ? hooks : frame->outer.hooks;
    if (frame->nested) {
        auto tx = frame->outer.transaction;
        frame->inner.transaction = tx;
        // The counter only grows within a transaction, so successive savepoints get distinct
        // names: orvanta_tx_1, then orvanta_tx_2.
        frame->savepoint = "orvanta_tx_" + std::to_string(++tx->savepoints);
        // The list lengths now are where a rollback cuts back to: with 3 updates pending here and
        // 2 more added by the nested work, undoing it leaves the first 3.
        frame->updatesMark = tx->pendingUpdates.size();
        frame->afterCommitMark = tx->afterCommit.size();
        std::function<void(SqlConnection&)> job = [name = frame->savepoint](SqlConnection& c) {
            c.executeScript("SAVEPOINT " + name);
        };
        detail::DbCall<void> call(this, std::move(job), frame->outer, frame->outer);
        co_await call;
        co_return frame;
    }
    auto tx = std::make_shared<TransactionState>();
    tx->serial = ++transactionSerial;
    frame->inner.transaction = tx;
    // A plain pointer: a job must never hold the last reference (the worker would join itself).
    DatabaseWorker* worker = worker_.get();
    DbContext submit{tx, frame->outer.hooks};
    std::function<void(SqlConnection&)> job = [worker](SqlConnection& c) {
        try {
            // IMMEDIATE takes the write lock now, so a locked database fails here and not at a
            // write halfway through the work.
            c.executeScript("BEGIN IMMEDIATE");
        } catch (...) {
            // When BEGIN fails, endTransaction is never reached, so the gate must be opened here
            // or the waiting statements would stay blocked.
            worker->releaseGate();
            throw;
        }
    };
    detail::DbCall<void> call(this, std::move(job), submit, frame->outer, detail::DbCall<void>::Mode::beginsTransaction);
    co_await call;
    co_return frame;
}

QCoro::Task<void> AppDatabase::endTransaction(std::shared_ptr<Frame> frame, bool commit) {
    auto tx = frame->inner.transaction;
    if (frame->nested) {
        if (!commit) {
            tx->pendingUpdates.resize(frame->updatesMark);
            tx->afterCommit.resize(frame->afterCommitMark);
        }
        std::function<void(SqlConnection&)> job = [name = frame->savepoint, commit](SqlConnection& c) {
            // A transaction SQLite already ended (a full disk) has no savepoint left to undo.
            if (!commit && sqlite3_get_autocommit(c.db().getHandle())) return;
            // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack; RELEASE
            // removes it in both cases.
            if (!commit) c.executeScript("ROLLBACK TO " + name);
            c.executeScript("RELEASE " + name);
        };
        // Submitted in the inner context, so it joins the running transaction, and resumed in the
        // outer one.
        detail::DbCall<void> call(this, std::move(job), frame->inner, frame->outer);
        co_await call;
        co_return;
    }
    // A plain pointer: a job must never hold the last reference (the worker would join itself).
    DatabaseWorker* worker = worker_.get();
    std::exception_ptr failure;
    std::function<void(SqlConnection&)> job = [worker, commit](SqlConnection& c) {
        try {
            // On some failures (a full disk) SQLite has rolled the transaction back itself: a
            // ROLLBACK would only fail with "no transaction is active" and hide why.
            if (commit || !sqlite3_get_autocommit(c.db().getHandle()))
                c.executeScript(commit ? "COMMIT" : "ROLLBACK");
        } catch (...) {
            // A COMMIT that fails, for instance on a busy database, can leave the transaction
            // open. It is undone before the gate opens, or the next statements would run inside
            // it.
            try {
                c.executeScript("ROLLBACK");
            } catch (...) {
                // already rolled back by SQLite
            }
            worker->releaseGate();
            throw;
        }
        worker->releaseGate();
    };
    detail::DbCall<void> call(this, std::move(job), frame->inner, frame->outer);
    // The error is held back until both lists are emptied, so a failed commit announces nothing
    // and runs no callback.
    try {
        co_await call;
    } catch (...) {
        failure = std::current_exception();
    }
    std::vector<TableUpdate> updates;
    updates.swap(tx->pendingUpdates);
    std::vector<std::function<void()>> callbacks;
    callbacks.swap(tx->afterCommit);
    if (failure) std::rethrow_exception(failure);
    if (!commit) co_return;
    for (const auto& update : updates) emit tableUpdated(update);
    {
        // The callbacks run outside the finished transaction: an afterCommit called from one of
        // them runs its function at once, and their statements don't join it.
        DbContextScope outside(frame->outer);
        for (const auto& callback : callbacks) callback();
    }
}

namespace {
// Not a coroutine itself: a QCoro task starts eagerly, so the work runs up to its first suspension
// under this scope, which then ends. Later database awaits restore the context themselves.
QCoro::Task<void> startInContext(const DbContext& context, const std::function<QCoro::Task<void>()>& work) {
    DbContextScope scope(context);
    return work();
}
} // namespace

QCoro::Task<void> AppDatabase::runTransaction(std::function<QCoro::Task<void>()> work, std::shared_ptr<BatchHooks> hooks) {
    // If the transaction can't begin, the error leaves from here and the work is never started.
    auto frame = co_await beginTransaction(std::move(hooks));
    std::exception_ptr failure;
    try {
        QCoro::Task<void> task = startInContext(frame->inner, work);
        co_await task;
    } catch (...) {
        // Kept for later because C++ allows no co_await inside a catch handler, and the rollback
        // needs one.
        failure = std::current_exception();
    }
    if (!failure) {
        // Outside the try: a failed commit has already attempted its own rollback, so its error
        // goes straight to the caller.
        co_await endTransaction(frame, true);
        co_return;
    }
    // The work's own failure is what the caller hears, even when ending the transaction fails too.
    try {
        co_await endTransaction(frame, false);
    } catch (...) {
    }
    std::rethrow_exception(failure);
}

QCoro::Task<bool> AppDatabase::compactDatabase() {
    std::function<void(SqlConnection&)> job = [](SqlConnection& c) {
        // SQLite refuses VACUUM inside a transaction, so a call made from within one ends in the
        // warning and false.
        c.executeScript("VACUUM");
        // In WAL mode the compacted pages first land in the log; the checkpoint moves them into
        // the database file and cuts the log to zero length.
        c.select("PRAGMA wal_checkpoint(TRUNCATE)");
    };
    detail::DbCall<void> call(this, std::move(job));
    try {
        co_await call;
        co_return true;
    } catch (...) {
        qCWarning(lcDatabase).noquote() << QStringLiteral("dados: não deu para compactar o banco: ") +
                                               errorTypeName(std::current_exception());
        co_return false;
    }
}

} // namespace orvanta
