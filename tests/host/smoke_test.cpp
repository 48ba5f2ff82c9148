// Runs the real program under the offscreen platform: the application library as shipped, loaded
// by the test variant of the executable, which can quit on its own after showing its window
// (the shipped executable cannot: it reads no such switch).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Starts the program as a child process in a home folder and environment of its own, then judges
// it by its exit, its output and the files it leaves. runOrvanta builds the environment, waits for
// the end and hands back a ProcessRun; TestProgram lays out the executable with its library beside
// it and must outlive the run, because its folder is deleted with it. The defaults of ProcessRun,
// -1 and CrashExit, stand for a run that did not end by itself, so a hang fails the same checks as
// a crash.
struct ProcessRun {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
    QString err;
};

// Runs the program in `homePath` (a temporary home when empty), keeping the user's own settings and
// data out of it.
ProcessRun runOrvanta(const QString& program, const QProcessEnvironment& extra = {}, const QString& homePath = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ORVANTA_TEST_QUIT_AFTER_MS"), QStringLiteral("300"));
    // Lives until the function returns, so the folder outlasts the process. A test that looks at
    // the files afterwards has to pass a `homePath` of its own.
    QTemporaryDir temporaryHome;
    const QDir home(homePath.isEmpty() ? temporaryHome.path() : homePath);
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    // No session bus: the single-instance socket in the private runtime directory keeps
    // parallel runs apart.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
    // Inserted last, so a test's own values win over those set above.
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    process.setProcessEnvironment(env);
    process.start(program, {});
    ProcessRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Lets the kill take effect before the temporary home is removed; `run` goes back with its
        // defaults and empty output.
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.status = process.exitStatus();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The test variant of the executable beside the shipped application library, in a folder of its own.
class TestProgram {
public:
    TestProgram()
    {
        program_ = dir_.filePath(QStringLiteral("orvanta"));
        QFile::copy(QStringLiteral(ORVANTA_TEST_EXECUTABLE), program_);
        // Gives the owner the right to run the copy, whatever the mode of the source file.
        QFile::setPermissions(program_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The library is linked but the executable copied: a linked executable would resolve to
        // its original place, outside this folder.
        QFile::link(QStringLiteral(ORVANTA_APP_LIBRARY), dir_.filePath(QStringLiteral("libApp.so")));
    }
    const QString& path() const { return program_; }

private:
    QTemporaryDir dir_;
    QString program_;
};

} // namespace

TEST(OrvantaExecutable, ShowsItsWindowAndExitsCleanly)
{
    const TestProgram program;
    const ProcessRun run = runOrvanta(program.path());
    // Checked apart from the exit code, which means something only after a normal exit.
    EXPECT_EQ(run.status, QProcess::NormalExit) << qPrintable(run.err);
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains(QStringLiteral("orvanta: window shown"))) << qPrintable(run.out);
}

TEST(OrvantaExecutable, RunsAndExitsCleanlyInBackgroundOnlyMode)
{
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("ORVANTA_PROVA_FUNDO"), QStringLiteral("1"));
    const TestProgram program;
    const ProcessRun run = runOrvanta(program.path(), extra);
    EXPECT_EQ(run.status, QProcess::NormalExit) << qPrintable(run.err);
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains(QStringLiteral("orvanta: window shown"))) << qPrintable(run.out);
}

TEST(OrvantaExecutable, MissingApplicationLibraryIsOneClearError)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("orvanta"));
    // Copied alone, with no libApp.so beside it, which is the situation under test.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANTA_EXECUTABLE), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    const ProcessRun run = runOrvanta(copy);
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_NE(run.exitCode, 0);
    // Keeps the program's own lines, so warnings from Qt or the platform on stderr do not count as
    // a second error.
    const QStringList ownLines = run.err.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^orvanta: ")));
    ASSERT_EQ(ownLines.size(), 1) << qPrintable(run.err);
    EXPECT_TRUE(ownLines.first().startsWith(QStringLiteral("orvanta: application library not found"))) << qPrintable(run.err);
}

TEST(OrvantaExecutable, MovesTheDataFolderOfTheOlderSpellingBeforeOpeningTheDatabase)
{
    // Owned by the test, so the data folder can still be inspected after the run. XDG_DATA_HOME
    // becomes its "data" subfolder, where the old folder is prepared.
    QTemporaryDir home;
    const QDir data(home.filePath(QStringLiteral("data")));
    ASSERT_TRUE(data.mkpath(QStringLiteral("Orvanta")));
    QFile kept(data.filePath(QStringLiteral("Orvanta/kept.txt")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("the user's file");
    // Flushes the text to disk before the program starts and moves the file.
    kept.close();

    const TestProgram program;
    const ProcessRun run = runOrvanta(program.path(), {}, home.path());
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_FALSE(QFileInfo::exists(data.filePath(QStringLiteral("Orvanta"))));
    QFile moved(data.filePath(QStringLiteral("orvanta/kept.txt")));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), "the user's file");
    EXPECT_TRUE(QFileInfo::exists(data.filePath(QStringLiteral("orvanta/orvanta.sqlite"))));
}
