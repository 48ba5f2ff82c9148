// The preferences file: INI through QSettings, texts of other kinds, the shared load, write
// failures that keep the old value, and secrets refused.
#include "settings/preferences_file.h"

#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <QFileInfo>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {
namespace {

// GoogleTest builds a new fixture for each test, so each one starts with its own empty temporary
// folder, removed when the fixture goes.
class PreferencesFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The "orvanta" folder does not exist at the start. A test that puts something at this path by
    // hand has to create the folder first or use a call that does.
    QString path() const { return dir.filePath(QStringLiteral("orvanta/preferences.ini")); }
    // Gives an empty text when the file cannot be opened, so a check that something is absent
    // proves little unless another check shows the file was written.
    QString fileText() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

// The file may be written by something other than this class, so a stored number or flag has to
// come back as its text: 10 as "10" and false as "false".
TEST_F(PreferencesFileTest, ValuesOfOtherKindsReadAsTheirTexts)
{
    {
        QSettings other(path(), QSettings::IniFormat);
        other.setValue(QStringLiteral("default_reminder_minutes"), 10);
        other.setValue(QStringLiteral("remind_on_this_device"), false);
        other.setValue(QStringLiteral("time_format"), QStringLiteral("half"));
        // Puts the values on disk before the raw append below; a later flush could otherwise write
        // over the added line.
        other.sync();
    }
    {
        // Another writer left a text with commas unquoted: INI reads it back as a list.
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::Append));
        // The keys above have no group, so QSettings writes them under [General], and a line added
        // at the end joins that section.
        file.write("menu=a,b\n");
    }
    PreferencesFile file(path());
    EXPECT_EQ(testing::waitForTask(file.read(QStringLiteral("default_reminder_minutes"))), QStringLiteral("10"));
    EXPECT_EQ(testing::waitForTask(file.read(QStringLiteral("remind_on_this_device"))), QStringLiteral("false"));
    EXPECT_EQ(testing::waitForTask(file.read(QStringLiteral("time_format"))), QStringLiteral("half"));
    // The list of "a" and "b" is joined with a comma again, which restores the text as it was
    // written.
    EXPECT_EQ(testing::waitForTask(file.read(QStringLiteral("menu"))), QStringLiteral("a,b"));
    // An absent key is told apart from a stored empty text.
    EXPECT_EQ(testing::waitForTask(file.read(QStringLiteral("missing"))), std::nullopt);
}

TEST_F(PreferencesFileTest, WritesReachTheFileAndSurviveARestart)
{
    // Quotes, commas and "#" have to be escaped in an INI file, so this text shows whether the
    // round trip keeps it whole.
    const QString list = QStringLiteral("[\"#112233\",\"#AABBCC\"]");
    {
        // Shared, because two backends work on the same file object below.
        auto file = std::make_shared<PreferencesFile>(path());
        IniPreferencesBackend backend(file);
        testing::waitForTask(backend.write(QStringLiteral("recent_colors"), list));
        testing::waitForTask(backend.write(QStringLiteral("week_first_day"), QStringLiteral("monday")));
        testing::waitForTask(backend.write(QStringLiteral("theme_mode"), QStringLiteral("dark")));
        // The key was written just before, so the removal has something to take away both from
        // memory and from the file.
        testing::waitForTask(backend.remove(QStringLiteral("theme_mode")));
        EXPECT_EQ(testing::waitForTask(backend.read(QStringLiteral("theme_mode"))), std::nullopt);
        // A second backend over the same file sees the same values.
        IniPreferencesBackend other(file);
        EXPECT_EQ(testing::waitForTask(other.read(QStringLiteral("week_first_day"))), QStringLiteral("monday"));
    }
    // The file object is gone by now, so a separate QSettings can find these values on disk alone.
    QSettings stored(path(), QSettings::IniFormat);
    EXPECT_EQ(stored.value(QStringLiteral("recent_colors")).toString(), list);
    EXPECT_FALSE(stored.contains(QStringLiteral("theme_mode")));
    // A new object has no loaded values to answer from, which stands in for a restart of the app.
    PreferencesFile restarted(path());
    EXPECT_EQ(testing::waitForTask(restarted.read(QStringLiteral("recent_colors"))), list);
    EXPECT_EQ(testing::waitForTask(restarted.read(QStringLiteral("week_first_day"))), QStringLiteral("monday"));
}

// A refused change must leave the value in memory as it was, or the app would show a setting that
// was never stored.
TEST_F(PreferencesFileTest, AWriteTheFileRefusesFailsAndKeepsTheOldValue)
{
    QDir().mkpath(dir.filePath(QStringLiteral("orvanta")));
    {
        QSettings other(path(), QSettings::IniFormat);
        other.setValue(QStringLiteral("time_format"), QStringLiteral("full"));
    }
    PreferencesFile file(path());
    // This read also loads the file while it is still readable. Without it the first load would
    // meet the directory made below and fail there, and the write would not be what is tested.
    EXPECT_EQ(testing::waitForTask(file.read(QStringLiteral("time_format"))), QStringLiteral("full"));
    // The folder can no longer hold the file: a directory stands where the file's new copy goes.
    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(QDir().mkpath(path()));
    EXPECT_THROW(testing::waitForTask(file.write(QStringLiteral("time_format"), QStringLiteral("half"))), PreferencesError);
    EXPECT_EQ(testing::waitForTask(file.read(QStringLiteral("time_format"))), QStringLiteral("full"));
    // A removal that cannot be stored is undone as well: the key still reads "full" afterwards.
    EXPECT_THROW(testing::waitForTask(file.remove(QStringLiteral("time_format"))), PreferencesError);
    EXPECT_EQ(testing::waitForTask(file.read(QStringLiteral("time_format"))), QStringLiteral("full"));
    // Once the file can be written again, the refused value is not written with the next one.
    ASSERT_TRUE(QDir(path()).removeRecursively());
    testing::waitForTask(file.write(QStringLiteral("week_first_day"), QStringLiteral("monday")));
    QSettings stored(path(), QSettings::IniFormat);
    EXPECT_EQ(stored.value(QStringLiteral("week_first_day")).toString(), QStringLiteral("monday"));
    // The old file was deleted above, so the test leaves open whether "full" is written back. It
    // rules out "half", the value that was refused.
    EXPECT_NE(stored.value(QStringLiteral("time_format")).toString(), QStringLiteral("half"));
}

// A failed load must not be remembered, or one bad moment at the start would block the preferences
// until a restart.
TEST_F(PreferencesFileTest, AFailedLoadIsTriedAgainByTheNextUse)
{
    // A folder where the file should be cannot be read as the preferences.
    ASSERT_TRUE(QDir().mkpath(path()));
    // Construction does not touch the problem: it stands outside the expectation, and the error
    // comes with the first read.
    PreferencesFile file(path());
    EXPECT_THROW(testing::waitForTask(file.read(QStringLiteral("time_format"))), PreferencesError);
    ASSERT_TRUE(QDir(path()).removeRecursively());
    {
        QSettings other(path(), QSettings::IniFormat);
        other.setValue(QStringLiteral("time_format"), QStringLiteral("half"));
    }
    // Asks the same object again, now that a proper file is in place.
    EXPECT_EQ(testing::waitForTask(file.read(QStringLiteral("time_format"))), QStringLiteral("half"));
}

// The key decides, not the value: "ai_api_key_openai" is refused while "ai_model_openai" goes
// through.
TEST_F(PreferencesFileTest, SecretKeysAreRefused)
{
    PreferencesFile file(path());
    EXPECT_THROW(testing::waitForTask(file.write(QStringLiteral("ai_api_key_openai"), QStringLiteral("sk-1"))),
                 SecretKeyRefused);
    // This accepted write makes the file exist. Without it the check for the secret would pass on
    // an empty text.
    testing::waitForTask(file.write(QStringLiteral("ai_model_openai"), QStringLiteral("gpt")));
    EXPECT_FALSE(fileText().contains(QStringLiteral("sk-1")));
    EXPECT_TRUE(fileText().contains(QStringLiteral("ai_model_openai")));
}

// A named pipe where the file should be: reading it would wait forever for a writer, and the
// window with it. It is refused as a file that cannot be accessed, and never replaced.
TEST_F(PreferencesFileTest, ANamedPipeInPlaceOfTheFileIsRefusedAtOnce)
{
    // mkfifo does not create missing folders.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path()).absolutePath()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    struct Call {
        const char* what;
        // The lambdas stored here are coroutines without captures, so nothing they use lives in
        // the closure. The file is passed by reference and has to outlive the task.
        std::function<QCoro::Task<>(PreferencesFile&)> run;
    };
    const std::vector<Call> calls = {
        {"read",
         [](PreferencesFile& f) -> QCoro::Task<> {
             QCoro::Task<std::optional<QString>> reading = f.read(QStringLiteral("theme_mode"));
             co_await std::move(reading);
         }},
        {"write",
         [](PreferencesFile& f) -> QCoro::Task<> {
             QCoro::Task<> writing = f.write(QStringLiteral("theme_mode"), QStringLiteral("dark"));
             co_await std::move(writing);
         }},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.what);
        auto file = std::make_unique<PreferencesFile>(path());
        bool done = false;
        bool refused = false;
        // Takes its state as parameters and captures nothing, because a coroutine's frame does not
        // keep the lambda's captures alive. The references must stay valid until the flag is set.
        const auto attempt = [](const Call& c, PreferencesFile& f, bool& doneFlag, bool& refusedFlag) -> QCoro::Task<> {
            try {
                QCoro::Task<> running = c.run(f);
                co_await std::move(running);
            } catch (const PreferencesError&) {
                refusedFlag = true;
            }
            // Set after success and after a refusal alike, so the wait ends either way. An
            // exception of another type skips it and shows up as an unfinished call.
            doneFlag = true;
        };
        QCoro::Task<> task = attempt(call, *file, done, refused);
        // A wait with a limit lets a stuck call end as a failed expectation, where waiting for the
        // task itself could go on forever.
        const bool finished = testing::waitUntil([&] { return done; }, 3000);
        if (!finished) {
            // Free the reader that waits on the pipe, so the test can end.
            const int fd = ::open(QFile::encodeName(path()).constData(), O_WRONLY | O_NONBLOCK);
            // With O_NONBLOCK, opening a pipe for writing fails at once if nobody is reading it,
            // so there may be nothing to close. If it opens, closing it gives the reader its end
            // of file.
            if (fd >= 0)
                ::close(fd);
            testing::waitUntil([&] { return done; }, 3000);
        }
        EXPECT_TRUE(finished) << "the pipe held the file";
        EXPECT_TRUE(refused);
        // Destroyed before the check below, so that anything done to the path on destruction is
        // seen too.
        file.reset();
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
        // Still a pipe after the write attempt, so no new file was moved over it.
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
    }
}

TEST_F(PreferencesFileTest, ANewFileAndItsFolderAreTheUsersAlone)
{
    // With this mask a plainly created file would usually be 0644 and a folder 0755, so the strict
    // modes expected below cannot come from the environment. The mask belongs to the whole process
    // and is put back at the end.
    const mode_t mask = ::umask(022);
    const auto mode = [](const QString& p) {
        struct stat info {};
        // Keeps the permission bits alone. A failed stat gives -1, which no real mode equals.
        return ::stat(QFile::encodeName(p).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    };
    {
        PreferencesFile file(path());
        testing::waitForTask(file.write(QStringLiteral("theme_mode"), QStringLiteral("dark")));
    }
    EXPECT_EQ(mode(path()), 0600);
    EXPECT_EQ(mode(QFileInfo(path()).absolutePath()), 0700);
    EXPECT_TRUE(fileText().contains(QStringLiteral("theme_mode=dark")));
    {
        // A file the user opened up keeps its mode when rewritten.
        QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        PreferencesFile file(path());
        testing::waitForTask(file.write(QStringLiteral("theme_mode"), QStringLiteral("light")));
    }
    // 0640 is read and write for the owner and read for the group. A rewrite must neither tighten
    // this to 0600 nor widen it.
    EXPECT_EQ(mode(path()), 0640);
    ::umask(mask);
}

} // namespace
} // namespace orvanta
