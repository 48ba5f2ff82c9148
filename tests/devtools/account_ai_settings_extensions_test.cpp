// The account, AI and settings groups in-process: their answers built from real stores, real
// controls and a real dictation session over the test build's recorder, the toolkit's error
// reports, the scripted file panel and the developer AI base URL.
#include "ai/ai_client_factory.h"
#include "ai/ai_feature_availability.h"
#include "ai/ai_gate.h"
#include "ai/dictation/dictation_controller.h"
#include "ai/dictation/dictation_session.h"
#include "ai/dictation/system_dictation_recorder.h"
#include "ai/dictation/transcriber.h"
#include "app/host/file_dialogs.h"
#include "design/controls/qv_select.h"
#include "design/controls/qv_switch.h"
#include "design/overlays/qv_menu_surface.h"
#include "design/fields/qv_time_field.h"
#include "devtools/account_extensions.h"
#include "devtools/ai_extensions.h"
#include "devtools/dev_harness.h"
#include "devtools/settings_extensions.h"
#include "settings/app_settings.h"
#include "sync/account/account_api.h"
#include "sync/account/file_session_store.h"
#include "tests/support/preferences_fakes.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::waitForTask;

// Calls one extension by its short name and blocks until its task has finished, so a test can
// check stores and counters on the next line. The prefix is added here, which is why the tests
// pass "ai" or "pick" rather than the full registered name.
DevAnswer run(DevExtensionRegistry& registry, const QString& name, DevParams params = {})
{
    return waitForTask(registry.call(QString::fromLatin1(devExtensionPrefix) + name, std::move(params)));
}

// --- the developer AI base URL -------------------------------------------------------------------

TEST(DevAiBaseUrl, AUrlGoesToEveryProviderAndAnEmptyOneRemovesThem)
{
    testing::PreferencesFixture prefs;
    // One key per provider. The override has to reach all five, so both loops below walk this list
    // instead of checking a single key.
    const QStringList keys{"ai_api_base_url_openai", "ai_api_base_url_openrouter", "ai_api_base_url_groq",
                           "ai_api_base_url_mistral", "ai_api_base_url_anthropic"};
    // An address for one provider shows whether the override leaves, replaces or removes what is
    // there. The model key is a neighbour that removal must not take along.
    prefs.backend->values.insert("ai_api_base_url_groq", "http://127.0.0.1:1/old");
    prefs.backend->values.insert("ai_model_groq", "kept");

    // An absent value means no override at all, which differs from an empty one. The size of 2
    // proves that nothing was added for the other four providers.
    waitForTask(prefs.store->overrideAiBaseUrls(std::nullopt));
    EXPECT_EQ(prefs.backend->values.value("ai_api_base_url_groq"), "http://127.0.0.1:1/old");
    EXPECT_EQ(prefs.backend->values.size(), 2);

    waitForTask(prefs.store->overrideAiBaseUrls(QStringLiteral("http://127.0.0.1:9/v1")));
    for (const QString& key : keys)
        EXPECT_EQ(prefs.backend->values.value(key), "http://127.0.0.1:9/v1") << key.toStdString();

    // The optional holds a value here, and that value is an empty text. The keys must then be gone
    // from the backend; storing them with an empty text would fail the contains check.
    waitForTask(prefs.store->overrideAiBaseUrls(QString()));
    for (const QString& key : keys)
        EXPECT_FALSE(prefs.backend->values.contains(key)) << key.toStdString();
    EXPECT_EQ(prefs.backend->values.value("ai_model_groq"), "kept");
    // Base URLs are plain preferences, so none of the three calls may have written to the vault.
    EXPECT_TRUE(prefs.vault->values.isEmpty());
}

// Keeps three cases apart: an unset variable gives no value, a set but empty one gives an empty
// text, and anything else gives its text. They match the three inputs of overrideAiBaseUrls, so
// treating empty as unset would lose the way to remove the addresses.
TEST(DevAiBaseUrl, TheEnvironmentSaysWhetherThereIsOne)
{
    qunsetenv("ORVANTA_DEV_AI_BASE_URL");
    EXPECT_EQ(devAiBaseUrl(), std::nullopt);
    qputenv("ORVANTA_DEV_AI_BASE_URL", "");
    EXPECT_EQ(devAiBaseUrl(), QString());
    qputenv("ORVANTA_DEV_AI_BASE_URL", "http://127.0.0.1:5/v1");
    EXPECT_EQ(devAiBaseUrl(), QStringLiteral("http://127.0.0.1:5/v1"));
}

// --- the AI group ------------------------------------------------------------------------------

TEST(AiDevState, TheGateStateNamesTheRecorderCheck)
{
    struct Case {
        AiGateState state;
        QJsonObject answer;
    };
    // The feature is switched on but the recorder check reports a problem. The answer therefore
    // has dictationFeature true and dictation false, which tells a switched-off feature from a
    // machine that cannot record.
    const AiGateState missingTools{false, true, RecorderCheck{DictationRecorderProblem::missingTools, {"ffmpeg"}}};
    // The recorder field separates a check that has not been made from one that passed: no check
    // gives JSON null, while a default RecorderCheck gives "available". The third row gives the
    // problem by its enumerator name and leaves out the missing tool, ffmpeg.
    const Case cases[] = {
        {{false, false, std::nullopt},
         {{"parse", false}, {"dictationFeature", false}, {"dictation", false}, {"recorder", QJsonValue()}}},
        {{true, true, RecorderCheck{}},
         {{"parse", true}, {"dictationFeature", true}, {"dictation", true}, {"recorder", "available"}}},
        {missingTools,
         {{"parse", false}, {"dictationFeature", true}, {"dictation", false}, {"recorder", "missingTools"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(aiGateDevState(c.state), c.answer);
}

// Builds the AI group on in-memory preferences, a gate, a dictation controller without a session,
// and a temporary folder. Tests change these objects directly and then read the result through the
// registry. Member order matters: the gate's initializer uses prefs.store, so prefs has to be
// declared before it. The registry comes last and is destroyed first, so the handlers go before
// the objects they reach through this.
class AiGroupTest : public ::testing::Test {
protected:
    testing::PreferencesFixture prefs;
    // The second argument is a factory and not a recorder, so the gate can obtain one when it
    // needs it. NullDictationRecorder keeps the tests away from a real microphone.
    std::shared_ptr<AiGate> gate = std::make_shared<AiGate>(
        std::make_shared<AiFeatureAvailability>(prefs.store, std::make_shared<AiClientFactory>(prefs.store)),
        [] { return std::make_shared<NullDictationRecorder>(); });
    std::shared_ptr<DictationController> dictation = std::make_shared<DictationController>();
    QTemporaryDir folder;
    DevExtensionRegistry registry;

    void SetUp() override
    {
        AiDevServices services;
        // Services are handed over as functions, so a handler asks for the object when it needs
        // it. The captured this stays valid because the registry is a member of the same fixture.
        services.gate = [this] { return gate; };
        services.preferences = [this] { return prefs.store; };
        services.dictation = [this] { return dictation; };
        // A null vault is passed here although prefs has a fake one of its own. Stored keys can
        // still be seen through the preference store, while the answer's secureStorage port is
        // expected to read "none".
        services.vault = [] { return std::shared_ptr<SecretVault>(); };
        services.hasCalendarScreen = [] { return false; };
        services.panel = [] { return nullptr; };
        // This only names a path inside the temporary folder and does not create it, so a test can
        // look at the answer before and after the folder exists.
        services.dictationFolder = [this] { return folder.filePath(QStringLiteral("orvanta_dictation")); };
        services.dictateSettleMs = 20;
        services.interpretSettleMs = 20;
        registerAiDevExtensions(registry, std::move(services));
    }
};

TEST_F(AiGroupTest, ProvidersShowWhetherAKeyIsStoredAndTheFeaturesTheirChoices)
{
    prefs.backend->values.insert("ai_added_providers", "groq,anthropic");
    // Anthropic is switched off explicitly, while groq gets no such entry. The expected answer
    // shows groq enabled, so a missing entry counts as on.
    prefs.backend->values.insert("ai_provider_enabled_anthropic", "false");
    prefs.backend->values.insert("ai_model_groq", "llama");
    prefs.backend->values.insert("ai_feature_provider_parseEvent", "anthropic");
    prefs.backend->values.insert("ai_feature_prompt_speechToText", "Be brief");
    prefs.backend->values.insert("ai_feature_enabled_speechToText", "false");
    prefs.vault->values.insert("ai_api_key_groq", "gsk-secret-value");
    // An empty text in the vault is not a stored key: hasKey must be false for anthropic even
    // though the vault has an entry for it.
    prefs.vault->values.insert("ai_api_key_anthropic", "");

    const DevAnswer answer = run(registry, "ai");
    ASSERT_TRUE(answer.ok) << answer.detail.toStdString();
    const QJsonObject& state = answer.result;
    // Searches the whole serialized answer, so the key would be found in whatever field it turned
    // up. The answer may say that a key exists but must not contain it.
    EXPECT_FALSE(QJsonDocument(state).toJson().contains("gsk-secret-value"));
    EXPECT_EQ(state.value("providers").toObject(),
              (QJsonObject{{"groq", QJsonObject{{"enabled", true}, {"hasKey", true}, {"model", "llama"}, {"sttModel", QJsonValue()}}},
                           {"anthropic", QJsonObject{{"enabled", false}, {"hasKey", false}, {"model", QJsonValue()},
                                                     {"sttModel", QJsonValue()}}}}));
    // customPrompt is a flag: the stored "Be brief" shows up as true and its text is left out.
    // parseEvent has no enabled entry and no prompt, which gives true and false.
    EXPECT_EQ(state.value("features").toObject(),
              (QJsonObject{{"speechToText", QJsonObject{{"enabled", false}, {"provider", QJsonValue()}, {"customPrompt", true}}},
                           {"parseEvent", QJsonObject{{"enabled", true}, {"provider", "anthropic"}, {"customPrompt", false}}}}));
    for (const QJsonValue& url : state.value("baseUrls").toObject())
        EXPECT_TRUE(url.isNull());
    // The loop above would also pass on an empty object. The count makes sure that the five
    // providers are listed, with null for an unset address.
    EXPECT_EQ(state.value("baseUrls").toObject().size(), 5);
    EXPECT_EQ(state.value("disclaimerSeen"), QJsonValue(false));
    EXPECT_TRUE(state.value("panel").isNull());
    EXPECT_EQ(state.value("dictationFolder").toArray(), QJsonArray());
    EXPECT_EQ(state.value("ports").toObject().value("secureStorage").toString(), "none");
    // The comparison is with JSON null, which differs from the undefined value that a missing key
    // gives. The recorder field therefore has to be present before the first gate reading.
    EXPECT_EQ(state.value("gate").toObject().value("recorder"), QJsonValue()); // nothing read yet

    // The gate reads the settings again; the folder lists its entries once it exists.
    ASSERT_TRUE(QDir().mkpath(folder.filePath("orvanta_dictation")));
    // The temporary QFile closes at the end of the statement and leaves an empty file behind.
    // Opening does not create parent folders, so mkpath has to come first.
    QFile(folder.filePath("orvanta_dictation/stt_1.m4a")).open(QIODevice::WriteOnly);
    const DevAnswer gateAnswer = run(registry, "gate");
    ASSERT_TRUE(gateAnswer.ok);
    EXPECT_EQ(gateAnswer.result.value("parse"), QJsonValue(true));
    // Follows from the stored "false" for speechToText. Parsing stays available in the same
    // reading, so the two features are judged separately.
    EXPECT_EQ(gateAnswer.result.value("dictationFeature"), QJsonValue(false));
    const DevAnswer after = run(registry, "ai");
    // The "ai" answer repeats the state that the "gate" call left behind, so call "gate" first
    // when current values are needed.
    EXPECT_EQ(after.result.value("gate").toObject(), gateAnswer.result);
    EXPECT_EQ(after.result.value("dictationFolder").toArray(), QJsonArray{"stt_1.m4a"});
}

// Goes through the states in order: no session, a failed session, a retry, a cancel. The order
// matters, because starting is accepted while no session exists and refused once there is one, and
// retry needs a session to work on.
TEST_F(AiGroupTest, DictationActionsNeedTheRightSessionAndRetryStartsTheSameOneAgain)
{
    const DevAnswer noSession = run(registry, "dictate", {{"action", "retry"}});
    EXPECT_FALSE(noSession.ok);
    for (const char* action : {"stop", "cancel"})
        EXPECT_FALSE(run(registry, "dictate", {{"action", action}}).ok) << action;
    // Without an editor, starting does nothing.
    const DevAnswer idle = run(registry, "dictate");
    // A start without an editor succeeds and reports a null dictation, whereas retry, stop and
    // cancel fail without a session. A caller has to look at the dictation field, since ok alone
    // does not mean that something started.
    ASSERT_TRUE(idle.ok) << idle.detail.toStdString();
    EXPECT_TRUE(idle.result.value("dictation").isNull());

    // The transcriber gets null dependencies. That is enough here, because the start fails on the
    // microphone permission before there is a recording to transcribe.
    auto session = std::make_shared<DictationSession>(std::make_shared<NullDictationRecorder>(),
                                                      std::make_shared<Transcriber>(nullptr, nullptr));
    // The handlers reach a session through the controller, so it is made active there. The test
    // keeps its own pointer to check the same object after the cancel.
    dictation->setActive(session);
    waitForTask(session->start());
    ASSERT_EQ(session->phase(), DictationPhase::failed);
    // The test build's recorder is never permitted: each start asks once and fails.
    const int asked = NullDictationRecorder::counters().permissionRequests;

    // Without an action the call means start, which is refused while the failed session is still
    // active. Action names are matched exactly, so "Retry" is refused too. Neither call may ask
    // for the permission, or the count of asked + 1 below would be too high.
    const DevAnswer busy = run(registry, "dictate");
    EXPECT_FALSE(busy.ok) << "a second dictation while one exists";
    EXPECT_FALSE(run(registry, "dictate", {{"action", "Retry"}}).ok);

    const DevAnswer retried = run(registry, "dictate", {{"action", "retry"}});
    ASSERT_TRUE(retried.ok) << retried.detail.toStdString();
    // The counters are shared by the recorders of the whole program, so the test compares with the
    // number read before and not with a fixed one. One more request shows that the retry really
    // started the session again.
    EXPECT_EQ(NullDictationRecorder::counters().permissionRequests, asked + 1);
    // The retry ends as the first start did, with the permission denied. No recording began, so
    // the elapsed time is 0.
    EXPECT_EQ(retried.result.value("dictation").toObject(),
              (QJsonObject{{"phase", "failed"}, {"notice", "micDenied"}, {"elapsedMs", 0}}));
    EXPECT_EQ(retried.result.value("counters").toObject().value("devDictation").toObject().value("permissionRequests").toInt(),
              asked + 1);

    const DevAnswer cancelled = run(registry, "dictate", {{"action", "cancel"}});
    ASSERT_TRUE(cancelled.ok);
    // Checked on the test's own pointer, which shows that cancel closed this very session and did
    // not merely drop it from the controller.
    EXPECT_TRUE(session->isClosed());
}

TEST_F(AiGroupTest, InterpretRunsTheEditorsHookOnce)
{
    int runs = 0;
    int owner = 0;
    EXPECT_TRUE(run(registry, "interpret").ok); // no editor: nothing to run
    // The address of owner serves as the identity of whoever sets the action; its value is not
    // used. The lambda holds runs by reference, so it must not be run after this test returns.
    dictation->setInterpretAction(&owner, [&runs]() -> QCoro::Task<> {
        ++runs;
        co_return;
    });
    const DevAnswer answer = run(registry, "interpret");
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(runs, 1);
    // Pins the number of top-level fields, so a field added to or dropped from the answer shows up
    // here.
    EXPECT_EQ(answer.result.size(), 11);
}

// --- the account group -------------------------------------------------------------------------

TEST(AccountDevDevices, OnlyThisAppsDevicesByShortIdWithNamesOnlyWhenAsked)
{
    const auto at = [](qint64 ms) { return AccountSession::Instant(std::chrono::milliseconds(ms)); };
    // The second device belongs to another app and must be left out. The ids differ in their first
    // eight characters, which become the keys of the answer: "cccccccc33333333" is listed as
    // "cccccccc".
    const std::vector<AccountDevice> devices{
        {"aaaaaaaa11111111", "orvanta", "linux", "Desk", at(1767225600123), true},
        {"bbbbbbbb22222222", "veradyne", "linux", "Other", at(0), false},
        {"cccccccc33333333", "orvanta", "windows", "Laptop", at(0), false},
    };
    // Names are left out unless asked for, so "Desk" and "Laptop" do not appear. Times are written
    // in UTC with three digits of milliseconds: 1767225600123 becomes 2026-01-01T00:00:00.123Z,
    // and 0 becomes the start of 1970.
    const QJsonObject plain = accountDevicesMap(devices, false);
    EXPECT_EQ(plain, (QJsonObject{{"aaaaaaaa", QJsonObject{{"platform", "linux"}, {"current", true},
                                                            {"lastSeenAt", "2026-01-01T00:00:00.123Z"}}},
                                  {"cccccccc", QJsonObject{{"platform", "windows"}, {"current", false},
                                                            {"lastSeenAt", "1970-01-01T00:00:00.000Z"}}}}));
    EXPECT_EQ(accountDevicesMap(devices, true).value("cccccccc").toObject().value("name").toString(), "Laptop");
}

TEST(AccountDevSync, ARunThatDoesNotEndInTimeAnswersTheTimeOut)
{
    QTemporaryDir dir;
    // A session is written to a real file store before the call, so that "syncNow" finds a
    // signed-in account and gets as far as waiting for the engine.
    auto sessions = std::make_shared<FileSessionStore>(dir.filePath("session.json"));
    AccountSession session;
    session.accessToken = "a";
    session.refreshToken = "r";
    session.user.id = "user-1";
    session.provider = "google";
    waitForTask(sessions->write(session));

    DevExtensionRegistry registry;
    AccountDevServices services;
    services.sessions = [sessions] { return sessions; };
    services.engine = [] { return std::shared_ptr<SyncEngine>(); };
    // The engine's start-up takes longer than the handler waits, then gives up.
    const auto ended = std::make_shared<bool>(false);
    services.engineStarted = [ended]() -> QCoro::Task<> {
        // The captures of a coroutine lambda live in the lambda object, not in the coroutine
        // frame. This copy keeps the flag reachable after the sleep, even if the lambda has been
        // destroyed by then.
        const std::shared_ptr<bool> done = ended;
        // 300 ms is well beyond the 50 ms that the handler waits, so the time-out comes first.
        co_await QCoro::sleepFor(std::chrono::milliseconds(300));
        *done = true;
        // By now the handler has already answered. The exception of the abandoned task must not
        // bring the program down, and the test waits at its end until the flag is set, so this
        // happens while its objects still exist.
        throw std::runtime_error("start-up abandoned");
    };
    services.syncTimeoutMs = 50;
    registerAccountDevExtensions(registry, std::move(services));

    const DevAnswer answer = run(registry, "account", {{"do", "syncNow"}});
    EXPECT_FALSE(answer.ok);
    // The limit is shown in whole seconds, so 50 ms reads as 0 s.
    EXPECT_EQ(answer.detail, "SyncTimeout: the sync run did not end within 0 s");
    // Action names are matched exactly, and the refusal quotes the name it was given.
    const DevAnswer unknown = run(registry, "account", {{"do", "SyncNow"}});
    EXPECT_FALSE(unknown.ok);
    EXPECT_TRUE(unknown.detail.contains("\"SyncNow\"")) << unknown.detail.toStdString();
    // The abandoned start-up ends on its own.
    EXPECT_TRUE(testing::waitUntil([ended] { return *ended; }, 5000));
}

// --- the settings group ------------------------------------------------------------------------

TEST(SettingsDevControls, ChooseTakesAnIndexInRangeElseTheValueByTextOrBareName)
{
    QvSelect theme(int(OvThemeMode::system),
                   {{int(OvThemeMode::light), "Light"}, {int(OvThemeMode::dark), "Dark"}, {int(OvThemeMode::system), "System"}});
    // The options hold plain integers, which do not say which enum they come from. The object name
    // settles that, so it has to be set before values such as "dark" can be matched.
    theme.setObjectName("settings-theme");
    struct Case {
        const char* value;
        const char* index;
        int chosen;
    };
    // A usable index wins over the value: "dark" with "0" chooses 0. The indexes "-1", "3" and "x"
    // are out of range or not a number, so the value decides, and "dark" with "3" gives 1. Values
    // match as "dark" or "OvThemeMode.dark". The label "Light" differs in case, the bare type name
    // is no value, and both give -1.
    const Case cases[] = {
        {"light", "", 0},  {"OvThemeMode.dark", "", 1}, {"system", "-1", 2}, {"dark", "3", 1},
        {"dark", "0", 0},  {"", "2", 2},                {"purple", "", -1},  {"Light", "", -1},
        {"dark", "x", 1},  {"OvThemeMode", "", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(devChooseOption(theme, c.value, c.index), c.chosen) << c.value << " / " << c.index;
    // The text is built from the select's name and the value alone, so it also works for
    // scheduled, which is not among the options above. The same kind of integer reads as another
    // enum under another name. Values that are texts already, such as "minutes:15", come back
    // unchanged.
    EXPECT_EQ(devSelectValueText("settings-theme", int(OvThemeMode::scheduled)), "OvThemeMode.scheduled");
    EXPECT_EQ(devSelectValueText("settings-week-first-day", int(OvWeekFirstDay::monday)), "OvWeekFirstDay.monday");
    EXPECT_EQ(devSelectValueText("settings-time-format", int(TimeFormat::half)), "TimeFormat.half");
    EXPECT_EQ(devSelectValueText("settings-default-timed", QStringLiteral("minutes:15")), "minutes:15");

    // Reminder selects hold texts: the whole text or its part after the last ".".
    QvSelect timed(QStringLiteral("a.b"), {{QStringLiteral("none"), "None"}, {QStringLiteral("a.b"), "AB"}});
    timed.setObjectName("settings-default-timed");
    // "b" is the part of "a.b" after the last dot, which is how a short name finds a text option.
    EXPECT_EQ(devChooseOption(timed, "b", ""), 1);
    EXPECT_EQ(devChooseOption(timed, "none", ""), 0);
}

TEST(SettingsDevControls, ControlValuesReadAsTexts)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* select = new QvSelect(int(OvFontFamily::notoSans), {{int(OvFontFamily::notoSans), "Noto"}});
    select->setObjectName("settings-font");
    auto* time = new QvTimeField(QvTimeValue{8, 5, 0});
    time->setObjectName("settings-all-day-time");
    auto* toggle = new QvSwitch(true);
    toggle->setObjectName("settings-remind-here");
    // Adding the controls to the layout makes them children of the window, which deletes them at
    // the end of the test.
    for (QWidget* w : {static_cast<QWidget*>(select), static_cast<QWidget*>(time), static_cast<QWidget*>(toggle)})
        layout->addWidget(w);
    window.show();

    // The reader gets just an object name and has to find the control among the living widgets, so
    // the names set above are part of what is tested.
    EXPECT_EQ(readDevControlValue("settings-font"), QJsonValue("OvFontFamily." + enumName(OvFontFamily::notoSans)));
    // The hour is written without a leading zero and the minute with two digits: 8 and 5 give
    // "8:05".
    EXPECT_EQ(readDevControlValue("settings-all-day-time"), QJsonValue("8:05"));
    EXPECT_EQ(readDevControlValue("settings-remind-here"), QJsonValue("true"));
    toggle->setValue(false);
    EXPECT_EQ(readDevControlValue("settings-remind-here"), QJsonValue("false"));
    // A control that does not exist gives JSON null. The select of that name in the test before
    // was a local and is gone by now.
    EXPECT_TRUE(readDevControlValue("settings-theme").isNull());
}

TEST(SettingsDevControls, AppSettingsUseTheTextFormsAndNullForUnset)
{
    AppSettings settings;
    settings.weekFirstDay = OvWeekFirstDay::monday;
    // 425 minutes after midnight is 7:05. The answer gives the plain number, unlike the time
    // field, which reads as a text.
    settings.allDayReminderMinute = 425;
    const QJsonObject unset = appSettingsDevState(settings);
    // Unset choices appear as the text "null" and not as JSON null, so a reader has to compare
    // with the text. Time format and both reminders have defaults and show those; a reminder is
    // named by its type, without its amount.
    EXPECT_EQ(unset, (QJsonObject{{"theme", "null"}, {"light", "null"}, {"dark", "null"}, {"language", "null"},
                                  {"font", "null"}, {"timeFormat", "TimeFormat.full"},
                                  {"weekFirstDay", "OvWeekFirstDay.monday"}, {"timed", "MinutesBeforeReminder"},
                                  {"allDay", "DaysBeforeReminder"}, {"allDayTime", 425}}));
    settings.themeMode = OvThemeMode::dark;
    settings.darkVariant = OvThemeVariant::standard;
    settings.language = AppLanguages::esperanto;
    settings.timeFormat = TimeFormat::half;
    // The reminder holds one of several types, so assigning another type changes the name in the
    // answer.
    settings.timedReminder = NoReminder{};
    const QJsonObject set = appSettingsDevState(settings);
    EXPECT_EQ(set.value("theme"), QJsonValue("OvThemeMode.dark"));
    EXPECT_EQ(set.value("dark"), QJsonValue("OvThemeVariant.standard"));
    EXPECT_EQ(set.value("light"), QJsonValue("null"));
    EXPECT_EQ(set.value("language"), QJsonValue("AppLanguages.esperanto"));
    EXPECT_EQ(set.value("timeFormat"), QJsonValue("TimeFormat.half"));
    EXPECT_EQ(set.value("timed"), QJsonValue("NoReminder"));
}

// Records what reaches the handler installed before the recorder.
QStringList passedOn;
// A message handler is a plain function pointer and cannot capture anything, which is why it
// writes to a variable outside the test.
void previousHandler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    passedOn << message;
}

Q_LOGGING_CATEGORY(lcOwnLog, "orvanta.test")
Q_LOGGING_CATEGORY(lcToolkit, "qt.widgets.test")

TEST(SettingsDevErrors, ToolkitWarningsAreRecordedAndStillPassedOn)
{
    // The test's handler goes in before the recorder, because the recorder remembers the handler
    // it finds and passes messages on to it. A second install must not remember the recorder
    // itself, or passing a message on would call it again without end.
    const QtMessageHandler before = qInstallMessageHandler(previousHandler);
    installDevErrorRecorder();
    installDevErrorRecorder(); // once only: the remembered handler stays the one before
    // The log belongs to the program and not to this test, so earlier warnings have to go before
    // the three entries can be compared exactly.
    clearDevErrorLog();
    passedOn.clear();

    qWarning("A RenderFlex overflowed by 12 pixels");
    qCWarning(lcToolkit) << "no such signal";
    qCCritical(lcToolkit) << "bad state";
    qCWarning(lcOwnLog) << "sync: the app's own log line";
    qDebug("just debugging");
    // The warning without a category is kept by its text, while those of the toolkit's categories
    // are kept by severity and category without the message. The app's own category and the debug
    // line are not recorded.
    EXPECT_EQ(devErrorLog(), (QStringList{"A RenderFlex overflowed by 12 pixels", "QtWarningMsg(qt.widgets.test)",
                                          "QtCriticalMsg(qt.widgets.test)"}));
    // Recording does not filter what is passed on: the five messages arrive, including the two
    // that were not kept.
    EXPECT_EQ(passedOn.size(), 5);

    DevExtensionRegistry registry;
    registerSettingsDevExtensions(registry, {});
    const DevAnswer kept = run(registry, "errors");
    EXPECT_EQ(kept.result.value("count").toInt(), 3);
    // The clearing call still answers with the three entries it removes, so a caller can read and
    // reset in one step. The next call finds the log empty.
    const DevAnswer cleared = run(registry, "errors", {{"clear", "true"}});
    EXPECT_EQ(cleared.result.value("errors").toArray().size(), 3);
    EXPECT_EQ(run(registry, "errors").result, (QJsonObject{{"count", 0}, {"errors", QJsonArray()}}));

    // Leaves the recorder in place for the rest of the program, passing on to the test's own.
    passedOn.clear();
    qInstallMessageHandler(before);
}

TEST(SettingsDevFiles, APickedPathIsHandedOutOnce)
{
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    DevExtensionRegistry registry;
    SettingsDevServices services;
    // The handler and the test share one dialogs object, so the test can open the panel itself and
    // see what "pick" left there.
    services.fileDialogs = [dialogs] { return std::static_pointer_cast<FileDialogs>(dialogs); };
    services.mainWindow = [] { return nullptr; };
    registerSettingsDevExtensions(registry, std::move(services));

    const DevAnswer picked = run(registry, "pick", {{"path", "/tmp/backup one.json"}});
    ASSERT_TRUE(picked.ok) << picked.detail.toStdString();
    // "next" says whether a path is waiting for the next panel.
    EXPECT_EQ(picked.result, (QJsonObject{{"next", true}}));
    EXPECT_EQ(waitForTask(dialogs->openJson()), QStringLiteral("/tmp/backup one.json"));
    // The first opening used up the path, so the second gives no value, as a closed panel would.
    EXPECT_EQ(waitForTask(dialogs->openJson()), std::nullopt);

    run(registry, "pick", {{"path", "/tmp/a.json"}});
    // A pick without a path is a valid call that takes back the waiting one, hence "next" is
    // false.
    EXPECT_EQ(run(registry, "pick").result, (QJsonObject{{"next", false}}));
    EXPECT_EQ(waitForTask(dialogs->openJson()), std::nullopt) << "a pick without a path forgets the one before";

    // Without a main window there is nothing to drop on or to report.
    EXPECT_FALSE(run(registry, "drop", {{"paths", "/tmp/a.json"}}).ok);
    EXPECT_FALSE(run(registry, "settingsState").ok);
}

TEST(SettingsDevFiles, TheRealFilePanelsCannotBeScripted)
{
    DevExtensionRegistry registry;
    SettingsDevServices services;
    services.fileDialogs = [] { return std::make_shared<SystemFileDialogs>([]() -> QWidget* { return nullptr; }); };
    registerSettingsDevExtensions(registry, std::move(services));
    // A path can be left waiting in the scripted dialogs but not in the system ones, so "pick" has
    // to refuse and not report success for a path that no panel would hand out.
    EXPECT_FALSE(run(registry, "pick", {{"path", "/tmp/a.json"}}).ok);
}

} // namespace
} // namespace orvanta
