// The real program's developer variant, started offscreen in a home of its own and driven
// through orvanta-devctl as a script would: window state, a capture at the device pixel ratio,
// the six menus, the focus, a close and a reopen through the host, and a quit that saves first
// and ends the process.
#include "tests/devtools/running_program.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using orvanta::testing::DevctlOutcome;
using orvanta::testing::RunningProgram;
using orvanta::testing::waitUntil;

// One program for the whole suite, in declaration order; the last test quits it.
class DeveloperProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { program = new RunningProgram({QStringLiteral("QT_SCALE_FACTOR=2")}); }
    static void TearDownTestSuite()
    {
        delete program;
        program = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(program->ready()) << program->output().constData(); }

    static DevctlOutcome devctl(const QStringList& words) { return program->devctl(words); }
    static QString outPath(const QString& name) { return program->outPath(name); }
    static QStringList flushersLog() { return program->flushersLog(); }

    static inline RunningProgram* program = nullptr;
};

TEST_F(DeveloperProgramTest, WindowReportsTheShownMainWindowAndTheHostsState)
{
    const DevctlOutcome outcome = devctl({QStringLiteral("window")});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors.constData();
    const QJsonObject& map = outcome.answer;
    EXPECT_TRUE(map.value(QStringLiteral("visible")).toBool());
    EXPECT_EQ(map.value(QStringLiteral("title")).toString(), QStringLiteral("Orvanta"));
    const QJsonObject bounds = map.value(QStringLiteral("bounds")).toObject();
    EXPECT_GE(bounds.value(QStringLiteral("width")).toDouble(), 960.0);
    const QJsonArray view = map.value(QStringLiteral("view")).toArray();
    ASSERT_EQ(view.size(), 2);
    EXPECT_EQ(view.at(0).toDouble(), 2 * bounds.value(QStringLiteral("width")).toDouble());
    EXPECT_EQ(map.value(QStringLiteral("display")).toObject().value(QStringLiteral("brightness")).toString().isEmpty(), false);
    // The host's own keys, from its "orvanta/dev" channel.
    EXPECT_TRUE(map.value(QStringLiteral("nativeVisible")).toBool());
    EXPECT_TRUE(map.contains(QStringLiteral("activationPolicy")));
}

TEST_F(DeveloperProgramTest, CaptureWritesThePictureAtTheDevicePixelRatio)
{
    const DevctlOutcome window = devctl({QStringLiteral("window")});
    const QJsonArray view = window.answer.value(QStringLiteral("view")).toArray();
    const DevctlOutcome outcome = devctl({QStringLiteral("capture"), QStringLiteral("name=start week")});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors.constData();
    const QImage image(outPath(QStringLiteral("captures/start_week.png")));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), outcome.answer.value(QStringLiteral("width")).toInt());
    EXPECT_EQ(image.height(), outcome.answer.value(QStringLiteral("height")).toInt());
    // The content fills the window: the picture has the window's size times the ratio of 2.
    EXPECT_EQ(double(image.width()), view.at(0).toDouble());
    EXPECT_EQ(double(image.height()), view.at(1).toDouble());
}

// Every item's shortcut as "menu/item" -> its text, submenus included.
void collectShortcuts(const QJsonArray& items, const QString& path, QMap<QString, QString>& out)
{
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        const QString itemPath = path + QLatin1Char('/') + item.value(QStringLiteral("label")).toString();
        if (item.contains(QStringLiteral("items")))
            collectShortcuts(item.value(QStringLiteral("items")).toArray(), itemPath, out);
        else if (item.contains(QStringLiteral("shortcut")))
            out.insert(itemPath.mid(1), item.value(QStringLiteral("shortcut")).toString());
    }
}

TEST_F(DeveloperProgramTest, MenuStateListsTheSixMenus)
{
    // The menus come with the calendar screen, which may still be on its way when the harness is on.
    DevctlOutcome outcome;
    ASSERT_TRUE(waitUntil(
        [&] {
            outcome = devctl({QStringLiteral("menuState")});
            return outcome.exitCode != 0 || !outcome.answer.value(QStringLiteral("menus")).toArray().isEmpty();
        },
        30000));
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors.constData();
    QStringList labels;
    for (const QJsonValue& menu : outcome.answer.value(QStringLiteral("menus")).toArray()) {
        labels.append(menu.toObject().value(QStringLiteral("label")).toString());
        EXPECT_FALSE(menu.toObject().value(QStringLiteral("items")).toArray().isEmpty());
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("View"),
                                   QStringLiteral("Event"), QStringLiteral("Account"), QStringLiteral("Help")}));
    EXPECT_TRUE(outcome.answer.contains(QStringLiteral("textFieldFocused")));

    // The shortcuts this build binds (Control, the Delete key, F11), not the macOS ones.
    QMap<QString, QString> shortcuts;
    collectShortcuts(outcome.answer.value(QStringLiteral("menus")).toArray(), QString(), shortcuts);
    EXPECT_EQ(shortcuts.value(QStringLiteral("File/New event")), QStringLiteral("Ctrl+N"));
    EXPECT_EQ(shortcuts.value(QStringLiteral("File/Quit")), QStringLiteral("Ctrl+Q"));
    EXPECT_EQ(shortcuts.value(QStringLiteral("View/Month")), QStringLiteral("Ctrl+3"));
    EXPECT_EQ(shortcuts.value(QStringLiteral("Event/Delete…")), QStringLiteral("Del"));
    EXPECT_EQ(shortcuts.value(QStringLiteral("View/Full Screen")), QStringLiteral("F11"));
    ASSERT_GE(shortcuts.size(), 10) << shortcuts.keys().join(QLatin1Char(' ')).toStdString();
    for (auto it = shortcuts.cbegin(); it != shortcuts.cend(); ++it)
        EXPECT_FALSE(it.value().contains(QStringLiteral("Meta"))) << it.key().toStdString() << " " << it.value().toStdString();

    const DevctlOutcome nowhere = devctl({QStringLiteral("menu"), QStringLiteral("path=Help/No+such+item")});
    ASSERT_EQ(nowhere.exitCode, 0);
    EXPECT_TRUE(nowhere.answer.isEmpty());
}

TEST_F(DeveloperProgramTest, FocusAnswersItsKeys)
{
    const DevctlOutcome outcome = devctl({QStringLiteral("focus")});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors.constData();
    for (const char* key : {"label", "widget", "target", "spoken", "rect", "scope", "textFieldFocused"})
        EXPECT_TRUE(outcome.answer.contains(QLatin1String(key))) << key;
}

TEST_F(DeveloperProgramTest, AnUnknownExtensionIsAnError)
{
    const DevctlOutcome outcome = devctl({QStringLiteral("noSuchThing")});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.answer.value(QStringLiteral("error")).toObject().value(QStringLiteral("code")).toInt(), -32601);
}

TEST_F(DeveloperProgramTest, CloseSavesBeforeTheWindowGoesAndReopenBringsItBack)
{
    const DevctlOutcome closed = devctl({QStringLiteral("close")});
    ASSERT_EQ(closed.exitCode, 0) << closed.errors.constData();
    // Without a tray icon to bring it back (no desktop bus here) the window is minimised, not hidden.
    EXPECT_TRUE(closed.answer.contains(QStringLiteral("visible")));
    const QStringList log = flushersLog();
    const qsizetype command = log.indexOf(QStringLiteral("comando: close"));
    ASSERT_GE(command, 0) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log.indexOf(QStringLiteral("gravou (visível=true)"), command), command + 1);

    const DevctlOutcome reopened = devctl({QStringLiteral("reopen")});
    ASSERT_EQ(reopened.exitCode, 0) << reopened.errors.constData();
    EXPECT_TRUE(reopened.answer.value(QStringLiteral("sent")).toBool());
    EXPECT_TRUE(reopened.answer.value(QStringLiteral("visible")).toBool());
    EXPECT_EQ(program->process().state(), QProcess::Running);
}

// What the developer variant wrote to its output folder (the capture, the windows' log, the test
// doubles' files) only the user may read.
TEST_F(DeveloperProgramTest, WhatItWritesToTheOutputFolderOnlyTheUserMayRead)
{
    QStringList written;
    QStringList open;
    QDirIterator entries(outPath(QString()), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        written << path;
        if ((info.st_mode & 077) != 0)
            open << QStringLiteral("%1 %2").arg(info.st_mode & 0777, 0, 8).arg(path);
    }
    EXPECT_TRUE(written.contains(outPath(QStringLiteral("captures/start_week.png")))) << written.join(u' ').toStdString();
    EXPECT_TRUE(written.contains(outPath(QStringLiteral("flushers.log")))) << written.join(u' ').toStdString();
    EXPECT_TRUE(open.isEmpty()) << open.join(u'\n').toStdString();
}

// Last: the process ends.
TEST_F(DeveloperProgramTest, QuitSavesAndEndsTheProcess)
{
    const qsizetype before = flushersLog().size();
    devctl({QStringLiteral("quit")}); // the process usually ends before its answer leaves
    ASSERT_TRUE(waitUntil([] { return program->process().state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(program->process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->process().exitCode(), 0);
    const QStringList log = flushersLog().mid(before);
    EXPECT_EQ(log, (QStringList{QStringLiteral("comando: quit"), QStringLiteral("gravou (visível=true)")}));
}

// A quit that does not wait answers before it starts, then saves and ends the process as any
// quit does (a program of its own: the quit ends it).
TEST(DeveloperProgramQuit, WithoutWaitingItAnswersThenSavesAndEndsTheProcess)
{
    RunningProgram program;
    ASSERT_TRUE(program.ready()) << program.output().constData();
    const DevctlOutcome answered = program.devctl({QStringLiteral("quit"), QStringLiteral("wait=false")});
    EXPECT_EQ(answered.exitCode, 0) << answered.errors.constData();
    EXPECT_EQ(answered.answer, (QJsonObject{{QStringLiteral("quit"), QStringLiteral("pedido")}}))
        << answered.errors.constData();
    ASSERT_TRUE(waitUntil([&program] { return program.process().state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
    EXPECT_EQ(program.flushersLog(), (QStringList{QStringLiteral("comando: quit"), QStringLiteral("gravou (visível=true)")}));
}

} // namespace
