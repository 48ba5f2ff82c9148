#include "ai/view/ai_screen_gate.h"

#include "ai/ai_gate.h"
#include "editor/event_panel.h"

namespace orvanta {

AiScreenGate::AiScreenGate(std::shared_ptr<AiGate> gate) : gate_(std::move(gate)) {}

void AiScreenGate::refresh()
{
    gate_->refresh();
}

void followAiGate(const std::shared_ptr<AiGate>& gate, EventPanel* panel)
{
    const std::weak_ptr<AiGate> weakGate = gate;
    const auto apply = [weakGate, panel] {
        const auto g = weakGate.lock();
        // Only interpretation follows the gate here; the dictation part of the offer is kept.
        EventPanelAiOffer offer = panel->aiOffer();
        offer.interpret = g && g->state().parseEvent;
        panel->setAiOffer(offer);
    };
    QObject::connect(gate.get(), &AiGate::stateChanged, panel, apply);
    apply();
}

} // namespace orvanta
