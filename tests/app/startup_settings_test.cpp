// The start-up settings with their defaults, the font warm-up and the font licences.
#include "app/startup_font_warm_up.h"
#include "app/startup_licences.h"
#include "app/startup_settings.h"

#include "category_log_capture.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>

namespace orvanta {
namespace {

class StoreFailure : public std::runtime_error {
public:
    StoreFailure() : std::runtime_error("store failed") {}
};

struct FakeStore {
    QHash<QString, QString> values;
    std::set<QString> failing;

    PreferenceRead reader()
    {
        return [this](const QString& key) -> std::optional<QString> {
            if (failing.count(key))
                throw StoreFailure();
            if (values.contains(key))
                return values.value(key);
            return std::nullopt;
        };
    }
};

TEST(StartupSettings, MissingValuesGiveTheDefaults)
{
    testing::ShellLogCapture log;
    FakeStore store;
    const StartupSettings settings = readStartupSettings(store.reader(), {}, QString());
    EXPECT_EQ(settings, StartupSettings{});
    EXPECT_EQ(settings.themeMode, OvThemeMode::system);
    EXPECT_EQ(settings.font, OvFontFamily::notoSans);
    EXPECT_EQ(settings.language, AppLanguages::english);
    EXPECT_EQ(settings.timeFormat, TimeFormat::full);
    EXPECT_TRUE(log.taken().isEmpty());
    // No store at all reads the same way.
    EXPECT_EQ(readStartupSettings({}, {}, QString()), StartupSettings{});
}

TEST(StartupSettings, StoredValuesAreRead)
{
    FakeStore store;
    store.values = {{QStringLiteral("theme_mode"), QStringLiteral("scheduled")},
                    {QStringLiteral("light_theme_variant"), QStringLiteral("OvThemeVariant.standard")},
                    {QStringLiteral("font_family"), QStringLiteral("manrope")},
                    {QStringLiteral("app_language"), QStringLiteral("esperanto")},
                    {QStringLiteral("time_format"), QStringLiteral("TimeFormat.half")}};
    const StartupSettings settings = readStartupSettings(store.reader(), {QStringLiteral("de-DE")}, QStringLiteral("fr_FR"));
    EXPECT_EQ(settings.themeMode, OvThemeMode::scheduled);
    EXPECT_EQ(settings.font, OvFontFamily::manrope);
    EXPECT_EQ(settings.language, AppLanguages::esperanto);
    EXPECT_EQ(settings.timeFormat, TimeFormat::half);
}

TEST(StartupSettings, LanguageFallsBackToThePlatformLocales)
{
    FakeStore store;
    EXPECT_EQ(readStartupSettings(store.reader(), {QStringLiteral("xx-YY"), QStringLiteral("pt-BR")}, QStringLiteral("de_DE"))
                  .language,
              AppLanguages::brazillianPortuguese);
    EXPECT_EQ(readStartupSettings(store.reader(), {QStringLiteral("xx-YY")}, QStringLiteral("de_DE.UTF-8")).language,
              AppLanguages::deutsch);
    EXPECT_EQ(readStartupSettings(store.reader(), {}, QStringLiteral("xx")).language, AppLanguages::english);
}

TEST(StartupSettings, EachFailingGroupLogsOnceAndFallsBack)
{
    struct Case {
        const char* key;
        const char* line;
    };
    const Case cases[] = {
        {"theme_mode", "sementes: falha ao ler o tema: "},
        {"light_theme_variant", "sementes: falha ao ler as variantes do tema: "},
        {"dark_theme_variant", "sementes: falha ao ler as variantes do tema: "},
        {"font_family", "sementes: falha ao ler a fonte: "},
        {"app_language", "sementes: falha ao ler o idioma: "},
        {"time_format", "sementes: falha ao ler os formatos: "},
    };
    for (const Case& c : cases) {
        testing::ShellLogCapture log;
        FakeStore store;
        store.values = {{QStringLiteral("theme_mode"), QStringLiteral("dark")},
                        {QStringLiteral("font_family"), QStringLiteral("ibmPlexSans")},
                        {QStringLiteral("app_language"), QStringLiteral("french")},
                        {QStringLiteral("time_format"), QStringLiteral("half")}};
        store.failing.insert(QString::fromLatin1(c.key));
        const StartupSettings settings = readStartupSettings(store.reader(), {}, QString());
        EXPECT_EQ(log.taken(), QStringList{QString::fromUtf8(c.line) +
                                           QStringLiteral("StoreFailure")})
            << c.key;
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(settings.themeMode, key == QLatin1String("theme_mode") ? OvThemeMode::system : OvThemeMode::dark) << c.key;
        EXPECT_EQ(settings.font, key == QLatin1String("font_family") ? OvFontFamily::notoSans : OvFontFamily::ibmPlexSans)
            << c.key;
        EXPECT_EQ(settings.language, key == QLatin1String("app_language") ? AppLanguages::english : AppLanguages::french)
            << c.key;
        EXPECT_EQ(settings.timeFormat, key == QLatin1String("time_format") ? TimeFormat::full : TimeFormat::half) << c.key;
    }
}

TEST(StartupSettings, UnknownStoredNamesReadAsTheirDefaultsWithoutALogLine)
{
    struct Case {
        const char* key;
        const char* stored;
        StartupSettings expected;
    };
    // Stored around them: dark mode, the midnight dark variant, Manrope, French, 12-hour clock.
    StartupSettings base;
    base.themeMode = OvThemeMode::dark;
    base.darkVariant = OvThemeVariant::midnight;
    base.font = OvFontFamily::manrope;
    base.language = AppLanguages::french;
    base.timeFormat = TimeFormat::half;
    auto with = [&](auto change) {
        StartupSettings settings = base;
        change(settings);
        return settings;
    };
    const Case cases[] = {
        {"theme_mode", "dusk", with([](StartupSettings& s) { s.themeMode = OvThemeMode::system; })},
        {"theme_mode", "OvThemeMode.scheduled", with([](StartupSettings& s) { s.themeMode = OvThemeMode::scheduled; })},
        {"theme_mode", "Dark", with([](StartupSettings& s) { s.themeMode = OvThemeMode::system; })},
        // An unknown light variant leaves the dark one as stored.
        {"light_theme_variant", "neon", with([](StartupSettings& s) { s.lightVariant = OvThemeVariant::standard; })},
        {"light_theme_variant", "x.ocean", with([](StartupSettings& s) { s.lightVariant = OvThemeVariant::ocean; })},
        {"dark_theme_variant", "neon", with([](StartupSettings& s) { s.darkVariant = OvThemeVariant::standard; })},
        {"font_family", "comicSans", with([](StartupSettings& s) { s.font = OvFontFamily::notoSans; })},
        // An unknown stored language counts as none stored: the platform's language (German here).
        {"app_language", "klingon", with([](StartupSettings& s) { s.language = AppLanguages::deutsch; })},
        {"app_language", "AppLanguages.esperanto", with([](StartupSettings& s) { s.language = AppLanguages::esperanto; })},
        {"time_format", "24h", with([](StartupSettings& s) { s.timeFormat = TimeFormat::full; })},
    };
    for (const Case& c : cases) {
        testing::ShellLogCapture log;
        FakeStore store;
        store.values = {{QStringLiteral("theme_mode"), QStringLiteral("dark")},
                        {QStringLiteral("dark_theme_variant"), QStringLiteral("midnight")},
                        {QStringLiteral("font_family"), QStringLiteral("manrope")},
                        {QStringLiteral("app_language"), QStringLiteral("french")},
                        {QStringLiteral("time_format"), QStringLiteral("half")}};
        store.values.insert(QString::fromLatin1(c.key), QString::fromLatin1(c.stored));
        const StartupSettings settings = readStartupSettings(store.reader(), {QStringLiteral("de-DE")}, QString());
        EXPECT_EQ(settings, c.expected) << c.key << " = " << c.stored;
        EXPECT_TRUE(log.taken().isEmpty()) << c.key << " = " << c.stored;
    }
}

TEST(StartupSettings, FailingLanguageReadKeepsThePlatformLanguage)
{
    testing::ShellLogCapture log;
    FakeStore store;
    store.failing.insert(QStringLiteral("app_language"));
    const StartupSettings settings =
        readStartupSettings(store.reader(), {QStringLiteral("xx-YY"), QStringLiteral("pt-BR")}, QStringLiteral("de_DE"));
    EXPECT_EQ(settings.language, AppLanguages::brazillianPortuguese);
    EXPECT_EQ(readStartupSettings(store.reader(), {}, QStringLiteral("it_IT.UTF-8")).language, AppLanguages::italian);
    EXPECT_EQ(log.count(QStringLiteral("sementes: falha ao ler o idioma: StoreFailure")), 2)
        << log.taken().join(QLatin1Char('|')).toStdString();
}

class RecordingFontLoader : public StartupFontLoader {
public:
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
    for (OvFontFamily family : allFontFamilies) {
        RecordingFontLoader loader;
        QCoro::waitFor(warmUpStartupFont(loader, family));
        const std::vector<std::pair<OvFontFamily, int>> expected = {
            {family, 400}, {family, 500}, {family, 600}, {family, 700}};
        EXPECT_EQ(loader.requests, expected) << enumName(family).toStdString();
        EXPECT_EQ(loader.awaited, 1);
    }
}

TEST(FontLicences, ThreeEntriesInTableOrderReadOnlyWhenAsked)
{
    LicenceRegistry registry;
    int reads = 0;
    registry.addSource([&] {
        ++reads;
        return QList<LicenceEntry>{};
    });
    registerFontLicenses(registry);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(registry.sourceCount(), 2);
    const QList<LicenceEntry> entries = registry.collect();
    EXPECT_EQ(reads, 1);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].packages, QStringList{QStringLiteral("Noto Sans")});
    EXPECT_EQ(entries[1].packages, QStringList{QStringLiteral("IBM Plex Sans")});
    EXPECT_EQ(entries[2].packages, QStringList{QStringLiteral("Manrope")});
    for (const LicenceEntry& entry : entries) {
        EXPECT_GT(entry.paragraphs.size(), 10);
        EXPECT_TRUE(entry.paragraphs.join(QLatin1Char('\n')).contains(QStringLiteral("SIL OPEN FONT LICENSE")))
            << entry.packages.first().toStdString();
    }
    EXPECT_STREQ(licencePageProgramName, "Orvanta");
    EXPECT_STREQ(licencePageProgramVersion, "0.1.0");
}

} // namespace
} // namespace orvanta
