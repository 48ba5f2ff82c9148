// The crash-safe writer over real files with injected failures: the chosen file is either the
// previous one or the complete new one, and no ".part" file is ever left behind by this run.
#include "settings/backup/backup_file_writer.h"
#include "settings/backup/backup_file_system.h"
#include "settings/backup/backup_text_file.h"
#include "tests/settings/backup/faulty_file_system.h"
#include "tests/support/qt_printers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {
namespace {

using testing::FaultyFileSystem;

// Runs writeFileViaPart against real files in a temporary directory and checks its result, the
// target's content and the files left around it. The writer tries a part in the staging folder
// first and one beside the target second, so the fixture has a path predicate for each place, and
// FaultyFileSystem throws a chosen errno where a predicate matches. That wrapper also logs the
// operations it checks, which shows the route a backup took. Tests about abandoned parts and file
// modes use PosixBackupFileSystem directly. The last two tests cover readTextFile alone.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The destructor closes the file, so other readers see all the bytes once this returns. A failed
// ASSERT_TRUE leaves only this helper; the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// GoogleTest builds a new fixture for each test, so none sees the files of another, and
// QTemporaryDir deletes the folder afterwards.
class BackupWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        QDir().mkpath(temp());
        // Drops the last path section, which leaves ".../Documents". The staging folder is not
        // made here, because creating it is part of what the writer is tested for.
        QDir().mkpath(target().section(QLatin1Char('/'), 0, -2));
    }

    QString temp() const { return root.filePath(QStringLiteral("runtime")); }
    // Must match the folder the writer makes inside the temp folder it is given. With another name
    // here the staging faults would match no path and never fire.
    QString staging() const { return temp() + QStringLiteral("/orvanta_export"); }
    QString target() const { return root.filePath(QStringLiteral("Documents/orvanta-backup-2024-03-05.json")); }

    // Every ".part" file anywhere under the test's folders.
    QStringList partFiles() const
    {
        QStringList found;
        QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QStringLiteral(".part")))
                found.append(path);
        }
        return found;
    }

    BackupWriteResult write(BackupFileSystem& files, std::function<bool()> cancelled = [] { return false; })
    {
        return writeFileViaPart(files, temp(), bytes, cancelled, target());
    }

    std::function<bool(const QString&)> inStaging() const
    {
        // Matches the folder itself as well as the files in it, which the "mkdir" fault relies on.
        // The path is captured by value, so the predicate does not depend on the fixture.
        return [dir = staging()](const QString& path) { return path.startsWith(dir); };
    }
    std::function<bool(const QString&)> besideTarget() const
    {
        // The trailing dot leaves out the target itself: "x.json.0123.part" matches, "x.json" does
        // not.
        return [t = target()](const QString& path) { return path.startsWith(t + QLatin1Char('.')); };
    }

    QTemporaryDir root;
    // 18 bytes repeated 5000 times give 90000 bytes, so a half-written target equals neither this
    // nor the short previous content.
    const QByteArray bytes = QByteArray("{\"app\": \"orvanta\"}").repeated(5000);
    const QByteArray previous = QByteArray("the previous backup");
};

TEST_F(BackupWriter, SavesThroughTheStagingFolderAndLeavesNoPart)
{
    writeFile(target(), previous);
    FaultyFileSystem files;
    EXPECT_EQ(write(files), BackupWriteResult::saved);
    EXPECT_EQ(readAll(target()), bytes);
    EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
    // The staging folder is private, the part went through it and was renamed onto the target.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(staging()).constData(), &info), 0);
    // The mask strips the file type bits from st_mode, so only the permissions are compared.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The log holds the source path of a rename, not its destination. This shows that the part
    // left the staging folder; the content check above shows where it arrived.
    const auto renamed = std::find_if(files.calls.begin(), files.calls.end(),
                                      [&](const QString& c) { return c.startsWith(QStringLiteral("rename ") + staging()); });
    EXPECT_NE(renamed, files.calls.end());
}

enum class Where { staging, beside };

// One fault to inject: an operation name that FaultyFileSystem knows, the place it hits, and the
// errno it throws.
struct Injected {
    const char* operation;
    Where where;
    int code;
};

struct FailureCase {
    const char* name;
    std::vector<Injected> faults;
    BackupWriteResult expected;
};

TEST_F(BackupWriter, KeepsThePreviousFileOnEveryFailureAndLeavesNoPart)
{
    // When both places fail, the error of the second attempt decides the result. ENOSPC in staging
    // followed by EACCES beside the target gives failed, while EXDEV followed by ENOSPC gives
    // noSpace.
    const std::vector<FailureCase> cases = {
        // The staging folder cannot take the file: the part beside the target serves.
        {"staging folder refused", {{"mkdir", Where::staging, EACCES}}, BackupWriteResult::saved},
        {"staging disk full", {{"write", Where::staging, ENOSPC}}, BackupWriteResult::saved},
        {"staging flush full", {{"commit", Where::staging, ENOSPC}}, BackupWriteResult::saved},
        {"other device", {{"rename", Where::staging, EXDEV}}, BackupWriteResult::saved},
        // Then the part beside the target fails too.
        {"disk full everywhere", {{"write", Where::staging, ENOSPC}, {"write", Where::beside, ENOSPC}},
         BackupWriteResult::noSpace},
        {"flush full everywhere", {{"commit", Where::staging, ENOSPC}, {"commit", Where::beside, ENOSPC}},
         BackupWriteResult::noSpace},
        {"other device, target disk full", {{"rename", Where::staging, EXDEV}, {"write", Where::beside, ENOSPC}},
         BackupWriteResult::noSpace},
        {"staging full, target folder refused", {{"write", Where::staging, ENOSPC}, {"create", Where::beside, EACCES}},
         BackupWriteResult::failed},
        {"rename refused everywhere", {{"rename", Where::staging, EPERM}, {"rename", Where::beside, EPERM}},
         BackupWriteResult::failed},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A row that ends in saved leaves the new bytes in the target, so the old content is put
        // back before each row. The new file system likewise starts without the faults of the row
        // before.
        writeFile(target(), previous);
        FaultyFileSystem files;
        for (const Injected& fault : c.faults)
            files.failOn(QLatin1String(fault.operation), fault.where == Where::staging ? inStaging() : besideTarget(),
                         fault.code);
        EXPECT_EQ(write(files), c.expected);
        // The expected result also settles the content: saved means the complete new bytes,
        // anything else the untouched previous ones.
        EXPECT_EQ(readAll(target()), c.expected == BackupWriteResult::saved ? bytes : previous);
        EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(BackupWriter, OtherDeviceFallsBackToAPartBesideTheTarget)
{
    FaultyFileSystem files;
    files.failOn(QStringLiteral("rename"), inStaging(), EXDEV);
    EXPECT_EQ(write(files), BackupWriteResult::saved);
    EXPECT_EQ(readAll(target()), bytes);
    // The fallback part is named after the target with 12 hex digits and is created exclusively.
    const auto beside = std::find_if(files.calls.begin(), files.calls.end(), [&](const QString& c) {
        return c.startsWith(QStringLiteral("create ") + target() + QLatin1Char('.'));
    });
    // An assertion rather than an expectation, because the iterator is dereferenced next.
    ASSERT_NE(beside, files.calls.end());
    // Skips "create ", the target path and the dot, which leaves just the digits and ".part" for
    // the pattern.
    const QString name = beside->mid(QStringLiteral("create ").size() + target().size() + 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{12}\\.part$")).match(name).hasMatch()) << name.toStdString();
}

TEST_F(BackupWriter, CancelAfterEitherCopyLeavesNoFile)
{
    for (const bool fallback : {false, true}) {
        SCOPED_TRACE(fallback);
        // The first round must not leave a target behind that would hide what the second one does.
        QFile::remove(target());
        FaultyFileSystem files;
        if (fallback)
            files.failOn(QStringLiteral("rename"), inStaging(), EXDEV);
        // Shared by the commit hook and the writer's cancel check. Without the fallback the
        // staging commit sets it. With the fallback the staging commit leaves it false, the rename
        // fails with EXDEV, and only the commit beside the target sets it.
        bool cancelled = false;
        // The user presses cancel while the last copy is flushed.
        files.afterCommit([&](const QString& path) { cancelled = !fallback || !path.startsWith(staging()); });
        // For this result the writer has to ask again after the flush and before the rename that
        // would make the file appear.
        EXPECT_EQ(write(files, [&] { return cancelled; }), BackupWriteResult::cancelled);
        EXPECT_FALSE(QFile::exists(target()));
        EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
    }
    writeFile(target(), previous);
    FaultyFileSystem files;
    // A cancel that is already true at the first check must leave an existing backup alone.
    EXPECT_EQ(write(files, [] { return true; }), BackupWriteResult::cancelled);
    EXPECT_EQ(readAll(target()), previous);
}

TEST_F(BackupWriter, RemovesAbandonedPartsButNotThoseOfARunningExport)
{
    PosixBackupFileSystem files;
    // The leftovers have to be in place before the writer runs, so the test makes the private
    // staging folder itself.
    files.createDirectories(staging(), true);
    // A run that ended without cleaning up, and one still writing (it holds its file).
    writeFile(staging() + QStringLiteral("/0123456789abcdef0123456789abcdef.part"), "left over");
    // The part counts as in use for as long as this object holds it open, so it must outlive the
    // first write below.
    std::unique_ptr<BackupOutputFile> running = files.createExclusive(staging() + QStringLiteral("/running.part"));
    running->write("half a backup");
    writeFile(staging() + QStringLiteral("/notes.txt"), "not ours");

    EXPECT_EQ(write(files), BackupWriteResult::saved);
    EXPECT_FALSE(QFile::exists(staging() + QStringLiteral("/0123456789abcdef0123456789abcdef.part")));
    // This name ends in ".part" as well, so being held open is what saves it; notes.txt is saved
    // by its name.
    EXPECT_TRUE(QFile::exists(staging() + QStringLiteral("/running.part")));
    EXPECT_TRUE(QFile::exists(staging() + QStringLiteral("/notes.txt")));

    // Once the other export has finished with it, its part file counts as abandoned.
    running->commitAndClose();
    running.reset();
    EXPECT_EQ(write(files), BackupWriteResult::saved);
    EXPECT_FALSE(QFile::exists(staging() + QStringLiteral("/running.part")));
}

// A crashed export that fell back to a part file beside the user's backup left it there, as large
// as the backup: the next export to that place removes it (never one still being written, nor a
// file of another name).
TEST_F(BackupWriter, RemovesAbandonedPartsBesideTheTarget)
{
    // The three names differ in what protects them. The first has 12 hex digits and no holder, so
    // it goes. The second ends in ".part" but has no hex digits in the middle, and the third has
    // the right form but is held open.
    PosixBackupFileSystem files;
    const QString left = target() + QStringLiteral(".0123456789ab.part");
    const QString other = target() + QStringLiteral(".notes.part");
    const QString running = target() + QStringLiteral(".abcdef012345.part");
    writeFile(left, "a whole backup left over");
    writeFile(other, "not ours");
    std::unique_ptr<BackupOutputFile> writing = files.createExclusive(running);
    writing->write("half a backup");

    EXPECT_EQ(write(files), BackupWriteResult::saved);
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_TRUE(QFile::exists(running));
    writing.reset();
}

TEST_F(BackupWriter, ANewBackupIsPrivateAndAReplacedOneKeepsItsMode)
{
    // The mask is process-wide, so the old one is kept to be put back. Under 022 a file created
    // with 0666 would get 0644, so finding 0600 below shows that the writer restricts the mode
    // itself.
    const mode_t mask = ::umask(022);
    const auto mode = [](const QString& p) {
        struct stat info {};
        // -1 equals no real mode, so a missing file fails the comparison.
        return ::stat(QFile::encodeName(p).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    };
    PosixBackupFileSystem files;
    EXPECT_EQ(write(files), BackupWriteResult::saved);
    EXPECT_EQ(mode(target()), 0600);
    // Widens the mode by hand. The second write replaces the file by renaming a new one over it,
    // so 0644 survives only if the writer carries the mode over.
    ASSERT_EQ(::chmod(QFile::encodeName(target()).constData(), 0644), 0);
    EXPECT_EQ(write(files), BackupWriteResult::saved);
    EXPECT_EQ(mode(target()), 0644);
    ::umask(mask);
}

TEST_F(BackupWriter, DeletePartFileOnlyTouchesPartFiles)
{
    PosixBackupFileSystem files;
    const QString part = root.filePath(QStringLiteral("x.part"));
    const QString other = root.filePath(QStringLiteral("x.json"));
    writeFile(part, "p");
    writeFile(other, "j");
    // An empty path, a name without the suffix and a missing file must all pass without an
    // exception and without touching x.json.
    deletePartFile(files, QString());
    deletePartFile(files, other);
    deletePartFile(files, root.filePath(QStringLiteral("missing.part")));
    EXPECT_TRUE(QFile::exists(other));
    deletePartFile(files, part);
    EXPECT_FALSE(QFile::exists(part));

    FaultyFileSystem faulty;
    writeFile(part, "p");
    // Matches every path, so the removal fails and the part is still there afterwards.
    faulty.failOn(QStringLiteral("remove"), [](const QString&) { return true; }, EACCES);
    deletePartFile(faulty, part); // logged, not passed on
    EXPECT_TRUE(QFile::exists(part));
}

TEST(BackupTextFile, ReadsStrictUtf8Only)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("b.json"));
    // A text of nullopt means that the reader must refuse the bytes.
    struct Case {
        QByteArray bytes;
        std::optional<QString> text;
    };
    // Decoded loosely, C0 AF would give U+002F, which needs one byte only, ED A0 80 would give
    // U+D800, and F4 90 80 80 would give U+110000, one past the last code point.
    const std::vector<Case> cases = {
        {QByteArray("{\"t\": \"caf\xc3\xa9 \xe6\x9d\xb1 \xf0\x9f\x97\x93\"}"), QStringLiteral("{\"t\": \"café 東 🗓\"}")},
        {QByteArray("\xef\xbb\xbf{}"), QStringLiteral("{}")}, // a byte-order mark is dropped
        {QByteArray(), QString()},
        {QByteArray("caf\xe9"), std::nullopt},                 // Latin-1
        {QByteArray("\xc3"), std::nullopt},                    // cut sequence
        {QByteArray("\xc0\xaf"), std::nullopt},                // overlong
        {QByteArray("\xed\xa0\x80"), std::nullopt},            // an encoded surrogate
        {QByteArray("\xf4\x90\x80\x80"), std::nullopt},        // beyond U+10FFFF
        {QByteArray("ok\xff"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        writeFile(path, c.bytes);
        if (c.text) {
            EXPECT_EQ(readTextFile(path), *c.text);
        } else {
            EXPECT_THROW(readTextFile(path), BackupTextFormatException);
        }
    }
}

TEST(BackupTextFile, RefusesWhatIsNotARegularReadableFile)
{
    QTemporaryDir dir;
    // Returns the errno of the refusal, or 0 when the file was read, which none of the
    // expectations below accept.
    auto codeOf = [](const QString& path) {
        try {
            readTextFile(path);
        } catch (const FileSystemException& error) {
            return error.code();
        }
        return 0;
    };
    EXPECT_EQ(codeOf(dir.filePath(QStringLiteral("missing.json"))), ENOENT);
    EXPECT_EQ(codeOf(dir.path()), EISDIR);
    // A named pipe under a .json name never blocks the reader.
    const QString fifo = dir.filePath(QStringLiteral("pipe.json"));
    // A plain blocking open of a pipe for reading waits until a writer appears. None ever does
    // here, so a reader that opened it that way would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(codeOf(fifo), EINVAL);
    // A sparse file beyond the size limit is refused without reading it.
    const QString huge = dir.filePath(QStringLiteral("huge.json"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Grows the file to one byte past the limit without writing data. The enclosing block
        // closes it before it is read.
        ASSERT_TRUE(file.resize(kMaxBackupFileBytes + 1));
    }
    EXPECT_EQ(codeOf(huge), EFBIG);
}

} // namespace
} // namespace orvanta
