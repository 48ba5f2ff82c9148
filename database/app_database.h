#pragma once
// The application's one SQLite database. Statements run on the database worker's thread; callers
// (normally on the UI thread) co_await their results. Transactions span co_awaits: the statements
// of a running transaction reach the connection at once, every other statement waits for its
// COMMIT or ROLLBACK (an await of anything else inside a transaction goes through keepingDbContext).
// Changes are announced on tableUpdated after a write that changed rows,
// and for a transaction only once its outermost commit succeeded.
#include "database/database_worker.h"
#include "database/db_context.h"
#include "database/schema.h"
#include "database/sql_types.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace orvanta {

class SqlConnection;

// The directory of the database file (created when missing); throws when the platform has none.
QString databaseDirectory();
// databaseDirectory() + "/orvanta.sqlite"
QString databaseFile();

// Runs the event loop (without user input) until every database call in flight has answered
// its caller, or `limit` has passed; returns whether all answered. For the end of the process,
// while the services are still there: an answer posted after the event loop's last turn is never
// delivered, and its caller stays suspended for good.
bool finishDatabaseCalls(std::chrono::milliseconds limit);

class AppDatabase : public QObject {
    Q_OBJECT
public:
    static constexpr int schemaVersion = kSchemaVersion;

    // Opens the file in the application-support directory.
    AppDatabase();
    // Opens (or shares the worker of) the given file. Construction starts the connection;
    // statements issued before it is ready wait for it, and fail with its error if it fails.
    explicit AppDatabase(const QString& filePath, QObject* parent = nullptr);
    ~AppDatabase() override;

    // Every table, index and trigger of the schema, in creation order (schema.h).
    static const std::vector<SchemaEntity>& allSchemaEntities() { return orvanta::allSchemaEntities(); }

    const QString& filePath() const { return filePath_; }
    const std::shared_ptr<DatabaseWorker>& worker() const { return worker_; }

    // Runs fn on the worker with the connection. The job belongs to the current transaction when
    // the caller runs inside one.
    template <typename R>
    QCoro::Task<R> run(std::function<R(SqlConnection&)> fn);

    // One statement with bound parameters; returns the number of changed rows. Announces nothing.
    QCoro::Task<int> execute(QString sql, SqlParams params = {});
    QCoro::Task<std::vector<SqlRow>> select(QString sql, SqlParams params = {});

    // Runs work inside one transaction (a savepoint when already inside one). When work fails the
    // transaction rolls back and the error reaches the caller. `hooks` becomes the batch hook list
    // visible to the work; without it the enclosing batch's list stays visible.
    template <typename T>
    QCoro::Task<T> transaction(std::function<QCoro::Task<T>()> work, std::shared_ptr<BatchHooks> hooks = {});

    // Runs fn after the outermost commit of the transaction the caller runs in (never after a
    // rollback), or at once outside a transaction.
    void afterCommit(std::function<void()> fn);

    // VACUUM, then "PRAGMA wal_checkpoint(TRUNCATE)"; false (and one log line) when either fails.
    QCoro::Task<bool> compactDatabase();

    // Used by the awaitable below: files the announcements of a finished job.
    void deliverUpdates(bool inTransaction, const std::shared_ptr<TransactionState>& tx,
                        std::vector<TableUpdate> updates);

signals:
    void tableUpdated(const orvanta::TableUpdate& update);

private:
    struct Frame;
    QCoro::Task<std::shared_ptr<Frame>> beginTransaction(std::shared_ptr<BatchHooks> hooks);
    QCoro::Task<void> endTransaction(std::shared_ptr<Frame> frame, bool commit);
    QCoro::Task<void> runTransaction(std::function<QCoro::Task<void>()> work, std::shared_ptr<BatchHooks> hooks);

    QString filePath_;
    std::shared_ptr<DatabaseWorker> worker_;
};

namespace detail {

// The object in the awaiting thread through which a finished job resumes its coroutine.
QObject* resumeContextForThisThread();
void postResume(QObject* receiver, std::function<void()> resume);
// Counts the calls whose caller waits for an answer (see finishDatabaseCalls).
void databaseCallStarted();
void databaseCallAnswered();

// Awaits one job on the database worker. The database context current when it suspends (or the
// one given) is restored while the awaiting coroutine runs again.
template <typename R>
class DbCall {
public:
    enum class Mode { normal, beginsTransaction };

    DbCall(AppDatabase* database, std::function<R(SqlConnection&)> fn, std::optional<DbContext> submitContext = {},
           std::optional<DbContext> resumeContext = {}, Mode mode = Mode::normal)
        : database_(database), fn_(std::move(fn)), submitContext_(std::move(submitContext)),
          resumeContext_(std::move(resumeContext)), mode_(mode) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle) {
        if (!submitContext_) submitContext_ = currentDbContext();
        if (!resumeContext_) resumeContext_ = submitContext_;
        QObject* receiver = resumeContextForThisThread();
        auto job = [this, handle, receiver](SqlConnection* connection, std::exception_ptr openError) {
            if (!connection) {
                error_ = openError;
            } else {
                try {
                    if constexpr (std::is_void_v<R>)
                        fn_(*connection);
                    else
                        result_.emplace(fn_(*connection));
                } catch (...) {
                    error_ = std::current_exception();
                }
                updates_ = takeAnnouncements(*connection);
            }
            postResume(receiver, [this, handle] {
                databaseCallAnswered();
                DbContextScope scope(*resumeContext_);
                handle.resume();
            });
        };
        databaseCallStarted();
        auto worker = database_->worker();
        if (mode_ == Mode::beginsTransaction) {
            inTransaction_ = true;
            worker->submitBegin(std::move(job), submitContext_->transaction);
        } else {
            inTransaction_ = worker->submit(std::move(job), submitContext_->transaction);
        }
    }

    R await_resume() {
        if (!updates_.empty()) database_->deliverUpdates(inTransaction_, submitContext_->transaction, std::move(updates_));
        if (error_) std::rethrow_exception(error_);
        if constexpr (!std::is_void_v<R>) return std::move(*result_);
    }

private:
    static std::vector<TableUpdate> takeAnnouncements(SqlConnection& connection);

    AppDatabase* database_;
    std::function<R(SqlConnection&)> fn_;
    std::optional<DbContext> submitContext_;
    std::optional<DbContext> resumeContext_;
    Mode mode_;
    bool inTransaction_ = false;
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> result_{};
    std::exception_ptr error_;
    std::vector<TableUpdate> updates_;
};

std::vector<TableUpdate> takeConnectionAnnouncements(SqlConnection& connection);

template <typename R>
std::vector<TableUpdate> DbCall<R>::takeAnnouncements(SqlConnection& connection) {
    return takeConnectionAnnouncements(connection);
}

} // namespace detail

namespace detail {
// Brings a coroutine back into its database context after an await that is not database work.
// A database await restores the context by itself; anything else (a preferences write, a timer, a
// network reply) resumes the coroutine from the event loop without it, and inside a transaction its
// next statement would then queue behind the transaction it belongs to and never run.
class ResumeInDbContext {
public:
    explicit ResumeInDbContext(DbContext context) : context_(std::move(context)) {}
    bool await_ready() const noexcept {
        const DbContext& now = currentDbContext();
        return now.transaction == context_.transaction && now.hooks == context_.hooks;
    }
    void await_suspend(std::coroutine_handle<> handle) {
        postResume(resumeContextForThisThread(), [handle, context = context_] {
            DbContextScope scope(context);
            handle.resume();
        });
    }
    void await_resume() const noexcept {}

private:
    DbContext context_;
};
} // namespace detail

// Awaits work() and keeps its value; a plain function template, not a capturing lambda, so the
// coroutine never refers to a lambda object that may be gone.
namespace detail {
template <typename T>
QCoro::Task<void> storeResult(std::shared_ptr<std::optional<T>> into, std::function<QCoro::Task<T>()> work) {
    QCoro::Task<T> task = work();
    into->emplace(co_await task);
}
} // namespace detail

// Awaits a task that is not database work and resumes the caller in the database context it had
// when it started to wait, so the statements after it still belong to the caller's transaction
// (and statements of anyone else still wait for its end). Use it for every such await inside a
// transaction's work.
template <typename T>
QCoro::Task<T> keepingDbContext(QCoro::Task<T> task) {
    const DbContext context = currentDbContext();
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await task;
        } catch (...) {
            failure = std::current_exception();
        }
        detail::ResumeInDbContext back(context);
        co_await back;
        if (failure) std::rethrow_exception(failure);
    } else {
        std::optional<T> value;
        try {
            value.emplace(co_await task);
        } catch (...) {
            failure = std::current_exception();
        }
        detail::ResumeInDbContext back(context);
        co_await back;
        if (failure) std::rethrow_exception(failure);
        co_return std::move(*value);
    }
}

template <typename R>
QCoro::Task<R> AppDatabase::run(std::function<R(SqlConnection&)> fn) {
    detail::DbCall<R> call(this, std::move(fn));
    if constexpr (std::is_void_v<R>) {
        co_await call;
    } else {
        co_return co_await call;
    }
}

template <typename T>
QCoro::Task<T> AppDatabase::transaction(std::function<QCoro::Task<T>()> work, std::shared_ptr<BatchHooks> hooks) {
    if constexpr (std::is_void_v<T>) {
        QCoro::Task<void> task = runTransaction(std::move(work), std::move(hooks));
        co_await task;
    } else {
        auto result = std::make_shared<std::optional<T>>();
        std::function<QCoro::Task<void>()> wrapped = [result, work = std::move(work)]() -> QCoro::Task<void> {
            return detail::storeResult<T>(result, work);
        };
        QCoro::Task<void> task = runTransaction(std::move(wrapped), std::move(hooks));
        co_await task;
        co_return std::move(**result);
    }
}


} // namespace orvanta
