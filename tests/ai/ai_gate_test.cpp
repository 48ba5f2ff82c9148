// The AI gate: what it publishes, the recorder check it runs only for dictation, failures, and
// how refreshes during a read coalesce into one further read. And the AI settings' load.
#include "ai/ai_client_factory.h"
#include "ai/ai_feature_availability.h"
#include "ai/ai_gate.h"
#include "ai/ai_provider_settings_controller.h"
#include "settings/file_keychain_backend.h"
#include "tests/support/preferences_fakes.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::PreferencesFixture;
using testing::waitForTask;
using testing::waitUntil;

// The microphone side: a scripted check, counted.
struct ScriptedRecorder final : DictationRecorder {
    RecorderCheck answer;
    bool fails = false;
    // Both counters belong to the fixture. The gate gets a new recorder from the factory, so the
    // totals are kept outside the recorder and add up over several refreshes.
    int* checks;
    int* disposals;
    ScriptedRecorder(RecorderCheck a, bool f, int* c, int* d) : answer(std::move(a)), fails(f), checks(c), disposals(d) {}
    QCoro::Task<RecorderCheck> check() override
    {
        // Counted before the throw, so a failing check still shows up in the total.
        ++*checks;
        if (fails)
            throw std::runtime_error("no microphone");
        co_return answer;
    }
    QCoro::Task<> dispose() override
    {
        ++*disposals;
        co_return;
    }
    // The gate never records.
    QCoro::Task<bool> hasPermission() override { co_return false; }
    QCoro::Task<> start() override
    {
        throw DictationStartException(DictationRecorderProblem::unsupported);
        // Never reached, but the co_return makes this function a coroutine: the exception is then
        // stored in the task and thrown where it is awaited, not at the call.
        co_return;
    }
    QCoro::Task<std::optional<QString>> stop() override { co_return std::nullopt; }
    void deleteRecording() override {}
};

class AiGateTest : public ::testing::Test {
protected:
    // Must stay above the gate: members are initialised in declaration order, and the gate's
    // initialiser uses prefs.store.
    PreferencesFixture prefs;
    RecorderCheck recorderAnswer;
    bool recorderFails = false;
    bool noRecorder = false;
    int checks = 0;
    int disposals = 0;
    // The recorder factory captures this and reads the fields when it is called, so a test can
    // change recorderAnswer, recorderFails or noRecorder between two refreshes of the same gate.
    std::shared_ptr<AiGate> gate = std::make_shared<AiGate>(
        std::make_shared<AiFeatureAvailability>(prefs.store, std::make_shared<AiClientFactory>(prefs.store)),
        [this]() -> std::shared_ptr<DictationRecorder> {
            if (noRecorder)
                return nullptr;
            return std::make_shared<ScriptedRecorder>(recorderAnswer, recorderFails, &checks, &disposals);
        });

    // Writes straight into the fake backend and vault, bypassing the store. The list is the raw
    // comma-separated preference, and only the keyed provider gets a key.
    void addProvider(const QString& list, AiProvider keyed)
    {
        prefs.backend->values.insert("ai_added_providers", list);
        prefs.vault->values.insert(aiApiKeyKey(keyed), "key");
    }
    int readsOf(const QString& key) const { return prefs.backend->reads.count(key); }
};

TEST_F(AiGateTest, StartsClosedAndPublishesBothFeatures)
{
    EXPECT_EQ(gate->state(), AiGateState{});
    EXPECT_FALSE(gate->state().dictationReady());
    addProvider("groq", AiProvider::groq);
    // Attached after the set-up and before the first refresh, so the single expected signal is the
    // change from the closed state to the open one.
    QSignalSpy changed(gate.get(), &AiGate::stateChanged);
    const AiGateState state = waitForTask(gate->refresh());
    EXPECT_EQ(state, (AiGateState{true, true, RecorderCheck{}}));
    EXPECT_EQ(gate->state(), state);
    EXPECT_TRUE(state.dictationReady());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(disposals, 1);
    // The same state again is not announced again.
    waitForTask(gate->refresh());
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(AiGateTest, NoRecorderCheckWithoutDictation)
{
    // With only this provider, event parsing is on and dictation is off. The check result then
    // stays nullopt, which differs from a default RecorderCheck: that one means the check ran and
    // found no problem.
    addProvider("anthropic", AiProvider::anthropic);
    const AiGateState state = waitForTask(gate->refresh());
    EXPECT_EQ(state, (AiGateState{true, false, std::nullopt}));
    EXPECT_FALSE(state.dictationReady());
    EXPECT_EQ(checks, 0);
}

TEST_F(AiGateTest, RecorderProblemsKeepDictationNotReady)
{
    addProvider("openai", AiProvider::openai);
    // The feature and the recorder are judged separately: dictation stays true because a provider
    // offers it, while dictationReady() is false because of the missing tool.
    recorderAnswer = RecorderCheck{DictationRecorderProblem::missingTools, {"ffmpeg"}};
    AiGateState state = waitForTask(gate->refresh());
    EXPECT_TRUE(state.dictation);
    EXPECT_EQ(state.recorderCheck, recorderAnswer);
    EXPECT_FALSE(state.dictationReady());

    // The factory now returns null. The gate turns that into an unsupported result instead of
    // leaving the check empty.
    noRecorder = true;
    state = waitForTask(gate->refresh());
    EXPECT_EQ(state.recorderCheck, (RecorderCheck{DictationRecorderProblem::unsupported, {}}));
    EXPECT_FALSE(state.dictationReady());
}

TEST_F(AiGateTest, AFailedReadPublishesClosedAndDisposesTheRecorder)
{
    addProvider("openai", AiProvider::openai);
    waitForTask(gate->refresh());
    ASSERT_TRUE(gate->state().parseEvent);

    // The throwing check closes the whole gate, including parseEvent, which was open a moment ago
    // and needs no microphone.
    recorderFails = true;
    EXPECT_EQ(waitForTask(gate->refresh()), AiGateState{});
    EXPECT_EQ(gate->state(), AiGateState{});
    // One check from the successful refresh and one from the failing one, each matched by a
    // disposal even though the second threw.
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(disposals, 2);

    // Opens the gate again first, so that the closed state below comes from the preferences
    // failure and is not left over from the recorder failure.
    recorderFails = false;
    waitForTask(gate->refresh());
    ASSERT_TRUE(gate->state().dictationReady());
    prefs.backend->failingReads.insert("ai_features_enabled");
    EXPECT_EQ(waitForTask(gate->refresh()), AiGateState{});
}

TEST_F(AiGateTest, RefreshesDuringAReadCauseExactlyOneMoreRead)
{
    addProvider("anthropic", AiProvider::anthropic);
    // Holding this key suspends the first refresh in the middle of its read, which gives the later
    // calls something to overlap with.
    prefs.backend->heldKeys.insert("ai_features_enabled");
    auto first = gate->refresh();
    ASSERT_TRUE(gate->isReading());
    ASSERT_EQ(readsOf("ai_features_enabled"), 1);
    // The tasks are kept so that each caller's result can be awaited and compared after the
    // release.
    std::vector<QCoro::Task<AiGateState>> more;
    for (int i = 0; i < 10; ++i)
        more.push_back(gate->refresh());
    EXPECT_EQ(readsOf("ai_features_enabled"), 1);

    // Cleared before the release, so the further read that follows is not held on the same key.
    prefs.backend->heldKeys.clear();
    emit prefs.backend->gate.released();
    const AiGateState state = waitForTask(std::move(first));
    EXPECT_TRUE(state.parseEvent);
    for (auto& task : more)
        EXPECT_EQ(waitForTask(std::move(task)), state);
    // Waits for the further read to end, then lets due timers run, so that a surplus read would be
    // counted too. Two reads of two questions give 4; a read for each of the 11 refreshes would
    // give 22.
    ASSERT_TRUE(waitUntil([&] { return !gate->isReading(); }));
    testing::waitPastTimers(std::chrono::milliseconds(0));
    // Each read asks the master switch once for each of the two features.
    EXPECT_EQ(readsOf("ai_features_enabled"), 4);
    EXPECT_FALSE(gate->isReading());
}

TEST_F(AiGateTest, SettingsLoadReadsProbesAndRefreshes)
{
    QTemporaryDir dir;
    auto vault = std::make_shared<SecretVault>(std::make_shared<FileKeychainBackend>(dir.filePath("secrets.json")));
    auto store = std::make_shared<PreferencesStore>(vault, prefs.backend, prefs.sink);
    // A null recorder factory is enough here, because speechToText is switched off below and no
    // recorder check is made.
    auto gateOverVault = std::make_shared<AiGate>(
        std::make_shared<AiFeatureAvailability>(store, std::make_shared<AiClientFactory>(store)), nullptr);
    prefs.backend->values.insert("ai_added_providers", "mistral,anthropic");
    prefs.backend->values.insert("ai_provider_enabled_anthropic", "false");
    prefs.backend->values.insert("ai_model_mistral", "m-large");
    prefs.backend->values.insert("ai_feature_enabled_speechToText", "false");
    waitForTask(vault->write("ai_api_key_mistral", "mk"));

    AiProviderSettingsController controller(store, vault, gateOverVault);
    QSignalSpy changed(&controller, &AiProviderSettingsController::changed);
    waitForTask(controller.load());
    EXPECT_TRUE(controller.loaded());
    EXPECT_TRUE(controller.featuresEnabled());
    // The order follows the stored list. Mistral has no enabled entry and counts as enabled;
    // anthropic has neither key nor model, so both are nullopt.
    const QList<AiProviderConfig> expected{
        {AiProvider::mistral, true, QString("mk"), QString("m-large"), std::nullopt},
        {AiProvider::anthropic, false, std::nullopt, std::nullopt, std::nullopt},
    };
    EXPECT_EQ(controller.providers(), expected);
    // The fallback passed to value() is the opposite of the expected answer, so a feature missing
    // from the map fails the test.
    EXPECT_EQ(controller.features().value(AiFeature::speechToText, true), false);
    EXPECT_EQ(controller.features().value(AiFeature::parseEvent, false), true);
    EXPECT_EQ(controller.vaultStatus(), VaultStatus::available());
    EXPECT_EQ(changed.count(), 3);
    // The test never refreshes this gate itself, so the state can only come from load().
    EXPECT_EQ(gateOverVault->state(), (AiGateState{true, false, std::nullopt}));
}

TEST_F(AiGateTest, AFailedSettingsLoadStillProbesAndRefreshes)
{
    QTemporaryDir dir;
    auto vault = std::make_shared<SecretVault>(std::make_shared<FileKeychainBackend>(dir.filePath("secrets.json")));
    prefs.backend->values.insert("ai_features_enabled", "false");
    // The provider list fails after the master switch has been read, so the load stops partway.
    prefs.backend->failingReads.insert("ai_added_providers");
    AiProviderSettingsController controller(prefs.store, vault, gate);
    QSignalSpy changed(&controller, &AiProviderSettingsController::changed);
    waitForTask(controller.load());
    EXPECT_FALSE(controller.loaded());
    // What was read before the failure keeps its new value.
    EXPECT_FALSE(controller.featuresEnabled());
    EXPECT_EQ(controller.vaultStatus(), VaultStatus::available());
    EXPECT_EQ(changed.count(), 2);
    // The controller and the gate share this backend. One read comes from the load and at least
    // one more from the gate, which shows that the refresh still ran.
    EXPECT_GE(readsOf("ai_features_enabled"), 2);
}

} // namespace
} // namespace orvanta
