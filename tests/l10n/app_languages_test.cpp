// The language and time-format settings, locale resolution and the Esperanto date data.
#include "l10n/app_languages.h"
#include "l10n/date_formatting.h"
#include "l10n/localizations.h"

#include <QDateTime>
#include <QTimeZone>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace orvanta;

namespace {

// Pins down how languages are named, stored and resolved from locale tags, and how dates and clock
// times are written, above all in Esperanto. The tests call the l10n functions directly and
// compare the results with literal tables, so a changed entry has to be changed here too.
// Registered date data outlives the test that registers it: EsperantoDates sets up "eo" once for
// its tests, while the tests of replacement use the made-up codes "xq" and "xr", which nothing may
// register earlier in the same process. The test that changes the environment puts it back.
TEST(AppLanguagesTable, IndexNameAndLocale)
{
    struct Row {
        AppLanguages value;
        const char* name;
        const char* locale;
    };
    // The rows stand in the order of allAppLanguages(), as they are compared by index. The names
    // are spelled as the parser accepts them, including "brazillianPortuguese" with its double l.
    const Row rows[] = {
        {AppLanguages::portuguese, "portuguese", "pt"},
        {AppLanguages::brazillianPortuguese, "brazillianPortuguese", "pt_BR"},
        {AppLanguages::english, "english", "en"},
        {AppLanguages::french, "french", "fr"},
        {AppLanguages::spanish, "spanish", "es"},
        {AppLanguages::deutsch, "deutsch", "de"},
        {AppLanguages::esperanto, "esperanto", "eo"},
        {AppLanguages::italian, "italian", "it"},
        {AppLanguages::dutch, "dutch", "nl"},
        {AppLanguages::turkish, "turkish", "tr"},
        {AppLanguages::finnish, "finnish", "fi"},
        {AppLanguages::polish, "polish", "pl"},
        {AppLanguages::russian, "russian", "ru"},
        {AppLanguages::ukrainian, "ukrainian", "uk"},
        {AppLanguages::japanese, "japanese", "ja"},
    };
    // Stops the test on a different count, before the loop would index past the end of the shorter
    // list.
    ASSERT_EQ(allAppLanguages().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(allAppLanguages()[i], row.value);
        EXPECT_EQ(appLanguageName(row.value), QString::fromLatin1(row.name));
        // A value has two texts, such as "french" and "AppLanguages.french"; appLanguageByName
        // accepts both.
        EXPECT_EQ(appLanguageText(row.value), QStringLiteral("AppLanguages.") + QString::fromLatin1(row.name));
        const Locale locale = appLanguageLocale(row.value);
        EXPECT_EQ(locale.toString(), QString::fromLatin1(row.locale));
        EXPECT_TRUE(locale.scriptCode().isEmpty());
        // Each value's locale selects its own language class and resolves back to the value.
        EXPECT_EQ(lookupAppLocalizations(locale)->localeName(), QString::fromLatin1(row.locale));
        EXPECT_EQ(resolveAppLanguage(locale), row.value);
        EXPECT_EQ(appLanguageByName(QString::fromLatin1(row.name)), row.value);
    }
    EXPECT_EQ(timeFormatText(TimeFormat::half), u"TimeFormat.half");
    EXPECT_EQ(timeFormatName(TimeFormat::full), u"full");
}

TEST(AppLanguageFromTag, ResolvesTheTagTable)
{
    // Case does not matter, "-" and "_" both separate, and what follows "." or "@" is dropped:
    // "pt_BR.UTF-8" is read as "pt" and "BR". The region counts only directly after the language,
    // so "pt__BR" and "pt-Latn-BR" fall back to plain Portuguese. An unknown or empty language
    // gives no value, not a default.
    const std::pair<const char*, std::optional<AppLanguages>> rows[] = {
        {"pt_BR.UTF-8", AppLanguages::brazillianPortuguese},
        {"pt-br", AppLanguages::brazillianPortuguese},
        {"PT_BR", AppLanguages::brazillianPortuguese},
        {"pt", AppLanguages::portuguese},
        {"pt_PT", AppLanguages::portuguese},
        {"pt__BR", AppLanguages::portuguese},
        {"pt-Latn-BR", AppLanguages::portuguese},
        {"EN_us", AppLanguages::english},
        {"de_DE@euro", AppLanguages::deutsch},
        {"de@euro", AppLanguages::deutsch},
        {"eo", AppLanguages::esperanto},
        {"uk_UA", AppLanguages::ukrainian},
        {"ja_JP.eucJP", AppLanguages::japanese},
        {"fr-CA", AppLanguages::french},
        {"zh_CN", std::nullopt},
        {"nb_NO", std::nullopt},
        {"iw", std::nullopt},
        {"C", std::nullopt},
        {"C.UTF-8", std::nullopt},
        {"", std::nullopt},
        {"_BR", std::nullopt},
        {".", std::nullopt},
        {"@euro", std::nullopt},
    };
    for (const auto& [tag, expected] : rows)
        EXPECT_EQ(appLanguageFromTag(QString::fromLatin1(tag)), expected) << tag;
}

TEST(AppLanguageFromLocales, FirstResolvingLocaleWins)
{
    // Chinese has no entry and is passed over; French comes next and wins, although English would
    // match as well.
    EXPECT_EQ(appLanguageFromLocales({Locale("zh", "CN"), Locale("fr", "FR"), Locale("en", "US")}), AppLanguages::french);
    EXPECT_EQ(appLanguageFromLocales({}), std::nullopt);
    EXPECT_EQ(appLanguageFromLocales({Locale("zh"), Locale("iw")}), std::nullopt);
    // A Locale holds script and region in separate fields, so the region is found here, unlike in
    // the tag "pt-Latn-BR" above.
    EXPECT_EQ(resolveAppLanguage(Locale::fromSubtags("pt", "Latn", "BR")), AppLanguages::brazillianPortuguese);
    EXPECT_EQ(resolveAppLanguage(Locale::fromSubtags("sr", "Latn", "RS")), std::nullopt);
}

TEST(DefaultLanguage, PreferredLocalesThenLocaleNameThenEnglish)
{
    // The preferred list is searched to its end before the locale name is looked at: Italian in
    // second place beats the German name.
    EXPECT_EQ(defaultAppLanguage({Locale("zh"), Locale("it", "IT")}, QStringLiteral("de_DE.UTF-8")), AppLanguages::italian);
    EXPECT_EQ(defaultAppLanguage({Locale("zh")}, QStringLiteral("de_DE.UTF-8")), AppLanguages::deutsch);
    // "C.UTF-8" names no language, so with an empty list English remains.
    EXPECT_EQ(defaultAppLanguage({}, QStringLiteral("C.UTF-8")), AppLanguages::english);
}

TEST(StoredValues, NameParsingAndFallbacks)
{
    EXPECT_EQ(appLanguageByName(QStringLiteral("esperanto")), AppLanguages::esperanto);
    EXPECT_EQ(appLanguageByName(QStringLiteral("AppLanguages.esperanto")), AppLanguages::esperanto);
    EXPECT_EQ(appLanguageByName(QStringLiteral("brazillianPortuguese")), AppLanguages::brazillianPortuguese);
    // Names must match exactly: another case, an empty text, the usual spelling with one l or a
    // trailing dot throws instead of being guessed at.
    EXPECT_THROW(appLanguageByName(QStringLiteral("Esperanto")), std::invalid_argument);
    EXPECT_THROW(appLanguageByName(QString()), std::invalid_argument);
    EXPECT_THROW(appLanguageByName(QStringLiteral("brazilianPortuguese")), std::invalid_argument);
    EXPECT_THROW(appLanguageByName(QStringLiteral("esperanto.")), std::invalid_argument);
    EXPECT_EQ(timeFormatFromStored(QStringLiteral("TimeFormat.half")), TimeFormat::half);
    EXPECT_EQ(timeFormatFromStored(QStringLiteral("full")), TimeFormat::full);
    EXPECT_THROW(timeFormatFromStored(QStringLiteral("12h")), std::invalid_argument);

    EXPECT_EQ(appLanguageFromStored(QStringLiteral("japanese")), AppLanguages::japanese);
    // Reading a stored setting does not throw: an unknown or absent value gives the default. The
    // expected value is computed by the same call, so the test holds on a machine of any language.
    EXPECT_EQ(appLanguageFromStored(QStringLiteral("klingon")), defaultAppLanguage());
    EXPECT_EQ(appLanguageFromStored(std::nullopt), defaultAppLanguage());
    EXPECT_EQ(timeFormatFromStoredOrDefault(QStringLiteral("half")), TimeFormat::half);
    // The fallback of the time format is fixed, not taken from the system: an unknown or absent
    // value becomes full.
    EXPECT_EQ(timeFormatFromStoredOrDefault(QStringLiteral("12h")), TimeFormat::full);
    EXPECT_EQ(timeFormatFromStoredOrDefault(std::nullopt), TimeFormat::full);
}

TEST(SystemLocale, FollowsTheEnvironment)
{
    // A null result means the variable was unset and an empty one that it was set to nothing. The
    // restore below relies on that difference.
    const QByteArray saved = qgetenv("LC_ALL");
    // LC_ALL takes precedence over LANG and the other LC_ variables, so the result does not depend
    // on those.
    qputenv("LC_ALL", "pt_BR.UTF-8");
    EXPECT_EQ(systemLocaleName(), u"pt_BR.UTF-8");
    EXPECT_EQ(appLanguageFromTag(systemLocaleName()), AppLanguages::brazillianPortuguese);
    if (saved.isNull())
        qunsetenv("LC_ALL");
    else
        qputenv("LC_ALL", saved);
}

class EsperantoDates : public ::testing::Test {
protected:
    // Runs once before the first test of this fixture. If the formatter cannot be initialised, the
    // assertion returns before anything is registered.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(initializeDateFormatting());
        registerEsperantoDateSymbols();
    }
};

TEST_F(EsperantoDates, RegisteredDataReplacesTheFormattersOwn)
{
    EXPECT_TRUE(hasRegisteredDateLocale(QStringLiteral("eo")));
    EXPECT_EQ(esperantoDatePatterns().size(), 58);
    const QDate august3(2025, 8, 3);
    // The skeleton selects the registered pattern 'la' d-'a' 'de' MMMM y. Quoted parts are copied
    // as they are, d gives 3, MMMM the full month and y the year.
    EXPECT_EQ(DateFormat::fromSkeleton(QStringLiteral("yMMMMd"), QStringLiteral("eo")).format(august3),
              u"la 3-a de aŭgusto 2025");
    EXPECT_EQ(DateFormat::fromSkeleton(QStringLiteral("yMMMMEEEEd"), QStringLiteral("eo")).format(august3),
              u"dimanĉo, la 3-a de aŭgusto 2025");
    const QDate thursday(2025, 8, 7);
    EXPECT_EQ(DateFormat::fromPattern(QStringLiteral("EEEE"), QStringLiteral("eo")).format(thursday), u"ĵaŭdo");
    // The skeleton E stands for the pattern "ccc", the standalone short weekday. The lists start
    // on Sunday, so Thursday is the fifth entry, "ĵa".
    EXPECT_EQ(DateFormat::fromSkeleton(QStringLiteral("E"), QStringLiteral("eo")).format(thursday), u"ĵa");
    EXPECT_EQ(DateFormat::fromSkeleton(QStringLiteral("MMMEd"), QStringLiteral("eo")).format(thursday), u"ĵa, 7 aŭg");
    // August lies in the third quarter, hence the third entry of the quarter names.
    EXPECT_EQ(DateFormat::fromSkeleton(QStringLiteral("yQQQQ"), QStringLiteral("eo")).format(thursday),
              u"3-a kvaronjaro 2025");
    // G gives the short era, the second of "aK pK" for a year after Christ; GGGG below gives the
    // long name.
    EXPECT_EQ(DateFormat::fromSkeleton(QStringLiteral("GyMMMd"), QStringLiteral("eo")).format(thursday),
              u"7 aŭg 2025 pK");
    EXPECT_EQ(DateFormat::fromPattern(QStringLiteral("GGGG"), QStringLiteral("eo")).format(thursday), u"post Kristo");
    EXPECT_EQ(DateFormat::fromPattern(QStringLiteral("LLLL"), QStringLiteral("eo")).format(QDate(2025, 1, 9)),
              u"januaro");
}

TEST_F(EsperantoDates, TimesAreOnTheTwentyFourHourClock)
{
    using namespace std::chrono;
    // A local time without a zone, so the machine's own zone cannot shift the hour.
    const local_time<microseconds> evening = local_days{2025y / August / 3} + 21h + 5min;
    // A skeleton with h would normally ask for the twelve-hour clock, but the Esperanto data maps
    // these three to "HH:mm".
    for (const char* skeleton : {"jm", "hm", "Hm"})
        EXPECT_EQ(DateFormat::fromSkeleton(QString::fromLatin1(skeleton), QStringLiteral("eo")).format(evening), u"21:05")
            << skeleton;
    EXPECT_EQ(DateFormat::fromSkeleton(QStringLiteral("Ehm"), QStringLiteral("eo")).format(evening), u"di 21:05");
    // A pattern is taken literally, without the skeleton table, so hh does give twelve-hour time:
    // 21 becomes 09, with the second of the two day halves.
    EXPECT_EQ(DateFormat::fromPattern(QStringLiteral("hh:mm a"), QStringLiteral("eo")).format(evening), u"09:05 ptm");
}

TEST_F(EsperantoDates, RepeatedRegistrationAndValidation)
{
    // A second registration of the same data must be accepted, since the fixture has already made
    // the first.
    registerEsperantoDateSymbols();
    EXPECT_TRUE(hasRegisteredDateLocale(QStringLiteral("eo")));
    // The symbols carry their own locale name, "eo", which must equal the code they are registered
    // under.
    EXPECT_THROW(registerDateLocaleData(QStringLiteral("xx"), esperantoDatePatterns(), esperantoDateSymbols()),
                 std::invalid_argument);
    EXPECT_THROW(registerDateLocaleData(QStringLiteral("eo"), {}, esperantoDateSymbols()), std::invalid_argument);
    // The refused call for "xx" must leave nothing behind.
    EXPECT_FALSE(hasRegisteredDateLocale(QStringLiteral("xx")));
}

TEST(EsperantoData, PatternMapAndSymbolsAreComplete)
{
    const std::pair<const char*, const char*> patterns[] = {
        {"d", "d"}, {"E", "ccc"}, {"Ed", "E d"}, {"Ehm", "E HH:mm"}, {"EHm", "E HH:mm"}, {"Ehms", "E HH:mm:ss"},
        {"EHms", "E HH:mm:ss"}, {"Gy", "y G"}, {"GyMMM", "MMM y G"}, {"GyMMMd", "d MMM y G"},
        {"GyMMMEd", "E, d MMM y G"}, {"h", "HH"}, {"H", "HH"}, {"hm", "HH:mm"}, {"Hm", "HH:mm"},
        {"hms", "HH:mm:ss"}, {"Hms", "HH:mm:ss"}, {"hmsv", "HH:mm:ss v"}, {"Hmsv", "HH:mm:ss v"},
        {"hmv", "HH:mm v"}, {"Hmv", "HH:mm v"}, {"j", "HH"}, {"jm", "HH:mm"}, {"jms", "HH:mm:ss"},
        {"jmv", "HH:mm v"}, {"jmz", "HH:mm z"}, {"jz", "HH z"}, {"m", "m"}, {"ms", "mm:ss"}, {"s", "s"}, {"v", "v"},
        {"z", "z"}, {"zzzz", "zzzz"}, {"ZZZZ", "ZZZZ"}, {"M", "L"}, {"Md", "MM-dd"}, {"MEd", "E, MM-dd"},
        {"MMM", "LLL"}, {"MMMM", "LLLL"}, {"MMMd", "d MMM"}, {"MMMEd", "E, d MMM"},
        {"MMMMd", "'la' d-'a' 'de' MMMM"}, {"MMMMEEEEd", "EEEE, 'la' d-'a' 'de' MMMM"}, {"y", "y"}, {"yM", "y-MM"},
        {"yMd", "y-MM-dd"}, {"yMEd", "E, y-MM-dd"}, {"yMMM", "MMM y"}, {"yMMMd", "d MMM y"},
        {"yMMMEd", "E, d MMM y"}, {"yMMMM", "MMMM y"}, {"yMMMMd", "'la' d-'a' 'de' MMMM y"},
        {"yMMMMEEEEd", "EEEE, 'la' d-'a' 'de' MMMM y"}, {"yQQQ", "QQQ y"}, {"yQQQQ", "QQQQ y"}, {"Q", "Q"},
        {"QQQ", "QQQ"}, {"QQQQ", "QQQQ"},
    };
    // Equal counts, together with a match for each pair below, show that the map holds these
    // skeletons and no others. A missing skeleton would give an empty text, which matches no
    // pattern.
    ASSERT_EQ(esperantoDatePatterns().size(), std::size(patterns));
    for (const auto& [skeleton, pattern] : patterns)
        EXPECT_EQ(esperantoDatePatterns().value(QString::fromLatin1(skeleton)).toStdString(), std::string(pattern))
            << skeleton;

    // Splits at single spaces, so entries that contain a space, such as the era names and
    // quarters, are written out as lists instead.
    auto list = [](const char* words) { return QString::fromUtf8(words).split(u' '); };
    const DateSymbols& s = esperantoDateSymbols();
    EXPECT_EQ(s.localeName, u"eo");
    EXPECT_EQ(s.eras, list("aK pK"));
    EXPECT_EQ(s.eraNames, (QStringList{QStringLiteral("antaŭ Kristo"), QStringLiteral("post Kristo")}));
    const QStringList narrowMonths = list("J F M A M J J A S O N D");
    const QStringList months = list("januaro februaro marto aprilo majo junio julio aŭgusto septembro oktobro novembro "
                                    "decembro");
    const QStringList shortMonths = list("jan feb mar apr maj jun jul aŭg sep okt nov dec");
    // Weekdays begin with Sunday in the three lengths, and months with January. A shifted list
    // would name the wrong day without any error.
    const QStringList weekdays = list("dimanĉo lundo mardo merkredo ĵaŭdo vendredo sabato");
    const QStringList shortWeekdays = list("di lu ma me ĵa ve sa");
    const QStringList narrowWeekdays = list("D L M M Ĵ V S");
    EXPECT_EQ(s.narrowMonths, narrowMonths);
    // The standalone forms equal those used inside a date, because the same words serve in both
    // places; the pairs below check this for each length.
    EXPECT_EQ(s.standaloneNarrowMonths, narrowMonths);
    EXPECT_EQ(s.months, months);
    EXPECT_EQ(s.standaloneMonths, months);
    EXPECT_EQ(s.shortMonths, shortMonths);
    EXPECT_EQ(s.standaloneShortMonths, shortMonths);
    EXPECT_EQ(s.weekdays, weekdays);
    EXPECT_EQ(s.standaloneWeekdays, weekdays);
    EXPECT_EQ(s.shortWeekdays, shortWeekdays);
    EXPECT_EQ(s.standaloneShortWeekdays, shortWeekdays);
    EXPECT_EQ(s.narrowWeekdays, narrowWeekdays);
    EXPECT_EQ(s.standaloneNarrowWeekdays, narrowWeekdays);
    EXPECT_EQ(s.shortQuarters, list("K1 K2 K3 K4"));
    EXPECT_EQ(s.quarters, (QStringList{QStringLiteral("1-a kvaronjaro"), QStringLiteral("2-a kvaronjaro"),
                                       QStringLiteral("3-a kvaronjaro"), QStringLiteral("4-a kvaronjaro")}));
    EXPECT_EQ(s.ampms, list("atm ptm"));
}

TEST(DateFormats, RegisteringDataReplacesFormatsAlreadyBuilt)
{
    const QDate august3(2025, 8, 3);
    // Formats once before the registration, so that a format for "xq" already exists and would
    // give the old month name if it were kept.
    const QString before = DateFormat::fromPattern(QStringLiteral("MMMM"), QStringLiteral("xq")).format(august3);
    EXPECT_NE(before, u"aŭgusto");
    DateSymbols symbols = esperantoDateSymbols();
    // Has to match the code in the next call, or the registration throws.
    symbols.localeName = QStringLiteral("xq");
    registerDateLocaleData(QStringLiteral("xq"), esperantoDatePatterns(), symbols);
    EXPECT_EQ(DateFormat::fromPattern(QStringLiteral("MMMM"), QStringLiteral("xq")).format(august3), u"aŭgusto");
    EXPECT_EQ(DateFormat::fromSkeleton(QStringLiteral("MMMMd"), QStringLiteral("xq")).format(august3),
              u"la 3-a de aŭgusto");
}

TEST(DateFormats, ClockTimesAreTheFormattersTextsOfTheHourAndMinute)
{
    using namespace std::chrono;
    const local_days day = local_days{2025y / August / 3};
    struct Case {
        local_time<microseconds> time;
        const char* locale;
        TimeFormat format;
        const char* text;
    };
    // half is the twelve-hour clock with two digits, where midnight and noon both read 12:00 and
    // differ in AM and PM. 21:05:59.999 stays 09:05 PM: the time is cut to the minute, not
    // rounded.
    const Case cases[] = {
        {day + 21h + 5min, "en", TimeFormat::half, "09:05 PM"},
        {day + 21h + 5min + 59s + 999ms, "en", TimeFormat::half, "09:05 PM"}, // seconds never show
        {day + 9h + 5min, "en", TimeFormat::half, "09:05 AM"},
        {day, "en", TimeFormat::half, "12:00 AM"},
        {day + 12h, "en", TimeFormat::half, "12:00 PM"},
        {day + 23h + 59min, "de", TimeFormat::full, "23:59"},
        {day + 21h + 5min, "de", TimeFormat::full, "21:05"},
        {local_days{1999y / January / 1} + 21h + 5min, "en", TimeFormat::full, "21:05"}, // another day, same text
    };
    // The time 21:05 occurs with "en" in both formats and with "de", so a text remembered by hour
    // and minute alone would come back wrong in one of the cases.
    for (int round = 0; round < 2; ++round) // made, then remembered
        for (const Case& c : cases)
            EXPECT_EQ(formatClockTime(c.time, QString::fromLatin1(c.locale), c.format), QString::fromUtf8(c.text))
                << c.text << " round " << round;
}

TEST(DateFormats, RegisteringDataReplacesClockTimesAlreadyMade)
{
    using namespace std::chrono;
    const local_time<microseconds> evening = local_days{2025y / August / 3} + 21h + 5min;
    // Makes the text once with the formatter's own data, so that the registration below has a
    // remembered text to replace.
    const QString before = formatClockTime(evening, QStringLiteral("xr"), TimeFormat::half);
    // Checks only the ending, as the text for an unknown code is left to the formatter.
    EXPECT_FALSE(before.endsWith(u"ptm")) << before.toStdString();
    DateSymbols symbols = esperantoDateSymbols();
    symbols.localeName = QStringLiteral("xr");
    registerDateLocaleData(QStringLiteral("xr"), esperantoDatePatterns(), symbols);
    // Hour and minute are the same as before; the new ending shows that the remembered text was
    // dropped.
    EXPECT_EQ(formatClockTime(evening, QStringLiteral("xr"), TimeFormat::half), u"09:05 ptm");
}

TEST(DateFormats, OtherLocalesUseTheFormattersData)
{
    using namespace std::chrono;
    const local_time<microseconds> evening = local_days{2025y / August / 3} + 21h + 5min;
    EXPECT_EQ(DateFormat::fromSkeleton(QStringLiteral("yMMMMd"), QStringLiteral("en")).format(QDate(2025, 8, 3)),
              u"August 3, 2025");
    EXPECT_EQ(DateFormat::fromSkeleton(QStringLiteral("yMMMMd"), QStringLiteral("de")).format(QDate(2025, 8, 3)),
              u"3. August 2025");
    EXPECT_EQ(DateFormat::fromPattern(QStringLiteral("HH:mm"), QStringLiteral("en")).format(evening), u"21:05");
    EXPECT_EQ(DateFormat::fromPattern(QStringLiteral("hh:mm a"), QStringLiteral("en")).format(evening), u"09:05 PM");
    // A real instant is shown in its own zone.
    const QDateTime instant(QDate(2025, 8, 3), QTime(12, 0), QTimeZone("Europe/Lisbon"));
    EXPECT_EQ(DateFormat::fromPattern(QStringLiteral("HH:mm"), QStringLiteral("en")).format(instant), u"12:00");
    // In August Lisbon is one hour ahead of UTC and Tokyo nine, so 12:00 in Lisbon is 11:00 UTC
    // and 20:00 in Tokyo.
    EXPECT_EQ(DateFormat::fromPattern(QStringLiteral("HH:mm"), QStringLiteral("en"))
                  .format(instant.toTimeZone(QTimeZone("Asia/Tokyo"))),
              u"20:00");
}

} // namespace
