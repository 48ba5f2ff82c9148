// The preferences store: every key's readings (missing, unusable, valid), the value texts its
// writers store, list decoding, the settings-sync notices and the routing of secrets.
#include "settings/preference_keys.h"
#include "settings/preferences_store.h"

#include "tests/support/preferences_fakes.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <functional>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::PreferencesFixture;

// These overloads print a reading for comparison. A plain int must not be passed to them: it
// converts to bool more readily than to an optional, so 480 would print as "true". Readers that
// give an int use QString::number instead.
QString text(std::optional<int> value)
{
    return value ? QString::number(*value) : QStringLiteral("none");
}
QString text(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
QString text(const QStringList& list)
{
    // The bar between items keeps ["a", "b"] apart from ["ab"]. An empty list and a list of one
    // empty text both print as "[]".
    return QLatin1Char('[') + list.join(QLatin1Char('|')) + QLatin1Char(']');
}
// The printed order is actions, hidden, keepInMenu, menuOrder. A layout with the action "sync" and
// the menu order b, a prints as "[sync][][false][b|a]".
QString text(const ToolbarLayout& layout)
{
    return text(layout.actions) + text(layout.hidden) + QLatin1Char('[') + text(layout.keepInMenu) + QLatin1Char(']')
        + text(layout.menuOrder);
}

// One reading: the key's stored text (none: absent) and what its reader gives, printed.
struct Reading {
    const char* key;
    // No value means the key is absent, which a reader may treat differently from a stored empty
    // text.
    std::optional<QString> stored;
    QString expected;
};

using Reader = std::function<QString(PreferencesStore&)>;

// Runs the reader once for each reading, with one key stored at most. The other keys a reader
// looks at are absent, so they show their defaults in the expected text.
void expectReadings(const Reader& reader, std::initializer_list<Reading> readings)
{
    for (const Reading& reading : readings) {
        // A new fixture each time keeps a value stored for one reading out of the next.
        PreferencesFixture f;
        // Goes straight into the backend's map and past the writers, which is how texts that no
        // writer would produce get there.
        if (reading.stored)
            f.backend->values.insert(QString::fromLatin1(reading.key), *reading.stored);
        EXPECT_EQ(reader(*f.store), reading.expected)
            << reading.key << " = " << reading.stored.value_or(QStringLiteral("<absent>")).toStdString();
    }
}

const std::optional<QString> absent;
// Decodes UTF-8, which the "ü" in the list test needs.
QString s(const char* value)
{
    return QString::fromUtf8(value);
}

// Enum texts are matched with case, and for these keys, apart from the first weekday, a prefix up
// to the last dot is ignored.
TEST(PreferencesStore, AppearanceAndFormatKeysReadTheirDefaultsForMissingAndUnusableTexts)
{
    expectReadings(
        [](PreferencesStore& p) {
            // The theme mode has two kinds of fallback: an absent key gives no value, while a
            // stored text that matches nothing gives "system". A caller can so tell a user who
            // never chose from one whose stored choice is unreadable. "x.y.light" reads as
            // "light", and "Dark" matches nothing.
            const auto mode = testing::waitForTask(p.readThemeMode());
            return mode ? enumName(*mode) : QStringLiteral("not set");
        },
        {{"theme_mode", absent, s("not set")},
         {"theme_mode", s("dusk"), s("system")},
         {"theme_mode", s(""), s("system")},
         {"theme_mode", s("Dark"), s("system")},
         {"theme_mode", s("dark"), s("dark")},
         {"theme_mode", s("OvThemeMode.scheduled"), s("scheduled")},
         {"theme_mode", s("x.y.light"), s("light")}});
    // Here absent and unknown texts both give "standard", so the reader returns a plain value and
    // no optional.
    expectReadings([](PreferencesStore& p) { return enumName(testing::waitForTask(p.readLightThemeVariant())); },
                   {{"light_theme_variant", absent, s("standard")},
                    {"light_theme_variant", s("neon"), s("standard")},
                    {"light_theme_variant", s("ocean"), s("ocean")},
                    {"light_theme_variant", s("OvThemeVariant.sage"), s("sage")}});
    // "Midnight" falls back because of the exact match; no attempt is made to lower its case.
    expectReadings([](PreferencesStore& p) { return enumName(testing::waitForTask(p.readDarkThemeVariant())); },
                   {{"dark_theme_variant", absent, s("standard")},
                    {"dark_theme_variant", s("Midnight"), s("standard")},
                    {"dark_theme_variant", s("moss"), s("moss")}});
    expectReadings([](PreferencesStore& p) { return enumName(testing::waitForTask(p.readFontFamily())); },
                   {{"font_family", absent, s("notoSans")},
                    {"font_family", s("comicSans"), s("notoSans")},
                    {"font_family", s("OvFontFamily.manrope"), s("manrope")},
                    {"font_family", s("ibmPlexSans"), s("ibmPlexSans")}});
    expectReadings(
        [](PreferencesStore& p) {
            // Unlike the theme mode, an unknown language counts as not set, which lets the choice
            // fall through to the platform's languages. The spelling "brazillianPortuguese" is the
            // stored text itself: with another spelling in the code, files that hold it would no
            // longer match.
            const auto language = testing::waitForTask(p.readStoredAppLanguage());
            return language ? appLanguageName(*language) : QStringLiteral("not set");
        },
        {{"app_language", absent, s("not set")},
         {"app_language", s("klingon"), s("not set")},
         {"app_language", s("AppLanguages.esperanto"), s("esperanto")},
         {"app_language", s("brazillianPortuguese"), s("brazillianPortuguese")}});
    expectReadings([](PreferencesStore& p) { return timeFormatName(testing::waitForTask(p.readTimeFormat())); },
                   {{"time_format", absent, s("full")},
                    {"time_format", s("12h"), s("full")},
                    {"time_format", s("half"), s("half")},
                    {"time_format", s("TimeFormat.half"), s("half")}});
    // The first weekday matches the whole text only, case included.
    expectReadings([](PreferencesStore& p) { return enumName(testing::waitForTask(p.readWeekFirstDay())); },
                   {{"week_first_day", absent, s("sunday")},
                    {"week_first_day", s("Monday"), s("sunday")},
                    {"week_first_day", s("OvWeekFirstDay.monday"), s("sunday")},
                    {"week_first_day", s("monday"), s("monday")},
                    {"week_first_day", s("sunday"), s("sunday")}});
    // One reader covers two keys and prints two flags, the floating buttons first. "truefalse"
    // means that the stored key changed its own flag and left the other at its default. Just the
    // exact text "true" turns a flag on; "TRUE" and "yes" do not.
    expectReadings([](PreferencesStore& p) {
        const ScrollingOptions o = testing::waitForTask(p.readScrollingOptions());
        return text(o.hideFloatingButtons) + text(o.hideAppBar);
    },
                   {{"scrolling_hide_floating_buttons", absent, s("falsefalse")},
                    {"scrolling_hide_floating_buttons", s("yes"), s("falsefalse")},
                    {"scrolling_hide_floating_buttons", s("true"), s("truefalse")},
                    {"scrolling_hide_app_bar", s("TRUE"), s("falsefalse")},
                    {"scrolling_hide_app_bar", s("true"), s("falsetrue")}});
}

TEST(PreferencesStore, ReminderAndDeviceKeysReadTheirDefaultsForMissingAndUnusableTexts)
{
    // The word "none" is a valid stored choice and gives an empty optional, which is different
    // from an absent key and its default of 10. The check is not a plain range: 7 is refused
    // although 5 and 120 are accepted.
    expectReadings([](PreferencesStore& p) { return text(testing::waitForTask(p.readDefaultReminderMinutes())); },
                   {{"default_reminder_minutes", absent, s("10")},
                    {"default_reminder_minutes", s("none"), s("none")},
                    {"default_reminder_minutes", s("None"), s("10")},
                    {"default_reminder_minutes", s("7"), s("10")},
                    {"default_reminder_minutes", s("abc"), s("10")},
                    {"default_reminder_minutes", s("0"), s("0")},
                    {"default_reminder_minutes", s("5"), s("5")},
                    {"default_reminder_minutes", s("120"), s("120")},
                    {"default_reminder_minutes", s("1440"), s("1440")},
                    {"default_reminder_minutes", s("1441"), s("10")}});
    // 0, 1 and 2 days fit, with 1 as the default. Both neighbours of that range, -1 and 3, fall
    // back to the default and are not moved to the nearest allowed value.
    expectReadings([](PreferencesStore& p) { return text(testing::waitForTask(p.readDefaultAllDayReminderDays())); },
                   {{"default_all_day_reminder_days", absent, s("1")},
                    {"default_all_day_reminder_days", s("none"), s("none")},
                    {"default_all_day_reminder_days", s("3"), s("1")},
                    {"default_all_day_reminder_days", s("-1"), s("1")},
                    {"default_all_day_reminder_days", s("0"), s("0")},
                    {"default_all_day_reminder_days", s("2"), s("2")}});
    // Minutes since midnight: 480 is 8:00, 545 is 9:05 and 1439 is 23:59. 1440 would be the next
    // midnight and is refused. A clock text such as "8:00" is no number and gives the default as
    // well, which happens to be the same time.
    expectReadings([](PreferencesStore& p) { return QString::number(testing::waitForTask(p.readAllDayReminderTime())); },
                   {{"all_day_reminder_time", absent, s("480")},
                    {"all_day_reminder_time", s("-1"), s("480")},
                    {"all_day_reminder_time", s("1440"), s("480")},
                    {"all_day_reminder_time", s("8:00"), s("480")},
                    {"all_day_reminder_time", s("0"), s("0")},
                    {"all_day_reminder_time", s("1439"), s("1439")},
                    {"all_day_reminder_time", s("545"), s("545")}});
    // The default is on, so just the exact "false" turns it off, and damaged texts leave the
    // reminders on.
    expectReadings([](PreferencesStore& p) { return text(testing::waitForTask(p.readRemindOnThisDevice())); },
                   {{"remind_on_this_device", absent, s("true")},
                    {"remind_on_this_device", s("no"), s("true")},
                    {"remind_on_this_device", s("False"), s("true")},
                    {"remind_on_this_device", s("false"), s("false")}});
    // The other way round from the flag above: the default is off and the exact "true" is needed.
    expectReadings([](PreferencesStore& p) { return text(testing::waitForTask(p.readNotificationsAsked())); },
                   {{"notifications_asked", absent, s("false")},
                    {"notifications_asked", s("yes"), s("false")},
                    {"notifications_asked", s("true"), s("true")}});
    expectReadings(
        [](PreferencesStore& p) {
            // A moment stored with an offset comes back in UTC, so 10:00 at +01:00 prints as 09:00
            // with a "Z". An unreadable date counts as no export at all.
            const auto moment = testing::waitForTask(p.readLastExportAt());
            return moment ? moment->toString(Qt::ISODateWithMs) : QStringLiteral("never");
        },
        {{"last_export_at", absent, s("never")},
         {"last_export_at", s("yesterday"), s("never")},
         {"last_export_at", s("2026-03-14T09:00:00.000Z"), s("2026-03-14T09:00:00.000Z")},
         {"last_export_at", s("2026-03-14T10:00:00+01:00"), s("2026-03-14T09:00:00.000Z")}});
}

TEST(PreferencesStore, ToolbarAndColourKeysReadTheirDefaultsForMissingAndUnusableTexts)
{
    // The default action "sync" applies to an absent key alone. A stored "[]" is a user's empty
    // bar and stays empty, and so does a text that is not JSON. The reader does not take hidden
    // actions out of the action list: with "sync" hidden, it stands in both lists.
    expectReadings([](PreferencesStore& p) { return text(testing::waitForTask(p.readAccountBarLayout())); },
                   {{"account_bar_actions", absent, s("[sync][][false][]")},
                    {"account_bar_actions", s("[]"), s("[][][false][]")},
                    {"account_bar_actions", s("sync"), s("[][][false][]")},
                    {"account_bar_actions", s("[\"sync\",\"photo\"]"), s("[sync|photo][][false][]")},
                    {"account_bar_hidden", s("[\"sync\"]"), s("[sync][sync][false][]")},
                    {"account_bar_keep_in_menu", s("true"), s("[sync][][true][]")},
                    {"account_bar_keep_in_menu", s("1"), s("[sync][][false][]")},
                    {"account_bar_menu_order", s("[\"b\",\"a\"]"), s("[sync][][false][b|a]")}});
    // This bar has no default actions, so the absent key prints empty lists. "{}" is valid JSON
    // but not an array, and reads as an empty list too.
    expectReadings([](PreferencesStore& p) { return text(testing::waitForTask(p.readEditorBarLayout())); },
                   {{"editor_bar_actions", absent, s("[][][false][]")},
                    {"editor_bar_actions", s("[\"ai\"]"), s("[ai][][false][]")},
                    {"editor_bar_hidden", s("{}"), s("[][][false][]")},
                    {"editor_bar_keep_in_menu", s("true"), s("[][][true][]")},
                    {"editor_bar_menu_order", s("[\"x\"]"), s("[][][false][x]")}});
    // Only upper-case "#RRGGBB", each once, in stored order.
    expectReadings([](PreferencesStore& p) { return text(testing::waitForTask(p.readRecentColors())); },
                   {{"recent_colors", absent, s("[]")},
                    {"recent_colors", s("not json"), s("[]")},
                    {"recent_colors", s("\"#AABBCC\""), s("[]")},
                    {"recent_colors", s("[\"#aabbcc\",\"#AABBCC\",\"#AABBCC\",\"red\",\"#AABBC\",\"#112233\"]"),
                     s("[#AABBCC|#112233]")},
                    {"recent_colors", s("[\" #AABBCC\",\"#AABBCC \",\"#AABBCCDD\"]"), s("[]")}});
    expectReadings([](PreferencesStore& p) { return text(testing::waitForTask(p.readSavedColors())); },
                   {{"saved_colors", absent, s("[]")},
                    {"saved_colors", s("[\"#0000FF\",\"#FF0000\"]"), s("[#0000FF|#FF0000]")}});
}

// The order of choice is the stored language, then the preferred locales in turn, then the
// system's locale name, and English at the end. The steps share one fixture, so each builds on
// what was stored before.
TEST(PreferencesStore, AppLanguageFallsBackToThePlatformLanguages)
{
    PreferencesFixture f;
    // Chinese matches no language here and is passed over, which lets the second entry win. The
    // German locale name is not reached while a preferred locale matches.
    const QList<Locale> preferred{Locale(QStringLiteral("zh")), Locale(QStringLiteral("pt"), QStringLiteral("BR"))};
    EXPECT_EQ(testing::waitForTask(f.store->readAppLanguage(preferred, QStringLiteral("de_DE.UTF-8"))),
              AppLanguages::brazillianPortuguese);
    // With no match among the preferred locales the locale name decides; its country and encoding
    // do not get in the way.
    EXPECT_EQ(testing::waitForTask(f.store->readAppLanguage({Locale(QStringLiteral("zh"))}, QStringLiteral("de_DE.UTF-8"))),
              AppLanguages::deutsch);
    // "C" names no language, so English is what is left.
    EXPECT_EQ(testing::waitForTask(f.store->readAppLanguage({}, QStringLiteral("C"))), AppLanguages::english);
    // A stored name that matches no language counts as not set.
    f.backend->values.insert(QStringLiteral("app_language"), QStringLiteral("klingon"));
    EXPECT_EQ(testing::waitForTask(f.store->readAppLanguage({}, QStringLiteral("it_IT"))), AppLanguages::italian);
    f.backend->values.insert(QStringLiteral("app_language"), QStringLiteral("japanese"));
    // The stored language now has a match and wins over both the preferred list and the Italian
    // locale name.
    EXPECT_EQ(testing::waitForTask(f.store->readAppLanguage(preferred, QStringLiteral("it_IT"))), AppLanguages::japanese);
}

// Two outcomes are kept apart: a text that is not an array gives an empty list, while an array
// with an item of another kind throws.
TEST(PreferencesStore, ListsDecodeOnlyArraysOfTextsAndFailOnOtherItems)
{
    struct Row {
        std::optional<QString> stored;
        QStringList expected;
    };
    // Decoding keeps empty texts, repeats and order; picking out valid items is left to the
    // readers built on it. A comma inside an item does not split it.
    const Row rows[] = {
        {absent, {}},
        {s(""), {}},
        {s("[1"), {}},
        {s("{\"a\":\"b\"}"), {}},
        {s("\"text\""), {}},
        {s("null"), {}},
        {s("[]"), {}},
        {s("[\"a\",\"\",\"a\"]"), {s("a"), s(""), s("a")}},
        {s("[\"ü\",\"x,y\"]"), {s("ü"), s("x,y")}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(decodeStringList(row.stored), row.expected) << row.stored.value_or(s("<absent>")).toStdString();
    // Each of these is a well-formed array, and in the first a good text comes before the bad
    // item. No partial list is returned. The colour filter passes the error on and does not drop
    // the item as it drops a malformed colour text.
    for (const char* failing : {"[\"a\",1]", "[null]", "[[\"a\"]]", "[true]", "[{}]"}) {
        EXPECT_THROW(decodeStringList(s(failing)), PreferenceListError) << failing;
        EXPECT_THROW(cleanColorList(s(failing)), PreferenceListError) << failing;
    }
    // A stored list holding a number makes its reader fail, so the caller's fallback applies.
    PreferencesFixture f;
    // The valid colour in front of the number does not save the reading.
    f.backend->values.insert(s("saved_colors"), s("[\"#112233\",7]"));
    EXPECT_THROW(testing::waitForTask(f.store->readSavedColors()), PreferenceListError);
    f.backend->values.insert(s("editor_bar_hidden"), s("[7]"));
    // One failing list fails the whole layout, although the other three keys are merely absent.
    EXPECT_THROW(testing::waitForTask(f.store->readEditorBarLayout()), PreferenceListError);
    // The quote inside the second text shows that encoding escapes what decoding needs to read it
    // back.
    EXPECT_EQ(decodeStringList(encodeStringList({s("#112233"), s("a\"b")})), (QStringList{s("#112233"), s("a\"b")}));
}

TEST(PreferencesStore, SyncedKeysAreTheFixedOrderedSet)
{
    // Compared as a list, so order counts as well as content. A key added to the sync, removed or
    // moved needs the same change here.
    const QStringList expected{
        s("theme_mode"), s("light_theme_variant"), s("dark_theme_variant"), s("font_family"), s("app_language"),
        s("scrolling_hide_floating_buttons"), s("scrolling_hide_app_bar"), s("time_format"), s("week_first_day"),
        s("default_reminder_minutes"), s("default_all_day_reminder_days"), s("all_day_reminder_time"),
        s("ai_features_enabled"), s("ai_feature_enabled_speechToText"), s("ai_feature_prompt_speechToText"),
        s("ai_feature_enabled_parseEvent"), s("ai_feature_prompt_parseEvent"), s("editor_bar_actions"),
        s("editor_bar_hidden"), s("editor_bar_keep_in_menu"), s("editor_bar_menu_order"), s("account_bar_actions"),
        s("account_bar_hidden"), s("account_bar_keep_in_menu"), s("account_bar_menu_order"), s("recent_colors"),
        s("saved_colors")};
    EXPECT_EQ(PreferencesStore::syncedKeys(), expected);
    // Some of these look like synced keys: "ai_feature_provider_parseEvent" stays local although
    // the enabled and prompt keys of the same feature are synced. A check on the start of the name
    // would therefore not be enough.
    for (const char* local : {"remind_on_this_device", "notifications_asked", "last_export_at",
                              "ai_feature_provider_parseEvent", "ai_api_key_openai", "ai_disclaimer_seen",
                              "desktop_view", "desktop_scroll_hour", "desktop_window_bounds"})
        EXPECT_FALSE(PreferencesStore::isSyncedKey(s(local))) << local;
}

TEST(PreferencesStore, TypedWritersStoreTheValueTextsAndTellTheSyncOncePerSyncedWrite)
{
    // One writer call, the text it must leave under the key, and whether the settings sync must
    // hear of it.
    struct Row {
        const char* key;
        std::function<QCoro::Task<>(PreferencesStore&)> write;
        QString stored;
        bool synced;
    };
    // An empty optional is written as the word "none" and not by removing the key, because an
    // absent key would read as the default. The colour writer stores its list as given, lower case
    // included; the filter is on the reading side. The last row goes through the generic write.
    const Row rows[] = {
        {"theme_mode", [](PreferencesStore& p) { return p.writeThemeMode(OvThemeMode::scheduled); }, s("scheduled"), true},
        {"light_theme_variant", [](PreferencesStore& p) { return p.writeLightThemeVariant(OvThemeVariant::terracotta); },
         s("terracotta"), true},
        {"dark_theme_variant", [](PreferencesStore& p) { return p.writeDarkThemeVariant(OvThemeVariant::abyss); },
         s("abyss"), true},
        {"font_family", [](PreferencesStore& p) { return p.writeFontFamily(OvFontFamily::ibmPlexSans); },
         s("ibmPlexSans"), true},
        {"app_language", [](PreferencesStore& p) { return p.writeAppLanguage(AppLanguages::brazillianPortuguese); },
         s("brazillianPortuguese"), true},
        {"time_format", [](PreferencesStore& p) { return p.writeTimeFormat(TimeFormat::half); }, s("half"), true},
        {"week_first_day", [](PreferencesStore& p) { return p.writeWeekFirstDay(OvWeekFirstDay::monday); }, s("monday"),
         true},
        {"default_reminder_minutes", [](PreferencesStore& p) { return p.writeDefaultReminderMinutes(1440); }, s("1440"),
         true},
        {"default_reminder_minutes", [](PreferencesStore& p) { return p.writeDefaultReminderMinutes(std::nullopt); },
         s("none"), true},
        {"default_all_day_reminder_days", [](PreferencesStore& p) { return p.writeDefaultAllDayReminderDays(0); }, s("0"),
         true},
        {"default_all_day_reminder_days",
         [](PreferencesStore& p) { return p.writeDefaultAllDayReminderDays(std::nullopt); }, s("none"), true},
        {"all_day_reminder_time", [](PreferencesStore& p) { return p.writeAllDayReminderTime(1439); }, s("1439"), true},
        {"recent_colors", [](PreferencesStore& p) { return p.writeRecentColors({s("#aabbcc"), s("#112233")}); },
         s("[\"#aabbcc\",\"#112233\"]"), true},
        {"saved_colors", [](PreferencesStore& p) { return p.writeSavedColors({}); }, s("[]"), true},
        {"remind_on_this_device", [](PreferencesStore& p) { return p.writeRemindOnThisDevice(false); }, s("false"),
         false},
        {"notifications_asked", [](PreferencesStore& p) { return p.markNotificationsAsked(); }, s("true"), false},
        {"last_export_at",
         [](PreferencesStore& p) {
             // 10:00 at an offset of 3600 seconds is 09:00 UTC. The writer stores UTC with
             // milliseconds, a form that the reader of this key accepts.
             return p.writeLastExportAt(QDateTime(QDate(2026, 3, 14), QTime(10, 0), Qt::OffsetFromUTC, 3600));
         },
         s("2026-03-14T09:00:00.000Z"), false},
        {"desktop_view", [](PreferencesStore& p) { return p.write(s("desktop_view"), s("month")); }, s("month"), false},
    };
    for (const Row& row : rows) {
        // Starts with an empty backend and sink, so what they hold after the write comes from this
        // row alone.
        PreferencesFixture f;
        testing::waitForTask(row.write(*f.store));
        EXPECT_EQ(f.backend->values.value(s(row.key)), row.stored) << row.key;
        // Comparing the whole list catches a missing notice, a second one and one for another key.
        EXPECT_EQ(f.sink->keys, row.synced ? QStringList{s(row.key)} : QStringList{}) << row.key;
    }
    PreferencesFixture f;
    // 1440 and -1 are the values just outside 0 to 1439. The reader turns such a stored number
    // into the default, whereas the writer treats it as the caller's mistake and throws.
    EXPECT_THROW(testing::waitForTask(f.store->writeAllDayReminderTime(1440)), std::invalid_argument);
    EXPECT_THROW(testing::waitForTask(f.store->writeAllDayReminderTime(-1)), std::invalid_argument);
    // The range check comes before the backend is used, so a refused time leaves nothing behind.
    EXPECT_TRUE(f.backend->writes.isEmpty());
}

TEST(PreferencesStore, AFailedWriteSendsNoNoticeAndNoPathReachesTheSyncForAReceivedValue)
{
    PreferencesFixture f;
    // Makes the backend refuse this key. The notice has to follow a successful write, or the sync
    // would be told of a value that was never stored.
    f.backend->failingWrites.insert(s("time_format"));
    EXPECT_THROW(testing::waitForTask(f.store->writeTimeFormat(TimeFormat::half)), PreferencesError);
    EXPECT_TRUE(f.sink->keys.isEmpty());
    // Routed writes and removals (the way values from other devices are applied) announce nothing.
    testing::waitForTask(f.store->writeRouted(s("week_first_day"), s("monday")));
    // A notice here would offer a value that came from another device to the sync again as if it
    // were a local change.
    testing::waitForTask(f.store->removeRouted(s("week_first_day")));
    EXPECT_TRUE(f.sink->keys.isEmpty());
    // The AI settings' writers announce synced keys once and local ones never.
    testing::waitForTask(f.store->writeAiSetting(s("ai_feature_prompt_parseEvent"), s("Be brief")));
    // Removing a synced setting is a change too and is announced like a write, which is why the
    // key is expected twice below.
    testing::waitForTask(f.store->removeAiSetting(s("ai_feature_prompt_parseEvent")));
    testing::waitForTask(f.store->writeAiSetting(s("ai_model_groq"), s("whisper")));
    // The notifying call checks the key itself, so callers may pass a local key and nothing is
    // sent.
    testing::waitForTask(f.store->notifySyncedChange(s("ai_model_groq")));
    // The sink has collected since the start of the test, so this also confirms that the failed
    // and the routed changes left nothing in it.
    EXPECT_EQ(f.sink->keys, (QStringList{s("ai_feature_prompt_parseEvent"), s("ai_feature_prompt_parseEvent")}));
    // Without a settings sync nothing is announced and writes still work.
    auto backend = std::make_shared<testing::MemoryPreferencesBackend>();
    // A null sync is a supported setup: the store has to check for it before it announces a
    // change. The separate backend keeps this write apart from the fixture's.
    PreferencesStore unsynced(f.vault, backend, nullptr);
    testing::waitForTask(unsynced.writeTimeFormat(TimeFormat::half));
    EXPECT_EQ(backend->values.value(s("time_format")), s("half"));
}

// The store looks at the key to choose between the vault and the preferences, both for the routed
// calls and for the AI settings' calls.
TEST(PreferencesStore, SecretsGoToTheVaultAndNeverToThePreferences)
{
    PreferencesFixture f;
    const QString key = s("ai_api_key_openai");
    testing::waitForTask(f.store->writeRouted(key, s("sk-secret")));
    EXPECT_EQ(f.vault->values.value(key), s("sk-secret"));
    EXPECT_EQ(testing::waitForTask(f.store->readRouted(key)), s("sk-secret"));
    testing::waitForTask(f.store->writeAiSetting(s("ai_api_key_groq"), s("gsk-2")));
    EXPECT_TRUE(f.backend->values.isEmpty());
    // The secret's key is not even looked up in the preferences, so the vault is not a fallback
    // tried after them.
    EXPECT_TRUE(f.backend->reads.isEmpty());
    // A secret's change is not announced either, so its key does not reach the settings sync.
    EXPECT_TRUE(f.sink->keys.isEmpty());
    // The generic write refuses a secret's key, so it can never land in the plain file.
    EXPECT_THROW(testing::waitForTask(f.store->write(key, s("sk-other"))), SecretKeyRefused);
    // The refusal also sits in the backend, so code that holds the backend directly meets the same
    // rule as code that goes through the store.
    EXPECT_THROW(testing::waitForTask(f.store->backend()->write(key, s("sk-other"))), SecretKeyRefused);
    EXPECT_TRUE(f.backend->values.isEmpty());
    testing::waitForTask(f.store->removeAiSetting(key));
    EXPECT_FALSE(f.vault->values.contains(key));
    // A refusing keyring: changes fail with the vault's exception, reads give nothing.
    f.vault->values.insert(key, s("sk-kept"));
    f.vault->unavailable = true;
    // A failed change has to be reported, or the user would believe that the key was saved or
    // deleted.
    EXPECT_THROW(testing::waitForTask(f.store->writeRouted(key, s("sk-new"))), VaultUnavailableException);
    EXPECT_THROW(testing::waitForTask(f.store->removeRouted(key)), VaultUnavailableException);
    // For a reader, an unavailable vault looks the same as a missing key, although "sk-kept" is
    // still in it. Code that must tell the two apart cannot rely on this result.
    EXPECT_EQ(testing::waitForTask(f.store->readRouted(key)), std::nullopt);
    // Other AI keys are plain preferences.
    testing::waitForTask(f.store->writeRouted(s("ai_model_openai"), s("gpt")));
    // The vault is still unavailable at this point, so the write and the read can succeed only
    // through the preferences.
    EXPECT_EQ(testing::waitForTask(f.store->readRouted(s("ai_model_openai"))), s("gpt"));
}

// A value that cannot be used gives a default, but a read that fails throws. If the failure were
// turned into a default, the caller could not tell it from the user's own setting.
TEST(PreferencesStore, ReadFailuresReachTheCaller)
{
    PreferencesFixture f;
    f.backend->failingReads.insert(s("theme_mode"));
    f.backend->failingReads.insert(s("time_format"));
    f.backend->failingReads.insert(s("remind_on_this_device"));
    EXPECT_THROW(testing::waitForTask(f.store->readThemeMode()), PreferencesError);
    EXPECT_THROW(testing::waitForTask(f.store->readTimeFormat()), PreferencesError);
    // The flag would default to on. The exception keeps a device whose setting could not be read
    // from looking as if reminders had been left on.
    EXPECT_THROW(testing::waitForTask(f.store->readRemindOnThisDevice()), PreferencesError);
}

} // namespace
} // namespace orvanta
