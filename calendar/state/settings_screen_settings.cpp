/*
 * Reads the first weekday from the current settings state and turns the settings controller's
 * change signal into a plain callback.
 */
#include "calendar/state/settings_screen_settings.h"

#include "settings/settings_controller.h"

namespace orvanta {

OvWeekFirstDay SettingsScreenSettings::weekFirstDay() const
{
    return settings_->state().weekFirstDay;
}

ChangeSubscription SettingsScreenSettings::watch(std::function<void()> changed)
{
    // The controller is also the connection's context, so Qt drops the connection when the
    // controller is destroyed.
    const QMetaObject::Connection connection =
        QObject::connect(settings_.get(), &SettingsController::changed, settings_.get(),
                         [changed = std::move(changed)](const AppSettings&) { changed(); });
    return ChangeSubscription([connection] { QObject::disconnect(connection); });
}

} // namespace orvanta
