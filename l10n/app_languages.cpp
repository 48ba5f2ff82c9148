/*
 * Decides the interface language and clock format from stored text or the system's locales, and
 * converts the settings to and from their names. One constant table links each language to its
 * name and locale; the conversions read it, while locale matching uses a second list with
 * Portuguese handled apart. Stored text goes through the throwing lookups, and the wrappers that
 * take an optional turn a failure into a default. For a language, that default tries the preferred
 * locales, then the locale name, then English. The code holds no mutable state, so calls may come
 * in any order.
 */
#include "l10n/app_languages.h"

#include <QLocale>
#include <QRegularExpression>
#include <stdexcept>

namespace orvanta {

namespace {

// One row ties a language to its stored name and locale codes. An empty country means the locale
// has no region; Brazilian Portuguese is the one row that has one.
struct LanguageRow {
    // Repeated here although the row's position implies it, so a search by name can return it
    // without casting an index.
    AppLanguages value;
    const char16_t* name;
    const char16_t* language;
    const char16_t* country;
};

// Index order of the enumeration.
constexpr LanguageRow kLanguages[] = {
    {AppLanguages::portuguese, u"portuguese", u"pt", u""},
    {AppLanguages::brazillianPortuguese, u"brazillianPortuguese", u"pt", u"BR"},
    {AppLanguages::english, u"english", u"en", u""},
    {AppLanguages::french, u"french", u"fr", u""},
    {AppLanguages::spanish, u"spanish", u"es", u""},
    {AppLanguages::deutsch, u"deutsch", u"de", u""},
    {AppLanguages::esperanto, u"esperanto", u"eo", u""},
    {AppLanguages::italian, u"italian", u"it", u""},
    {AppLanguages::dutch, u"dutch", u"nl", u""},
    {AppLanguages::turkish, u"turkish", u"tr", u""},
    {AppLanguages::finnish, u"finnish", u"fi", u""},
    {AppLanguages::polish, u"polish", u"pl", u""},
    {AppLanguages::russian, u"russian", u"ru", u""},
    {AppLanguages::ukrainian, u"ukrainian", u"uk", u""},
    {AppLanguages::japanese, u"japanese", u"ja", u""},
};

// The comparison order of resolveAppLanguage once Portuguese is ruled out.
constexpr std::pair<const char16_t*, AppLanguages> kResolveOrder[] = {
    {u"en", AppLanguages::english},  {u"fr", AppLanguages::french},    {u"es", AppLanguages::spanish},
    {u"de", AppLanguages::deutsch},  {u"eo", AppLanguages::esperanto}, {u"it", AppLanguages::italian},
    {u"nl", AppLanguages::dutch},    {u"tr", AppLanguages::turkish},   {u"fi", AppLanguages::finnish},
    {u"pl", AppLanguages::polish},   {u"ru", AppLanguages::russian},   {u"uk", AppLanguages::ukrainian},
    {u"ja", AppLanguages::japanese},
};

// Uses the enumerator's number as the index without a bounds check: english is 2, so it reads the
// third row. Reordering either the enumeration or the table alone would give a language another
// one's name and locale.
const LanguageRow& row(AppLanguages language)
{
    return kLanguages[static_cast<int>(language)];
}

// "AppLanguages.english" gives "english", and text without a dot comes back whole, so both stored
// forms are accepted. Text ending in a dot gives an empty string, which matches no name.
QString lastPiece(const QString& text)
{
    const qsizetype dot = text.lastIndexOf(u'.');
    return dot < 0 ? text : text.mid(dot + 1);
}

} // namespace

const std::array<AppLanguages, 15>& allAppLanguages()
{
    // Built from the table on the first call and then shared, so callers may keep the reference.
    // The length 15 is written out here and in the header, so a new language must change it too.
    static const std::array<AppLanguages, 15> values = [] {
        std::array<AppLanguages, 15> list{};
        for (size_t i = 0; i < list.size(); ++i)
            list[i] = kLanguages[i].value;
        return list;
    }();
    return values;
}

const std::array<TimeFormat, 2>& allTimeFormats()
{
    static const std::array<TimeFormat, 2> values{TimeFormat::half, TimeFormat::full};
    return values;
}

QString appLanguageName(AppLanguages language)
{
    return QString::fromUtf16(row(language).name);
}

QString appLanguageText(AppLanguages language)
{
    return QStringLiteral("AppLanguages.") + appLanguageName(language);
}

QString timeFormatName(TimeFormat format)
{
    return format == TimeFormat::half ? QStringLiteral("half") : QStringLiteral("full");
}

QString timeFormatText(TimeFormat format)
{
    return QStringLiteral("TimeFormat.") + timeFormatName(format);
}

Locale appLanguageLocale(AppLanguages language)
{
    const LanguageRow& r = row(language);
    return Locale(QString::fromUtf16(r.language), QString::fromUtf16(r.country));
}

// The comparison is exact and case-sensitive: "English" throws, while "english" is found.
AppLanguages appLanguageByName(const QString& text)
{
    const QString name = lastPiece(text);
    for (const LanguageRow& r : kLanguages) {
        if (name == QStringView(r.name))
            return r.value;
    }
    throw std::invalid_argument("No AppLanguages value named \"" + name.toStdString() + "\"");
}

TimeFormat timeFormatFromStored(const QString& text)
{
    const QString name = lastPiece(text);
    for (TimeFormat format : allTimeFormats()) {
        if (name == timeFormatName(format))
            return format;
    }
    throw std::invalid_argument("No TimeFormat value named \"" + name.toStdString() + "\"");
}

// Portuguese is the one language with two variants, so its region decides: pt with BR gives the
// Brazilian one, while pt with PT, AO or no region gives portuguese. For the others the region is
// ignored, so de_AT gives deutsch.
std::optional<AppLanguages> resolveAppLanguage(const Locale& locale)
{
    // Locale keeps its codes canonical (deprecated subtags replaced, language lower-case).
    const QString language = locale.languageCode().toLower();
    if (language == u"pt") {
        if (locale.countryCode().toUpper() == u"BR")
            return AppLanguages::brazillianPortuguese;
        return AppLanguages::portuguese;
    }
    for (const auto& [code, value] : kResolveOrder) {
        if (language == QStringView(code))
            return value;
    }
    return std::nullopt;
}

// "pt_BR.UTF-8" is cut at the dot to "pt_BR", then split into "pt" and "BR", which gives Brazilian
// Portuguese. The code set must go first, or the hyphen in "UTF-8" would act as a separator too.
std::optional<AppLanguages> appLanguageFromTag(const QString& tag)
{
    static const QRegularExpression codeSetOrModifier(QStringLiteral("[.@]"));
    static const QRegularExpression separators(QStringLiteral("[_-]"));
    const QString head = tag.split(codeSetOrModifier).first();
    const QStringList parts = head.split(separators);
    // Splitting yields at least one part even for an empty tag, so first() has an element to
    // return. An empty tag or one like "_BR" names no language and ends here.
    if (parts.first().isEmpty())
        return std::nullopt;
    // The second part is the region whatever it is: in pt-Latn-BR the region reads LATN.
    const QString region = parts.size() >= 2 && !parts[1].isEmpty() ? parts[1].toUpper() : QString();
    return resolveAppLanguage(Locale(parts.first().toLower(), region));
}

// List order is preference order: a locale in an unsupported language is passed over, so Swedish
// followed by French gives french.
std::optional<AppLanguages> appLanguageFromLocales(const QList<Locale>& locales)
{
    for (const Locale& locale : locales) {
        if (auto language = resolveAppLanguage(locale))
            return language;
    }
    return std::nullopt;
}

QList<Locale> systemPreferredLocales()
{
    QList<Locale> locales;
    for (const QString& tag : QLocale::system().uiLanguages()) {
        const Locale locale = Locale::fromTag(tag);
        if (!locale.languageCode().isEmpty())
            locales.append(locale);
    }
    return locales;
}

// A variable that is set but empty counts as unset. The value is returned raw, code set included,
// because appLanguageFromTag strips that itself.
QString systemLocaleName()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return QLocale::system().name();
}

// With no usable preferred locale, a name such as "de_DE@euro" still gives deutsch.
AppLanguages defaultAppLanguage(const QList<Locale>& preferredLocales, const QString& localeName)
{
    if (auto language = appLanguageFromLocales(preferredLocales))
        return *language;
    if (auto language = appLanguageFromTag(localeName))
        return *language;
    return AppLanguages::english;
}

AppLanguages defaultAppLanguage()
{
    return defaultAppLanguage(systemPreferredLocales(), systemLocaleName());
}

// The default is worked out at the time of the call, so without a valid stored value the result
// follows the current environment.
AppLanguages appLanguageFromStored(const std::optional<QString>& stored)
{
    if (stored) {
        try {
            return appLanguageByName(*stored);
        } catch (const std::invalid_argument&) {
            // An unknown stored name counts as no stored value.
        }
    }
    return defaultAppLanguage();
}

TimeFormat timeFormatFromStoredOrDefault(const std::optional<QString>& stored)
{
    if (stored) {
        // Only the lookup's own exception is absorbed, so an unknown name falls through to the
        // 24-hour default.
        try {
            return timeFormatFromStored(*stored);
        } catch (const std::invalid_argument&) {
        }
    }
    return TimeFormat::full;
}

} // namespace orvanta
