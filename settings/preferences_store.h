#pragma once
// PreferencesStore: the application's typed access to its settings. It owns the value texts and
// the defaults of every key (settings/preference_keys.h names them), sends the AI providers' API
// keys to the secret vault, and tells the settings sync once after every local write of a synced
// key. It keeps no state: any number of stores may exist, all see the same values.
//
// Reading a setting:   auto store = registry.get<PreferencesStore>();
//                      const OvWeekFirstDay first = co_await store->readWeekFirstDay();
// Every reader maps a missing or unusable stored text to the key's default and never fails for
// it; only a failing preferences file (PreferencesError) or a list holding a non-text item
// (PreferenceListError) reaches the caller, who logs it and keeps a fallback. Writers complete
// once the value is in the file. Screens that follow settings read AppSettings from the
// SettingsController instead of reading here.
//
// Every operation is a coroutine on the UI thread; keep the store alive until it completes.
#include "design/theme/ov_font_family.h"
#include "design/theme/ov_theme_mode.h"
#include "design/theme/ov_theme_variant.h"
#include "design/pickers/ov_week_first_day.h"
#include "l10n/app_languages.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orvanta {

class PreferencesBackend;
class SecretStore;
class SyncedSettingSink;

// A stored JSON array that holds an item that is not a text.
class PreferenceListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ScrollingOptions {
    bool hideFloatingButtons = false;
    bool hideAppBar = false;
    bool operator==(const ScrollingOptions&) const = default;
};

struct ToolbarLayout {
    QStringList actions;
    QStringList hidden;
    bool keepInMenu = false;
    QStringList menuOrder;
    bool operator==(const ToolbarLayout&) const = default;
};

// The default layouts: the editor bar without actions, the account bar with "sync".
ToolbarLayout editorBarDefaultLayout();
ToolbarLayout accountBarDefaultLayout();

// A JSON array of strings: absent, not JSON or not an array gives the empty list; an item that
// is not a text throws PreferenceListError.
QStringList decodeStringList(const std::optional<QString>& text);
// The list as a compact JSON array of strings.
QString encodeStringList(const QStringList& list);
// decodeStringList, keeping only "#RRGGBB" entries with upper-case digits, each once, in order.
QStringList cleanColorList(const std::optional<QString>& text);

// The accepted values of the two default reminders and their fallbacks.
inline constexpr int defaultReminderMinutesFallback = 10;
inline constexpr int defaultAllDayReminderDaysFallback = 1;
inline constexpr int allDayReminderTimeFallback = 480; // 08:00

class PreferencesStore {
public:
    // `changeSink` may be null while no settings sync exists: then nothing is announced.
    PreferencesStore(std::shared_ptr<SecretStore> vault, std::shared_ptr<PreferencesBackend> backend,
                     std::shared_ptr<SyncedSettingSink> changeSink);
    ~PreferencesStore();

    // The 27 keys that sync with the account, in their fixed order; every other key stays on the
    // device.
    static const QStringList& syncedKeys();
    static bool isSyncedKey(const QString& key);

    const std::shared_ptr<PreferencesBackend>& backend() const { return backend_; }

    // --- General operations -------------------------------------------------------------------
    // Backend write, then (for a synced key) one notice to the settings sync. Never routes to the
    // vault: a secret's key is refused with SecretKeyRefused. A failed write sends no notice.
    QCoro::Task<> write(QString key, QString value);
    // "ai_api_key_" keys go to the vault, the others to the backend; no sync notice.
    QCoro::Task<> writeRouted(QString key, QString value);
    QCoro::Task<> removeRouted(QString key);
    // "ai_api_key_" keys read the vault (none when it fails), the others the backend.
    QCoro::Task<std::optional<QString>> readRouted(QString key);
    // The AI settings' writers: routed, then the sync notice for a synced key.
    QCoro::Task<> writeAiSetting(QString key, QString value);
    QCoro::Task<> removeAiSetting(QString key);
    // Developer builds only: points every AI provider at one base URL. None changes nothing; an
    // empty text removes the five "ai_api_base_url_" keys, any other text stores it under all
    // five (through the AI-setting writers).
    QCoro::Task<> overrideAiBaseUrls(std::optional<QString> baseUrl);
    // Tells the settings sync that the key changed on this device.
    QCoro::Task<> notifySyncedChange(QString key);

    // --- Typed readers (missing or unusable texts give the defaults noted) ---------------------
    // none while not set; a name that matches no mode gives system.
    QCoro::Task<std::optional<OvThemeMode>> readThemeMode();
    QCoro::Task<OvThemeVariant> readLightThemeVariant(); // standard
    QCoro::Task<OvThemeVariant> readDarkThemeVariant();  // standard
    QCoro::Task<OvFontFamily> readFontFamily();          // notoSans
    // The stored language, none when not set or naming no language.
    QCoro::Task<std::optional<AppLanguages>> readStoredAppLanguage();
    // The stored language, else the first supported preferred locale, else the locale name,
    // else english.
    QCoro::Task<AppLanguages> readAppLanguage(QList<Locale> preferredLocales, QString localeName);
    QCoro::Task<AppLanguages> readAppLanguage(); // with the system's locales
    QCoro::Task<TimeFormat> readTimeFormat();        // full
    QCoro::Task<OvWeekFirstDay> readWeekFirstDay();  // sunday; the whole text must match
    // none = no reminder ("none"); 0, 5, 10, 15, 30, 60, 120 or 1440, else 10.
    QCoro::Task<std::optional<int>> readDefaultReminderMinutes();
    // none = no reminder ("none"); 0, 1 or 2, else 1.
    QCoro::Task<std::optional<int>> readDefaultAllDayReminderDays();
    // Minutes after midnight, 0..1439, else 480.
    QCoro::Task<int> readAllDayReminderTime();
    // true unless "false".
    QCoro::Task<bool> readRemindOnThisDevice();
    // true only for "true".
    QCoro::Task<bool> readNotificationsAsked();
    QCoro::Task<ScrollingOptions> readScrollingOptions();
    // Actions: the default's when the key is absent, else the stored list (unreadable: empty).
    QCoro::Task<ToolbarLayout> readToolbarLayout(QString actionsKey, ToolbarLayout defaultLayout, QString hiddenKey,
                                                 QString keepInMenuKey, QString menuOrderKey);
    QCoro::Task<ToolbarLayout> readEditorBarLayout();
    QCoro::Task<ToolbarLayout> readAccountBarLayout();
    // cleanColorList of the stored list.
    QCoro::Task<QStringList> readRecentColors();
    QCoro::Task<QStringList> readSavedColors();
    // none before the first export or when the stored text is not a moment.
    QCoro::Task<std::optional<QDateTime>> readLastExportAt();

    // --- Typed writers (each through write(), so synced keys are announced) -------------------
    QCoro::Task<> writeThemeMode(OvThemeMode mode);
    QCoro::Task<> writeLightThemeVariant(OvThemeVariant variant);
    QCoro::Task<> writeDarkThemeVariant(OvThemeVariant variant);
    QCoro::Task<> writeFontFamily(OvFontFamily family);
    QCoro::Task<> writeAppLanguage(AppLanguages language);
    QCoro::Task<> writeTimeFormat(TimeFormat format);
    QCoro::Task<> writeWeekFirstDay(OvWeekFirstDay day);
    // The number as decimal text, "none" for none.
    QCoro::Task<> writeOptionalInt(QString key, std::optional<int> value);
    QCoro::Task<> writeDefaultReminderMinutes(std::optional<int> minutes);
    QCoro::Task<> writeDefaultAllDayReminderDays(std::optional<int> days);
    // 0..1439; other values throw std::invalid_argument.
    QCoro::Task<> writeAllDayReminderTime(int minuteOfDay);
    QCoro::Task<> writeRemindOnThisDevice(bool on);
    // Stores "true" under "notifications_asked".
    QCoro::Task<> markNotificationsAsked();
    // The moment in UTC, ISO-8601 with milliseconds ("2026-03-14T09:00:00.000Z").
    QCoro::Task<> writeLastExportAt(QDateTime moment);
    // The lists as given (JSON arrays of strings); they are cleaned when read.
    QCoro::Task<> writeRecentColors(QStringList colors);
    QCoro::Task<> writeSavedColors(QStringList colors);

private:
    std::shared_ptr<SecretStore> vault_;
    std::shared_ptr<PreferencesBackend> backend_;
    std::shared_ptr<SyncedSettingSink> changeSink_;
};

} // namespace orvanta
