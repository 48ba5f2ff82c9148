/*
 * Runs the jobs of one database file, in order, on a thread that opens the connection and keeps it
 * to itself. Jobs ready to run sit in queue_, while those held back by a running transaction sit
 * in waiting_ and move over when releaseGate opens the gate. The mutex guards both queues, the
 * gate's owner and the two flags, but is not held while a job runs. A failed opening does not end
 * the thread: jobs still run and receive the error.
 */
#include "database/database_worker.h"

#include "database/schema.h"
#include "database/sql_connection.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <map>
#include <sqlite3.h>
#include <fcntl.h>
#include <unistd.h>

namespace orvanta {

namespace {

// Workers are found under a fixed prefix, the database name and the file.
const QString workerPrefix = QStringLiteral("orvanta.database.worker/orvanta:");

std::mutex registryMutex;
// Weak pointers, so the registry does not keep a worker alive; an expired entry is replaced at the
// next connect.
std::map<QString, std::weak_ptr<DatabaseWorker>>& registry() {
    static std::map<QString, std::weak_ptr<DatabaseWorker>> workers;
    return workers;
}

std::mutex tempDirMutex;
bool tempDirSet = false;

// SQLite's own temporary files go to the platform's temporary directory, once per process.
void setSqliteTempDirectory() {
    std::lock_guard lock(tempDirMutex);
    if (tempDirSet) return;
    const QString dir = QDir::tempPath();
    // The flag is still unset when this throws, so the next worker tries again.
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        throw std::runtime_error("no temporary directory for SQLite");
    const QByteArray native = QFile::encodeName(dir);
    // Copied with SQLite's own allocator because SQLite may later release this pointer with
    // sqlite3_free.
    char* copy = sqlite3_mprintf("%s", native.constData());
    if (sqlite3_temp_directory && std::strcmp(sqlite3_temp_directory, copy) != 0) sqlite3_free(sqlite3_temp_directory);
    sqlite3_temp_directory = copy;
    tempDirSet = true;
}

// A new database file is created readable by its owner only; SQLite gives its journal and
// write-ahead files the same mode.
void createPrivateFile(const QString& path) {
    if (path.isEmpty() || path.startsWith(u':') || QFileInfo::exists(path)) return;
    // O_EXCL leaves a file alone that appeared since the check above.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

// An opening that failed on a file or folder that cannot be written is told as such: the file
// itself may be whole.
std::exception_ptr classifyOpenFailure(const QString& path, std::exception_ptr error) {
    if (path.isEmpty() || path.startsWith(u':')) return error;
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseFromNewerVersionError&) {
        return error;
    } catch (const DatabaseSchemaMismatchError&) {
        return error;
    } catch (...) {
    }
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    // The folder counts too, since SQLite creates its journal beside the database. If both are
    // unwritable, the message names the folder.
    const bool folderWritable = ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
    const bool fileWritable = !file.exists() || ::access(QFile::encodeName(path).constData(), W_OK) == 0;
    if (QFileInfo(folder).isDir() && (!folderWritable || !fileWritable))
        return std::make_exception_ptr(DatabaseNotWritableError(
            "the calendar's " + std::string(folderWritable ? "file" : "folder") + " cannot be written: " +
            QFile::encodeName(folderWritable ? path : folder).toStdString()));
    return error;
}

} // namespace

std::shared_ptr<DatabaseWorker> DatabaseWorker::connectShared(const QString& path, OpenStep onOpen) {
    const QString name = workerPrefix + QFileInfo(path).absoluteFilePath();
    // Held until the new worker is stored, so two callers cannot open the same file twice.
    std::lock_guard lock(registryMutex);
    auto& slot = registry()[name];
    // A worker that failed to open is replaced, which gives a later call a fresh attempt. When an
    // existing worker is returned, onOpen is not used.
    if (auto existing = slot.lock(); existing && !existing->openFailed()) return existing;
    auto worker = std::make_shared<DatabaseWorker>(path, std::move(onOpen));
    slot = worker;
    return worker;
}

// The thread starts in the initializer list and uses the other members at once, so thread_ must
// stay the last one declared.
DatabaseWorker::DatabaseWorker(QString path, OpenStep onOpen, std::exception_ptr openError)
    : path_(std::move(path)), onOpen_(std::move(onOpen)), preOpenError_(std::move(openError)), thread_([this] { loop(); }) {}

std::shared_ptr<DatabaseWorker> DatabaseWorker::failed(std::exception_ptr error) {
    return std::make_shared<DatabaseWorker>(QString(), OpenStep(), std::move(error));
}

// Jobs already in queue_ still run before the join returns. This must not happen on the worker
// thread, which cannot join itself.
DatabaseWorker::~DatabaseWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void DatabaseWorker::loop() {
    std::unique_ptr<SqlConnection> connection;
    std::exception_ptr openError;
    try {
        if (preOpenError_) std::rethrow_exception(preOpenError_);
        setSqliteTempDirectory();
        createPrivateFile(path_);
        connection = std::make_unique<SqlConnection>(path_);
        if (onOpen_) onOpen_(*connection);
    } catch (...) {
        openError = preOpenError_ ? std::current_exception() : classifyOpenFailure(path_, std::current_exception());
        // The open step may have failed on a connection that exists; dropping it makes jobs see
        // null together with the error.
        connection.reset();
        std::lock_guard lock(mutex_);
        openFailed_ = true;
    }
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) break;  // stopping and nothing left
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs without the lock, because the job that ends a transaction calls releaseGate, which
        // takes the same mutex.
        job(connection.get(), openError);
    }
}

bool DatabaseWorker::submit(Job job, const std::shared_ptr<TransactionState>& tx) {
    bool inTransaction = false;
    {
        std::lock_guard lock(mutex_);
        if (tx && tx == owner_) {
            inTransaction = true;
            queue_.push_back(std::move(job));
        } else if (!owner_ && waiting_.empty()) {
            queue_.push_back(std::move(job));
        } else {
            waiting_.push_back(Waiting{std::move(job), nullptr});
            return false;
        }
    }
    wake_.notify_one();
    return inTransaction;
}

void DatabaseWorker::submitBegin(Job job, std::shared_ptr<TransactionState> tx) {
    {
        std::lock_guard lock(mutex_);
        if (!owner_ && waiting_.empty()) {
            // The gate closes when BEGIN is queued, not when it runs, so statements submitted in
            // between already wait.
            owner_ = std::move(tx);
            queue_.push_back(std::move(job));
        } else {
            waiting_.push_back(Waiting{std::move(job), std::move(tx)});
            return;
        }
    }
    wake_.notify_one();
}

void DatabaseWorker::releaseGate() {
    {
        std::lock_guard lock(mutex_);
        owner_.reset();
        drainLocked();
    }
    wake_.notify_one();
}

// Stops at the first BEGIN, which becomes the owner. With a read, a BEGIN and another read
// waiting, the first two are queued and the last read waits for that transaction to end.
void DatabaseWorker::drainLocked() {
    while (!waiting_.empty() && !owner_) {
        Waiting next = std::move(waiting_.front());
        waiting_.pop_front();
        if (next.begins) owner_ = std::move(next.begins);
        queue_.push_back(std::move(next.job));
    }
}

bool DatabaseWorker::owns(const std::shared_ptr<TransactionState>& tx) const {
    std::lock_guard lock(mutex_);
    return tx && tx == owner_;
}

bool DatabaseWorker::openFailed() const {
    std::lock_guard lock(mutex_);
    return openFailed_;
}

} // namespace orvanta
