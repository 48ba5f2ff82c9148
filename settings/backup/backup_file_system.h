#pragma once
// The file operations the backup writer and reader need, behind an interface so tests can make
// any one of them fail the way a disk does (no space, another device, a cancelled run). The POSIX
// implementation writes through file descriptors and flushes with fsync.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

namespace orvanta {

// A failed operation of the file system; code is the operating system's error number (errno).
class FileSystemException : public std::runtime_error {
public:
    FileSystemException(QString operation, QString path, int code);

    const QString& operation() const { return operation_; }
    const QString& path() const { return path_; }
    int code() const { return code_; }

private:
    QString operation_;
    QString path_;
    int code_;
};

// A file being written, held exclusively by this writer until it is closed.
class BackupOutputFile {
public:
    virtual ~BackupOutputFile() = default;
    virtual void write(const QByteArray& bytes) = 0;
    // Flushes what was written to the disk and closes the file; errors of either are reported.
    virtual void commitAndClose() = 0;
};

class BackupFileSystem {
public:
    virtual ~BackupFileSystem() = default;

    // Creates the folder and its missing parents; private folders are created 0700.
    virtual void createDirectories(const QString& path, bool privateFolder) = 0;
    // Names of the regular files directly inside the folder.
    virtual QStringList fileNames(const QString& folder) = 0;
    // Creates the file, failing when it exists, and holds it as being written (see removeIfAbandoned).
    virtual std::unique_ptr<BackupOutputFile> createExclusive(const QString& path) = 0;
    // Removes the file unless a writer (in this or another process) still holds it; true when removed.
    virtual bool removeIfAbandoned(const QString& path) = 0;
    // Moves the file onto the target in one step, replacing a file there (whose mode it takes on).
    virtual void rename(const QString& from, const QString& to) = 0;
    // Removes the file; a file that is not there is no error.
    virtual void remove(const QString& path) = 0;
    virtual bool exists(const QString& path) = 0;
    // Makes a rename inside the folder durable.
    virtual void syncFolder(const QString& folder) = 0;
};

class PosixBackupFileSystem final : public BackupFileSystem {
public:
    void createDirectories(const QString& path, bool privateFolder) override;
    QStringList fileNames(const QString& folder) override;
    std::unique_ptr<BackupOutputFile> createExclusive(const QString& path) override;
    bool removeIfAbandoned(const QString& path) override;
    void rename(const QString& from, const QString& to) override;
    void remove(const QString& path) override;
    bool exists(const QString& path) override;
    void syncFolder(const QString& folder) override;
};

} // namespace orvanta
