#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

class QDate;
class QDateTime;

namespace orvanta {

// Locale data the date formatter takes for a locale its own data does not serve as the app wants.
// Every list is complete (12 months, 7 weekdays Sunday first, 4 quarters, 2 eras, 2 markers).
struct DateSymbols {
    QString localeName;
    QStringList eras;
    QStringList eraNames;
    QStringList narrowMonths;
    QStringList standaloneNarrowMonths;
    QStringList months;
    QStringList standaloneMonths;
    QStringList shortMonths;
    QStringList standaloneShortMonths;
    QStringList weekdays;
    QStringList standaloneWeekdays;
    QStringList shortWeekdays;
    QStringList standaloneShortWeekdays;
    QStringList narrowWeekdays;
    QStringList standaloneNarrowWeekdays;
    QStringList shortQuarters;
    QStringList quarters;
    QStringList ampms;

    bool operator==(const DateSymbols&) const = default;
};

// The Esperanto names and the 58 Esperanto skeleton patterns (all times on the 24-hour clock).
const DateSymbols& esperantoDateSymbols();
const QHash<QString, QString>& esperantoDatePatterns();

// Prepares the formatter's own locale data; true when it is usable.
bool initializeDateFormatting();
// Registers the Esperanto data under "eo", replacing ICU's own Esperanto data. Repeatable.
void registerEsperantoDateSymbols();
// Registers symbols and a skeleton map for `localeName`; throws std::invalid_argument when the
// names disagree or the map is empty.
void registerDateLocaleData(const QString& localeName, const QHash<QString, QString>& patterns,
                            const DateSymbols& symbols);
// Whether app-supplied data is registered for the locale.
bool hasRegisteredDateLocale(const QString& localeName);
// Whether the formatter has data of its own or registered data for the locale ("pt_BR", "de") or
// at least for its language; formats for any other locale would fall back to the root's.
bool hasDateLocaleData(const QString& localeName);
// Once per process: prepares the formatter's data and adds the Esperanto data when it is not
// registered yet. For code that formats dates outside the start-up's order (reminder texts).
// Throws std::runtime_error when the formatter's data is not usable.
void ensureDateFormatting();

// A date format in one locale: a standard format named by a skeleton ("yMMMMd", "jm", "E") or a
// literal pattern ("HH:mm", "hh:mm a"). Built once per shape and locale, cheap to copy, usable
// from any thread.
class DateFormat {
public:
    static DateFormat fromSkeleton(const QString& skeleton, const QString& localeName);
    static DateFormat fromPattern(const QString& pattern, const QString& localeName);

    const QString& pattern() const { return m_pattern; }
    const QString& localeName() const { return m_localeName; }

    // A real instant, shown in the date-time's own time zone.
    QString format(const QDateTime& dateTime) const;
    // A calendar day.
    QString format(const QDate& date) const;
    // A floating wall-clock time: its fields as they are, no zone involved.
    QString format(std::chrono::local_time<std::chrono::microseconds> time) const;

private:
    struct Impl;
    DateFormat(QString pattern, QString localeName);
    QString formatUtcMillis(double millis, const QByteArray& zoneId) const;

    QString m_pattern;
    QString m_localeName;
    std::shared_ptr<Impl> m_impl;
};

enum class TimeFormat;

// The clock time of a wall-clock moment in a locale: "hh:mm a" on the 12-hour clock (half),
// "HH:mm" on the 24-hour clock (full).
QString formatClockTime(std::chrono::local_time<std::chrono::microseconds> time, const QString& localeName,
                        TimeFormat format);

} // namespace orvanta
