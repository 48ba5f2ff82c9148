#pragma once
// The real file operations with failures injected where a test asks for them: an operation on a
// path that matches fails with the given error number, as a full disk or a rename across devices
// would.
#include "settings/backup/backup_file_system.h"

#include <QString>
#include <functional>
#include <vector>

namespace orvanta::testing {

class FaultyFileSystem final : public BackupFileSystem {
public:
    // Operations: "mkdir", "create", "write", "commit", "rename", "remove", "sync".
    struct Fault {
        QString operation;
        std::function<bool(const QString& path)> matches;
        int code;
        int remaining = -1; // -1: every time
    };

    void failOn(QString operation, std::function<bool(const QString&)> matches, int code, int times = -1)
    {
        faults_.push_back(Fault{std::move(operation), std::move(matches), code, times});
    }
    void clearFaults() { faults_.clear(); }
    // Calls `hook` (a cancel button pressed, say) right after a file was flushed to disk.
    void afterCommit(std::function<void(const QString& path)> hook) { afterCommit_ = std::move(hook); }

    std::vector<QString> calls; // "operation path" in order

    void createDirectories(const QString& path, bool privateFolder) override
    {
        check("mkdir", path);
        real_.createDirectories(path, privateFolder);
    }
    QStringList fileNames(const QString& folder) override { return real_.fileNames(folder); }
    std::unique_ptr<BackupOutputFile> createExclusive(const QString& path) override
    {
        check("create", path);
        return std::make_unique<File>(*this, path, real_.createExclusive(path));
    }
    bool removeIfAbandoned(const QString& path) override
    {
        check("remove", path);
        return real_.removeIfAbandoned(path);
    }
    void rename(const QString& from, const QString& to) override
    {
        check("rename", from);
        real_.rename(from, to);
    }
    void remove(const QString& path) override
    {
        check("remove", path);
        real_.remove(path);
    }
    bool exists(const QString& path) override { return real_.exists(path); }
    void syncFolder(const QString& folder) override
    {
        check("sync", folder);
        real_.syncFolder(folder);
    }

private:
    class File final : public BackupOutputFile {
    public:
        File(FaultyFileSystem& owner, QString path, std::unique_ptr<BackupOutputFile> real)
            : owner_(owner), path_(std::move(path)), real_(std::move(real)) {}
        void write(const QByteArray& bytes) override
        {
            // A full disk takes part of the bytes before it refuses the rest.
            if (owner_.matchingFault("write", path_)) {
                real_->write(bytes.left(bytes.size() / 2));
                owner_.check("write", path_);
            }
            real_->write(bytes);
        }
        void commitAndClose() override
        {
            owner_.check("commit", path_);
            real_->commitAndClose();
            if (owner_.afterCommit_)
                owner_.afterCommit_(path_);
        }

    private:
        FaultyFileSystem& owner_;
        QString path_;
        std::unique_ptr<BackupOutputFile> real_;
    };

    Fault* matchingFault(const QString& operation, const QString& path)
    {
        for (Fault& fault : faults_) {
            if (fault.operation == operation && fault.remaining != 0 && fault.matches(path))
                return &fault;
        }
        return nullptr;
    }
    void check(const char* operation, const QString& path)
    {
        calls.push_back(QLatin1String(operation) + QLatin1Char(' ') + path);
        if (Fault* fault = matchingFault(QLatin1String(operation), path)) {
            if (fault->remaining > 0)
                --fault->remaining;
            throw FileSystemException(QLatin1String(operation), path, fault->code);
        }
    }

    PosixBackupFileSystem real_;
    std::vector<Fault> faults_;
    std::function<void(const QString&)> afterCommit_;
};

} // namespace orvanta::testing
