#pragma once
// The edit-copy-and-save holders of the settings pages that write only when the user presses
// the dialog's update button (appearance, formats, events). A controller loads the page value
// (making it both the stored and the edited value), applies edits to the copy, and on save
// writes only the fields that differ, one after the other. A load never overwrites an edit or
// a running save; after close() nothing that completes later changes the state.
//
//     controller.load();                                   // reads in the background
//     controller.edit([](FormatSettings v) { v.weekFirstDay = OvWeekFirstDay::monday; return v; });
//     controller.save();                                   // writes "week_first_day" only
//
// The dialog handles the three controllers as one list through the non-template base, which
// also carries the change signal.
#include "design/theme/ov_font_family.h"
#include "design/theme/ov_theme_mode.h"
#include "design/theme/ov_theme_variant.h"
#include "design/pickers/ov_week_first_day.h"
#include "events/event_reminder.h"
#include "l10n/app_languages.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class PreferencesStore;
struct AppSettings;

enum class SettingsSaveStatus { ready, saving, saved, failed };
QString enumName(SettingsSaveStatus status);

template <class V>
struct SettingsPageState {
    std::optional<V> stored; // as last loaded or saved
    std::optional<V> value;  // being edited
    SettingsSaveStatus status = SettingsSaveStatus::ready;
    int saveCount = 0; // raised by one at the end of every save attempt

    // A value is present and differs from the stored one (a value without a stored one counts).
    bool isModified() const { return value.has_value() && value != stored; }
    SettingsPageState copyWith(SettingsSaveStatus newStatus, std::optional<std::optional<V>> newStored = std::nullopt,
                               std::optional<std::optional<V>> newValue = std::nullopt) const
    {
        SettingsPageState next = *this;
        next.status = newStatus;
        if (newStored)
            next.stored = *newStored;
        if (newValue)
            next.value = *newValue;
        return next;
    }
    bool operator==(const SettingsPageState&) const = default;
};

// What every page controller tells the dialog, whatever its value type.
class SettingsPageNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool hasValue() const = 0;
    virtual bool hasStored() const = 0;
    virtual bool isModified() const = 0;
    virtual SettingsSaveStatus status() const = 0;
    virtual int saveCount() const = 0;
    // The stored value is an AppearanceSettings (the appearance page).
    virtual bool isAppearance() const { return false; }

    virtual QCoro::Task<> load() = 0;
    virtual QCoro::Task<> save() = 0;
    // value = stored, status ready, for a page that has a stored value and is not saving.
    virtual void dropChanges() = 0;
    // After this, completions change nothing (the dialog closed).
    virtual void close() = 0;
    bool isClosed() const { return closed_; }

signals:
    // A new state (never one equal to the previous).
    void stateChanged();

protected:
    bool closed_ = false;
};

// The log lines of a failed page read or write (the failure's type name after the text).
void logReadFailure(std::exception_ptr failure);
void logWriteFailure(std::exception_ptr failure);

template <class V>
class SettingsPageController : public SettingsPageNotifier {
public:
    using Value = V;
    using State = SettingsPageState<V>;

    explicit SettingsPageController(QObject* parent = nullptr) : SettingsPageNotifier(parent) {}
    ~SettingsPageController() override { *alive_ = false; }

    const State& state() const { return state_; }

    bool hasValue() const override { return state_.value.has_value(); }
    bool hasStored() const override { return state_.stored.has_value(); }
    bool isModified() const override { return state_.isModified(); }
    SettingsSaveStatus status() const override { return state_.status; }
    int saveCount() const override { return state_.saveCount; }

    QCoro::Task<> load() override
    {
        if (state_.status == SettingsSaveStatus::saving || state_.isModified())
            co_return;
        const std::shared_ptr<bool> alive = alive_;
        std::optional<V> read;
        try {
            QCoro::Task<V> reading = readValue();
            read = co_await reading;
        } catch (...) {
            logReadFailure(std::current_exception());
            co_return;
        }
        if (!*alive || closed_)
            co_return;
        // An edit or a save that came in during the read wins.
        if (state_.status == SettingsSaveStatus::saving || state_.isModified())
            co_return;
        State next = state_;
        next.stored = read;
        next.value = read;
        next.status = SettingsSaveStatus::ready;
        setState(next);
    }

    // value = change(value), status ready; nothing without a value or while saving.
    void edit(const std::function<V(V)>& change)
    {
        if (!state_.value || state_.status == SettingsSaveStatus::saving)
            return;
        State next = state_;
        next.value = change(*state_.value);
        next.status = SettingsSaveStatus::ready;
        setState(next);
    }

    QCoro::Task<> save() override
    {
        if (!state_.stored || !state_.value || state_.status == SettingsSaveStatus::saving ||
            *state_.value == *state_.stored)
            co_return;
        const std::shared_ptr<bool> alive = alive_;
        const V stored = *state_.stored;
        const V value = *state_.value;
        setState(state_.copyWith(SettingsSaveStatus::saving));
        bool saved = true;
        try {
            QCoro::Task<> writing = writeValue(stored, value);
            co_await writing;
        } catch (...) {
            saved = false;
            logWriteFailure(std::current_exception());
        }
        if (!*alive || closed_)
            co_return;
        State next = state_;
        if (saved)
            next.stored = value;
        next.status = saved ? SettingsSaveStatus::saved : SettingsSaveStatus::failed;
        next.saveCount = state_.saveCount + 1;
        setState(next);
    }

    void dropChanges() override
    {
        if (!state_.stored || state_.status == SettingsSaveStatus::saving)
            return;
        State next = state_;
        next.value = state_.stored;
        next.status = SettingsSaveStatus::ready;
        setState(next);
    }

    void close() override { closed_ = true; }

protected:
    // The page value as it stands now.
    virtual QCoro::Task<V> readValue() = 0;
    // Writes the fields of `value` that differ from `stored`, in the page's order; a failure ends
    // the write (the fields before it stay written).
    virtual QCoro::Task<> writeValue(V stored, V value) = 0;

private:
    void setState(const State& next)
    {
        if (next == state_)
            return;
        state_ = next;
        emit stateChanged();
    }

    State state_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// --- The three page values ------------------------------------------------------------------

struct AppearanceSettings {
    OvThemeMode themeMode = OvThemeMode::system;
    OvThemeVariant lightVariant = OvThemeVariant::standard;
    OvThemeVariant darkVariant = OvThemeVariant::standard;
    AppLanguages language = AppLanguages::english;
    OvFontFamily font = OvFontFamily::notoSans;
    bool operator==(const AppearanceSettings&) const = default;
};

struct FormatSettings {
    TimeFormat timeFormat = TimeFormat::full;
    OvWeekFirstDay weekFirstDay = OvWeekFirstDay::sunday;
    bool operator==(const FormatSettings&) const = default;
};

struct EventDefaults {
    EventReminder timedReminder;
    EventReminder allDayReminder;
    int allDayReminderMinute = 480;
    bool remindOnThisDevice = true;
    bool operator==(const EventDefaults&) const = default;
};

using AppSettingsReader = std::function<AppSettings()>;

class AppearancePageController final : public SettingsPageController<AppearanceSettings> {
public:
    // `localeLanguage` gives the language that stands in when the settings hold none (the
    // dialog's remembered locale resolved).
    AppearancePageController(std::shared_ptr<PreferencesStore> preferences, AppSettingsReader settings,
                             std::function<AppLanguages()> localeLanguage, QObject* parent = nullptr);
    bool isAppearance() const override { return true; }

protected:
    QCoro::Task<AppearanceSettings> readValue() override;
    QCoro::Task<> writeValue(AppearanceSettings stored, AppearanceSettings value) override;

private:
    std::shared_ptr<PreferencesStore> preferences_;
    AppSettingsReader settings_;
    std::function<AppLanguages()> localeLanguage_;
};

class FormatsPageController final : public SettingsPageController<FormatSettings> {
public:
    FormatsPageController(std::shared_ptr<PreferencesStore> preferences, AppSettingsReader settings,
                          QObject* parent = nullptr);

protected:
    QCoro::Task<FormatSettings> readValue() override;
    QCoro::Task<> writeValue(FormatSettings stored, FormatSettings value) override;

private:
    std::shared_ptr<PreferencesStore> preferences_;
    AppSettingsReader settings_;
};

// How the events page hands the remind-on-this-device switch over: it is stored, the reminders
// are re-planned and the notification state refreshed by the notification state's owner.
using RemindOnThisDeviceSetter = std::function<QCoro::Task<>(bool on)>;

class EventDefaultsPageController final : public SettingsPageController<EventDefaults> {
public:
    EventDefaultsPageController(std::shared_ptr<PreferencesStore> preferences, RemindOnThisDeviceSetter remindHere,
                                QObject* parent = nullptr);

protected:
    QCoro::Task<EventDefaults> readValue() override;
    QCoro::Task<> writeValue(EventDefaults stored, EventDefaults value) override;

private:
    std::shared_ptr<PreferencesStore> preferences_;
    RemindOnThisDeviceSetter remindHere_;
};

} // namespace orvanta
