// What the AI settings write: the preference writers with their stores and sync notices, the
// section's switches, saving a provider (key, models, the added list, an unusable vault), a
// feature's provider and prompt with the placeholder check, and the reset of the prompt.
#include "ai/ai_client_factory.h"
#include "ai/ai_feature_availability.h"
#include "ai/ai_gate.h"
#include "ai/ai_preferences.h"
#include "ai/ai_provider_settings_controller.h"
#include "ai/interpretation/interpret_prompt.h"
#include "settings/keychain_backend.h"
#include "tests/support/preferences_fakes.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::PreferencesFixture;
using testing::waitForTask;

// A keyring in memory that can refuse every change, as a locked keyring or a desktop without a
// Secret Service does.
class ScriptedKeychain final : public KeychainBackend {
public:
    // Tests read and fill this map directly, so they can look at the stored keys even while the
    // keyring refuses every call.
    QHash<QString, QString> values;
    // While set, reads, writes and removals all throw this error; resetting it makes the keyring
    // work again with its values intact.
    std::optional<KeychainError> failure;
    bool brokenOtherwise = false; // writes fail with an error that is not the keyring's

    // The key is taken by value because a coroutine keeps its parameters in its own frame; a
    // reference could outlive the caller's temporary once the task is suspended.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // Thrown inside a coroutine, the error is kept in the task and surfaces where the task is
        // awaited.
        if (failure)
            throw *failure;
        const auto found = values.constFind(key);
        // A missing entry is reported as nullopt, which keeps it distinct from an entry that holds
        // an empty text.
        co_return found == values.cend() ? std::nullopt : std::optional<QString>(*found);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        if (failure)
            throw *failure;
        // This error is deliberately no KeychainError, so saveProvider has to tell the two apart:
        // vaultFailed for the keyring's own error, failed for this one. Reads and removals ignore
        // the flag.
        if (brokenOtherwise)
            throw std::runtime_error("broken");
        values.insert(key, value);
        // The co_return is what makes this function a coroutine; without it the body would have no
        // task to return.
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        if (failure)
            throw *failure;
        // Removing a key that is not there does nothing, so deleting an absent API key succeeds.
        values.remove(key);
        co_return;
    }
};

// The members build on one another and are initialised in the order of their declaration:
// keychain, vault, store, gate, controller. Moving one above something it uses would hand over an
// empty pointer. Controller and gate share one store, which is how a switch written by the first
// shows up in the state of the second.
class AiSettingsWritesTest : public ::testing::Test {
protected:
    // Just the backend and the sink of this fixture are used by the store below; API keys have to
    // be looked up in keychain, not in prefs.vault.
    PreferencesFixture prefs;
    std::shared_ptr<ScriptedKeychain> keychain = std::make_shared<ScriptedKeychain>();
    // The same vault goes to the store and to the controller, so both reach the scripted keyring
    // and its failures.
    std::shared_ptr<SecretVault> vault = std::make_shared<SecretVault>(keychain);
    // The store of the section keeps its keys in the vault above.
    std::shared_ptr<PreferencesStore> store = std::make_shared<PreferencesStore>(vault, prefs.backend, prefs.sink);
    std::shared_ptr<AiGate> gate = std::make_shared<AiGate>(
        std::make_shared<AiFeatureAvailability>(store, std::make_shared<AiClientFactory>(store)), nullptr);
    // Held by a unique_ptr so that a test can destroy the controller while one of its saves is
    // still running.
    std::unique_ptr<AiProviderSettingsController> controller =
        std::make_unique<AiProviderSettingsController>(store, vault, gate);

    // A reference to the live map, so assertions see what was written without going through the
    // store's readers.
    QHash<QString, QString>& stored() { return prefs.backend->values; }
    // Bypasses the store: no sync notice is sent and the backend records no write, so a test's
    // setup does not disturb those checks.
    void set(const QString& key, const QString& value) { stored().insert(key, value); }
    // Fills the state that the controller's getters show. The tests of featureSettings,
    // saveFeature and resetFeaturePrompt do without it, because those calls work on the stored
    // values.
    void load() { waitForTask(controller->load()); }
    // Models left out arrive as null strings and count as blank fields, which means that their
    // stored entries are removed.
    ProviderSaveResult save(AiProvider provider, QString key, QString model = {}, QString sttModel = {})
    {
        return waitForTask(controller->saveProvider(provider, key, model, sttModel));
    }
};

TEST_F(AiSettingsWritesTest, WritersUseTheirStoreAndAnnounceOnlySyncedKeys)
{
    using F = AiFeature;
    using P = AiProvider;
    // Each row holds a function that takes the store, so the same writer can run against fresh
    // stores made for that row. A value of none expects the entry to be gone, as after setAiApiKey
    // or setAiFeaturePrompt with an empty text.
    const struct {
        std::function<QCoro::Task<>(std::shared_ptr<PreferencesStore>)> write;
        QString key;
        std::optional<QString> value; // none: the key is removed
        bool secret;
        bool synced;
    } cases[] = {
        {[](auto s) { return setAiFeaturesEnabled(s, false); }, "ai_features_enabled", "false", false, true},
        {[](auto s) { return setAiFeaturesEnabled(s, true); }, "ai_features_enabled", "true", false, true},
        {[](auto s) { return setAiFeatureEnabled(s, F::speechToText, false); }, "ai_feature_enabled_speechToText",
         "false", false, true},
        {[](auto s) { return setAiProviderEnabled(s, P::groq, false); }, "ai_provider_enabled_groq", "false", false,
         false},
        {[](auto s) { return setAiApiKey(s, P::openai, QString("sk-1")); }, "ai_api_key_openai", "sk-1", true, false},
        {[](auto s) { return setAiApiKey(s, P::openai, QString()); }, "ai_api_key_openai", std::nullopt, true, false},
        {[](auto s) { return setAiModel(s, P::mistral, QString("m")); }, "ai_model_mistral", "m", false, false},
        {[](auto s) { return setAiModel(s, P::mistral, std::nullopt); }, "ai_model_mistral", std::nullopt, false,
         false},
        {[](auto s) { return setAiSttModel(s, P::groq, QString("w")); }, "ai_stt_model_groq", "w", false, false},
        {[](auto s) { return setAiAddedProviders(s, {P::anthropic, P::groq}); }, "ai_added_providers",
         "anthropic,groq", false, false},
        {[](auto s) { return setAiFeaturePrompt(s, F::parseEvent, QString(" p {now} ")); },
         "ai_feature_prompt_parseEvent", " p {now} ", false, true},
        {[](auto s) { return setAiFeaturePrompt(s, F::parseEvent, QString()); }, "ai_feature_prompt_parseEvent",
         std::nullopt, false, true},
        {[](auto s) { return setAiFeatureProvider(s, F::parseEvent, P::anthropic); }, "ai_feature_provider_parseEvent",
         "anthropic", false, false},
        {[](auto s) { return setAiFeatureProvider(s, F::parseEvent, std::nullopt); },
         "ai_feature_provider_parseEvent", std::nullopt, false, false},
        {[](auto s) { return markAiDisclaimerSeen(s); }, "ai_disclaimer_seen", "true", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString() + " = " + c.value.value_or("<removed>").toStdString());
        PreferencesFixture fresh;
        // Both stores start with "old" under the same key. That makes a removal visible, and it
        // shows a writer that picked the wrong store, since the other entry must still say "old".
        fresh.backend->values.insert(c.key, "old");
        fresh.vault->values.insert(c.key, "old");
        waitForTask(c.write(fresh.store));
        // API keys belong to the vault and the other settings to the plain preferences; the secret
        // column picks which map should have changed.
        const auto& in = c.secret ? fresh.vault->values : fresh.backend->values;
        const auto& other = c.secret ? fresh.backend->values : fresh.vault->values;
        if (c.value)
            EXPECT_EQ(in.value(c.key), *c.value);
        else
            EXPECT_FALSE(in.contains(c.key));
        EXPECT_EQ(other.value(c.key), "old"); // the other store is never touched
        // The sink's list is compared as a whole, so a synced key must be announced exactly once,
        // and a removal is announced too. Provider switches, keys, models, the added list and the
        // provider choices stay on this device.
        EXPECT_EQ(fresh.sink->keys, c.synced ? QStringList{c.key} : QStringList{});
    }
}

TEST_F(AiSettingsWritesTest, TheSwitchesStoreTheirValueAndFollowIntoTheGate)
{
    set("ai_added_providers", "groq");
    // The store reads API keys through the vault above this keyring, so the key has to be planted
    // here.
    keychain->values.insert("ai_api_key_groq", "gk");
    load();
    // The gate must be open at the start, or finding it closed later would prove nothing.
    ASSERT_TRUE(gate->state().parseEvent);
    // The spy is attached after load, so signals from loading are not counted.
    QSignalSpy changed(controller.get(), &AiProviderSettingsController::changed);

    waitForTask(controller->setFeaturesEnabled(false));
    EXPECT_FALSE(controller->featuresEnabled());
    EXPECT_EQ(stored().value("ai_features_enabled"), "false");
    EXPECT_FALSE(gate->state().parseEvent);
    EXPECT_EQ(changed.count(), 2); // the reread, then the gate

    waitForTask(controller->setFeaturesEnabled(true));
    waitForTask(controller->setFeatureEnabled(AiFeature::parseEvent, false));
    // The getter is checked beside the stored text because the controller keeps a state of its own
    // that has to follow the write.
    EXPECT_EQ(controller->features().value(AiFeature::parseEvent), false);
    EXPECT_EQ(stored().value("ai_feature_enabled_parseEvent"), "false");
    EXPECT_FALSE(gate->state().parseEvent);
    // One notice per write, in the order of the writes; the repeated key shows that notices are
    // not merged.
    EXPECT_EQ(prefs.sink->keys,
              (QStringList{"ai_features_enabled", "ai_features_enabled", "ai_feature_enabled_parseEvent"}));

    // Turning a provider off keeps it added, listed and with its key; the sync hears nothing.
    waitForTask(controller->setFeatureEnabled(AiFeature::parseEvent, true));
    ASSERT_TRUE(gate->state().parseEvent);
    // Cleared so that the later check for an empty list speaks of the provider switch alone.
    prefs.sink->keys.clear();
    waitForTask(controller->setProviderEnabled(AiProvider::groq, false));
    EXPECT_EQ(stored().value("ai_provider_enabled_groq"), "false");
    EXPECT_EQ(stored().value("ai_added_providers"), "groq");
    // An assertion that stops the test, because first() must not be called on an empty list.
    ASSERT_EQ(controller->providers().size(), 1);
    EXPECT_FALSE(controller->providers().first().enabled);
    EXPECT_EQ(keychain->values.value("ai_api_key_groq"), "gk");
    EXPECT_TRUE(prefs.sink->keys.isEmpty());
    // Groq is the one added provider; with it off nothing usable remains, and the gate closes
    // although AI and the feature are on.
    EXPECT_FALSE(gate->state().parseEvent);
}

TEST_F(AiSettingsWritesTest, AFailedSwitchWriteChangesNothingAndReachesTheCaller)
{
    set("ai_added_providers", "groq");
    load();
    // The fake refuses writes to the keys named here; other keys still work.
    prefs.backend->failingWrites = {"ai_features_enabled", "ai_feature_enabled_parseEvent", "ai_provider_enabled_groq"};
    QSignalSpy changed(controller.get(), &AiProviderSettingsController::changed);
    // The switches let the error through to the caller, unlike saveProvider, which turns failures
    // into a result value.
    EXPECT_THROW(waitForTask(controller->setFeaturesEnabled(false)), PreferencesError);
    EXPECT_THROW(waitForTask(controller->setFeatureEnabled(AiFeature::parseEvent, false)), PreferencesError);
    EXPECT_THROW(waitForTask(controller->setProviderEnabled(AiProvider::groq, false)), PreferencesError);
    // The state shown must still match what is stored, so a switch may not change before its write
    // has succeeded.
    EXPECT_TRUE(controller->featuresEnabled());
    EXPECT_EQ(controller->features().value(AiFeature::parseEvent), true);
    EXPECT_TRUE(controller->providers().first().enabled);
    EXPECT_EQ(changed.count(), 0);
    // A refused write must not be announced, since the sync would pass on a change that never
    // happened.
    EXPECT_TRUE(prefs.sink->keys.isEmpty());
}

TEST_F(AiSettingsWritesTest, ANewProviderWithoutAKeyIsAddedEnabledAtTheEnd)
{
    set("ai_added_providers", "mistral");
    set("ai_provider_enabled_openai", "false"); // left over from an earlier time
    load();
    // The fields are trimmed before they are judged. A key of spaces becomes empty and gives
    // keyRemoved, even though there was no key before; " gpt-4.1 " is stored as "gpt-4.1", and the
    // blank speech model leaves no entry.
    EXPECT_EQ(save(AiProvider::openai, "   ", " gpt-4.1 ", "  "), ProviderSaveResult::keyRemoved);
    EXPECT_EQ(stored().value("ai_added_providers"), "mistral,openai");
    // The leftover "false" is overwritten because the provider is new to the list. One that is
    // already added keeps its switch, as the next test shows.
    EXPECT_EQ(stored().value("ai_provider_enabled_openai"), "true");
    EXPECT_EQ(stored().value("ai_model_openai"), "gpt-4.1");
    EXPECT_FALSE(stored().contains("ai_stt_model_openai"));
    EXPECT_FALSE(keychain->values.contains("ai_api_key_openai"));
    ASSERT_EQ(controller->providers().size(), 2);
    // Missing texts are held as nullopt and not as empty strings, so the comparison would fail on
    // an empty key.
    EXPECT_EQ(controller->providers().last(),
              (AiProviderConfig{AiProvider::openai, true, std::nullopt, QString("gpt-4.1"), std::nullopt}));
}

TEST_F(AiSettingsWritesTest, SavingStoresTheTrimmedKeyAndRewritesTheModels)
{
    set("ai_added_providers", "groq,anthropic");
    set("ai_provider_enabled_groq", "false");
    set("ai_model_groq", "old-model");
    set("ai_stt_model_groq", "old-speech");
    load();
    // The trim also takes the line break that pasted keys tend to carry: "  gsk_abc \n" is stored
    // as "gsk_abc".
    EXPECT_EQ(save(AiProvider::groq, "  gsk_abc \n", "llama", " whisper "), ProviderSaveResult::saved);
    EXPECT_EQ(keychain->values.value("ai_api_key_groq"), "gsk_abc");
    EXPECT_EQ(stored().value("ai_model_groq"), "llama");
    EXPECT_EQ(stored().value("ai_stt_model_groq"), "whisper");
    // An added provider keeps its place and its switch.
    EXPECT_EQ(stored().value("ai_added_providers"), "groq,anthropic");
    EXPECT_EQ(stored().value("ai_provider_enabled_groq"), "false");
    EXPECT_EQ(controller->providers().first().apiKey, QString("gsk_abc"));

    // Deleting the key removes the entry; the models are written again from the fields.
    EXPECT_EQ(save(AiProvider::groq, "", " ", "whisper"), ProviderSaveResult::keyRemoved);
    EXPECT_FALSE(keychain->values.contains("ai_api_key_groq"));
    EXPECT_FALSE(stored().contains("ai_model_groq"));
    EXPECT_EQ(stored().value("ai_stt_model_groq"), "whisper");
    EXPECT_EQ(stored().value("ai_added_providers"), "groq,anthropic");
    EXPECT_EQ(stored().value("ai_provider_enabled_groq"), "false");
    // None of these keys syncs.
    EXPECT_TRUE(prefs.sink->keys.isEmpty());
}

TEST_F(AiSettingsWritesTest, AnUnusableVaultWritesNothingElseAndIsRemembered)
{
    // Each row pairs an error of the keyring with the problem that the controller must remember,
    // since a missing keyring is reported differently from one that refuses access.
    const struct {
        KeychainError error;
        VaultProblem problem;
    } cases[] = {
        {KeychainError("AccessDenied", false), VaultProblem::unavailable},
        {KeychainError("NoBackendAvailable", true), VaultProblem::noKeyring},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.code().toStdString());
        stored().clear();
        set("ai_added_providers", "mistral");
        // The failure set by the previous row has to go before loading; otherwise the second row
        // would start with a vault that is already unusable.
        keychain->failure.reset();
        load();
        ASSERT_EQ(controller->vaultStatus(), VaultStatus::available());
        // A copy, not a reference: the map that stored() returns may change later while this one
        // stays as it was.
        const QHash<QString, QString> before = stored();
        keychain->failure = c.error;
        QSignalSpy changed(controller.get(), &AiProviderSettingsController::changed);
        EXPECT_EQ(save(AiProvider::openai, "sk-1", "gpt", "whisper"), ProviderSaveResult::vaultFailed);
        // Comparing the whole map shows that neither a model, nor the switch, nor the added list
        // was written when the key could not be stored.
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(controller->vaultStatus(), (VaultStatus{c.problem}));
        // The changed vault status is announced, once, although the save itself failed.
        EXPECT_EQ(changed.count(), 1);
    }
}

TEST_F(AiSettingsWritesTest, OtherWriteFailuresReportFailed)
{
    load();
    // A key write that fails in another way: nothing else is written, the vault counts as usable.
    keychain->brokenOtherwise = true;
    // An error that is not the keyring's own gives failed, and the vault status below stays
    // available, so the user is not told of a keyring problem that does not exist.
    EXPECT_EQ(save(AiProvider::openai, "sk-1", "gpt"), ProviderSaveResult::failed);
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(controller->vaultStatus(), VaultStatus::available());
    keychain->brokenOtherwise = false;

    // A model the preferences file refuses: the provider is not added.
    prefs.backend->failingWrites.insert("ai_model_openai");
    EXPECT_EQ(save(AiProvider::openai, "sk-1", "gpt"), ProviderSaveResult::failed);
    // The provider may join the list only once its models are stored; listed any earlier, it would
    // show up here half saved.
    EXPECT_FALSE(stored().contains("ai_added_providers"));
    EXPECT_EQ(controller->vaultStatus(), VaultStatus::available());

    // The assignment replaces the whole set, so the model key from the previous step can be
    // written again and the list is the one write refused.
    prefs.backend->failingWrites = {"ai_added_providers"};
    EXPECT_EQ(save(AiProvider::groq, "gk"), ProviderSaveResult::failed);
    EXPECT_FALSE(stored().contains("ai_added_providers"));
}

TEST_F(AiSettingsWritesTest, ASaveGoesOnWhenTheSectionHasGone)
{
    load();
    // The save waits in the middle, on the read of the added list; the dialog closes meanwhile.
    prefs.backend->heldKeys.insert("ai_added_providers");
    // The task starts running at once and stops at the held read. It is not awaited yet, so the
    // test gets control back with the save half done. The text arguments are temporaries that end
    // with this statement, so the coroutine can go on only with copies of its own.
    QCoro::Task<ProviderSaveResult> saving = controller->saveProvider(AiProvider::anthropic, "sk-ant", "", "");
    // From here on the suspended save must not touch the controller. Whatever it still needs, such
    // as the store, it has to keep alive itself.
    controller.reset();
    // The release is queued and not called directly, so it comes once the event loop runs, after
    // the wait below has begun. Naming the gate as context drops the callback if the gate is gone
    // by then.
    QTimer::singleShot(0, &prefs.backend->gate, [this] { emit prefs.backend->gate.released(); });
    // A task can be moved but not copied, and awaiting it here takes it over.
    const ProviderSaveResult result = waitForTask(std::move(saving));
    EXPECT_EQ(result, ProviderSaveResult::saved);
    EXPECT_EQ(keychain->values.value("ai_api_key_anthropic"), "sk-ant");
    EXPECT_EQ(stored().value("ai_added_providers"), "anthropic");
    // The list and the switch are what the save had left to do after the held read; finding them
    // shows that it ran to its end.
    EXPECT_EQ(stored().value("ai_provider_enabled_anthropic"), "true");
}

TEST_F(AiSettingsWritesTest, ADisposedControllerNotifiesNobody)
{
    load();
    QSignalSpy changed(controller.get(), &AiProviderSettingsController::changed);
    // Disposing silences the signals but leaves the object usable: the calls below still write and
    // still return their results.
    controller->dispose();
    waitForTask(controller->setFeaturesEnabled(false));
    EXPECT_EQ(save(AiProvider::groq, "gk"), ProviderSaveResult::saved);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(stored().value("ai_added_providers"), "groq");
}

TEST(AiPlaceholdersTest, TheTemplateUsesAllFourInOrder)
{
    // The order is that of the template, and missingPlaceholders reports in the same order.
    EXPECT_EQ(placeholdersInTemplate(AiFeature::parseEvent),
              (QStringList{"{now}", "{weekday}", "{language}", "{time_format}"}));
    // Dictation has no prompt, hence no placeholders and an empty default.
    EXPECT_TRUE(placeholdersInTemplate(AiFeature::speechToText).isEmpty());
    EXPECT_EQ(defaultAiFeaturePrompt(AiFeature::parseEvent), defaultInterpretPrompt());
    EXPECT_EQ(defaultAiFeaturePrompt(AiFeature::speechToText), "");

    // A placeholder counts only in its exact spelling, so "{NOW}" and "{ now }" are both reported
    // as a missing "{now}". Order and spacing between placeholders are free:
    // "{time_format}{language}{weekday}" lacks just "{now}".
    const struct {
        QString prompt;
        QStringList missing;
    } cases[] = {
        {"{now} {weekday} {language} {time_format}", {}},
        {"{language} {time_format}", {"{now}", "{weekday}"}},
        {"{NOW} {weekday} {language} {time_format}", {"{now}"}},
        {"{ now } {weekday} {language} {time_format}", {"{now}"}},
        {"", {"{now}", "{weekday}", "{language}", "{time_format}"}},
        {"{time_format}{language}{weekday}", {"{now}"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(missingPlaceholders(AiFeature::parseEvent, c.prompt), c.missing) << c.prompt.toStdString();
    EXPECT_TRUE(missingPlaceholders(AiFeature::speechToText, "anything").isEmpty());
}

TEST_F(AiSettingsWritesTest, FeatureSettingsOfferTheEnabledProvidersThatServeTheFeature)
{
    set("ai_added_providers", "anthropic,groq,openrouter,mistral,openai");
    set("ai_provider_enabled_mistral", "false");
    set("ai_feature_provider_speechToText", "mistral");
    set("ai_feature_prompt_speechToText", "ignored");
    set("ai_feature_prompt_parseEvent", "  \n ");
    const AiFeatureSettings speech = waitForTask(controller->featureSettings(AiFeature::speechToText));
    // Anthropic and openrouter drop out because they cannot transcribe, mistral because it is
    // switched off; the rest keeps the order of the added list. No API key is stored in this test,
    // so a candidate need not have one.
    EXPECT_EQ(speech.candidates, (QList<AiProvider>{AiProvider::groq, AiProvider::openai}));
    EXPECT_EQ(speech.provider, AiProvider::mistral); // shown as automatic: it is no candidate
    EXPECT_EQ(speech.prompt, "ignored");
    const AiFeatureSettings parse = waitForTask(controller->featureSettings(AiFeature::parseEvent));
    // Without the demand for speech, just the disabled mistral is left out.
    EXPECT_EQ(parse.candidates,
              (QList<AiProvider>{AiProvider::anthropic, AiProvider::groq, AiProvider::openrouter, AiProvider::openai}));
    EXPECT_EQ(parse.provider, std::nullopt);
    EXPECT_EQ(parse.prompt, defaultInterpretPrompt()); // a blank custom prompt counts as none

    set("ai_feature_prompt_parseEvent", " mine {now} ");
    // A custom prompt is returned with its spaces and without a check, although three placeholders
    // are missing here; they are checked when a prompt is saved.
    EXPECT_EQ(waitForTask(controller->featureSettings(AiFeature::parseEvent)).prompt, " mine {now} ");
}

TEST_F(AiSettingsWritesTest, SavingAFeatureChecksThePlaceholdersFirst)
{
    set("ai_feature_provider_parseEvent", "groq");
    set("ai_feature_prompt_parseEvent", "kept {now} {weekday} {language} {time_format}");
    // The returned list is the verdict: an empty one means saved, any other names what is missing
    // and means that nothing was written.
    const QStringList missing =
        waitForTask(controller->saveFeature(AiFeature::parseEvent, "{language} {time_format}", AiProvider::openai));
    EXPECT_EQ(missing, (QStringList{"{now}", "{weekday}"}));
    // Nothing was written, not even the provider choice.
    EXPECT_EQ(stored().value("ai_feature_provider_parseEvent"), "groq");
    EXPECT_EQ(stored().value("ai_feature_prompt_parseEvent"), "kept {now} {weekday} {language} {time_format}");
    // The backend records writes made through the store. This also catches a write that puts back
    // the value already there, which the comparisons above could not show.
    EXPECT_TRUE(prefs.backend->writes.isEmpty());

    const QString custom = "  Mine: {now} {weekday} {language} {time_format}\n";
    // Passing no provider stands for the automatic choice and removes the stored "groq".
    EXPECT_TRUE(waitForTask(controller->saveFeature(AiFeature::parseEvent, custom, std::nullopt)).isEmpty());
    EXPECT_EQ(stored().value("ai_feature_prompt_parseEvent"), custom); // exactly as typed
    EXPECT_FALSE(stored().contains("ai_feature_provider_parseEvent"));
    // The prompt is announced, the removed provider choice is not.
    EXPECT_EQ(prefs.sink->keys, QStringList{"ai_feature_prompt_parseEvent"});
}

TEST_F(AiSettingsWritesTest, TheDefaultPromptRemovesTheStoredOne)
{
    // The prompt is trimmed before it is compared with the built-in one, and a blank or null text
    // counts as the built-in one too. A blank prompt therefore passes although missingPlaceholders
    // would list all four for it. Nothing is stored in these cases, so later reads fall back to
    // defaultInterpretPrompt().
    for (const QString& prompt : {"\n  " + defaultInterpretPrompt() + "  \n", QString("   "), QString()}) {
        set("ai_feature_prompt_parseEvent", "custom {now} {weekday} {language} {time_format}");
        // The provider choice is saved even when the prompt entry is removed.
        EXPECT_TRUE(waitForTask(controller->saveFeature(AiFeature::parseEvent, prompt, AiProvider::anthropic)).isEmpty());
        EXPECT_FALSE(stored().contains("ai_feature_prompt_parseEvent"));
        EXPECT_EQ(stored().value("ai_feature_provider_parseEvent"), "anthropic");
    }
}

TEST_F(AiSettingsWritesTest, DictationStoresOnlyItsProvider)
{
    // The text passes because dictation requires no placeholders, and it is then dropped instead
    // of being stored.
    EXPECT_TRUE(waitForTask(controller->saveFeature(AiFeature::speechToText, "no placeholders", AiProvider::groq))
                    .isEmpty());
    EXPECT_EQ(stored().value("ai_feature_provider_speechToText"), "groq");
    EXPECT_FALSE(stored().contains("ai_feature_prompt_speechToText"));
    EXPECT_TRUE(prefs.sink->keys.isEmpty());
}

TEST_F(AiSettingsWritesTest, AFailedFeatureWriteReachesTheCaller)
{
    prefs.backend->failingWrites.insert("ai_feature_prompt_parseEvent");
    // The prompt contains all four placeholders so that the save gets as far as writing. With one
    // missing, the call would return a list and never reach the refused key.
    EXPECT_THROW(waitForTask(controller->saveFeature(AiFeature::parseEvent, "x {now} {weekday} {language} {time_format}",
                                                     std::nullopt)),
                 PreferencesError);
}

TEST_F(AiSettingsWritesTest, ResettingThePromptRemovesItAndKeepsTheProvider)
{
    set("ai_feature_prompt_parseEvent", "custom {now} {weekday} {language} {time_format}");
    set("ai_feature_provider_parseEvent", "groq");
    // Attached without a load beforehand, since the reset works on the stored entry.
    QSignalSpy changed(controller.get(), &AiProviderSettingsController::changed);
    waitForTask(controller->resetFeaturePrompt(AiFeature::parseEvent));
    EXPECT_FALSE(stored().contains("ai_feature_prompt_parseEvent"));
    EXPECT_EQ(stored().value("ai_feature_provider_parseEvent"), "groq");
    // Removing the prompt is a change that other devices must learn of, so it is announced like a
    // written one.
    EXPECT_EQ(prefs.sink->keys, QStringList{"ai_feature_prompt_parseEvent"});
    // The same number of signals as after setFeaturesEnabled.
    EXPECT_EQ(changed.count(), 2);
}

} // namespace
} // namespace orvanta
