#pragma once
// The AI section as a page of the settings dialog. The dialog keeps the section's state (the
// settings controller) from the first time the section is shown until it closes, so leaving the
// section and coming back finds it as it was.
#include "settings/dialog/settings_dialog.h"

#include <memory>

namespace orvanta {

class AiGate;
class AiProviderSettingsController;
class SecretVault;

SettingsPageFactory aiSettingsPageFactory(std::shared_ptr<SecretVault> vault, std::shared_ptr<AiGate> gate);

// The controller the dialog keeps for its AI section (null before the section was shown).
AiProviderSettingsController* aiSettingsControllerOf(const SettingsDialog& dialog);

} // namespace orvanta
