// The provider catalogue, the AI settings readers, provider usability and resolution, feature
// availability and the clients the factory builds from the stored settings.
#include "ai/ai_client_factory.h"
#include "ai/ai_feature_availability.h"
#include "ai/ai_preferences.h"
#include "ai/ai_provider.h"
#include "ai/providers/anthropic_client.h"
#include "ai/providers/openai_compatible_client.h"
#include "tests/support/preferences_fakes.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::PreferencesFixture;
using testing::waitForTask;

// Tests put raw texts straight into the fake backend and vault maps, past the preference writers,
// so a case can store spellings that no writer would produce. The store reads those maps on each
// call, which is why a value changed in the middle of a test already counts in the next call on
// the same factory.
class AiSettingsTest : public ::testing::Test {
protected:
    PreferencesFixture prefs;

    // Goes to the plain preferences; the key is spelled out by the caller, so a misspelt one
    // silently leaves the setting absent.
    void set(const QString& key, const QString& value) { prefs.backend->values.insert(key, value); }
    // The entry name comes from aiApiKeyKey, the same function that KeysEndInTheValueName pins to
    // its literal spelling.
    void setKey(AiProvider provider, const QString& key) { prefs.vault->values.insert(aiApiKeyKey(provider), key); }
    // Stored base URLs are ignored by default; a test that wants them to count has to pass
    // honoured.
    AiClientFactory factory(AiBaseUrlOverrides overrides = AiBaseUrlOverrides::ignored)
    {
        return AiClientFactory(prefs.store, overrides);
    }
};

TEST(AiCatalogueTest, ProviderNamesReadExactly)
{
    // Names match as whole texts, with no trimming and no case folding. Anything unknown falls
    // back to openai instead of failing, so " groq" and "Anthropic" both give openai, as does an
    // empty text.
    const struct {
        QString text;
        AiProvider provider;
    } cases[] = {
        {"openai", AiProvider::openai},       {"openrouter", AiProvider::openrouter}, {"groq", AiProvider::groq},
        {"mistral", AiProvider::mistral},     {"anthropic", AiProvider::anthropic},   {" groq", AiProvider::openai},
        {"groq ", AiProvider::openai},        {"Anthropic", AiProvider::openai},      {"", AiProvider::openai},
    };
    for (const auto& c : cases)
        EXPECT_EQ(aiProviderByName(c.text), c.provider) << c.text.toStdString();
    // The enum names are what gets stored, so each must read back as itself. A renamed enumerator
    // that the reader does not know would turn into openai through the fallback above, without any
    // error.
    for (const AiProvider provider : allAiProviders())
        EXPECT_EQ(aiProviderByName(enumName(provider)), provider);
}

TEST(AiCatalogueTest, DefaultsOfEveryProvider)
{
    // A missing speech model means that the provider cannot transcribe. The column therefore feeds
    // two checks, the default transcription model and aiProviderSupportsSpeech, and the two must
    // agree.
    const struct {
        AiProvider provider;
        QString path;
        QString chat;
        std::optional<QString> speech;
        AiClientForm form;
    } cases[] = {
        {AiProvider::openai, "/v1", "gpt-4o", QString("gpt-4o-mini-transcribe"), AiClientForm::openAiCompatible},
        {AiProvider::openrouter, "/api/v1", "openai/gpt-4o", std::nullopt, AiClientForm::openAiCompatible},
        {AiProvider::groq, "/openai/v1", "meta-llama/llama-4-scout-17b-16e-instruct", QString("whisper-large-v3-turbo"),
         AiClientForm::openAiCompatible},
        {AiProvider::mistral, "/v1", "pixtral-12b-2409", QString("voxtral-mini-latest"), AiClientForm::openAiCompatible},
        {AiProvider::anthropic, "/v1", "claude-opus-5", std::nullopt, AiClientForm::anthropic},
    };
    for (const auto& c : cases) {
        const QString url = defaultBaseUrl(c.provider);
        EXPECT_TRUE(url.startsWith("https://")) << url.toStdString();
        EXPECT_TRUE(url.endsWith(c.path)) << url.toStdString();
        EXPECT_FALSE(url.endsWith("/")) << url.toStdString();
        EXPECT_EQ(defaultChatModel(c.provider), c.chat);
        EXPECT_EQ(defaultTranscriptionModel(c.provider), c.speech);
        EXPECT_EQ(aiProviderSupportsSpeech(c.provider), c.speech.has_value());
        EXPECT_EQ(aiClientFormOf(c.provider), c.form);
        if (c.provider == AiProvider::openrouter) {
            const auto headers = aiProviderExtraHeaders(c.provider);
            // The names are compared as a whole list, so a further header fails here until it is
            // added to the expectation.
            EXPECT_EQ(headers.keys(), QStringList({"HTTP-Referer", "X-Title"}));
            EXPECT_EQ(headers.value("X-Title"), "Orvanta");
            EXPECT_TRUE(headers.value("HTTP-Referer").startsWith("https://"));
        } else {
            EXPECT_TRUE(aiProviderExtraHeaders(c.provider).isEmpty());
        }
    }
}

TEST(AiCatalogueTest, KeysEndInTheValueName)
{
    // The expected names are literals on purpose: they are the names under which settings are
    // already stored. Changing a prefix or an enumerator's name would leave the old entries
    // unread, and the setting would look as if it had never been made.
    EXPECT_EQ(aiFeatureEnabledKey(AiFeature::speechToText), "ai_feature_enabled_speechToText");
    EXPECT_EQ(aiFeatureProviderKey(AiFeature::parseEvent), "ai_feature_provider_parseEvent");
    EXPECT_EQ(aiFeaturePromptKey(AiFeature::parseEvent), "ai_feature_prompt_parseEvent");
    EXPECT_EQ(aiProviderEnabledKey(AiProvider::groq), "ai_provider_enabled_groq");
    EXPECT_EQ(aiApiKeyKey(AiProvider::anthropic), "ai_api_key_anthropic");
    EXPECT_EQ(aiModelKey(AiProvider::mistral), "ai_model_mistral");
    EXPECT_EQ(aiSttModelKey(AiProvider::openai), "ai_stt_model_openai");
    EXPECT_EQ(aiBaseUrlKey(AiProvider::openrouter), "ai_api_base_url_openrouter");
}

TEST(AiCatalogueTest, FlagsAreOnUnlessExactlyFalse)
{
    // Switches that were never stored count as on. The comparison is with the exact text "false",
    // so "False", " false", "0" and an empty text all leave the switch on.
    const struct {
        std::optional<QString> stored;
        bool on;
    } cases[] = {{std::nullopt, true}, {"true", true}, {"false", false}, {"False", true},
                 {"FALSE", true},      {" false", true}, {"", true},     {"0", true}};
    for (const auto& c : cases)
        EXPECT_EQ(aiFlagIsOn(c.stored), c.on) << c.stored.value_or("<none>").toStdString();
}

TEST(AiCatalogueTest, AddedProvidersList)
{
    using P = AiProvider;
    // The text is split at commas, empty parts are dropped and the order is kept. Parts are not
    // trimmed: "anthropic, groq" yields "anthropic" and " groq", and the second one becomes openai
    // through the fallback for unknown names.
    const struct {
        std::optional<QString> stored;
        QList<AiProvider> providers;
    } cases[] = {
        {std::nullopt, {}},
        {"", {}},
        {"groq", {P::groq}},
        {"anthropic,,groq", {P::anthropic, P::groq}},
        {",mistral,", {P::mistral}},
        {"anthropic, groq", {P::anthropic, P::openai}},
        {"groq,mistral,openrouter", {P::groq, P::mistral, P::openrouter}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeAiAddedProviders(c.stored), c.providers) << c.stored.value_or("<none>").toStdString();
}

TEST_F(AiSettingsTest, ReadersReturnTextsAsStoredAndKeysFromTheVault)
{
    set("ai_features_enabled", "False");
    set("ai_feature_enabled_parseEvent", "false");
    set("ai_feature_provider_parseEvent", "mistral");
    set("ai_feature_provider_speechToText", "whisper");
    set("ai_model_groq", " llama ");
    set("ai_feature_prompt_parseEvent", "  mine ");
    set("ai_provider_enabled_groq", "false");
    // A key in the plain preferences is never read as the API key.
    set("ai_api_key_groq", "plain");
    // The spaces must survive the read. Trimming belongs to the saving side, in saveProvider, and
    // not to the reader.
    setKey(AiProvider::groq, " secret ");

    // "False" is not the exact text "false", so AI as a whole still counts as on.
    EXPECT_TRUE(waitForTask(aiFeaturesEnabled(prefs.store)));
    EXPECT_FALSE(waitForTask(aiFeatureEnabled(prefs.store, AiFeature::parseEvent)));
    EXPECT_TRUE(waitForTask(aiFeatureEnabled(prefs.store, AiFeature::speechToText)));
    EXPECT_FALSE(waitForTask(aiProviderEnabled(prefs.store, AiProvider::groq)));
    EXPECT_TRUE(waitForTask(aiProviderEnabled(prefs.store, AiProvider::openai)));
    EXPECT_EQ(waitForTask(aiFeatureProvider(prefs.store, AiFeature::parseEvent)), AiProvider::mistral);
    // "whisper" names no provider and reads as openai. An unknown text is thus a choice like any
    // other, while an absent entry, as after the removal below, means that no choice was made.
    EXPECT_EQ(waitForTask(aiFeatureProvider(prefs.store, AiFeature::speechToText)), AiProvider::openai);
    prefs.backend->values.remove("ai_feature_provider_speechToText");
    EXPECT_EQ(waitForTask(aiFeatureProvider(prefs.store, AiFeature::speechToText)), std::nullopt);
    EXPECT_EQ(waitForTask(aiModel(prefs.store, AiProvider::groq)), QString(" llama "));
    // The reader reports absence and does not fill in the catalogue's default, although groq has
    // one. That substitution happens later, when buildClient makes the client.
    EXPECT_EQ(waitForTask(aiSttModel(prefs.store, AiProvider::groq)), std::nullopt);
    EXPECT_EQ(waitForTask(aiFeaturePrompt(prefs.store, AiFeature::parseEvent)), QString("  mine "));
    // The vault's text comes back, not the "plain" entry stored under the same name in the
    // preferences.
    EXPECT_EQ(waitForTask(aiApiKey(prefs.store, AiProvider::groq)), QString(" secret "));
}

TEST_F(AiSettingsTest, DisclaimerSeenOnlyForExactlyTrue)
{
    // An absent value means not seen, the opposite of the feature and provider switches, where
    // absence means on.
    EXPECT_FALSE(waitForTask(aiDisclaimerSeen(prefs.store)));
    // Near misses all leave the disclaimer unseen, so a damaged value leads to showing it again
    // rather than to skipping it.
    for (const QString text : {"True", "1", "yes", " true"}) {
        set("ai_disclaimer_seen", text);
        EXPECT_FALSE(waitForTask(aiDisclaimerSeen(prefs.store))) << text.toStdString();
    }
    set("ai_disclaimer_seen", "true");
    EXPECT_TRUE(waitForTask(aiDisclaimerSeen(prefs.store)));
}

TEST_F(AiSettingsTest, UsabilityTestsSpeechAddedEnabledAndKey)
{
    set("ai_added_providers", "openai,anthropic,openrouter");
    setKey(AiProvider::openai, "k");
    setKey(AiProvider::anthropic, "   ");
    // The setup leaves out one condition at a time: groq has a key but is not in the added list,
    // while openrouter is in the list but has no key.
    setKey(AiProvider::groq, "k");
    auto f = factory();
    // The speech column is the second argument of isUsable. It adds the demand that the provider
    // can transcribe, which is why anthropic passes with false and fails with true on the same
    // stored settings.
    const struct {
        const char* what;
        AiProvider provider;
        bool speech;
        bool usable;
    } cases[] = {
        {"added, on, key", AiProvider::openai, false, true},
        {"speech-capable", AiProvider::openai, true, true},
        {"a key of spaces counts", AiProvider::anthropic, false, true},
        {"anthropic cannot transcribe", AiProvider::anthropic, true, false},
        {"no key", AiProvider::openrouter, false, false},
        {"not added", AiProvider::groq, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(waitForTask(f.isUsable(c.provider, c.speech)), c.usable) << c.what;

    set("ai_provider_enabled_openai", "false");
    // Key and list entry are still in place, so the switch alone makes the difference.
    EXPECT_FALSE(waitForTask(f.isUsable(AiProvider::openai, false)));
    set("ai_provider_enabled_openai", "no");
    // "no" is not the exact text "false" and turns the provider on again.
    EXPECT_TRUE(waitForTask(f.isUsable(AiProvider::openai, false)));
    // An empty key counts as no key, whereas the three spaces stored for anthropic above counted
    // as one.
    setKey(AiProvider::openai, "");
    EXPECT_FALSE(waitForTask(f.isUsable(AiProvider::openai, false)));
}

TEST_F(AiSettingsTest, ResolutionPrefersTheUsableChoiceThenTheAddedOrder)
{
    using P = AiProvider;
    // The added text is also the order of the fallback: a choice that is not usable is passed over
    // and the first usable provider in the list is taken. For speech with
    // "anthropic,openrouter,mistral,groq", the chosen anthropic cannot transcribe, openrouter
    // cannot either, and mistral comes before groq, so mistral is resolved.
    const struct {
        const char* what;
        QString added;
        std::optional<QString> choice;
        QStringList withKey;
        QStringList disabled;
        AiFeature feature;
        std::optional<AiProvider> resolved;
    } cases[] = {
        {"the usable choice", "groq,mistral", "mistral", {"groq", "mistral"}, {}, AiFeature::parseEvent, P::mistral},
        {"no choice: first usable", "groq,mistral", std::nullopt, {"groq", "mistral"}, {}, AiFeature::parseEvent, P::groq},
        {"choice disabled", "groq,mistral", "mistral", {"groq", "mistral"}, {"mistral"}, AiFeature::parseEvent, P::groq},
        {"choice not added", "groq", "mistral", {"groq", "mistral"}, {}, AiFeature::parseEvent, P::groq},
        {"choice without key", "groq,mistral", "mistral", {"groq"}, {}, AiFeature::parseEvent, P::groq},
        {"first usable skips keyless", "openrouter,groq", std::nullopt, {"groq"}, {}, AiFeature::parseEvent, P::groq},
        {"speech passes anthropic over", "anthropic,openrouter,mistral,groq", "anthropic",
         {"anthropic", "openrouter", "mistral", "groq"}, {}, AiFeature::speechToText, P::mistral},
        {"speech with openrouter chosen", "openrouter", "openrouter", {"openrouter"}, {}, AiFeature::speechToText,
         std::nullopt},
        {"anthropic for interpretation", "groq,anthropic", "anthropic", {"groq", "anthropic"}, {}, AiFeature::parseEvent,
         P::anthropic},
        {"nothing added", "", "groq", {"groq"}, {}, AiFeature::parseEvent, std::nullopt},
        {"an empty part in the list", "anthropic,,groq", std::nullopt, {"groq"}, {}, AiFeature::parseEvent, P::groq},
        {"a spaced name reads as openai", " groq", std::nullopt, {"groq", "openai"}, {}, AiFeature::parseEvent,
         P::openai},
    };
    for (const auto& c : cases) {
        // Each row gets its own stores; keys and switches left by an earlier row would otherwise
        // make further providers usable.
        PreferencesFixture fresh;
        fresh.backend->values.insert("ai_added_providers", c.added);
        if (c.choice)
            fresh.backend->values.insert(aiFeatureProviderKey(c.feature), *c.choice);
        // Keys are stored by plain provider name. The row with " groq" needs the openai key,
        // because that spaced name is looked up as openai; the groq key beside it must not be
        // used.
        for (const QString& p : c.withKey)
            fresh.vault->values.insert("ai_api_key_" + p, "key-" + p);
        for (const QString& p : c.disabled)
            fresh.backend->values.insert("ai_provider_enabled_" + p, "false");
        AiClientFactory f(fresh.store);
        EXPECT_EQ(waitForTask(f.resolveProvider(c.feature)), c.resolved) << c.what;
        // Both calls have to agree, since a feature counts as available through the one and gets
        // its client through the other.
        EXPECT_EQ(waitForTask(f.hasProvider(c.feature)), c.resolved.has_value()) << c.what;
        // The stored choice is never rewritten by resolution.
        EXPECT_EQ(fresh.backend->values.value(aiFeatureProviderKey(c.feature)), c.choice.value_or(QString())) << c.what;
    }
}

TEST_F(AiSettingsTest, AvailabilityNeedsAiTheFeatureAndAProvider)
{
    set("ai_added_providers", "groq");
    setKey(AiProvider::groq, "k");
    // The availability object shares the factory and reads the same store, so edits to the maps
    // reach both without rebuilding either.
    auto f = std::make_shared<AiClientFactory>(prefs.store);
    AiFeatureAvailability availability(prefs.store, f);
    EXPECT_TRUE(waitForTask(availability.isAvailable(AiFeature::parseEvent)));
    // One added provider with one key serves both features here, because groq also has a
    // transcription model.
    EXPECT_TRUE(waitForTask(availability.isAvailable(AiFeature::speechToText)));

    set("ai_feature_enabled_speechToText", "false");
    EXPECT_FALSE(waitForTask(availability.isAvailable(AiFeature::speechToText)));
    EXPECT_TRUE(waitForTask(availability.isAvailable(AiFeature::parseEvent)));

    set("ai_features_enabled", "False");
    // "False" does not switch AI off; the exact "false" below does.
    EXPECT_TRUE(waitForTask(availability.isAvailable(AiFeature::parseEvent)));
    set("ai_features_enabled", "false");
    EXPECT_FALSE(waitForTask(availability.isAvailable(AiFeature::parseEvent)));

    // Removing the entry turns AI on again, so that the emptied vault is the sole reason for the
    // last answer.
    prefs.backend->values.remove("ai_features_enabled");
    prefs.vault->values.clear();
    EXPECT_FALSE(waitForTask(availability.isAvailable(AiFeature::parseEvent)));
}

TEST_F(AiSettingsTest, ClientForFailsWithNoApiKeyWithoutAProvider)
{
    auto f = factory();
    try {
        // The result is dropped because the call has to throw. Without the FAIL after it, a
        // returned client would let the test pass.
        waitForTask(f.clientFor(AiFeature::parseEvent));
        FAIL() << "a client without any provider";
    } catch (const AiClientException& e) {
        EXPECT_EQ(e.kind(), AiClientErrorKind::noApiKey);
        EXPECT_STREQ(e.what(), "AiClientException(noApiKey)");
    }
}

TEST_F(AiSettingsTest, BuiltClientsUseStoredValuesOrTheCatalogue)
{
    set("ai_added_providers", "openrouter,anthropic");
    // Openrouter has an empty model, which counts as none and gives the catalogue's
    // "openai/gpt-4o". Its speech model is stored, so it is used although the catalogue has none
    // for this provider.
    setKey(AiProvider::openrouter, "or-key");
    setKey(AiProvider::anthropic, "an-key");
    set("ai_model_openrouter", "");
    set("ai_stt_model_openrouter", "custom-stt");
    set("ai_model_anthropic", "claude-custom");
    set("ai_api_base_url_openrouter", "http://127.0.0.1:9/or/");
    set("ai_api_base_url_anthropic", "");

    auto shipped = factory(AiBaseUrlOverrides::ignored);
    auto client = waitForTask(shipped.buildClient(AiProvider::openrouter));
    // The cast pointer borrows from client and dies with the object when client is assigned again,
    // so it has to be fetched anew after each build.
    auto* openRouter = dynamic_cast<OpenAiCompatibleClient*>(client.get());
    ASSERT_NE(openRouter, nullptr);
    // The override for openrouter is stored, yet a factory made with ignored must not use it.
    EXPECT_EQ(openRouter->baseUrl(), defaultBaseUrl(AiProvider::openrouter));
    EXPECT_EQ(openRouter->model(), "openai/gpt-4o");
    EXPECT_EQ(openRouter->sttModel(), QString("custom-stt"));
    EXPECT_EQ(openRouter->extraHeaders(), aiProviderExtraHeaders(AiProvider::openrouter));

    auto developer = factory(AiBaseUrlOverrides::honoured);
    client = waitForTask(developer.buildClient(AiProvider::openrouter));
    openRouter = dynamic_cast<OpenAiCompatibleClient*>(client.get());
    ASSERT_NE(openRouter, nullptr);
    EXPECT_EQ(openRouter->baseUrl(), "http://127.0.0.1:9/or/");

    // No choice is stored for the feature yet, so the first usable provider in the added order,
    // openrouter, supplies the client.
    client = waitForTask(developer.clientFor(AiFeature::parseEvent));
    ASSERT_NE(dynamic_cast<OpenAiCompatibleClient*>(client.get()), nullptr);
    set("ai_feature_provider_parseEvent", "anthropic");
    // The choice stored just before now wins over the order of the list.
    client = waitForTask(developer.clientFor(AiFeature::parseEvent));
    auto* anthropic = dynamic_cast<AnthropicClient*>(client.get());
    ASSERT_NE(anthropic, nullptr);
    // Even where overrides are honoured, an empty stored URL falls back to the catalogue.
    EXPECT_EQ(anthropic->baseUrl(), defaultBaseUrl(AiProvider::anthropic));
    EXPECT_EQ(anthropic->model(), "claude-custom");

    // Groq is neither added nor has a key. buildClient builds for the provider it is given without
    // asking whether it is usable; that question belongs to clientFor and its resolution.
    client = waitForTask(shipped.buildClient(AiProvider::groq));
    auto* groq = dynamic_cast<OpenAiCompatibleClient*>(client.get());
    ASSERT_NE(groq, nullptr);
    EXPECT_EQ(groq->sttModel(), QString("whisper-large-v3-turbo"));
    EXPECT_TRUE(groq->extraHeaders().isEmpty());
}

TEST_F(AiSettingsTest, OnlyDeveloperBuildsHonourBaseUrlOverrides)
{
#ifdef ORVANTA_DEV_HARNESS
    // The expected value depends on how the tests themselves are compiled, so one build exercises
    // just one of the two branches.
    EXPECT_EQ(buildBaseUrlOverrides(), AiBaseUrlOverrides::honoured);
#else
    EXPECT_EQ(buildBaseUrlOverrides(), AiBaseUrlOverrides::ignored);
#endif
}

} // namespace
} // namespace orvanta
