// The start-up settings with their defaults, the font warm-up and the font licences.
#include "app/startup/startup_font_warm_up.h"
#include "app/startup/startup_licences.h"
#include "app/startup/startup_settings.h"

#include "category_log_capture.h"
#include "settings/settings_controller.h"
#include "tests/support/preferences_fakes.h"
#include "tests/support/task_wait.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

// The preferences in memory; `fail` makes a key's read fail as a broken file would.
struct Prefs : testing::PreferencesFixture {
    // Writes the raw text straight into the backend, without the store's checks, so a test can
    // also plant names that the settings do not know.
    void set(const QString& key, const QString& value) { backend->values.insert(key, value); }
    // A stored value does not protect the key: the failing cases below store one first, and the
    // read fails all the same.
    void fail(const QString& key) { backend->failingReads.insert(key); }
    // Runs the asynchronous read to its end before returning. With both arguments left out there
    // is no platform language to fall back on, so only stored values and built-in defaults decide.
    StartupSettings read(QStringList preferredLocales = {}, QString localeName = {})
    {
        return testing::waitForTask(readStartupSettings(store, preferredLocales, localeName));
    }
};

TEST(StartupSettings, MissingValuesGiveTheDefaults)
{
    testing::ShellLogCapture log;
    Prefs prefs;
    const StartupSettings settings = prefs.read();
    // Comparing with a default-built object would pass whatever the defaults were, so the lines
    // after it pin down the values one by one.
    EXPECT_EQ(settings, StartupSettings{});
    EXPECT_EQ(settings.themeMode, OvThemeMode::system);
    EXPECT_EQ(settings.fontFamily, OvFontFamily::notoSans);
    EXPECT_EQ(settings.language, AppLanguages::english);
    EXPECT_EQ(settings.timeFormat, TimeFormat::full);
    EXPECT_EQ(settings.weekFirstDay, OvWeekFirstDay::sunday);
    EXPECT_TRUE(log.taken().isEmpty());
}

TEST(StartupSettings, StoredValuesAreRead)
{
    Prefs prefs;
    // The stored texts mix bare names with names carrying their type and a dot, such as
    // "OvThemeVariant.sky"; both forms must be understood.
    prefs.set(QStringLiteral("theme_mode"), QStringLiteral("scheduled"));
    prefs.set(QStringLiteral("light_theme_variant"), QStringLiteral("OvThemeVariant.sky"));
    prefs.set(QStringLiteral("dark_theme_variant"), QStringLiteral("amber"));
    prefs.set(QStringLiteral("font_family"), QStringLiteral("manrope"));
    prefs.set(QStringLiteral("app_language"), QStringLiteral("esperanto"));
    prefs.set(QStringLiteral("time_format"), QStringLiteral("TimeFormat.half"));
    prefs.set(QStringLiteral("week_first_day"), QStringLiteral("monday"));
    // The German and French locales are there to lose: a stored language takes precedence over
    // both.
    const StartupSettings settings = prefs.read({QStringLiteral("de-DE")}, QStringLiteral("fr_FR"));
    EXPECT_EQ(settings.themeMode, OvThemeMode::scheduled);
    EXPECT_EQ(settings.lightVariant, OvThemeVariant::sky);
    EXPECT_EQ(settings.darkVariant, OvThemeVariant::amber);
    EXPECT_EQ(settings.fontFamily, OvFontFamily::manrope);
    EXPECT_EQ(settings.language, AppLanguages::esperanto);
    EXPECT_EQ(settings.timeFormat, TimeFormat::half);
    EXPECT_EQ(settings.weekFirstDay, OvWeekFirstDay::monday);
    // The settings state's first input carries the same values.
    const SettingsStarted started = settings.started();
    EXPECT_EQ(started.themeMode, OvThemeMode::scheduled);
    EXPECT_EQ(started.language, AppLanguages::esperanto);
    EXPECT_EQ(started.lightVariant, OvThemeVariant::sky);
    EXPECT_EQ(started.darkVariant, OvThemeVariant::amber);
    EXPECT_EQ(started.timeFormat, TimeFormat::half);
    EXPECT_EQ(started.weekFirstDay, OvWeekFirstDay::monday);
    EXPECT_EQ(started.fontFamily, OvFontFamily::manrope);
}

TEST(StartupSettings, LanguageFallsBackToThePlatformLocales)
{
    Prefs prefs;
    // The list is tried in order before the locale name. "xx-YY" matches no language, "pt-BR"
    // does, and so "de_DE" is never used.
    EXPECT_EQ(prefs.read({QStringLiteral("xx-YY"), QStringLiteral("pt-BR")}, QStringLiteral("de_DE")).language,
              AppLanguages::brazillianPortuguese);
    // Nothing in the list matches, so the locale name decides. Its territory and encoding suffix
    // do not stop it from being recognised as German.
    EXPECT_EQ(prefs.read({QStringLiteral("xx-YY")}, QStringLiteral("de_DE.UTF-8")).language, AppLanguages::deutsch);
    EXPECT_EQ(prefs.read({}, QStringLiteral("xx")).language, AppLanguages::english);
}

TEST(StartupSettings, EachFailingGroupLogsOnceAndFallsBack)
{
    struct Case {
        const char* key;
        const char* line;
    };
    // Seven keys share five messages, because the two variants are read as one group and the two
    // formats as another.
    const Case cases[] = {
        {"theme_mode", "sementes: falha ao ler o tema: "},
        {"light_theme_variant", "sementes: falha ao ler as variantes do tema: "},
        {"dark_theme_variant", "sementes: falha ao ler as variantes do tema: "},
        {"font_family", "sementes: falha ao ler a fonte: "},
        {"app_language", "sementes: falha ao ler o idioma: "},
        {"time_format", "sementes: falha ao ler os formatos: "},
        {"week_first_day", "sementes: falha ao ler os formatos: "},
    };
    for (const Case& c : cases) {
        testing::ShellLogCapture log;
        Prefs prefs;
        // Each stored value differs from its default, so a fallback cannot be mistaken for a value
        // that was read.
        prefs.set(QStringLiteral("theme_mode"), QStringLiteral("dark"));
        prefs.set(QStringLiteral("light_theme_variant"), QStringLiteral("ocean"));
        prefs.set(QStringLiteral("dark_theme_variant"), QStringLiteral("wine"));
        prefs.set(QStringLiteral("font_family"), QStringLiteral("ibmPlexSans"));
        prefs.set(QStringLiteral("app_language"), QStringLiteral("french"));
        prefs.set(QStringLiteral("time_format"), QStringLiteral("half"));
        prefs.set(QStringLiteral("week_first_day"), QStringLiteral("monday"));
        const QString key = QString::fromLatin1(c.key);
        prefs.fail(key);
        const StartupSettings settings = prefs.read();
        // Comparing the whole list also proves that exactly one line was logged, even when the
        // failing key belongs to a group of two.
        EXPECT_EQ(log.taken(), QStringList{QString::fromUtf8(c.line) + QStringLiteral("PreferencesError")}) << c.key;
        auto failed = [&](const char* k) { return key == QLatin1String(k); };
        EXPECT_EQ(settings.themeMode, failed("theme_mode") ? OvThemeMode::system : OvThemeMode::dark) << c.key;
        // A light variant read before the dark read fails is kept; a failing light read leaves both standard.
        EXPECT_EQ(settings.lightVariant, failed("light_theme_variant") ? OvThemeVariant::standard : OvThemeVariant::ocean)
            << c.key;
        // The light variant is read first and its failure ends the group. The dark one then stays
        // standard although "wine" is stored and readable.
        EXPECT_EQ(settings.darkVariant,
                  failed("light_theme_variant") || failed("dark_theme_variant") ? OvThemeVariant::standard
                                                                                : OvThemeVariant::wine)
            << c.key;
        // The font and the language are each read on their own, so a failure in another group
        // leaves them as stored.
        EXPECT_EQ(settings.fontFamily, failed("font_family") ? OvFontFamily::notoSans : OvFontFamily::ibmPlexSans)
            << c.key;
        EXPECT_EQ(settings.language, failed("app_language") ? AppLanguages::english : AppLanguages::french) << c.key;
        // Likewise a time format read before the first weekday fails is kept.
        EXPECT_EQ(settings.timeFormat, failed("time_format") ? TimeFormat::full : TimeFormat::half) << c.key;
        // The same order rule applies here: when the time format cannot be read, the weekday is
        // not taken either, and Sunday stands although Monday is stored.
        EXPECT_EQ(settings.weekFirstDay,
                  failed("time_format") || failed("week_first_day") ? OvWeekFirstDay::sunday : OvWeekFirstDay::monday)
            << c.key;
    }
}

TEST(StartupSettings, UnknownStoredNamesReadAsTheirDefaultsWithoutALogLine)
{
    struct Case {
        const char* key;
        const char* stored;
        StartupSettings expected;
    };
    // Stored around them: dark mode, the midnight dark variant, Manrope, French, 12-hour clock, Monday.
    StartupSettings base;
    base.themeMode = OvThemeMode::dark;
    base.darkVariant = OvThemeVariant::midnight;
    base.fontFamily = OvFontFamily::manrope;
    base.language = AppLanguages::french;
    base.timeFormat = TimeFormat::half;
    base.weekFirstDay = OvWeekFirstDay::monday;
    // Works on a copy of the shared expectation, so each row states just the field that its stored
    // text affects and the other rows stay untouched.
    auto with = [&](auto change) {
        StartupSettings settings = base;
        change(settings);
        return settings;
    };
    // Only the part after the dot counts, so "x.ocean" still gives ocean whatever stands before
    // it. Case matters: "Dark" and "Monday" are unknown names and give the defaults.
    const Case cases[] = {
        {"theme_mode", "dusk", with([](StartupSettings& s) { s.themeMode = OvThemeMode::system; })},
        {"theme_mode", "OvThemeMode.scheduled", with([](StartupSettings& s) { s.themeMode = OvThemeMode::scheduled; })},
        {"theme_mode", "Dark", with([](StartupSettings& s) { s.themeMode = OvThemeMode::system; })},
        // An unknown light variant leaves the dark one as stored.
        {"light_theme_variant", "neon", with([](StartupSettings& s) { s.lightVariant = OvThemeVariant::standard; })},
        {"light_theme_variant", "x.ocean", with([](StartupSettings& s) { s.lightVariant = OvThemeVariant::ocean; })},
        {"dark_theme_variant", "neon", with([](StartupSettings& s) { s.darkVariant = OvThemeVariant::standard; })},
        {"font_family", "comicSans", with([](StartupSettings& s) { s.fontFamily = OvFontFamily::notoSans; })},
        // An unknown stored language counts as none stored: the platform's language (German here).
        {"app_language", "klingon", with([](StartupSettings& s) { s.language = AppLanguages::deutsch; })},
        {"app_language", "AppLanguages.esperanto", with([](StartupSettings& s) { s.language = AppLanguages::esperanto; })},
        {"time_format", "24h", with([](StartupSettings& s) { s.timeFormat = TimeFormat::full; })},
        {"week_first_day", "Monday", with([](StartupSettings& s) { s.weekFirstDay = OvWeekFirstDay::sunday; })},
    };
    for (const Case& c : cases) {
        testing::ShellLogCapture log;
        Prefs prefs;
        prefs.set(QStringLiteral("theme_mode"), QStringLiteral("dark"));
        prefs.set(QStringLiteral("dark_theme_variant"), QStringLiteral("midnight"));
        prefs.set(QStringLiteral("font_family"), QStringLiteral("manrope"));
        prefs.set(QStringLiteral("app_language"), QStringLiteral("french"));
        prefs.set(QStringLiteral("time_format"), QStringLiteral("half"));
        prefs.set(QStringLiteral("week_first_day"), QStringLiteral("monday"));
        // Comes last because it has to replace the value stored above under the same key.
        prefs.set(QString::fromLatin1(c.key), QString::fromLatin1(c.stored));
        // The German locale can only show in the row with the unknown language; in the others a
        // valid language is stored and wins.
        const StartupSettings settings = prefs.read({QStringLiteral("de-DE")});
        EXPECT_EQ(settings, c.expected) << c.key << " = " << c.stored;
        // An unknown name is not a failed read, so it falls back without a log line, in contrast
        // to the failing keys above.
        EXPECT_TRUE(log.taken().isEmpty()) << c.key << " = " << c.stored;
    }
}

TEST(StartupSettings, FailingLanguageReadKeepsThePlatformLanguage)
{
    testing::ShellLogCapture log;
    Prefs prefs;
    prefs.fail(QStringLiteral("app_language"));
    // A failed read is treated like a missing value: the search goes on through the platform's
    // locales and does not drop straight to English.
    EXPECT_EQ(prefs.read({QStringLiteral("xx-YY"), QStringLiteral("pt-BR")}, QStringLiteral("de_DE")).language,
              AppLanguages::brazillianPortuguese);
    EXPECT_EQ(prefs.read({}, QStringLiteral("it_IT.UTF-8")).language, AppLanguages::italian);
    // One capture spans both reads, and each of them logs its own line, hence two.
    EXPECT_EQ(log.count(QStringLiteral("sementes: falha ao ler o idioma: PreferencesError")), 2)
        << log.taken().join(QLatin1Char('|')).toStdString();
}

// Stands in for the real loader: it notes what is asked for and loads nothing, so the warm-up can
// be checked without any font files.
class RecordingFontLoader : public StartupFontLoader {
public:
    // Kept as a list in order of arrival, so that a comparison also catches a repeated or
    // misplaced weight.
    std::vector<std::pair<OvFontFamily, int>> requests;
    int awaited = 0;
    void requestStyle(OvFontFamily family, int weight) override { requests.emplace_back(family, weight); }
    QCoro::Task<> pendingLoads() override
    {
        ++awaited;
        co_return;
    }
};

TEST(StartupFontWarmUp, LoadsOnlyTheChosenFamilyAtTheFourWeights)
{
    // Each family gets a fresh loader, because requests left from the previous one would break the
    // exact comparison.
    for (OvFontFamily family : allFontFamilies) {
        RecordingFontLoader loader;
        QCoro::waitFor(warmUpStartupFont(loader, family));
        const std::vector<std::pair<OvFontFamily, int>> expected = {
            {family, 400}, {family, 500}, {family, 600}, {family, 700}};
        EXPECT_EQ(loader.requests, expected) << enumName(family).toStdString();
        // All four weights are requested first and then awaited together, not one by one.
        EXPECT_EQ(loader.awaited, 1);
    }
}

TEST(FontLicences, ThreeEntriesInTableOrderReadOnlyWhenAsked)
{
    LicenceRegistry registry;
    int reads = 0;
    // This source adds no entries and serves only as a probe: its counter shows when the registry
    // really reads its sources.
    registry.addSource([&] {
        ++reads;
        return QList<LicenceEntry>{};
    });
    registerFontLicenses(registry);
    EXPECT_EQ(reads, 0);
    // The probe is one source, so the three font licences must come from a single further one.
    EXPECT_EQ(registry.sourceCount(), 2);
    const QList<LicenceEntry> entries = registry.collect();
    EXPECT_EQ(reads, 1);
    // The checks below index the list directly, so a wrong count has to end the test here.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].packages, QStringList{QStringLiteral("Noto Sans")});
    EXPECT_EQ(entries[1].packages, QStringList{QStringLiteral("IBM Plex Sans")});
    EXPECT_EQ(entries[2].packages, QStringList{QStringLiteral("Manrope")});
    for (const LicenceEntry& entry : entries) {
        EXPECT_GT(entry.paragraphs.size(), 10);
        // The paragraphs are joined because the title may stand in any of them.
        EXPECT_TRUE(entry.paragraphs.join(QLatin1Char('\n')).contains(QStringLiteral("SIL OPEN FONT LICENSE")))
            << entry.packages.first().toStdString();
    }
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(licencePageProgramName, "Orvanta");
    EXPECT_STREQ(licencePageProgramVersion, "0.1.0");
}

} // namespace
} // namespace orvanta
