#pragma once
// Dictation in the event panel: the panel's dictation starter (registered with the dictation
// controller while the panel lives), the microphone button's offer, and putting the transcript
// into the title.
#include "ai/dictation/dictation_session.h"
#include "editor/ai_interpretation.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

class QWidget;

namespace orvanta {

class AiGate;
class DictationController;
class EventPanel;
class Transcriber;

struct PanelDictationServices {
    std::shared_ptr<DictationController> controller;
    std::shared_ptr<AiGate> gate;
    // A new recorder and a new transcriber for every dictation.
    std::function<std::shared_ptr<DictationRecorder>()> makeRecorder;
    std::function<std::shared_ptr<Transcriber>()> makeTranscriber;
    // Completes when the user may go on (the AI disclaimer the first time); none: nothing to show.
    std::function<QCoro::Task<>(QWidget* context)> ensureDisclaimer;
    // The provider-problem dialog; none: nothing to show.
    std::function<bool(QWidget* context, AiClientErrorKind kind)> showProviderProblem;
    // What the popover's settings button opens; none (as on this desktop, which has no microphone
    // privacy page): the button is not shown.
    std::function<void(DictationNotice)> openMicrophoneSettings;
};

// Registers the panel's dictation starter and its interpretation with the controller (cleared when
// the panel goes, unless a newer panel's took their place) and keeps the microphone button in step
// with the gate and the running dictation.
void attachPanelDictation(EventPanel* panel, PanelDictationServices services);

// The panel's dictation starter: while the panel is ready, dictation is ready and none runs, it
// shows the disclaimer when needed, records in the popover under the title and puts the
// transcript at the title's caret (within its length limit), or shows the provider problem.
QCoro::Task<> dictateTitle(EventPanel* panel, PanelDictationServices services);

} // namespace orvanta
