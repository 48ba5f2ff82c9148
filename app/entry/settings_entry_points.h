#pragma once
// The running app's ways into the settings dialog: the File menu's "Settings…", Control+, on the
// window, and the services a dialog needs from the registry.
#include "settings/dialog/settings_section.h"

#include <functional>

class QWidget;

namespace orvanta {

class ServiceRegistry;
class SettingsController;

// Opens the settings dialog over `context`'s window at `section` (nothing while one is open).
void openSettingsFrom(QWidget* context, ServiceRegistry& registry, SettingsController* settings,
                      SettingsSectionId section = SettingsSectionId::appearance);

} // namespace orvanta
