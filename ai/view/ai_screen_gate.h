#pragma once
// The AI gate as the calendar window and the event panel see it: the window refreshes it (at
// start, after settings changes, when the panel opens), and the panel offers interpretation
// while the gate says it is available.
#include "calendar/state/calendar_screen_ports.h"

#include <memory>

namespace orvanta {

class AiGate;
class EventPanel;

class AiScreenGate final : public ScreenAiGate {
public:
    explicit AiScreenGate(std::shared_ptr<AiGate> gate);
    // Starts a read (or asks for one after the read in progress) without waiting for it.
    void refresh() override;

private:
    std::shared_ptr<AiGate> gate_;
};

// Keeps the panel's AI offer in step with the gate's published state, from now on for as long
// as the panel lives.
void followAiGate(const std::shared_ptr<AiGate>& gate, EventPanel* panel);

} // namespace orvanta
