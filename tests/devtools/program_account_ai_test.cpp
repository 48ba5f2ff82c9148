// The account, AI and settings groups of the developer variant driven through orvanta-devctl,
// with the local AI provider standing in for the real ones. One signed-out program serves the
// suite.
#include "settings/backup/backup_format.h"
#include "tests/devtools/running_program.h"
#include "tests/support/ai_server/ai_provider_server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

using orvanta::testing::DevctlOutcome;
using orvanta::testing::RunningProgram;
using orvanta::testing::waitUntil;

// Written to the keyring file at suite start and then searched for in the "ai" answer. It is
// distinctive enough that a match there could only be the key itself.
const QString kSecretKey = QStringLiteral("sk-test-do-not-show-0123456789");

// Compact JSON text of an answer, used in failure messages and for searching a whole answer for a
// string.
QString dump(const QJsonObject& answer)
{
    return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

// Gives an empty string when the answer has no error object or no message, so a check for
// non-empty text also proves that an error was reported.
QString errorText(const DevctlOutcome& outcome)
{
    return outcome.answer.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
}

// Creates the parent directories first, since the home directory may not have them yet.
// ASSERT_TRUE needs a function returning void and leaves only this helper, so a caller carries on
// after a failed open.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// All tests here share one program and one provider, so what one test stores is seen by the next.
// The account test expects zero events and has to run before the tests that save or import one,
// which GoogleTest's default order of definition gives. Later tests compare against a count taken
// beforehand.
class DeveloperAccountAiSettings : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The provider has to exist first, because its base URL goes into the program's
        // environment.
        provider = new orvanta::testing::AiProviderServer;
        program = new RunningProgram(
            {QStringLiteral("ORVANTA_DEV_AI_BASE_URL=") + provider->baseUrl()},
            [](const QString& home) {
                // The provider is listed as added and the disclaimer as seen, so that
                // interpretation can run without a setup step in the settings.
                QSettings preferences(home + QStringLiteral("/config/orvanta/preferences.ini"), QSettings::IniFormat);
                preferences.setValue(QStringLiteral("ai_added_providers"), QStringLiteral("openai"));
                preferences.setValue(QStringLiteral("ai_disclaimer_seen"), QStringLiteral("true"));
                // Writes the values to the file at once instead of leaving them pending in
                // QSettings.
                preferences.sync();
                // The test build's keyring file, with the provider's key.
                writeFile(home + QStringLiteral("/out/secrets.json"),
                          QJsonDocument(QJsonObject{{QStringLiteral("ai_api_key_openai"), kSecretKey}}).toJson());
            });
    }

    // The program goes first, since it was given the provider's address and could still be calling
    // it.
    static void TearDownTestSuite()
    {
        delete program;
        delete provider;
        program = nullptr;
        provider = nullptr;
    }

    // Runs before each test. A failed assertion here keeps the test body from running, so no test
    // works on a program that has not come up.
    void SetUp() override
    {
        ASSERT_TRUE(program->ready()) << program->output().constData();
        // The harness answers as soon as it listens; the calendar screen comes a moment later.
        static bool screenShown = false;
        // Up to 80 tries with 250 ms between them, about 20 seconds plus the time of the calls.
        // The flag is static, so once the screen has been seen later tests skip the wait.
        for (int attempt = 0; attempt < 80 && !screenShown; ++attempt) {
            screenShown = !program->devctl({QStringLiteral("ai")}).answer.value(QStringLiteral("panel")).isNull();
            // The condition given to waitUntil never holds, which turns it into a plain pause of
            // 250 ms.
            if (!screenShown)
                waitUntil([] { return false; }, 250);
        }
        ASSERT_TRUE(screenShown);
    }

    // Runs a command that has to succeed and returns its answer. The check is not fatal, since a
    // function returning a value cannot use ASSERT; after a failure the caller still goes on with
    // whatever answer came back.
    static QJsonObject call(const QStringList& words)
    {
        const DevctlOutcome outcome = program->devctl(words);
        EXPECT_EQ(outcome.exitCode, 0) << words.join(QLatin1Char(' ')).toStdString() << ": "
                                       << dump(outcome.answer).toStdString() << outcome.errors.constData();
        return outcome.answer;
    }

    // The counterpart of call() for commands that have to be turned down with exit code 1. It
    // returns the whole outcome so that the test can read the error text.
    static DevctlOutcome refused(const QStringList& words)
    {
        const DevctlOutcome outcome = program->devctl(words);
        EXPECT_EQ(outcome.exitCode, 1) << words.join(QLatin1Char(' ')).toStdString() << ": "
                                       << dump(outcome.answer).toStdString();
        return outcome;
    }

    static inline orvanta::testing::AiProviderServer* provider = nullptr;
    static inline RunningProgram* program = nullptr;
};

TEST_F(DeveloperAccountAiSettings, ASignedOutAccountReportsItsStateAndRefusesToSync)
{
    const QJsonObject state = call({QStringLiteral("account")});
    // Comparing with QJsonValue(false) fails when the key is missing, whereas toBool() would
    // quietly give false.
    EXPECT_EQ(state.value(QStringLiteral("signedIn")), QJsonValue(false)) << dump(state).toStdString();
    EXPECT_TRUE(state.value(QStringLiteral("user")).isNull());
    EXPECT_TRUE(state.value(QStringLiteral("provider")).isNull());
    EXPECT_TRUE(state.value(QStringLiteral("state")).isString());
    // The default of -1 keeps a missing number from passing as the expected zero.
    EXPECT_EQ(state.value(QStringLiteral("pending")).toInt(-1), 0);
    EXPECT_EQ(state.value(QStringLiteral("realtime")), QJsonValue(false));
    EXPECT_TRUE(state.value(QStringLiteral("lastSyncAt")).isNull());
    EXPECT_EQ(state.value(QStringLiteral("cursor")).toInteger(-1), 0);
    EXPECT_EQ(state.value(QStringLiteral("firstPull")).toObject(),
              (QJsonObject{{QStringLiteral("active"), false}, {QStringLiteral("count"), 0}}));
    EXPECT_EQ(state.value(QStringLiteral("events")).toInteger(-1), 0);
    EXPECT_EQ(state.value(QStringLiteral("tombstones")).toInteger(-1), 0);
    EXPECT_EQ(state.value(QStringLiteral("personKeys")).toObject(),
              (QJsonObject{{QStringLiteral("defaultReminderMinutes"), 10},
                           {QStringLiteral("defaultAllDayReminderDays"), 1},
                           {QStringLiteral("allDayReminderTime"), 480}}));
    EXPECT_TRUE(state.contains(QStringLiteral("readOnly")));
    EXPECT_TRUE(state.value(QStringLiteral("readOnly")).isNull());
    // The thirteen keys read above plus one that is not checked by name. A new key in the answer
    // has to be counted here.
    EXPECT_EQ(state.size(), 14);

    // Only the start of the message is compared, so the wording after it may change.
    const DevctlOutcome sync = refused({QStringLiteral("account"), QStringLiteral("do=syncNow")});
    EXPECT_TRUE(errorText(sync).startsWith(QStringLiteral("sem sessão"))) << errorText(sync).toStdString();

    // "sync" is the beginning of a valid action but is not accepted as a short form, and the error
    // quotes the word it was given.
    const DevctlOutcome unknown = refused({QStringLiteral("account"), QStringLiteral("do=sync")});
    EXPECT_TRUE(errorText(unknown).contains(QStringLiteral("\"sync\""))) << errorText(unknown).toStdString();
}

TEST_F(DeveloperAccountAiSettings, TheAiStateShowsWhetherAKeyIsStoredNeverTheKey)
{
    const DevctlOutcome outcome = program->devctl({QStringLiteral("ai")});
    ASSERT_EQ(outcome.exitCode, 0) << dump(outcome.answer).toStdString();
    const QJsonObject state = outcome.answer;
    // The search covers the serialised answer, so the key would be found under whatever field it
    // appeared.
    EXPECT_FALSE(dump(state).contains(kSecretKey)) << dump(state).toStdString();
    EXPECT_EQ(state.size(), 11) << dump(state).toStdString();
    EXPECT_EQ(state.value(QStringLiteral("aiEnabled")), QJsonValue(true));
    const QJsonObject openai =
        state.value(QStringLiteral("providers")).toObject().value(QStringLiteral("openai")).toObject();
    EXPECT_EQ(openai.value(QStringLiteral("hasKey")), QJsonValue(true)) << dump(state).toStdString();
    EXPECT_EQ(openai.value(QStringLiteral("enabled")), QJsonValue(true));
    EXPECT_TRUE(openai.value(QStringLiteral("model")).isNull());
    // Only openai was put into ai_added_providers, so it is the only one listed, while the base
    // URLs below cover all five names.
    EXPECT_EQ(state.value(QStringLiteral("providers")).toObject().size(), 1);
    // The developer base URL stands in every provider's key.
    const QJsonObject baseUrls = state.value(QStringLiteral("baseUrls")).toObject();
    ASSERT_EQ(baseUrls.size(), 5);
    for (const char* name : {"openai", "openrouter", "groq", "mistral", "anthropic"})
        EXPECT_EQ(baseUrls.value(QLatin1String(name)).toString(), provider->baseUrl()) << name;
    const QJsonObject parse =
        state.value(QStringLiteral("features")).toObject().value(QStringLiteral("parseEvent")).toObject();
    // The default-constructed QJsonValue is a JSON null: the feature is on although no provider
    // has been chosen for it.
    EXPECT_EQ(parse, (QJsonObject{{QStringLiteral("enabled"), true},
                                  {QStringLiteral("provider"), QJsonValue()},
                                  {QStringLiteral("customPrompt"), false}}));
    EXPECT_EQ(state.value(QStringLiteral("disclaimerSeen")), QJsonValue(true));
    EXPECT_TRUE(state.value(QStringLiteral("dictation")).isNull());
    EXPECT_EQ(state.value(QStringLiteral("ports")).toObject().value(QStringLiteral("secureStorage")).toString(),
              QStringLiteral("FileKeychainBackend"));
    const QJsonObject counters = state.value(QStringLiteral("counters")).toObject();
    // Reading the key read the keyring file.
    EXPECT_GE(counters.value(QStringLiteral("devVaultOperations")).toInt(), 1) << dump(counters).toStdString();
    EXPECT_EQ(counters.value(QStringLiteral("audioRecordersCreated")).toInt(-1), 0);
    EXPECT_TRUE(counters.value(QStringLiteral("devDictation")).toObject().value(QStringLiteral("lastPath")).isNull());

    // The gate asks the feature settings and checks a new recorder: the test build's records nothing.
    const QJsonObject gate = call({QStringLiteral("gate")});
    // The feature setting for dictation is on, yet dictation as a whole is false because the
    // recorder reports "unsupported". Parsing needs no recorder and stays true.
    EXPECT_EQ(gate, (QJsonObject{{QStringLiteral("parse"), true},
                                 {QStringLiteral("dictationFeature"), true},
                                 {QStringLiteral("dictation"), false},
                                 {QStringLiteral("recorder"), QStringLiteral("unsupported")}}))
        << dump(gate).toStdString();
    // Asked again after the gate, because the counters read earlier do not include the recorder
    // that the gate created.
    const QJsonObject after = call({QStringLiteral("ai")});
    const QJsonObject dictation =
        after.value(QStringLiteral("counters")).toObject().value(QStringLiteral("devDictation")).toObject();
    EXPECT_GE(dictation.value(QStringLiteral("disposes")).toInt(), 1) << "the checked recorder is disposed";
}

TEST_F(DeveloperAccountAiSettings, InterpretationOfTheOpenEditorAsksTheLocalProvider)
{
    // Without an editor nothing is asked.
    const int before = int(provider->requests().size());
    const QJsonObject idle = call({QStringLiteral("interpret")});
    EXPECT_EQ(int(provider->requests().size()), before);
    ASSERT_TRUE(idle.value(QStringLiteral("panel")).isNull() || !idle.value(QStringLiteral("panel")).toObject().value(QStringLiteral("open")).toBool())
        << dump(idle).toStdString();

    // Control+N opens the editor. The state is read back before typing, as the text needs an open
    // editor to go to.
    call({QStringLiteral("key"), QStringLiteral("key=n"), QStringLiteral("mods=control")});
    const QJsonObject opened = call({QStringLiteral("ai")});
    ASSERT_EQ(opened.value(QStringLiteral("panel")).toObject().value(QStringLiteral("open")), QJsonValue(true))
        << dump(opened).toStdString();
    // The plus signs stand for spaces: the request body checked below contains "dentist friday
    // 3pm".
    call({QStringLiteral("type"), QStringLiteral("text=dentist+friday+3pm")});
    // Queued before the command so that the reply is ready when the request arrives.
    provider->enqueue(orvanta::testing::ScriptedReply::chat(
        R"({"title": "Dentist", "start": "2031-03-07T15:00", "end": "2031-03-07T15:45", "location": "Main St 4", "confidence": 0.9})"));
    QJsonObject panel = call({QStringLiteral("interpret")}).value(QStringLiteral("panel")).toObject();
    // The command may answer while the request is still running. The state is then asked for up to
    // 40 more times, and the loop ends as soon as the status is no longer "parsing".
    for (int i = 0; i < 40 && panel.value(QStringLiteral("aiStatus")).toString() == QStringLiteral("parsing"); ++i)
        panel = call({QStringLiteral("ai")}).value(QStringLiteral("panel")).toObject();
    EXPECT_EQ(panel.value(QStringLiteral("aiStatus")).toString(), QStringLiteral("understood")) << dump(panel).toStdString();
    EXPECT_EQ(panel.value(QStringLiteral("title")).toString(), QStringLiteral("Dentist"));
    // The reply gives minutes only, while the panel reports seconds too, so "15:00" comes back as
    // "15:00:00".
    EXPECT_EQ(panel.value(QStringLiteral("start")).toString(), QStringLiteral("2031-03-07T15:00:00"));
    EXPECT_EQ(panel.value(QStringLiteral("end")).toString(), QStringLiteral("2031-03-07T15:45:00"));
    EXPECT_EQ(panel.value(QStringLiteral("location")).toString(), QStringLiteral("Main St 4"));
    // The reply says nothing about all-day or repetition, so these two are the values the panel
    // keeps by itself.
    EXPECT_EQ(panel.value(QStringLiteral("allDay")), QJsonValue(false));
    EXPECT_EQ(panel.value(QStringLiteral("repeat")).toString(), QStringLiteral("NoRepeat"));
    EXPECT_EQ(panel.value(QStringLiteral("hasChanges")), QJsonValue(true));
    EXPECT_TRUE(panel.value(QStringLiteral("aiFailure")).isNull());
    // Exactly one request was sent. This is an ASSERT because last() below must not be called on
    // an empty list.
    ASSERT_EQ(int(provider->requests().size()), before + 1);
    const auto& request = provider->requests().last();
    EXPECT_EQ(request.path, QStringLiteral("/v1/chat/completions"));
    EXPECT_TRUE(request.body.contains("dentist friday 3pm")) << request.body.constData();

    // No dictation runs here (the test build's recorder is never ready): stopping one refuses.
    const DevctlOutcome stop = refused({QStringLiteral("dictate"), QStringLiteral("action=stop")});
    EXPECT_FALSE(errorText(stop).isEmpty());
    // An action other than a known one is refused too.
    refused({QStringLiteral("dictate"), QStringLiteral("action=pause")});
    // Without an action the command succeeds but leads to no dictation: the state stays null and
    // the counter of starts stays at zero.
    const QJsonObject started = call({QStringLiteral("dictate")});
    EXPECT_TRUE(started.value(QStringLiteral("dictation")).isNull()) << dump(started).toStdString();
    EXPECT_EQ(started.value(QStringLiteral("counters")).toObject().value(QStringLiteral("devDictation")).toObject()
                  .value(QStringLiteral("starts")).toInt(-1),
              0);

    // Saved, so that nothing waits on the editor's unsaved changes afterwards.
    call({QStringLiteral("key"), QStringLiteral("key=s"), QStringLiteral("mods=control")});
    QJsonObject saved = call({QStringLiteral("ai")});
    // Saving finishes after the key press has been answered, so the state is asked for up to 20
    // more times until no changes are left.
    for (int i = 0; i < 20 && saved.value(QStringLiteral("panel")).toObject().value(QStringLiteral("hasChanges")).toBool(); ++i)
        saved = call({QStringLiteral("ai")});
    EXPECT_EQ(saved.value(QStringLiteral("panel")).toObject().value(QStringLiteral("hasChanges")), QJsonValue(false))
        << dump(saved).toStdString();
}

TEST_F(DeveloperAccountAiSettings, SettingsDialogChoicesAndClosing)
{
    const QJsonObject closed = call({QStringLiteral("settingsState")});
    EXPECT_EQ(closed.value(QStringLiteral("open")), QJsonValue(false)) << dump(closed).toStdString();
    EXPECT_EQ(closed.value(QStringLiteral("sections")).toArray(), QJsonArray());
    EXPECT_TRUE(closed.value(QStringLiteral("title")).isNull());
    EXPECT_TRUE(closed.value(QStringLiteral("selected")).isNull());
    const QJsonObject closedDraft = closed.value(QStringLiteral("draft")).toObject();
    // The size is checked as well, because the loop below would pass on an empty object. All nine
    // keys have to be there, each with a null value.
    EXPECT_EQ(closedDraft.size(), 9);
    for (auto it = closedDraft.begin(); it != closedDraft.end(); ++it)
        EXPECT_TRUE(it.value().isNull()) << it.key().toStdString();
    const QJsonObject app = closed.value(QStringLiteral("app")).toObject();
    // Only the part before the dot is compared, so the test fixes the type of the value but not
    // which day it is.
    EXPECT_EQ(app.value(QStringLiteral("weekFirstDay")).toString().section(QLatin1Char('.'), 0, 0),
              QStringLiteral("OvWeekFirstDay"))
        << dump(closed).toStdString();
    EXPECT_EQ(app.value(QStringLiteral("timed")).toString(), QStringLiteral("MinutesBeforeReminder"));
    EXPECT_EQ(app.value(QStringLiteral("allDay")).toString(), QStringLiteral("DaysBeforeReminder"));
    EXPECT_EQ(app.value(QStringLiteral("allDayTime")).toInt(), 480);
    EXPECT_TRUE(closed.value(QStringLiteral("fontInUse")).toString().startsWith(QStringLiteral("OvFontFamily.")));
    // With no dialog open there is nothing to close, and the command is refused. The same command
    // succeeds further down, once the settings are open.
    refused({QStringLiteral("pop")});

    call({QStringLiteral("settings"), QStringLiteral("section=appearance")});
    const QJsonObject open = call({QStringLiteral("settingsState")});
    EXPECT_EQ(open.value(QStringLiteral("open")), QJsonValue(true)) << dump(open).toStdString();
    EXPECT_EQ(open.value(QStringLiteral("selected")).toString(), QStringLiteral("appearance"));
    EXPECT_FALSE(open.value(QStringLiteral("title")).toString().isEmpty());
    const QJsonArray sections = open.value(QStringLiteral("sections")).toArray();
    ASSERT_FALSE(sections.isEmpty());
    EXPECT_EQ(sections.first().toObject().value(QStringLiteral("id")).toString(), QStringLiteral("appearance"));
    // Nothing has been chosen yet, so the draft starts from the system theme. The choices below
    // move it away from there.
    EXPECT_EQ(open.value(QStringLiteral("draft")).toObject().value(QStringLiteral("theme")).toString(),
              QStringLiteral("OvThemeMode.system"))
        << dump(open).toStdString();

    // One way of asking for a theme and the text it should lead to. A null index means that the
    // index word is left out of the command.
    struct Choice {
        const char* value;
        const char* index;
        const char* chosen;
    };
    // A bare name or the full text form; an index out of range falls back to the value.
    for (const Choice& c : {Choice{"light", nullptr, "OvThemeMode.light"},
                            Choice{"OvThemeMode.dark", nullptr, "OvThemeMode.dark"},
                            Choice{"system", "-1", "OvThemeMode.system"},
                            Choice{"light", "4", "OvThemeMode.light"},
                            Choice{"light", "1", "OvThemeMode.dark"}}) {
        QStringList words{QStringLiteral("choose"), QStringLiteral("key=settings-theme"),
                          QStringLiteral("value=") + QLatin1String(c.value)};
        if (c.index)
            words.append(QStringLiteral("index=") + QLatin1String(c.index));
        EXPECT_EQ(call(words).value(QStringLiteral("chosen")).toString(), QLatin1String(c.chosen)) << words.join(' ').toStdString();
    }
    const QJsonObject edited = call({QStringLiteral("settingsState")});
    EXPECT_EQ(edited.value(QStringLiteral("draft")).toObject().value(QStringLiteral("theme")).toString(),
              QStringLiteral("OvThemeMode.dark"));
    EXPECT_EQ(edited.value(QStringLiteral("update")), QJsonValue(true)) << dump(edited).toStdString();
    // An unknown value for a known key is refused, and so is a known value for an unknown key on
    // the next line.
    refused({QStringLiteral("choose"), QStringLiteral("key=settings-theme"), QStringLiteral("value=purple")});
    refused({QStringLiteral("choose"), QStringLiteral("key=settings-nothing"), QStringLiteral("value=light")});

    // Closes the dialog without saving. The program's own theme, read from "app" and not from
    // "draft", must then not be the dark one chosen above.
    EXPECT_EQ(call({QStringLiteral("pop")}).value(QStringLiteral("popped")), QJsonValue(true));
    const QJsonObject after = call({QStringLiteral("settingsState")});
    EXPECT_EQ(after.value(QStringLiteral("open")), QJsonValue(false)) << dump(after).toStdString();
    // The unsaved choice went with the dialog.
    EXPECT_NE(after.value(QStringLiteral("app")).toObject().value(QStringLiteral("theme")).toString(),
              QStringLiteral("OvThemeMode.dark"));
}

TEST_F(DeveloperAccountAiSettings, ErrorsAreListedUntilCleared)
{
    // The answer to a clearing call still lists what was there before it. Earlier tests may have
    // left errors behind, so only the agreement of count and list is checked, not a number.
    const QJsonObject first = call({QStringLiteral("errors"), QStringLiteral("clear=true")});
    EXPECT_EQ(first.value(QStringLiteral("count")).toInt(-1), first.value(QStringLiteral("errors")).toArray().size());
    EXPECT_EQ(call({QStringLiteral("errors")}),
              (QJsonObject{{QStringLiteral("count"), 0}, {QStringLiteral("errors"), QJsonArray()}}));
    // Only "true" clears.
    EXPECT_EQ(call({QStringLiteral("errors"), QStringLiteral("clear=yes")}).value(QStringLiteral("count")).toInt(-1), 0);
}

TEST_F(DeveloperAccountAiSettings, DroppedBackupsAreImportedAndTheBackupStateIsQuiet)
{
    // A lone comma holds no path at all, so the drop is refused instead of being answered with
    // zero files.
    const DevctlOutcome lone = refused({QStringLiteral("drop"), QStringLiteral("paths=,")});
    EXPECT_FALSE(errorText(lone).isEmpty());

    // Giving a path sets the next pick, and the file need not exist for that. Calling again
    // without a path takes it back, so nothing stays set for later.
    EXPECT_EQ(call({QStringLiteral("pick"), QStringLiteral("path=/nowhere/backup.json")}).value(QStringLiteral("next")),
              QJsonValue(true));
    EXPECT_EQ(call({QStringLiteral("pick")}).value(QStringLiteral("next")), QJsonValue(false));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dropped.json"));
    orvanta::CalendarEvent event;
    event.uid = QStringLiteral("dropped-event");
    event.title = QStringLiteral("Dropped");
    event.start = orvanta::floatingDateTime(2031, 5, 6, 10, 0);
    event.end = orvanta::floatingDateTime(2031, 5, 6, 11, 0);
    // The file is made with the program's own encoder, so it follows the backup format if that
    // changes. It holds a single event, which is why the count may grow by exactly one.
    writeFile(path, orvanta::encodeBackup({event}, orvanta::Instant{}).toUtf8());
    // Taken as a starting point because an earlier test in the same program may already have
    // stored an event.
    const qint64 eventsBefore = call({QStringLiteral("account")}).value(QStringLiteral("events")).toInteger(-1);
    const QStringList drop{QStringLiteral("drop"), QStringLiteral("paths=") + path};

    // The import asks first: the backup state shows the question; closing it imports nothing.
    EXPECT_EQ(call(drop).value(QStringLiteral("dropped")).toInt(), 1);
    const QJsonObject asking = call({QStringLiteral("backup")});
    EXPECT_EQ(asking.value(QStringLiteral("busy")), QJsonValue(true)) << dump(asking).toStdString();
    // The title of the open question is its only entry, and the import counts as busy while it
    // waits for an answer, although no progress is shown yet.
    EXPECT_EQ(asking.value(QStringLiteral("dialogs")).toArray(), QJsonArray{QStringLiteral("Import this backup?")});
    EXPECT_EQ(asking.value(QStringLiteral("progressOpen")), QJsonValue(false));
    // Closing the question counts as a no: the dialog list empties, busy ends and the number of
    // events stays the same.
    EXPECT_EQ(call({QStringLiteral("pop")}).value(QStringLiteral("popped")), QJsonValue(true));
    const QJsonObject dismissed = call({QStringLiteral("backup")});
    EXPECT_EQ(dismissed.value(QStringLiteral("dialogs")).toArray(), QJsonArray()) << dump(dismissed).toStdString();
    EXPECT_EQ(dismissed.value(QStringLiteral("busy")), QJsonValue(false));
    EXPECT_EQ(call({QStringLiteral("account")}).value(QStringLiteral("events")).toInteger(-1), eventsBefore);

    // Dropped again and confirmed, the event arrives.
    // The question is awaited before the click: on a loaded machine it can come after the drop's answer.
    EXPECT_EQ(call(drop).value(QStringLiteral("dropped")).toInt(), 1);
    const QJsonArray question{QStringLiteral("Import this backup?")};
    // An ASSERT, because the click below needs the dialog to be there. Comparing the whole list
    // also makes sure that no other dialog is open.
    ASSERT_TRUE(waitUntil([&] { return call({QStringLiteral("backup")}).value(QStringLiteral("dialogs")).toArray() == question; },
                          20000));
    // The search for the text is limited to the dialog, so the same word elsewhere on the screen
    // is not clicked.
    call({QStringLiteral("click"), QStringLiteral("in=dialog"), QStringLiteral("text=Import")});
    qint64 events = eventsBefore;
    // Waits for any change, not for the expected number, and ignores the result. The comparison
    // after it then fails with the actual count, whether nothing arrived or too much did.
    waitUntil(
        [&] {
            events = call({QStringLiteral("account")}).value(QStringLiteral("events")).toInteger(-1);
            return events != eventsBefore;
        },
        20000);
    EXPECT_EQ(events, eventsBefore + 1);

    const QJsonObject backup = call({QStringLiteral("backup")});
    EXPECT_EQ(backup.value(QStringLiteral("busy")), QJsonValue(false)) << dump(backup).toStdString();
    // Importing is not an export, so this stays null.
    EXPECT_TRUE(backup.value(QStringLiteral("lastExportAt")).isNull());
    EXPECT_EQ(backup.value(QStringLiteral("progressOpen")), QJsonValue(false));
}

// A preferences file that cannot be used keeps the AI base URLs from being written, not the
// harness from starting; a handler that fails on it answers the failure's type and text.
TEST(DeveloperAiBaseUrl, AnUnusablePreferencesFileStillLetsTheHarnessStart)
{
    // Starts a program of its own, outside the fixture, because its preferences have to be broken
    // from the beginning.
    RunningProgram program({QStringLiteral("ORVANTA_DEV_AI_BASE_URL=http://127.0.0.1:9/v1")}, [](const QString& home) {
        // Creates a directory with the name of the preferences file, so the path exists but cannot
        // be opened as a file.
        QDir().mkpath(home + QStringLiteral("/config/orvanta/preferences.ini"));
    });
    ASSERT_TRUE(program.ready()) << program.output().constData();
    const DevctlOutcome ai = program.devctl({QStringLiteral("ai")});
    // The harness is reachable, so the failure comes as an ordinary answer with exit code 1 and an
    // error message.
    EXPECT_EQ(ai.exitCode, 1) << dump(ai.answer).toStdString();
    // The type of the failure comes first, followed by a colon and its text. Only the type is
    // compared.
    EXPECT_TRUE(errorText(ai).startsWith(QStringLiteral("PreferencesError: "))) << errorText(ai).toStdString();
}

} // namespace
