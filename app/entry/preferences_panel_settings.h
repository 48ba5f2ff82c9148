/*
 * Adapts the preferences store to the interface the event panel reads through, so code using that
 * interface needs no knowledge of the store.
 */
#pragma once
// The event panel's settings, read from the preferences store.
#include "editor/panel_reminder_settings.h"

#include <memory>

namespace orvanta {

class PreferencesStore;

class PreferencesPanelSettings final : public PanelReminderSettings {
public:
    explicit PreferencesPanelSettings(std::shared_ptr<PreferencesStore> store);

    QCoro::Task<std::optional<int>> readDefaultReminderMinutes() override;
    QCoro::Task<std::optional<int>> readDefaultAllDayReminderDays() override;
    QCoro::Task<int> readAllDayReminderTime() override;

private:
    // Shared, because a running read holds its own reference.
    std::shared_ptr<PreferencesStore> store_;
};

} // namespace orvanta
