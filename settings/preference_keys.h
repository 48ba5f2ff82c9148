#pragma once
// Every preference key of the application, in one place. Values are texts (see PreferencesStore
// for each key's value texts and defaults); nobody else spells a key.
#include <QString>
#include <QStringList>

namespace orvanta::preference_keys {

// Appearance and formats (synced with the account).
inline constexpr char themeMode[] = "theme_mode";
inline constexpr char lightThemeVariant[] = "light_theme_variant";
inline constexpr char darkThemeVariant[] = "dark_theme_variant";
inline constexpr char fontFamily[] = "font_family";
inline constexpr char appLanguage[] = "app_language";
inline constexpr char timeFormat[] = "time_format";
inline constexpr char weekFirstDay[] = "week_first_day";
inline constexpr char scrollingHideFloatingButtons[] = "scrolling_hide_floating_buttons";
inline constexpr char scrollingHideAppBar[] = "scrolling_hide_app_bar";

// Reminders: the defaults of new events and the all-day reminder time (synced); whether this
// device shows reminders and whether the notification permission was asked (this device only).
inline constexpr char defaultReminderMinutes[] = "default_reminder_minutes";
inline constexpr char defaultAllDayReminderDays[] = "default_all_day_reminder_days";
inline constexpr char allDayReminderTime[] = "all_day_reminder_time";
inline constexpr char remindOnThisDevice[] = "remind_on_this_device";
inline constexpr char notificationsAsked[] = "notifications_asked";

// Toolbars (synced; read only).
inline constexpr char editorBarActions[] = "editor_bar_actions";
inline constexpr char editorBarHidden[] = "editor_bar_hidden";
inline constexpr char editorBarKeepInMenu[] = "editor_bar_keep_in_menu";
inline constexpr char editorBarMenuOrder[] = "editor_bar_menu_order";
inline constexpr char accountBarActions[] = "account_bar_actions";
inline constexpr char accountBarHidden[] = "account_bar_hidden";
inline constexpr char accountBarKeepInMenu[] = "account_bar_keep_in_menu";
inline constexpr char accountBarMenuOrder[] = "account_bar_menu_order";

// The user's event colours (synced): JSON arrays of "#RRGGBB".
inline constexpr char recentColors[] = "recent_colors";
inline constexpr char savedColors[] = "saved_colors";

// Backups (this device): the UTC ISO-8601 moment of the last export.
inline constexpr char lastExportAt[] = "last_export_at";

// AI assistance. Feature and provider keys end in the feature's or provider's name.
inline constexpr char aiFeaturesEnabled[] = "ai_features_enabled";           // synced
inline constexpr char aiFeatureEnabledPrefix[] = "ai_feature_enabled_";      // synced
inline constexpr char aiFeaturePromptPrefix[] = "ai_feature_prompt_";        // synced
inline constexpr char aiFeatureProviderPrefix[] = "ai_feature_provider_";    // this device
inline constexpr char aiDisclaimerSeen[] = "ai_disclaimer_seen";
inline constexpr char aiAddedProviders[] = "ai_added_providers";
inline constexpr char aiProviderEnabledPrefix[] = "ai_provider_enabled_";
inline constexpr char aiApiKeyPrefix[] = "ai_api_key_";                      // kept in the secret vault
inline constexpr char aiModelPrefix[] = "ai_model_";
inline constexpr char aiSttModelPrefix[] = "ai_stt_model_";
inline constexpr char aiApiBaseUrlPrefix[] = "ai_api_base_url_";             // developer harness only
// The names that complete the AI keys, in their order.
inline constexpr const char* aiFeatureNames[] = {"speechToText", "parseEvent"};
inline constexpr const char* aiProviderNames[] = {"openai", "openrouter", "groq", "mistral", "anthropic"};

// The calendar (this device): the view ("day", "week", "month") and the remembered hour of the
// time grid (0..23).
inline constexpr char desktopView[] = "desktop_view";
inline constexpr char desktopScrollHour[] = "desktop_scroll_hour";
// The window layout keys: "desktop_" + "window_bounds", "sidebar_width", "sidebar_visible",
// "inspector_width", "inspector_visible" (formed by the window layout store).
inline constexpr char desktopPrefix[] = "desktop_";

} // namespace orvanta::preference_keys
