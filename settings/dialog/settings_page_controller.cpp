/*
 * Supplies the reading and writing behind the three pages; the template base in the header calls
 * readValue() from load() and writeValue() from save(), and owns the state around them. Appearance
 * and formats read from a settings snapshot, while the event defaults are read from the store one
 * by one. Writes go field by field, each awaited before the next, and skip fields equal to the
 * stored copy. An exception is left to travel up to the base, which logs it and, for a save, sets
 * the failed status.
 */
#include "settings/dialog/settings_page_controller.h"

#include "engine/type_names.h"
#include "settings/app_settings.h"
#include "settings/preferences_store.h"
#include "settings/settings_log.h"

namespace orvanta {

QString enumName(SettingsSaveStatus status)
{
    switch (status) {
    case SettingsSaveStatus::ready:
        return QStringLiteral("ready");
    case SettingsSaveStatus::saving:
        return QStringLiteral("saving");
    case SettingsSaveStatus::saved:
        return QStringLiteral("saved");
    case SettingsSaveStatus::failed:
        return QStringLiteral("failed");
    }
    // Reached only by a value outside the enum. Without a default case, compilers can warn when a
    // new status is not handled above.
    return {};
}

void logReadFailure(std::exception_ptr failure)
{
    // Only the failure's type name is logged, not its message. load() then leaves the page state
    // as it was.
    qCWarning(lcSettings).noquote() << QStringLiteral("configurações: falha ao ler uma seção: ") +
                                           errorTypeName(failure);
}

void logWriteFailure(std::exception_ptr failure)
{
    qCWarning(lcSettings).noquote() << QStringLiteral("configurações: falha ao gravar uma seção: ") +
                                           errorTypeName(failure);
}

namespace {

// The reads and writes take everything by value: a controller closed and gone while they wait
// leaves them nothing to touch.

std::optional<int> reminderMinutes(const EventReminder& reminder)
{
    // Any other kind of reminder gives no number, and the store is then handed an empty optional.
    // A reminder of 15 minutes before gives 15; one counted in days gives nothing here.
    if (const auto* minutes = reminder.as<MinutesBeforeReminder>())
        return minutes->minutes;
    return std::nullopt;
}

std::optional<int> reminderDays(const EventReminder& reminder)
{
    if (const auto* days = reminder.as<DaysBeforeReminder>())
        return days->days;
    return std::nullopt;
}

QCoro::Task<> writeAppearance(std::shared_ptr<PreferencesStore> store, AppearanceSettings stored,
                              AppearanceSettings value)
{
    // `stored` is the baseline for each comparison, not a fresh read of the store. Suppose theme
    // mode and font both changed and the font write throws: the theme mode stays written, but
    // save() keeps the old baseline, so the next save writes both again.
    if (value.themeMode != stored.themeMode) {
        QCoro::Task<> write = store->writeThemeMode(value.themeMode);
        co_await write;
    }
    if (value.lightVariant != stored.lightVariant) {
        QCoro::Task<> write = store->writeLightThemeVariant(value.lightVariant);
        co_await write;
    }
    if (value.darkVariant != stored.darkVariant) {
        QCoro::Task<> write = store->writeDarkThemeVariant(value.darkVariant);
        co_await write;
    }
    if (value.language != stored.language) {
        QCoro::Task<> write = store->writeAppLanguage(value.language);
        co_await write;
    }
    if (value.font != stored.font) {
        QCoro::Task<> write = store->writeFontFamily(value.font);
        co_await write;
    }
}

// Both values are copies in the coroutine's frame, so edits or the end of the controller cannot
// alter a write under way. If only the time format differs, one write is made.
QCoro::Task<> writeFormats(std::shared_ptr<PreferencesStore> store, FormatSettings stored, FormatSettings value)
{
    if (value.timeFormat != stored.timeFormat) {
        QCoro::Task<> write = store->writeTimeFormat(value.timeFormat);
        co_await write;
    }
    if (value.weekFirstDay != stored.weekFirstDay) {
        QCoro::Task<> write = store->writeWeekFirstDay(value.weekFirstDay);
        co_await write;
    }
}

QCoro::Task<EventDefaults> readEventDefaults(std::shared_ptr<PreferencesStore> store)
{
    // All four fields are replaced before the value is returned. If any read throws, the partly
    // filled copy is dropped, so the page never shows a mix of read values and struct defaults.
    EventDefaults defaults;
    QCoro::Task<std::optional<int>> minutes = store->readDefaultReminderMinutes();
    // The counterpart of reminderMinutes(): the store keeps a plain optional number and the page a
    // reminder, so both directions must change together. The days below pair with reminderDays()
    // in the same way.
    defaults.timedReminder = minutesReminderOrNone(co_await minutes);
    QCoro::Task<std::optional<int>> days = store->readDefaultAllDayReminderDays();
    defaults.allDayReminder = daysReminderOrNone(co_await days);
    QCoro::Task<int> minute = store->readAllDayReminderTime();
    defaults.allDayReminderMinute = co_await minute;
    QCoro::Task<bool> remindHere = store->readRemindOnThisDevice();
    defaults.remindOnThisDevice = co_await remindHere;
    co_return defaults;
}

QCoro::Task<> writeEventDefaults(std::shared_ptr<PreferencesStore> store, RemindOnThisDeviceSetter remindHere,
                                 EventDefaults stored, EventDefaults value)
{
    if (value.timedReminder != stored.timedReminder) {
        // Changing from a reminder to none also counts as a difference, and passes an empty
        // optional so that the old number does not stay.
        QCoro::Task<> write = store->writeDefaultReminderMinutes(reminderMinutes(value.timedReminder));
        co_await write;
    }
    if (value.allDayReminder != stored.allDayReminder) {
        QCoro::Task<> write = store->writeDefaultAllDayReminderDays(reminderDays(value.allDayReminder));
        co_await write;
    }
    if (value.allDayReminderMinute != stored.allDayReminderMinute) {
        QCoro::Task<> write = store->writeAllDayReminderTime(value.allDayReminderMinute);
        co_await write;
    }
    // Comes after the other writes, so the reminder values are already stored when the setter
    // re-plans. If an earlier write throws, the switch is not touched. If the switch is unchanged,
    // the setter is not called, even when reminder values were written.
    if (value.remindOnThisDevice != stored.remindOnThisDevice) {
        // An empty std::function tests false; calling it would throw and fail the save.
        if (remindHere) {
            QCoro::Task<> write = remindHere(value.remindOnThisDevice);
            co_await write;
        } else {
            // Without the notification state (tests of the page alone) the switch is only stored.
            QCoro::Task<> write = store->writeRemindOnThisDevice(value.remindOnThisDevice);
            co_await write;
        }
    }
}

} // namespace

// --- appearance ------------------------------------------------------------------------------

AppearancePageController::AppearancePageController(std::shared_ptr<PreferencesStore> preferences,
                                                   AppSettingsReader settings,
                                                   std::function<AppLanguages()> localeLanguage, QObject* parent)
    : SettingsPageController(parent),
      preferences_(std::move(preferences)),
      settings_(std::move(settings)),
      localeLanguage_(std::move(localeLanguage))
{
}

QCoro::Task<AppearanceSettings> AppearancePageController::readValue()
{
    // The snapshot is taken once, so all fields come from the same settings. Nothing is awaited in
    // this method, so the controller cannot go away between its uses of members.
    const AppSettings current = settings_();
    AppearanceSettings value;
    value.themeMode = current.themeMode.value_or(OvThemeMode::system);
    value.lightVariant = current.lightVariant.value_or(OvThemeVariant::standard);
    value.darkVariant = current.darkVariant.value_or(OvThemeVariant::standard);
    value.language = current.language ? *current.language
                                      : (localeLanguage_ ? localeLanguage_() : AppLanguages::english);
    value.font = current.fontFamily.value_or(OvFontFamily::notoSans);
    co_return value;
}

QCoro::Task<> AppearancePageController::writeValue(AppearanceSettings stored, AppearanceSettings value)
{
    // This method is not a coroutine itself: it copies the store pointer into the frame of
    // writeAppearance() and returns that task, so the write needs nothing of the controller
    // afterwards. The other writeValue() methods do the same.
    return writeAppearance(preferences_, stored, value);
}

// --- formats ---------------------------------------------------------------------------------

FormatsPageController::FormatsPageController(std::shared_ptr<PreferencesStore> preferences,
                                             AppSettingsReader settings, QObject* parent)
    : SettingsPageController(parent), preferences_(std::move(preferences)), settings_(std::move(settings))
{
}

QCoro::Task<FormatSettings> FormatsPageController::readValue()
{
    const AppSettings current = settings_();
    // The braces fill the fields in declaration order, so reordering FormatSettings would break
    // this line. Only the time format needs a default here; the first weekday is taken over as the
    // settings give it.
    co_return FormatSettings{current.timeFormat.value_or(TimeFormat::full), current.weekFirstDay};
}

QCoro::Task<> FormatsPageController::writeValue(FormatSettings stored, FormatSettings value)
{
    return writeFormats(preferences_, stored, value);
}

// --- events ----------------------------------------------------------------------------------

EventDefaultsPageController::EventDefaultsPageController(std::shared_ptr<PreferencesStore> preferences,
                                                         RemindOnThisDeviceSetter remindHere, QObject* parent)
    : SettingsPageController(parent), preferences_(std::move(preferences)), remindHere_(std::move(remindHere))
{
}

QCoro::Task<EventDefaults> EventDefaultsPageController::readValue()
{
    // Reads the store directly, so each load sees what was last written there, whoever wrote it.
    // The dialog state relies on this when it reloads the page after a notification change.
    return readEventDefaults(preferences_);
}

QCoro::Task<> EventDefaultsPageController::writeValue(EventDefaults stored, EventDefaults value)
{
    // The setter is copied along with the store pointer, so it can still be called if the
    // controller is destroyed while an earlier field is being written.
    return writeEventDefaults(preferences_, remindHere_, stored, value);
}

} // namespace orvanta
