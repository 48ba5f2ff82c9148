#pragma once
// The window's view of the settings state: the first weekday, and a notice on every new state.
#include "calendar/state/calendar_screen_ports.h"

#include <memory>

namespace orvanta {

class SettingsController;

class SettingsScreenSettings final : public ScreenSettings {
public:
    explicit SettingsScreenSettings(std::shared_ptr<SettingsController> settings) : settings_(std::move(settings)) {}
    OvWeekFirstDay weekFirstDay() const override;
    ChangeSubscription watch(std::function<void()> changed) override;

private:
    std::shared_ptr<SettingsController> settings_;
};

} // namespace orvanta
