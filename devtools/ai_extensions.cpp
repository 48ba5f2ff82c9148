/*
 * Serves the "ai", "gate", "dictate" and "interpret" commands, with which a script reads the AI
 * state and drives dictation. Apart from "gate", which refreshes the gate and answers with that
 * alone, a successful command ends in aiDevState(), which collects preferences, gate, event panel,
 * dictation and counters into one JSON object. Dictation actions run detached, and a short pause
 * lets their effect show before the state is read. Keys and custom prompts are reported only as
 * present or absent.
 */
#include "devtools/ai_extensions.h"

#include "ai/ai_gate.h"
#include "ai/ai_preferences.h"
#include "ai/ai_provider.h"
#include "ai/dictation/audio_recorder.h"
#include "ai/dictation/dictation_controller.h"
#include "ai/dictation/dictation_session.h"
#include "ai/dictation/system_dictation_recorder.h"
#include "editor/event_panel_state.h"
#include "engine/type_names.h"
#include "settings/file_keychain_backend.h"
#include "settings/secret_vault.h"

#include <QCoroTimer>
#include <QDir>
#include <QJsonArray>
#include <chrono>

namespace orvanta {

namespace {

using Context = std::shared_ptr<AiDevServices>;

QJsonValue textOrNull(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// "MinutesBeforeReminder(minutes: 10)" -> "MinutesBeforeReminder".
QString typeNameOf(const QString& described)
{
    // Takes the text before the first parenthesis; a description without one is returned whole.
    return described.section(QLatin1Char('('), 0, 0);
}

QJsonArray dictationFolderEntries(const QString& folder)
{
    QJsonArray names;
    // An empty path has to stop here, because QDir takes it for the current directory and would
    // list that instead.
    if (folder.isEmpty())
        return names;
    const QDir dir(folder);
    if (!dir.exists())
        return names;
    // Hidden entries and subfolders are listed too, so that leftovers of any kind show up; sorting
    // by name keeps the order stable for a script.
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        names.append(name);
    return names;
}

// The figures come from static and free functions and not from the services, so they can be read
// without touching a vault or a recorder. A script that wants the effect of one action compares
// the values before and after it.
QJsonObject devCounters()
{
    const NullDictationRecorder::Counters& dictation = NullDictationRecorder::counters();
    return {{QStringLiteral("audioRecordersCreated"), audioRecordersCreated()},
            {QStringLiteral("realVaultConstructed"), SecretVault::constructedCount()},
            {QStringLiteral("realVaultCalls"), SecretVault::keychainCallCount()},
            // Only the macOS recorder asks the host for the microphone status; this build never does.
            {QStringLiteral("microphoneChannelCalls"), 0},
            {QStringLiteral("devVaultOperations"), FileKeychainBackend::operationCount()},
            {QStringLiteral("devDictation"),
             QJsonObject{{QStringLiteral("permissionRequests"), dictation.permissionRequests},
                         {QStringLiteral("starts"), dictation.starts},
                         {QStringLiteral("stops"), dictation.stops},
                         {QStringLiteral("disposes"), dictation.disposes},
                         {QStringLiteral("lastPath"), textOrNull(dictation.lastPath)}}}};
}

QCoro::Task<DevAnswer> aiHandler(Context context, DevParams)
{
    QCoro::Task<QJsonObject> reading = aiDevState(context);
    co_return devJsonAnswer(co_await std::move(reading));
}

// Waits for a fresh check of the gate, whereas "ai" reports the state the gate already holds. A
// script that has changed something the gate depends on calls this one first.
QCoro::Task<DevAnswer> gateHandler(Context context, DevParams)
{
    const std::shared_ptr<AiGate> gate = context->gate();
    QCoro::Task<AiGateState> refreshing = gate->refresh();
    const AiGateState state = co_await std::move(refreshing);
    co_return devJsonAnswer(aiGateDevState(state));
}

// Runs an action of the dictation on its own: a dictation may wait for the user for long.
void runAlone(QCoro::Task<> task)
{
    // The task is passed as a parameter and not captured: parameters are moved into the
    // coroutine's frame, while captures would die with the temporary lambda at the end of this
    // statement. The returned Task is dropped on purpose, as a QCoro coroutine starts at once and
    // runs on without its handle.
    [](QCoro::Task<> running) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (...) {
            // A dictation shows its own failures in its phase and notice.
        }
    }(std::move(task));
}

// The action defaults to "start", which needs that no dictation is active; "stop", "cancel" and
// "retry" need one that is. A refused or unknown action answers with an error straight away,
// without the pause and without the state.
QCoro::Task<DevAnswer> dictateHandler(Context context, DevParams params)
{
    const QString action = params.value(QStringLiteral("action"), QStringLiteral("start"));
    const std::shared_ptr<DictationController> controller = context->dictation();
    const std::shared_ptr<DictationSession> session = controller->active();
    if (action == QStringLiteral("start")) {
        if (session)
            co_return devErrorAnswer(QStringLiteral("um ditado já está em curso"));
        // The check above matters because toggle() is asked for here only to begin a dictation,
        // never while one is active.
        runAlone(controller->toggle());
    } else if (action == QStringLiteral("stop") || action == QStringLiteral("cancel")
               || action == QStringLiteral("retry")) {
        if (!session)
            co_return devErrorAnswer(QStringLiteral("nenhum ditado em curso"));
        // "cancel" is a plain call that is done when it returns, while stopping and starting are
        // coroutines and run detached. "retry" starts the same session again instead of creating
        // another.
        if (action == QStringLiteral("stop"))
            runAlone(session->stop());
        else if (action == QStringLiteral("cancel"))
            session->cancel();
        else
            runAlone(session->start());
    } else {
        co_return devErrorAnswer(
            QStringLiteral("ação de ditado desconhecida: \"%1\" (start, stop, cancel ou retry)").arg(action));
    }
    // The detached action may still be under way after this pause, so the answer shows the state
    // at that moment and not necessarily the outcome. A script waiting for a later phase asks "ai"
    // again.
    co_await QCoro::sleepFor(std::chrono::milliseconds(context->dictateSettleMs));
    QCoro::Task<QJsonObject> reading = aiDevState(context);
    co_return devJsonAnswer(co_await std::move(reading));
}

// Unlike "dictate", this waits until the interpretation has ended, and an exception from it passes
// on to the caller of the handler. The pause after it leaves time for follow-up work before the
// state is read.
QCoro::Task<DevAnswer> interpretHandler(Context context, DevParams)
{
    const std::shared_ptr<DictationController> controller = context->dictation();
    QCoro::Task<> interpreting = controller->interpret();
    co_await std::move(interpreting);
    co_await QCoro::sleepFor(std::chrono::milliseconds(context->interpretSettleMs));
    QCoro::Task<QJsonObject> reading = aiDevState(context);
    co_return devJsonAnswer(co_await std::move(reading));
}

} // namespace

std::optional<QString> devAiBaseUrl()
{
    // Checked separately because qEnvironmentVariable() alone returns an empty text for an unset
    // variable, which would then look like a given URL.
    if (!qEnvironmentVariableIsSet("ORVANTA_DEV_AI_BASE_URL"))
        return std::nullopt;
    return qEnvironmentVariable("ORVANTA_DEV_AI_BASE_URL");
}

QJsonObject aiGateDevState(const AiGateState& state)
{
    // Has three outcomes: null as long as there is no recorder check, the problem's name when the
    // check found one, and "available" otherwise.
    QJsonValue recorder;
    if (state.recorderCheck)
        recorder = state.recorderCheck->problem ? enumName(*state.recorderCheck->problem) : QStringLiteral("available");
    return {{QStringLiteral("parse"), state.parseEvent},
            {QStringLiteral("dictationFeature"), state.dictation},
            {QStringLiteral("dictation"), state.dictationReady()},
            {QStringLiteral("recorder"), recorder}};
}

// The reminder and the repeat are reduced to their type names, so reminders of 10 and of 30
// minutes before the event read the same here.
QJsonObject aiPanelDevState(const EventPanelState& state)
{
    return {{QStringLiteral("open"), state.status != PanelStatus::closed},
            {QStringLiteral("title"), state.draft.title},
            {QStringLiteral("aiStatus"), enumName(state.aiStatus)},
            {QStringLiteral("aiFailure"), state.aiFailure ? QJsonValue(enumName(*state.aiFailure)) : QJsonValue()},
            {QStringLiteral("aiFailureSerial"), state.aiFailureSerial},
            {QStringLiteral("start"), floatingIsoText(state.draft.start)},
            {QStringLiteral("end"), floatingIsoText(state.draft.end)},
            {QStringLiteral("allDay"), state.draft.allDay},
            {QStringLiteral("location"), textOrNull(state.draft.location)},
            {QStringLiteral("reminder"), typeNameOf(state.draft.reminder.toString())},
            {QStringLiteral("repeat"), typeNameOf(state.draft.repeat.toString())},
            {QStringLiteral("hasChanges"), state.hasUnsavedChanges()}};
}

// Reads the preferences first, one awaited call after another, and the panel, the dictation and
// the counters last. A preference changed meanwhile can therefore show in one part of the answer
// and not in another.
QCoro::Task<QJsonObject> aiDevState(std::shared_ptr<AiDevServices> services)
{
    const std::shared_ptr<PreferencesStore> store = services->preferences();
    const std::shared_ptr<AiGate> gate = services->gate();
    QJsonObject state;
    state.insert(QStringLiteral("gate"), aiGateDevState(gate->state()));
    QCoro::Task<bool> enabledAll = aiFeaturesEnabled(store);
    state.insert(QStringLiteral("aiEnabled"), co_await std::move(enabledAll));

    QJsonObject providers;
    QCoro::Task<QList<AiProvider>> adding = aiAddedProviders(store);
    const QList<AiProvider> added = co_await std::move(adding);
    // Only providers that were added are listed here, while "baseUrls" below covers them all, so
    // the developer's base URL can be checked for a provider nobody has added.
    for (const AiProvider provider : added) {
        QCoro::Task<bool> enabled = aiProviderEnabled(store, provider);
        const bool on = co_await std::move(enabled);
        // The key itself never leaves the vault's reader: only whether one is stored.
        QCoro::Task<std::optional<QString>> key = aiApiKey(store, provider);
        const std::optional<QString> stored = co_await std::move(key);
        QCoro::Task<std::optional<QString>> model = aiModel(store, provider);
        const std::optional<QString> chat = co_await std::move(model);
        QCoro::Task<std::optional<QString>> sttModel = aiSttModel(store, provider);
        const std::optional<QString> speech = co_await std::move(sttModel);
        // An empty stored key counts as no key.
        providers.insert(enumName(provider), QJsonObject{{QStringLiteral("enabled"), on},
                                                         {QStringLiteral("hasKey"), stored && !stored->isEmpty()},
                                                         {QStringLiteral("model"), textOrNull(chat)},
                                                         {QStringLiteral("sttModel"), textOrNull(speech)}});
    }
    state.insert(QStringLiteral("providers"), providers);

    QJsonObject baseUrls;
    for (const AiProvider provider : allAiProviders()) {
        QCoro::Task<std::optional<QString>> reading = aiBaseUrl(store, provider);
        baseUrls.insert(enumName(provider), textOrNull(co_await std::move(reading)));
    }
    state.insert(QStringLiteral("baseUrls"), baseUrls);

    QJsonObject features;
    for (const AiFeature feature : allAiFeatures()) {
        QCoro::Task<bool> enabled = aiFeatureEnabled(store, feature);
        const bool on = co_await std::move(enabled);
        QCoro::Task<std::optional<AiProvider>> choosing = aiFeatureProvider(store, feature);
        const std::optional<AiProvider> chosen = co_await std::move(choosing);
        QCoro::Task<std::optional<QString>> prompting = aiFeaturePrompt(store, feature);
        const std::optional<QString> prompt = co_await std::move(prompting);
        // A feature without a chosen provider gets null, and an empty prompt counts as no custom
        // prompt.
        features.insert(enumName(feature),
                        QJsonObject{{QStringLiteral("enabled"), on},
                                    {QStringLiteral("provider"), chosen ? QJsonValue(enumName(*chosen)) : QJsonValue()},
                                    {QStringLiteral("customPrompt"), prompt && !prompt->isEmpty()}});
    }
    state.insert(QStringLiteral("features"), features);
    QCoro::Task<bool> seen = aiDisclaimerSeen(store);
    state.insert(QStringLiteral("disclaimerSeen"), co_await std::move(seen));

    // The panel is asked for only while a calendar screen exists. The raw pointer is usable
    // because nothing from here to the end suspends, so the event loop can't delete the panel in
    // between; a co_await added before its use would break that.
    const EventPanelState* panel = services->hasCalendarScreen() ? services->panel() : nullptr;
    state.insert(QStringLiteral("panel"), panel ? QJsonValue(aiPanelDevState(*panel)) : QJsonValue());

    const std::shared_ptr<DictationController> controller = services->dictation();
    const std::shared_ptr<DictationSession> session = controller ? controller->active() : nullptr;
    // Null when there is no controller or no active dictation, which a script can tell from an
    // active one by this entry alone.
    state.insert(QStringLiteral("dictation"),
                 session ? QJsonValue(QJsonObject{
                               {QStringLiteral("phase"), enumName(session->phase())},
                               {QStringLiteral("notice"),
                                session->notice() ? QJsonValue(enumName(*session->notice())) : QJsonValue()},
                               {QStringLiteral("elapsedMs"), session->elapsedMs()}})
                         : QJsonValue());
    state.insert(QStringLiteral("dictationFolder"), dictationFolderEntries(services->dictationFolder()));
    const std::shared_ptr<SecretVault> vault = services->vault();
    // The type name shows which keychain implementation the vault works on, or "none" without a
    // vault.
    state.insert(QStringLiteral("ports"),
                 QJsonObject{{QStringLiteral("secureStorage"),
                              vault ? shortTypeName(typeid(vault->keychain())) : QStringLiteral("none")}});
    state.insert(QStringLiteral("counters"), devCounters());
    co_return state;
}

void registerAiDevExtensions(DevExtensionRegistry& registry, AiDevServices services)
{
    // The four commands share this one context, so they work on the same services and settle
    // times.
    const Context context = std::make_shared<AiDevServices>(std::move(services));
    registry.registerNamed(QStringLiteral("ai"), bindDevHandler(context, aiHandler));
    registry.registerNamed(QStringLiteral("gate"), bindDevHandler(context, gateHandler));
    registry.registerNamed(QStringLiteral("dictate"), bindDevHandler(context, dictateHandler));
    registry.registerNamed(QStringLiteral("interpret"), bindDevHandler(context, interpretHandler));
}

} // namespace orvanta
