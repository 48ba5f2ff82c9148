#pragma once
// SettingsController: the one holder of the current AppSettings. The root creates it (a factory
// product of the registry), seeds it with the start-up settings and asks it to reload whenever
// the stored settings may have changed; every screen reads state() and follows changed().
//
// Following a setting:
//     connect(&controller, &SettingsController::changed, this, [this](const AppSettings& s) {
//         setWeekFirstDay(s.weekFirstDay);
//     });
//
// Each input is a coroutine on the UI thread; awaiting it is optional (tests do). Reloads may
// overlap: only the newest publishes its result.
#include "settings/app_settings.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTime>
#include <functional>
#include <memory>

namespace orvanta {

class PreferencesStore;

// The start-up values, posted once by the root when it starts.
struct SettingsStarted {
    OvThemeMode themeMode = OvThemeMode::system;
    AppLanguages language = AppLanguages::english;
    OvThemeVariant lightVariant = OvThemeVariant::standard;
    OvThemeVariant darkVariant = OvThemeVariant::standard;
    TimeFormat timeFormat = TimeFormat::full;
    OvWeekFirstDay weekFirstDay = OvWeekFirstDay::sunday;
    OvFontFamily fontFamily = OvFontFamily::notoSans;
};

// Read everything again: on resume, on settings received from the account, at the scheduled
// theme's switch times, and after the settings dialog saved a page.
struct SettingsReloadRequested {};

// The user chose a colour (the editor's recent list) or changed the saved custom colours.
struct RecentColorsChanged {
    QStringList colors;
};
struct SavedColorsChanged {
    QStringList colors;
};

// What a full read keeps when the read of one of these values fails.
struct SettingsFallbacks {
    OvThemeVariant darkVariant = OvThemeVariant::standard;
    OvFontFamily fontFamily = OvFontFamily::notoSans;
    AppLanguages language = AppLanguages::english;
    OvThemeVariant lightVariant = OvThemeVariant::standard;
    OvThemeMode themeMode = OvThemeMode::system;
    TimeFormat timeFormat = TimeFormat::full;
    OvWeekFirstDay weekFirstDay = OvWeekFirstDay::sunday;
};

class SettingsController : public QObject {
    Q_OBJECT
public:
    // `now` is the local time of day the scheduled theme mode is worked out at (the system
    // clock when empty).
    explicit SettingsController(std::shared_ptr<PreferencesStore> preferences, std::function<QTime()> now = {},
                                QObject* parent = nullptr);
    ~SettingsController() override;

    const AppSettings& state() const { return state_; }
    const std::shared_ptr<PreferencesStore>& preferences() const { return preferences_; }

    // Emits the start-up format values at once, then reads everything with the start-up values
    // as fallbacks.
    QCoro::Task<> post(SettingsStarted input);
    // Reads everything with the current values as fallbacks.
    QCoro::Task<> post(SettingsReloadRequested input);
    // Shows the list at once, then stores it (a failed write is logged; the list stays shown
    // until the next reload reads the stored one).
    QCoro::Task<> post(RecentColorsChanged input);
    QCoro::Task<> post(SavedColorsChanged input);

    // The full read of the fifteen values, each guarded: a failing read logs one line and keeps
    // its fallback (the given ones for the first seven, the current values for the rest). Then
    // the settings are published with status loaded, unless a newer read started meanwhile.
    QCoro::Task<> loadAll(SettingsFallbacks fallbacks);

signals:
    // A new state, never one equal to the previous.
    void changed(const orvanta::AppSettings& settings);

private:
    void emitState(const AppSettings& next);
    QCoro::Task<> storeColors(bool recent, QStringList colors);

    std::shared_ptr<PreferencesStore> preferences_;
    std::function<QTime()> now_;
    AppSettings state_;
    std::shared_ptr<bool> alive_;
    quint64 latestLoad_ = 0;
    // Raised by each local colour change, so a read that started before it keeps the new list.
    quint64 recentColorsRevision_ = 0;
    quint64 savedColorsRevision_ = 0;
};

} // namespace orvanta
