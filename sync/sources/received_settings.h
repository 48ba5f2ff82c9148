#pragma once
// The running application's settings state follows the settings that the sync side writes: every
// key announced by the settings source makes the state read the stored settings again, so a theme,
// language or first weekday received from another device shows at once.
#include <QMetaObject>

namespace orvanta {

class SettingsController;
class SettingsSyncSource;

// Connects the source's announcements to a reload of the state; ends when either object goes.
QMetaObject::Connection followReceivedSettings(SettingsSyncSource& source, SettingsController& settings);

} // namespace orvanta
