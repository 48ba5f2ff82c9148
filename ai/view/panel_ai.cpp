#include "ai/view/panel_ai.h"

#include "ai/ui/ai_disclaimer.h"
#include "ai/ui/ai_provider_problem.h"
#include "editor/event_panel.h"

namespace orvanta {

void attachAiDialogs(EventPanel* panel, std::shared_ptr<PreferencesStore> store, std::function<void()> openAiSettings)
{
    EventPanelAiHooks hooks;
    hooks.ensureDisclaimer = [store](QWidget* context) { return ensureAiDisclaimer(context, store); };
    hooks.showProviderProblem = [openAiSettings](QWidget* context, AiClientErrorKind kind) {
        return showAiProviderProblem(context, kind, openAiSettings);
    };
    panel->setAiHooks(std::move(hooks));
}

} // namespace orvanta
