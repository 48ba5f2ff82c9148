/*
 * Requests a settings reload for each changed key the sync source reports, whichever key it is.
 * The connection ends when either object is destroyed, or earlier through the returned handle.
 */
#include "sync/sources/received_settings.h"

#include "settings/settings_controller.h"
#include "sync/sources/settings_sync_source.h"

#include <QPointer>

namespace orvanta {

QMetaObject::Connection followReceivedSettings(SettingsSyncSource& source, SettingsController& settings) {
    const QPointer<SettingsController> state = &settings;
    return QObject::connect(&source, &SettingsSyncSource::changedKey, &settings, [state](const QString&) {
        if (state) state->post(SettingsReloadRequested{});  // runs on; the newest reload publishes
    });
}

} // namespace orvanta
