#pragma once
// The AI settings as the features read them, over the preferences store. Every reader reads
// again (nothing is cached): the API keys from the secret vault, everything else from the
// preferences file. Texts come back exactly as stored (no trimming). Failures of the preferences
// file reach the caller; a failing vault read gives none (the vault logs it).
#include "ai/ai_provider.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace orvanta {

class PreferencesStore;

// On unless the stored text is exactly "false" (missing counts as on).
bool aiFlagIsOn(const std::optional<QString>& stored);
// "ai_added_providers": split at ",", empty parts dropped (parts are not trimmed), each part
// through aiProviderByName. Missing or empty gives the empty list.
QList<AiProvider> decodeAiAddedProviders(const std::optional<QString>& stored);

QCoro::Task<bool> aiFeaturesEnabled(std::shared_ptr<PreferencesStore> store);
QCoro::Task<bool> aiFeatureEnabled(std::shared_ptr<PreferencesStore> store, AiFeature feature);
QCoro::Task<bool> aiProviderEnabled(std::shared_ptr<PreferencesStore> store, AiProvider provider);
// The chosen provider, or none when nothing is stored (a text that names no provider reads as
// openai).
QCoro::Task<std::optional<AiProvider>> aiFeatureProvider(std::shared_ptr<PreferencesStore> store, AiFeature feature);
// In the user's order of adding.
QCoro::Task<QList<AiProvider>> aiAddedProviders(std::shared_ptr<PreferencesStore> store);
QCoro::Task<std::optional<QString>> aiApiKey(std::shared_ptr<PreferencesStore> store, AiProvider provider);
QCoro::Task<std::optional<QString>> aiModel(std::shared_ptr<PreferencesStore> store, AiProvider provider);
QCoro::Task<std::optional<QString>> aiSttModel(std::shared_ptr<PreferencesStore> store, AiProvider provider);
QCoro::Task<std::optional<QString>> aiBaseUrl(std::shared_ptr<PreferencesStore> store, AiProvider provider);
QCoro::Task<std::optional<QString>> aiFeaturePrompt(std::shared_ptr<PreferencesStore> store, AiFeature feature);
// True only when "ai_disclaimer_seen" holds exactly "true".
QCoro::Task<bool> aiDisclaimerSeen(std::shared_ptr<PreferencesStore> store);

// The writers of the AI settings. Each goes through the store's AI helpers: API keys into the
// vault, everything else into the preferences file, and a synced key ("ai_features_enabled", the
// per-feature switches and prompts) announced to the settings sync after it is stored. Flags are
// stored as "true" or "false"; an absent or empty text removes the key. Failures of the file or
// the vault (VaultUnavailableException) reach the caller.
QCoro::Task<> setAiFeaturesEnabled(std::shared_ptr<PreferencesStore> store, bool value);
QCoro::Task<> setAiFeatureEnabled(std::shared_ptr<PreferencesStore> store, AiFeature feature, bool value);
QCoro::Task<> setAiProviderEnabled(std::shared_ptr<PreferencesStore> store, AiProvider provider, bool value);
QCoro::Task<> setAiApiKey(std::shared_ptr<PreferencesStore> store, AiProvider provider, std::optional<QString> key);
QCoro::Task<> setAiModel(std::shared_ptr<PreferencesStore> store, AiProvider provider, std::optional<QString> model);
QCoro::Task<> setAiSttModel(std::shared_ptr<PreferencesStore> store, AiProvider provider, std::optional<QString> model);
// The names joined by ",", in the given order.
QCoro::Task<> setAiAddedProviders(std::shared_ptr<PreferencesStore> store, QList<AiProvider> providers);
QCoro::Task<> setAiFeaturePrompt(std::shared_ptr<PreferencesStore> store, AiFeature feature, std::optional<QString> prompt);
// none (automatic) removes the choice.
QCoro::Task<> setAiFeatureProvider(std::shared_ptr<PreferencesStore> store, AiFeature feature,
                                   std::optional<AiProvider> provider);
// Stores "true" under "ai_disclaimer_seen" straight in the preferences file (never synced).
QCoro::Task<> markAiDisclaimerSeen(std::shared_ptr<PreferencesStore> store);

} // namespace orvanta
