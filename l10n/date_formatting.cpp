/*
 * Turns dates and times into text through ICU, with locale data registered at run time taking
 * precedence over ICU's own. A skeleton is resolved to a pattern, a pattern becomes a DateFormat,
 * and the format overloads reduce their input to UTC milliseconds plus a zone. Registered data,
 * built formats and finished clock texts live in three process-wide tables behind one mutex;
 * registering a locale empties the last two. Each format also has its own mutex, because its
 * copies share one ICU object. ensureDateFormatting must run before Esperanto text is wanted,
 * since it registers that locale.
 */
#include "l10n/date_formatting.h"

#include "l10n/app_languages.h"
#include "l10n/locale.h"
#include "l10n/logging.h"

#include <QDateTime>
#include <QMutex>
#include <QTimeZone>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace orvanta {

namespace {

// The data for one registered locale: patterns by skeleton, and the names and markers that replace
// ICU's.
struct RegisteredLocale {
    QHash<QString, QString> patterns;
    DateSymbols symbols;
};

// Guards the registry and both caches. It is not recursive, so a function holding it must not call
// another that takes it; fromSkeleton, fromPattern and the DateFormat constructor all do.
QMutex& registryMutex()
{
    static QMutex mutex;
    return mutex;
}

// Keyed by the exact locale name given at registration. Hold registryMutex while using the
// returned reference or an iterator into it.
QHash<QString, RegisteredLocale>& registry()
{
    static QHash<QString, RegisteredLocale> table;
    return table;
}

// Built formats by "s" or "p", locale and skeleton or pattern: building one costs tens of
// microseconds, and views format the same few shapes over and over. Guarded by registryMutex;
// emptied whenever locale data is registered.
QHash<QString, DateFormat>& formatCache()
{
    static QHash<QString, DateFormat> cache;
    return cache;
}

// The clock texts made so far by format and locale, one per minute of the day (a clock time shows
// only the hour and the minute): views write the same few hundred times over and over. Guarded by
// registryMutex; emptied with the formats.
using ClockTexts = std::vector<QString>;
QHash<QString, ClockTexts>& clockTextCache()
{
    static QHash<QString, ClockTexts> cache;
    return cache;
}

// The leading kind keeps a skeleton and a pattern with the same letters apart: for Esperanto the
// skeleton "M" means the pattern "L", while the pattern "M" stays as it is. The line break
// separates the locale from the text, as in "seo", line break, "yMd".
QString cacheKey(QChar kind, const QString& text, const QString& localeName)
{
    return kind + localeName + u'\n' + text;
}

// Both libraries hold UTF-16, so the code units are copied without conversion. The length is
// passed explicitly, so the text need not end at the first null character.
icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getBuffer()), text.length());
}

// The name passes through the project's Locale first, so ICU receives that class's string form and
// not the caller's spelling.
icu::Locale icuLocale(const QString& localeName)
{
    return icu::Locale(Locale::fromTag(localeName).toString().toLatin1().constData());
}

// With leadingBlank, seven weekday names become eight entries: slot 0 stays empty and Sunday lands
// in slot 1. Without it the names would shift by a day. Months and quarters count from 0 and need
// no blank.
std::vector<icu::UnicodeString> toIcuList(const QStringList& list, bool leadingBlank = false)
{
    std::vector<icu::UnicodeString> result;
    if (leadingBlank)
        result.emplace_back(); // ICU numbers weekdays from 1 (Sunday)
    for (const QString& item : list)
        result.push_back(toIcu(item));
    return result;
}

// Overwrites the names ICU loaded for the locale with the registered ones. ICU copies each array
// during the call, so the temporary vectors may go out of scope afterwards. What is not set here,
// such as narrow quarters, keeps ICU's value.
void applySymbols(icu::DateFormatSymbols& target, const DateSymbols& s)
{
    using Symbols = icu::DateFormatSymbols;
    auto months = [&](const QStringList& list, Symbols::DtContextType context, Symbols::DtWidthType width) {
        auto v = toIcuList(list);
        target.setMonths(v.data(), static_cast<int32_t>(v.size()), context, width);
    };
    auto weekdays = [&](const QStringList& list, Symbols::DtContextType context, Symbols::DtWidthType width) {
        auto v = toIcuList(list, true);
        target.setWeekdays(v.data(), static_cast<int32_t>(v.size()), context, width);
    };
    auto quarters = [&](const QStringList& list, Symbols::DtContextType context, Symbols::DtWidthType width) {
        auto v = toIcuList(list);
        target.setQuarters(v.data(), static_cast<int32_t>(v.size()), context, width);
    };
    auto eras = toIcuList(s.eras);
    target.setEras(eras.data(), static_cast<int32_t>(eras.size()));
    auto eraNames = toIcuList(s.eraNames);
    target.setEraNames(eraNames.data(), static_cast<int32_t>(eraNames.size()));
    months(s.months, Symbols::FORMAT, Symbols::WIDE);
    months(s.standaloneMonths, Symbols::STANDALONE, Symbols::WIDE);
    months(s.shortMonths, Symbols::FORMAT, Symbols::ABBREVIATED);
    months(s.standaloneShortMonths, Symbols::STANDALONE, Symbols::ABBREVIATED);
    months(s.narrowMonths, Symbols::FORMAT, Symbols::NARROW);
    months(s.standaloneNarrowMonths, Symbols::STANDALONE, Symbols::NARROW);
    weekdays(s.weekdays, Symbols::FORMAT, Symbols::WIDE);
    weekdays(s.standaloneWeekdays, Symbols::STANDALONE, Symbols::WIDE);
    weekdays(s.shortWeekdays, Symbols::FORMAT, Symbols::ABBREVIATED);
    weekdays(s.standaloneShortWeekdays, Symbols::STANDALONE, Symbols::ABBREVIATED);
    // ICU has a SHORT weekday width besides ABBREVIATED; both are fed from the same list, so the
    // two widths print the same names.
    weekdays(s.shortWeekdays, Symbols::FORMAT, Symbols::SHORT);
    weekdays(s.standaloneShortWeekdays, Symbols::STANDALONE, Symbols::SHORT);
    weekdays(s.narrowWeekdays, Symbols::FORMAT, Symbols::NARROW);
    weekdays(s.standaloneNarrowWeekdays, Symbols::STANDALONE, Symbols::NARROW);
    quarters(s.shortQuarters, Symbols::FORMAT, Symbols::ABBREVIATED);
    // Quarters have no separate standalone lists, so the format lists serve both contexts.
    quarters(s.shortQuarters, Symbols::STANDALONE, Symbols::ABBREVIATED);
    quarters(s.quarters, Symbols::FORMAT, Symbols::WIDE);
    quarters(s.quarters, Symbols::STANDALONE, Symbols::WIDE);
    auto ampms = toIcuList(s.ampms);
    target.setAmPmStrings(ampms.data(), static_cast<int32_t>(ampms.size()));
}

// Asks ICU to arrange the skeleton's fields in the locale's usual order. On failure the skeleton
// itself is returned and later used as a pattern, so the right fields still appear, though without
// separators or local order.
QString icuBestPattern(const QString& skeleton, const QString& localeName)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale(localeName), status));
    if (U_FAILURE(status)) {
        qCWarning(lcL10n) << "l10n: falha ao criar o gerador de padrões de data" << localeName << u_errorName(status);
        return skeleton;
    }
    const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
    if (U_FAILURE(status))
        return skeleton;
    return fromIcu(pattern);
}

} // namespace

// Built once and shared. The order inside the lists is part of the data: months start with January
// and weekdays with Sunday, because applySymbols passes them to ICU by position.
const DateSymbols& esperantoDateSymbols()
{
    static const DateSymbols symbols = [] {
        DateSymbols s;
        // Must equal the name used in registerEsperantoDateSymbols, or the registration throws.
        s.localeName = QStringLiteral("eo");
        s.eras = {QStringLiteral("aK"), QStringLiteral("pK")};
        s.eraNames = {QStringLiteral("antaŭ Kristo"), QStringLiteral("post Kristo")};
        s.narrowMonths = QStringList{QStringLiteral("J"), QStringLiteral("F"), QStringLiteral("M"),
                                     QStringLiteral("A"), QStringLiteral("M"), QStringLiteral("J"),
                                     QStringLiteral("J"), QStringLiteral("A"), QStringLiteral("S"),
                                     QStringLiteral("O"), QStringLiteral("N"), QStringLiteral("D")};
        s.standaloneNarrowMonths = s.narrowMonths;
        s.months = QStringList{QStringLiteral("januaro"), QStringLiteral("februaro"), QStringLiteral("marto"),
                               QStringLiteral("aprilo"), QStringLiteral("majo"), QStringLiteral("junio"),
                               QStringLiteral("julio"), QStringLiteral("aŭgusto"), QStringLiteral("septembro"),
                               QStringLiteral("oktobro"), QStringLiteral("novembro"), QStringLiteral("decembro")};
        s.standaloneMonths = s.months;
        s.shortMonths = QStringList{QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                    QStringLiteral("apr"), QStringLiteral("maj"), QStringLiteral("jun"),
                                    QStringLiteral("jul"), QStringLiteral("aŭg"), QStringLiteral("sep"),
                                    QStringLiteral("okt"), QStringLiteral("nov"), QStringLiteral("dec")};
        s.standaloneShortMonths = s.shortMonths;
        s.weekdays = QStringList{QStringLiteral("dimanĉo"), QStringLiteral("lundo"), QStringLiteral("mardo"),
                                 QStringLiteral("merkredo"), QStringLiteral("ĵaŭdo"), QStringLiteral("vendredo"),
                                 QStringLiteral("sabato")};
        s.standaloneWeekdays = s.weekdays;
        s.shortWeekdays = QStringList{QStringLiteral("di"), QStringLiteral("lu"), QStringLiteral("ma"),
                                      QStringLiteral("me"), QStringLiteral("ĵa"), QStringLiteral("ve"),
                                      QStringLiteral("sa")};
        s.standaloneShortWeekdays = s.shortWeekdays;
        s.narrowWeekdays = QStringList{QStringLiteral("D"), QStringLiteral("L"), QStringLiteral("M"),
                                       QStringLiteral("M"), QStringLiteral("Ĵ"), QStringLiteral("V"),
                                       QStringLiteral("S")};
        s.standaloneNarrowWeekdays = s.narrowWeekdays;
        s.shortQuarters = {QStringLiteral("K1"), QStringLiteral("K2"), QStringLiteral("K3"), QStringLiteral("K4")};
        s.quarters = {QStringLiteral("1-a kvaronjaro"), QStringLiteral("2-a kvaronjaro"),
                      QStringLiteral("3-a kvaronjaro"), QStringLiteral("4-a kvaronjaro")};
        s.ampms = {QStringLiteral("atm"), QStringLiteral("ptm")};
        return s;
    }();
    return symbols;
}

// Maps skeletons to Esperanto patterns. The 12-hour skeletons (h) and the locale-choice ones (j)
// give 24-hour patterns, so "jm" and "hm" both become "HH:mm". Quoted parts are literal text:
// "MMMMd" for 5 March prints "la 5-a de marto". A skeleton that is not listed falls back to ICU's
// pattern generator.
const QHash<QString, QString>& esperantoDatePatterns()
{
    static const QHash<QString, QString> patterns{
        {QStringLiteral("d"), QStringLiteral("d")},
        {QStringLiteral("E"), QStringLiteral("ccc")},
        {QStringLiteral("Ed"), QStringLiteral("E d")},
        {QStringLiteral("Ehm"), QStringLiteral("E HH:mm")},
        {QStringLiteral("EHm"), QStringLiteral("E HH:mm")},
        {QStringLiteral("Ehms"), QStringLiteral("E HH:mm:ss")},
        {QStringLiteral("EHms"), QStringLiteral("E HH:mm:ss")},
        {QStringLiteral("Gy"), QStringLiteral("y G")},
        {QStringLiteral("GyMMM"), QStringLiteral("MMM y G")},
        {QStringLiteral("GyMMMd"), QStringLiteral("d MMM y G")},
        {QStringLiteral("GyMMMEd"), QStringLiteral("E, d MMM y G")},
        {QStringLiteral("h"), QStringLiteral("HH")},
        {QStringLiteral("H"), QStringLiteral("HH")},
        {QStringLiteral("hm"), QStringLiteral("HH:mm")},
        {QStringLiteral("Hm"), QStringLiteral("HH:mm")},
        {QStringLiteral("hms"), QStringLiteral("HH:mm:ss")},
        {QStringLiteral("Hms"), QStringLiteral("HH:mm:ss")},
        {QStringLiteral("hmsv"), QStringLiteral("HH:mm:ss v")},
        {QStringLiteral("Hmsv"), QStringLiteral("HH:mm:ss v")},
        {QStringLiteral("hmv"), QStringLiteral("HH:mm v")},
        {QStringLiteral("Hmv"), QStringLiteral("HH:mm v")},
        {QStringLiteral("j"), QStringLiteral("HH")},
        {QStringLiteral("jm"), QStringLiteral("HH:mm")},
        {QStringLiteral("jms"), QStringLiteral("HH:mm:ss")},
        {QStringLiteral("jmv"), QStringLiteral("HH:mm v")},
        {QStringLiteral("jmz"), QStringLiteral("HH:mm z")},
        {QStringLiteral("jz"), QStringLiteral("HH z")},
        {QStringLiteral("m"), QStringLiteral("m")},
        {QStringLiteral("ms"), QStringLiteral("mm:ss")},
        {QStringLiteral("s"), QStringLiteral("s")},
        {QStringLiteral("v"), QStringLiteral("v")},
        {QStringLiteral("z"), QStringLiteral("z")},
        {QStringLiteral("zzzz"), QStringLiteral("zzzz")},
        {QStringLiteral("ZZZZ"), QStringLiteral("ZZZZ")},
        {QStringLiteral("M"), QStringLiteral("L")},
        {QStringLiteral("Md"), QStringLiteral("MM-dd")},
        {QStringLiteral("MEd"), QStringLiteral("E, MM-dd")},
        {QStringLiteral("MMM"), QStringLiteral("LLL")},
        {QStringLiteral("MMMM"), QStringLiteral("LLLL")},
        {QStringLiteral("MMMd"), QStringLiteral("d MMM")},
        {QStringLiteral("MMMEd"), QStringLiteral("E, d MMM")},
        {QStringLiteral("MMMMd"), QStringLiteral("'la' d-'a' 'de' MMMM")},
        {QStringLiteral("MMMMEEEEd"), QStringLiteral("EEEE, 'la' d-'a' 'de' MMMM")},
        {QStringLiteral("y"), QStringLiteral("y")},
        {QStringLiteral("yM"), QStringLiteral("y-MM")},
        {QStringLiteral("yMd"), QStringLiteral("y-MM-dd")},
        {QStringLiteral("yMEd"), QStringLiteral("E, y-MM-dd")},
        {QStringLiteral("yMMM"), QStringLiteral("MMM y")},
        {QStringLiteral("yMMMd"), QStringLiteral("d MMM y")},
        {QStringLiteral("yMMMEd"), QStringLiteral("E, d MMM y")},
        {QStringLiteral("yMMMM"), QStringLiteral("MMMM y")},
        {QStringLiteral("yMMMMd"), QStringLiteral("'la' d-'a' 'de' MMMM y")},
        {QStringLiteral("yMMMMEEEEd"), QStringLiteral("EEEE, 'la' d-'a' 'de' MMMM y")},
        {QStringLiteral("yQQQ"), QStringLiteral("QQQ y")},
        {QStringLiteral("yQQQQ"), QStringLiteral("QQQQ y")},
        {QStringLiteral("Q"), QStringLiteral("Q")},
        {QStringLiteral("QQQ"), QStringLiteral("QQQ")},
        {QStringLiteral("QQQQ"), QStringLiteral("QQQQ")},
    };
    return patterns;
}

// Loading the root locale's symbols is a probe for usable ICU data. The object is discarded, and
// only the status matters.
bool initializeDateFormatting()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormatSymbols> root(new icu::DateFormatSymbols(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        qCWarning(lcL10n) << "l10n: falha ao iniciar os dados de datas" << u_errorName(status);
        return false;
    }
    return true;
}

// Both checks come before the lock, so rejected data changes nothing. Registering a name again
// replaces its earlier data.
void registerDateLocaleData(const QString& localeName, const QHash<QString, QString>& patterns,
                            const DateSymbols& symbols)
{
    if (patterns.isEmpty())
        throw std::invalid_argument("registerDateLocaleData needs a pattern map");
    if (localeName != symbols.localeName)
        throw std::invalid_argument("registerDateLocaleData: the locale name differs from the symbols' locale name");
    QMutexLocker lock(&registryMutex());
    registry().insert(localeName, RegisteredLocale{patterns, symbols});
    // A format takes its symbols when it is built, so cached ones would go on printing the old
    // names. Both caches are emptied for all locales; a DateFormat a caller already holds keeps
    // its old symbols.
    formatCache().clear();
    clockTextCache().clear();
}

void registerEsperantoDateSymbols()
{
    registerDateLocaleData(QStringLiteral("eo"), esperantoDatePatterns(), esperantoDateSymbols());
}

bool hasRegisteredDateLocale(const QString& localeName)
{
    QMutexLocker lock(&registryMutex());
    return registry().contains(localeName);
}

// Looks among the registered locales first, by full name and then by language, and then in ICU's
// list. Only the language is compared with ICU, so a known language with an unusual region still
// counts as available.
bool hasDateLocaleData(const QString& localeName)
{
    if (localeName.isEmpty())
        return false;
    // Cuts at the first underscore or hyphen: "pt_BR" and "pt-BR" both give "pt".
    const QString language = localeName.section(u'_', 0, 0).section(u'-', 0, 0);
    if (hasRegisteredDateLocale(localeName) || hasRegisteredDateLocale(language))
        return true;
    int32_t count = 0;
    const icu::Locale* available = icu::DateFormat::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i) {
        if (QLatin1String(available[i].getLanguage()) == language)
            return true;
    }
    return false;
}

// Held through a shared pointer, so copies of a DateFormat, including those in the cache, use one
// ICU object and one mutex.
struct DateFormat::Impl {
    QMutex mutex;
    // Null when the format could not be built; formatting then returns a null string.
    std::unique_ptr<icu::SimpleDateFormat> format;
    // The zone the format holds now: building an ICU zone costs more than formatting, and a
    // format is asked for the same zone over and over.
    QByteArray zoneId;
};

DateFormat::DateFormat(QString pattern, QString localeName)
    : m_pattern(std::move(pattern))
    , m_localeName(std::move(localeName))
    , m_impl(std::make_shared<Impl>())
{
    // The symbols are copied out under the lock and the ICU object is built after its release, so
    // other threads do not wait for slow ICU work. An empty optional means the locale is not
    // registered and ICU's own data applies.
    std::optional<DateSymbols> symbols;
    {
        QMutexLocker lock(&registryMutex());
        auto it = registry().constFind(m_localeName);
        if (it != registry().constEnd())
            symbols = it->symbols;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icuLocale(m_localeName);
    if (symbols) {
        icu::DateFormatSymbols icuSymbols(locale, status);
        if (U_SUCCESS(status)) {
            applySymbols(icuSymbols, *symbols);
            m_impl->format = std::make_unique<icu::SimpleDateFormat>(toIcu(m_pattern), icuSymbols, status);
        }
    } else {
        m_impl->format = std::make_unique<icu::SimpleDateFormat>(toIcu(m_pattern), locale, status);
    }
    // A failure is logged, not thrown. ICU may leave an unusable object behind, so it is dropped,
    // and an empty format becomes the one sign of failure that formatUtcMillis checks.
    if (U_FAILURE(status)) {
        qCWarning(lcL10n) << "l10n: padrão de data inválido" << m_pattern << m_localeName << u_errorName(status);
        m_impl->format.reset();
    }
}

// Tries the cache, then the patterns registered under exactly this locale name, then ICU. The lock
// is released before the format is made because fromPattern takes it again. The result is stored
// under both its skeleton key and its pattern key, and the two entries share one ICU object.
DateFormat DateFormat::fromSkeleton(const QString& skeleton, const QString& localeName)
{
    const QString key = cacheKey(u's', skeleton, localeName);
    QString pattern;
    {
        QMutexLocker lock(&registryMutex());
        auto cached = formatCache().constFind(key);
        if (cached != formatCache().constEnd())
            return *cached;
        auto it = registry().constFind(localeName);
        if (it != registry().constEnd())
            pattern = it->patterns.value(skeleton);
    }
    // An unregistered locale and a registered one that lacks this skeleton both arrive here with
    // an empty pattern.
    if (pattern.isEmpty())
        pattern = icuBestPattern(skeleton, localeName);
    DateFormat format = fromPattern(pattern, localeName);
    QMutexLocker lock(&registryMutex());
    formatCache().insert(key, format);
    return format;
}

// Two threads may miss at once and each build a format; the later insert replaces the earlier one,
// and both objects work. A format that failed to build is cached too, so its warning is not
// repeated on each use.
DateFormat DateFormat::fromPattern(const QString& pattern, const QString& localeName)
{
    const QString key = cacheKey(u'p', pattern, localeName);
    {
        QMutexLocker lock(&registryMutex());
        auto cached = formatCache().constFind(key);
        if (cached != formatCache().constEnd())
            return *cached;
    }
    DateFormat format(pattern, localeName);
    QMutexLocker lock(&registryMutex());
    formatCache().insert(key, format);
    return format;
}

// The other overloads end here. The mutex covers both setting the zone and formatting, because
// another thread using a copy could otherwise switch the zone in between.
QString DateFormat::formatUtcMillis(double millis, const QByteArray& zoneId) const
{
    if (!m_impl->format)
        return {};
    QMutexLocker lock(&m_impl->mutex);
    // A new format holds an empty id, which would equal an empty argument and skip the zone setup.
    // The second test forces the zone to be set in that case.
    if (m_impl->zoneId != zoneId || m_impl->zoneId.isEmpty()) {
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId.constData())));
        // The format takes ownership of the zone, hence release().
        m_impl->format->adoptTimeZone(zone.release());
        m_impl->zoneId = zoneId;
    }
    icu::UnicodeString out;
    m_impl->format->format(static_cast<UDate>(millis), out);
    return fromIcu(out);
}

// Prints the date and time as seen in the value's own zone. When that zone has no id, the system's
// zone is used.
QString DateFormat::format(const QDateTime& dateTime) const
{
    QByteArray zone = dateTime.timeZone().id();
    if (zone.isEmpty())
        zone = QTimeZone::systemTimeZoneId();
    return formatUtcMillis(static_cast<double>(dateTime.toMSecsSinceEpoch()), zone);
}

// Takes noon UTC and formats it in GMT, so the printed day is the given one whatever the system's
// zone.
QString DateFormat::format(const QDate& date) const
{
    const QDateTime noon(date, QTime(12, 0), Qt::UTC);
    return formatUtcMillis(static_cast<double>(noon.toMSecsSinceEpoch()), QByteArrayLiteral("Etc/GMT"));
}

QString DateFormat::format(std::chrono::local_time<std::chrono::microseconds> time) const
{
    // The wall-clock fields read as UTC, formatted in GMT: no zone can move them.
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return formatUtcMillis(static_cast<double>(millis), QByteArrayLiteral("Etc/GMT"));
}

// May be called repeatedly and from several threads. If the callback throws, the flag stays unset
// and the next call tries again. An Esperanto registration made earlier by other code is kept.
void ensureDateFormatting()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!initializeDateFormatting())
            throw std::runtime_error("the date formatter's locale data is not usable");
        if (!hasRegisteredDateLocale(QStringLiteral("eo")))
            registerEsperantoDateSymbols();
    });
}

// Looks up the text by minute of the day and makes it only when missing. The pattern is fixed and
// not taken from the locale's skeletons, so Esperanto also gets a 12-hour form: 14:05 prints as
// "02:05 ptm" with half and "14:05" with full.
QString formatClockTime(std::chrono::local_time<std::chrono::microseconds> time, const QString& localeName,
                        TimeFormat format)
{
    const QString pattern = format == TimeFormat::half ? QStringLiteral("hh:mm a") : QStringLiteral("HH:mm");
    // Rounding down to the day keeps the remainder between 0 and just under 24 hours, even before
    // 1970, so the minute is an index from 0 to 1439. 14:05:59 gives 14 * 60 + 5 = 845, the same
    // slot as 14:05:00.
    const auto sinceMidnight = time - std::chrono::floor<std::chrono::days>(time);
    const int minute = int(std::chrono::duration_cast<std::chrono::minutes>(sinceMidnight).count());
    const QString key = cacheKey(u'c', pattern, localeName);
    {
        QMutexLocker lock(&registryMutex());
        auto cached = clockTextCache().constFind(key);
        // A null string marks a minute not made yet. A stored list already has its full length,
        // because it is created and resized under one lock, so at() stays in range.
        if (cached != clockTextCache().constEnd() && !cached->at(size_t(minute)).isNull())
            return cached->at(size_t(minute));
    }
    QString text = DateFormat::fromPattern(pattern, localeName).format(time);
    // A failed format returns null, which would look like an empty slot and be tried again on each
    // call. An empty string that is not null is remembered instead.
    if (text.isNull())
        text = QLatin1String(""); // remembered as made
    QMutexLocker lock(&registryMutex());
    ClockTexts& texts = clockTextCache()[key];
    // A new list gets 1440 null strings; for an existing one this changes nothing. The list is
    // looked up again after locking, since a registration may have emptied the cache in the
    // meantime.
    texts.resize(24 * 60);
    texts[size_t(minute)] = text;
    return text;
}

} // namespace orvanta
