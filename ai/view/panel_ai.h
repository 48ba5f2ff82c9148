#pragma once
// The AI dialogs around the event panel's interpretation: the disclaimer before the first use on
// this computer, and the provider-problem dialog (whose button opens the AI settings) for the
// failures the user can fix there.
#include <functional>
#include <memory>

namespace orvanta {

class EventPanel;
class PreferencesStore;

void attachAiDialogs(EventPanel* panel, std::shared_ptr<PreferencesStore> store, std::function<void()> openAiSettings);

} // namespace orvanta
