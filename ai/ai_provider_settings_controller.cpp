/*
 * Keeps the settings shown on a page in memory and writes every change through to the preferences
 * store. A change goes to the store first, then into the fields that reload() does not reread, and
 * then reload() fetches the providers and refreshes the gate, with `changed` telling listeners to
 * read the accessors again. Several operations can outlive the object because it may be destroyed
 * while they are suspended. They therefore work on local copies of the shared pointers and test a
 * QPointer after an await before they touch a member. Destruction and dispose() are separate
 * cases: a disposed controller still updates its fields but emits nothing.
 */
#include "ai/ai_provider_settings_controller.h"

#include "ai/ai_gate.h"
#include "ai/ai_log.h"
#include "ai/ai_preferences.h"
#include "ai/interpretation/interpret_prompt.h"
#include "engine/type_names.h"

#include <QPointer>

namespace orvanta {

namespace {

void logFailure(const char* line, std::exception_ptr error)
{
    // The messages hold accented letters, so the bytes are decoded as UTF-8. noquote() stops
    // QDebug from putting the string in quotes and escaping it.
    qCWarning(lcAi).noquote() << QString::fromUtf8(line) + errorTypeName(error);
}

std::optional<QString> trimmedOrNone(const QString& text)
{
    const QString trimmed = text.trimmed();
    // None tells the store setters to remove a value, so blank input clears a setting instead of
    // storing an empty string: "  abc " gives "abc", "   " gives none.
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

QString enumName(ProviderSaveResult result)
{
    switch (result) {
    case ProviderSaveResult::saved: return QStringLiteral("saved");
    case ProviderSaveResult::keyRemoved: return QStringLiteral("keyRemoved");
    case ProviderSaveResult::vaultFailed: return QStringLiteral("vaultFailed");
    case ProviderSaveResult::failed: return QStringLiteral("failed");
    }
    // Reached only by a value outside the enumerators. Without a default label the compiler can
    // warn when a new result has no case.
    return {};
}

QString defaultAiFeaturePrompt(AiFeature feature)
{
    // The empty text for other features has no placeholders, so missingPlaceholders() returns
    // nothing for them and saveFeature() cannot refuse their prompts.
    return feature == AiFeature::parseEvent ? defaultInterpretPrompt() : QString();
}

QStringList placeholdersInTemplate(AiFeature feature)
{
    // Built once, at the first call. The order here is the order in which missing placeholders are
    // later reported.
    static const QStringList all{QStringLiteral("{now}"), QStringLiteral("{weekday}"), QStringLiteral("{language}"),
                                 QStringLiteral("{time_format}")};
    const QString prompt = defaultAiFeaturePrompt(feature);
    QStringList used;
    for (const QString& placeholder : all)
        if (prompt.contains(placeholder))
            used << placeholder;
    return used;
}

QStringList missingPlaceholders(AiFeature feature, const QString& prompt)
{
    QStringList missing;
    // Only what the built-in template uses is required. If it used {now} and {weekday}, the prompt
    // "Today is {now}" would give just {weekday}.
    for (const QString& placeholder : placeholdersInTemplate(feature))
        if (!prompt.contains(placeholder))
            missing << placeholder;
    return missing;
}

AiProviderSettingsController::AiProviderSettingsController(std::shared_ptr<PreferencesStore> store,
                                                           std::shared_ptr<SecretVault> vault,
                                                           std::shared_ptr<AiGate> gate, QObject* parent)
    : QObject(parent), store_(std::move(store)), vault_(std::move(vault)), gate_(std::move(gate))
{
}

AiProviderSettingsController::~AiProviderSettingsController() = default;

// Uses no member after the first await, only the local store pointer. The reads run one after
// another, four per provider, into a local list, so a read that throws loses the partial list and
// leaves providers_ as it was.
QCoro::Task<QList<AiProviderConfig>> AiProviderSettingsController::readProviders()
{
    const std::shared_ptr<PreferencesStore> store = store_;
    QCoro::Task<QList<AiProvider>> addedTask = aiAddedProviders(store);
    const QList<AiProvider> added = co_await addedTask;
    QList<AiProviderConfig> configs;
    for (const AiProvider provider : added) {
        AiProviderConfig config;
        config.provider = provider;
        QCoro::Task<bool> enabled = aiProviderEnabled(store, provider);
        config.enabled = co_await enabled;
        QCoro::Task<std::optional<QString>> key = aiApiKey(store, provider);
        config.apiKey = co_await key;
        QCoro::Task<std::optional<QString>> model = aiModel(store, provider);
        config.model = co_await model;
        QCoro::Task<std::optional<QString>> sttModel = aiSttModel(store, provider);
        config.sttModel = co_await sttModel;
        configs << config;
    }
    co_return configs;
}

// The try block covers only the settings reads, so a failure there still lets the vault and the
// gate be asked. An exception from probe() or refresh() is not caught here and reaches the caller.
QCoro::Task<> AiProviderSettingsController::load()
{
    // The dialog may close while a step is awaited: nothing is touched after that.
    const QPointer<AiProviderSettingsController> self(this);
    const std::shared_ptr<PreferencesStore> store = store_;
    const std::shared_ptr<SecretVault> vault = vault_;
    const std::shared_ptr<AiGate> gate = gate_;
    try {
        QCoro::Task<bool> enabled = aiFeaturesEnabled(store);
        const bool featuresEnabled = co_await enabled;
        if (!self)
            co_return;
        featuresEnabled_ = featuresEnabled;
        QCoro::Task<QList<AiProviderConfig>> providers = readProviders();
        // Awaited into a local and moved into the member only after the check, because the object
        // may be gone by the time the list arrives.
        QList<AiProviderConfig> read = co_await providers;
        if (!self)
            co_return;
        providers_ = std::move(read);
        for (const AiFeature feature : allAiFeatures()) {
            QCoro::Task<bool> featureOn = aiFeatureEnabled(store, feature);
            const bool on = co_await featureOn;
            if (!self)
                co_return;
            // Stored one at a time: if the third feature fails to read, the first two already hold
            // their new values and the others keep their old ones.
            features_.insert(feature, on);
        }
        // Set only once the switch, the providers and every feature have been read.
        loaded_ = true;
        notifyIfMounted();
    } catch (...) {
        qCWarning(lcAi).noquote() << QStringLiteral("ia: as configurações não foram lidas: ") +
                                         errorTypeName(std::current_exception());
    }
    // Needed after the handler as well: the await that threw may have outlived the controller, and
    // a listener of the signal above may have deleted it.
    if (!self)
        co_return;
    QCoro::Task<VaultStatus> probe = vault->probe();
    const VaultStatus status = co_await probe;
    if (!self)
        co_return;
    vaultStatus_ = status;
    notifyIfMounted();
    QCoro::Task<AiGateState> refresh = gate->refresh();
    co_await refresh;
    if (self)
        notifyIfMounted();
}

void AiProviderSettingsController::notifyIfMounted()
{
    if (!disposed_)
        emit changed();
}

void AiProviderSettingsController::dispose()
{
    // Stops the signal only. Writes already under way continue, and their results still go into
    // the fields.
    disposed_ = true;
}

QCoro::Task<> AiProviderSettingsController::reload()
{
    const QPointer<AiProviderSettingsController> self(this);
    const std::shared_ptr<AiGate> gate = gate_;
    QCoro::Task<QList<AiProviderConfig>> reading = readProviders();
    QList<AiProviderConfig> read = co_await reading;
    if (!self)
        co_return;
    providers_ = std::move(read);
    notifyIfMounted();
    // Goes through the local pointer, so it does not depend on the controller surviving the signal
    // just emitted. The second signal lets listeners pick up what the refresh changed.
    QCoro::Task<AiGateState> refresh = gate->refresh();
    co_await refresh;
    if (self)
        notifyIfMounted();
}

QCoro::Task<> AiProviderSettingsController::setFeaturesEnabled(bool value)
{
    const QPointer<AiProviderSettingsController> self(this);
    QCoro::Task<> writing = setAiFeaturesEnabled(store_, value);
    co_await writing;
    if (!self)
        co_return;
    // reload() rereads only the providers, so this field has to be set by hand once the write has
    // succeeded.
    featuresEnabled_ = value;
    QCoro::Task<> reloading = reload();
    co_await reloading;
}

QCoro::Task<> AiProviderSettingsController::setFeatureEnabled(AiFeature feature, bool value)
{
    const QPointer<AiProviderSettingsController> self(this);
    QCoro::Task<> writing = setAiFeatureEnabled(store_, feature, value);
    co_await writing;
    if (!self)
        co_return;
    // Like the main switch, the feature flags are not part of reload() and are updated here.
    QMap<AiFeature, bool> features = features_;
    features.insert(feature, value);
    features_ = std::move(features);
    QCoro::Task<> reloading = reload();
    co_await reloading;
}

QCoro::Task<> AiProviderSettingsController::setProviderEnabled(AiProvider provider, bool value)
{
    const QPointer<AiProviderSettingsController> self(this);
    QCoro::Task<> writing = setAiProviderEnabled(store_, provider, value);
    co_await writing;
    if (!self)
        co_return;
    // No field to set first: the enabled flag belongs to the provider entries that reload() reads
    // again.
    QCoro::Task<> reloading = reload();
    co_await reloading;
}

// The texts are taken by value because the coroutine still needs them after the caller's own
// strings may be gone. The key is written first, so a key that cannot be stored ends the save
// before the models or the added list change.
QCoro::Task<ProviderSaveResult> AiProviderSettingsController::saveProvider(AiProvider provider, QString key,
                                                                           QString model, QString sttModel)
{
    const QPointer<AiProviderSettingsController> self(this);
    const std::shared_ptr<PreferencesStore> store = store_;
    const std::optional<QString> k = trimmedOrNone(key);
    // The handlers only record what happened, and the outcome is handled below them. C++ does not
    // allow co_await inside a catch block.
    std::optional<VaultProblem> vaultProblem;
    bool keyFailed = false;
    try {
        QCoro::Task<> writing = setAiApiKey(store, provider, k);
        co_await writing;
    } catch (const VaultUnavailableException& error) {
        vaultProblem = error.problem();
    } catch (...) {
        logFailure("ia: a chave não foi gravada: ", std::current_exception());
        keyFailed = true;
    }
    if (vaultProblem) {
        // The page shows the vault's notice from now on and keeps "Add provider" disabled.
        if (self) {
            // The exception already names the problem, so the status is set from it without
            // another probe.
            vaultStatus_ = VaultStatus{*vaultProblem};
            notifyIfMounted();
        }
        co_return ProviderSaveResult::vaultFailed;
    }
    if (keyFailed)
        co_return ProviderSaveResult::failed;

    bool failed = false;
    try {
        // These writes are not undone together: if the speech model fails, the model before it
        // stays stored and the provider is not added.
        QCoro::Task<> writingModel = setAiModel(store, provider, trimmedOrNone(model));
        co_await writingModel;
        QCoro::Task<> writingSttModel = setAiSttModel(store, provider, trimmedOrNone(sttModel));
        co_await writingSttModel;
        QCoro::Task<QList<AiProvider>> reading = aiAddedProviders(store);
        QList<AiProvider> added = co_await reading;
        // Only a new provider is switched on, so saving one that the user had disabled leaves it
        // disabled. The flag is written before the list, so a failure in between does not leave a
        // listed provider without its flag.
        if (!added.contains(provider)) {
            QCoro::Task<> enabling = setAiProviderEnabled(store, provider, true);
            co_await enabling;
            // Last in the fallback order; the list never shrinks or reorders here.
            added << provider;
            QCoro::Task<> adding = setAiAddedProviders(store, added);
            co_await adding;
        }
    } catch (...) {
        logFailure("ia: o provedor não foi gravado: ", std::current_exception());
        failed = true;
    }
    // Also runs after a failed save, since some of the writes may have gone through and the page
    // should show them.
    if (self) {
        // What was stored is stored: a failing reread only leaves the page as it was.
        try {
            QCoro::Task<> reloading = reload();
            co_await reloading;
        } catch (...) {
            logFailure("ia: as configurações não foram lidas: ", std::current_exception());
        }
    }
    if (failed)
        co_return ProviderSaveResult::failed;
    // An empty key is a valid save: the models and the place in the list were still written, and
    // the result only tells the two cases apart.
    co_return k ? ProviderSaveResult::saved : ProviderSaveResult::keyRemoved;
}

QCoro::Task<AiFeatureSettings> AiProviderSettingsController::featureSettings(AiFeature feature)
{
    const std::shared_ptr<PreferencesStore> store = store_;
    QCoro::Task<std::optional<QString>> readingPrompt = aiFeaturePrompt(store, feature);
    const std::optional<QString> custom = co_await readingPrompt;
    QCoro::Task<QList<AiProviderConfig>> readingProviders = readProviders();
    const QList<AiProviderConfig> providers = co_await readingProviders;
    AiFeatureSettings settings;
    settings.feature = feature;
    for (const AiProviderConfig& config : providers) {
        if (!config.enabled)
            continue;
        // Applies to dictation only; for other features each enabled provider is a candidate.
        if (feature == AiFeature::speechToText && !aiProviderSupportsSpeech(config.provider))
            continue;
        settings.candidates << config.provider;
    }
    // Trimming serves only the blank test. The prompt is returned with its own spaces and line
    // breaks.
    settings.prompt = custom && !custom->trimmed().isEmpty() ? *custom : defaultAiFeaturePrompt(feature);
    QCoro::Task<std::optional<AiProvider>> readingChoice = aiFeatureProvider(store, feature);
    // Passed on as stored and not compared with the candidates, so it can name a provider that is
    // not among them.
    settings.provider = co_await readingChoice;
    co_return settings;
}

QCoro::Task<QStringList> AiProviderSettingsController::saveFeature(AiFeature feature, QString prompt,
                                                                   std::optional<AiProvider> provider)
{
    const QPointer<AiProviderSettingsController> self(this);
    const std::shared_ptr<PreferencesStore> store = store_;
    const QString trimmed = prompt.trimmed();
    // Blank text and the unchanged template both count as the default and are stored as none, so
    // the feature keeps following the built-in template.
    const bool isDefault = trimmed.isEmpty() || trimmed == defaultAiFeaturePrompt(feature).trimmed();
    const QStringList missing = isDefault ? QStringList() : missingPlaceholders(feature, prompt);
    // Refused before the first write, so the provider choice is not changed either.
    if (!missing.isEmpty())
        co_return missing;
    QCoro::Task<> choosing = setAiFeatureProvider(store, feature, provider);
    co_await choosing;
    if (feature != AiFeature::speechToText) {
        // A custom prompt is kept exactly as typed.
        QCoro::Task<> writing =
            setAiFeaturePrompt(store, feature, isDefault ? std::nullopt : std::optional<QString>(prompt));
        co_await writing;
    }
    // Only the reread depends on the controller. The writes are done by now, and the empty list
    // reports success either way.
    if (self) {
        QCoro::Task<> reloading = reload();
        co_await reloading;
    }
    co_return QStringList();
}

QCoro::Task<> AiProviderSettingsController::resetFeaturePrompt(AiFeature feature)
{
    const QPointer<AiProviderSettingsController> self(this);
    // With no stored prompt, featureSettings() falls back to the default.
    QCoro::Task<> removing = setAiFeaturePrompt(store_, feature, std::nullopt);
    co_await removing;
    if (!self)
        co_return;
    QCoro::Task<> reloading = reload();
    co_await reloading;
}

} // namespace orvanta
