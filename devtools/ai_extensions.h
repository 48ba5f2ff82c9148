#pragma once
// The AI group: what the AI assistance is set to and can offer (the gate, the providers without
// their keys, the features, the open editor's interpretation, the running dictation, the
// dictation folder and the process's recorder and keyring counters), and the dictation and
// interpretation driven as the editor's buttons drive them.
#include "devtools/dev_harness.h"

#include <QJsonObject>
#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class AiGate;
class DictationController;
class PreferencesStore;
class SecretVault;
struct AiGateState;
struct EventPanelState;

struct AiDevServices {
    std::function<std::shared_ptr<AiGate>()> gate;
    std::function<std::shared_ptr<PreferencesStore>()> preferences;
    std::function<std::shared_ptr<DictationController>()> dictation;
    std::function<std::shared_ptr<SecretVault>()> vault;
    // Whether the main window has its calendar screen, and the open editor's state (null while
    // the window has no editor).
    std::function<bool()> hasCalendarScreen;
    std::function<const EventPanelState*()> panel;
    // The dictation folder's path (it may not exist).
    std::function<QString()> dictationFolder;
    // How long "dictate" and "interpret" let the app work before answering.
    int dictateSettleMs = 400;
    int interpretSettleMs = 200;
};

// The developer AI base URL of this process: ORVANTA_DEV_AI_BASE_URL when it is set (also when
// empty), else none.
std::optional<QString> devAiBaseUrl();

// {"parse", "dictationFeature", "dictation", "recorder"}.
QJsonObject aiGateDevState(const AiGateState& state);
// The editor's state as the AI state shows it.
QJsonObject aiPanelDevState(const EventPanelState& state);
// The AI state: eleven entries; an API key shows only as whether one is stored.
QCoro::Task<QJsonObject> aiDevState(std::shared_ptr<AiDevServices> services);

// Registers "ai", "gate", "dictate" and "interpret", each behind the guard.
void registerAiDevExtensions(DevExtensionRegistry& registry, AiDevServices services);

} // namespace orvanta
