/*
 * Turns calendar events into the JSON text of a backup and turns single records of such a text
 * back into event drafts. Writing runs from encodeBackupUtf8, which builds the envelope by hand,
 * through eventToBackupJson for each event. Reading runs through parseBackupEntry: typed member
 * readers fetch the values, the draft is repaired and bounded, and only then are the uid and the
 * two times settled. That order matters, because a record without a usable uid gets one hashed
 * from the repaired draft in the writer's own format. A record that cannot be kept is refused by
 * throwing BackupFormatException, while smaller oddities are replaced by a default or the nearest
 * allowed value.
 */
#include "settings/backup/backup_format.h"

#include "events/clock.h"
#include "events/repeat_rule.h"
#include "settings/backup/backup_json_writer.h"

#include <QCryptographicHash>
#include <QStringView>
#include <algorithm>
#include <climits>
#include <nlohmann/json.hpp>
#include <set>

namespace orvanta {

namespace {

using namespace std::chrono;
using Json = nlohmann::json;

QString quoted(const char* key)
{
    return QLatin1Char('"') + QLatin1String(key) + QLatin1Char('"');
}

// Being noreturn lets a function that must return a value end in a refusal without a dummy return
// after it.
[[noreturn]] void refuse(BackupFileError error, QString message)
{
    throw BackupFormatException(error, std::move(message));
}

[[noreturn]] void refuseInvalid(QString message)
{
    refuse(BackupFileError::invalid, std::move(message));
}

// The member, or null when it is absent or JSON null.
const Json* member(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

// The value must already be known to be a string: get_ref throws the JSON library's own type error
// otherwise, not a BackupFormatException.
QString textOf(const Json& value)
{
    const std::string& s = value.get_ref<const std::string&>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Absent and null both give no value; a number, list or other type refuses the record instead of
// being converted.
std::optional<QString> textMember(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        refuseInvalid(quoted(key) + QStringLiteral(" não é texto"));
    return textOf(*value);
}

// An integer member clamped into the range of int (only the nearest allowed value is kept of it).
std::optional<long long> integerMember(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value)
        return std::nullopt;
    // Unsigned has to be tested first, because is_number_integer is true for unsigned numbers as
    // well and reading one above LLONG_MAX as signed would turn it negative. With this order
    // 18446744073709551615 becomes LLONG_MAX.
    if (value->is_number_unsigned()) {
        const std::uint64_t n = value->get<std::uint64_t>();
        return n > std::uint64_t(LLONG_MAX) ? LLONG_MAX : (long long)n;
    }
    if (value->is_number_integer())
        return value->get<std::int64_t>();
    // Numbers written with a fraction or exponent land here too, even whole ones such as 5.0,
    // since the JSON library holds them as floating point.
    refuseInvalid(quoted(key) + QStringLiteral(" não é um número inteiro"));
}

// A member holding a date text read by `parse`; anything else, or a text it cannot read, refuses the file.
template <typename Parse>
auto dateMember(const Json& object, const char* key, Parse parse) -> decltype(parse(QString()))
{
    const Json* value = member(object, key);
    if (!value)
        return std::nullopt;
    // Starts out empty, so a member that is not a string ends in the same refusal as a text the
    // parser rejects.
    decltype(parse(QString())) parsed;
    if (value->is_string())
        parsed = parse(textOf(*value));
    if (!parsed)
        refuseInvalid(quoted(key) + QStringLiteral(" não é uma data"));
    return parsed;
}

std::optional<FloatingDateTime> wallClockMember(const Json& object, const char* key)
{
    return dateMember(object, key, [](const QString& text) { return parseWallClock(text); });
}

std::optional<Instant> instantMember(const Json& object, const char* key)
{
    return dateMember(object, key, [](const QString& text) { return tryParseDateTime(text); });
}

// Only a value that is not a list refuses the record. Elements that are not integers from 1 to 7
// are skipped, and the set sorts and removes duplicates: [5, 1, 5, 9, "2"] gives 1 and 5.
std::set<int> readBackupWeekdays(const Json& object)
{
    const Json* value = member(object, "weekdays");
    if (!value)
        return {};
    if (!value->is_array())
        refuseInvalid(quoted("weekdays") + QStringLiteral(" não é uma lista"));
    std::set<int> days;
    for (const Json& element : *value) {
        if (element.is_number_unsigned()) {
            const std::uint64_t n = element.get<std::uint64_t>();
            if (n >= 1 && n <= 7)
                days.insert(int(n));
        } else if (element.is_number_integer()) {
            const std::int64_t n = element.get<std::int64_t>();
            if (n >= 1 && n <= 7)
                days.insert(int(n));
        }
    }
    return days;
}

// Capital letters fail here, so readUid lowers the text before asking.
bool isLowerHexUid(const QString& uid)
{
    if (uid.size() != 32)
        return false;
    return std::all_of(uid.begin(), uid.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

// A record without a valid uid gets one derived from what it holds, so reading the same file
// again gives the same uid (and an import of it a second time adds nothing).
QString contentUid(const EventDraft& draft, std::optional<Instant> created)
{
    CalendarEvent event;
    event.title = draft.title;
    event.notes = draft.notes;
    event.location = draft.location;
    event.color = draft.color;
    event.allDay = draft.allDay;
    event.start = draft.start;
    event.end = draft.end;
    event.repeat = draft.repeat;
    event.reminder = draft.reminder;
    if (created)
        event.createdAt = *created;
    // The hash covers exactly what the writer prints, so changing a key name, the member order or
    // a date format there changes the uid derived for the same record, and a repeated import would
    // then no longer match the earlier one.
    nlohmann::ordered_json record = eventToBackupJson(event);
    // Neither member comes from the draft: the uid is what is being computed, and updatedAt would
    // be just the default of a fresh event.
    record.erase("uid");
    record.erase("updatedAt");
    // Without a creation time in the file, the member holds only the event's default and says
    // nothing about the record.
    if (!created)
        record.erase("createdAt");
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(record.dump()), QCryptographicHash::Sha256).toHex();
    // Half of the 64 hex digits of SHA-256 gives the 32 lower-case digits isLowerHexUid asks for,
    // so the uid is accepted as it stands once written to a backup and read again.
    return QString::fromLatin1(digest.left(32));
}

// Never refuses because of the uid itself: a missing one, one of another type, or one of the wrong
// length (a 36-character UUID with hyphens, say) falls back to the content hash.
QString readUid(const Json& object, const EventDraft& draft, std::optional<Instant> created)
{
    const Json* value = member(object, "uid");
    if (value && value->is_string()) {
        const QString uid = textOf(*value).trimmed().toLower();
        if (isLowerHexUid(uid))
            return uid;
    }
    return contentUid(draft, created);
}

// ---- Date-time texts ---------------------------------------------------------------------------

// A small cursor over the characters of a date-time text.
class Scanner {
public:
    // Keeps a view, not a copy, so the text must outlive the scanner; the parsers hold the trimmed
    // string in a local of their own for that reason.
    explicit Scanner(QStringView text) : text_(text) {}

    bool atEnd() const { return pos_ >= text_.size(); }
    // At the end this gives a null character, which lets take() fail there without a bounds check
    // of its own.
    QChar peek() const { return atEnd() ? QChar() : text_[pos_]; }
    // Moves on only when the character matches, so callers can try one alternative after another
    // at the same place.
    bool take(QChar c)
    {
        if (peek() != c)
            return false;
        ++pos_;
        return true;
    }
    // Compares with ASCII digits rather than using QChar::isDigit, which also accepts digits of
    // other scripts that the subtraction of '0' would turn into wrong values.
    bool isDigit() const { return !atEnd() && peek() >= QLatin1Char('0') && peek() <= QLatin1Char('9'); }
    // Exactly n ASCII digits.
    std::optional<int> digits(int n)
    {
        // A failure part way leaves the digits already read consumed; the parsers therefore give
        // up on the whole text instead of trying another form.
        int value = 0;
        for (int i = 0; i < n; ++i) {
            if (!isDigit())
                return std::nullopt;
            value = value * 10 + (peek().unicode() - '0');
            ++pos_;
        }
        return value;
    }
    // One or more digits; the first `keep` of them as a fraction in microseconds.
    std::optional<int> fraction()
    {
        if (!isDigit())
            return std::nullopt;
        int micros = 0;
        int used = 0;
        while (isDigit()) {
            // Digits after the sixth are consumed but dropped, so the value is cut and not
            // rounded: "1234567" gives 123456.
            if (used < 6) {
                micros = micros * 10 + (peek().unicode() - '0');
                ++used;
            }
            ++pos_;
        }
        // Scales a short fraction up to microseconds: "5" is read as 5 with one digit used, and
        // five more multiplications make it 500000.
        for (; used < 6; ++used)
            micros *= 10;
        return micros;
    }

private:
    QStringView text_;
    qsizetype pos_ = 0;
};

struct DateTimeFields {
    // The defaults stand for parts the text leaves out, so a date alone means midnight.
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0, micros = 0;
};

// Lower bounds of the time and the year need no test because the scanner yields no negative
// numbers. The month is checked before daysInMonth is called with it. Hour 24 and second 60 are
// refused, as is 29 February outside a leap year.
bool fieldsInRange(const DateTimeFields& f)
{
    return f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= daysInMonth(f.year, f.month) && f.hour <= 23 &&
           f.minute <= 59 && f.second <= 59;
}

FloatingDateTime floatingOf(const DateTimeFields& f)
{
    return floatingDateTime(f.year, f.month, f.day, f.hour, f.minute, f.second, f.micros);
}

// Only years the file's four-digit texts can hold are read, so whatever is read can be written
// back into a file that reads again.
bool hasFourDigitYear(FloatingDateTime t)
{
    const int year = fieldsOf(t).year;
    return year >= 0 && year <= 9999;
}

// Z, or + or - followed by two digits and optionally (":" and) two more. The offset in minutes.
std::optional<int> zoneDesignator(Scanner& s, bool basicOffsetColon)
{
    if (s.take(QLatin1Char('Z')))
        return 0;
    int sign = 0;
    if (s.take(QLatin1Char('+')))
        sign = 1;
    else if (s.take(QLatin1Char('-')))
        sign = -1;
    else
        return std::nullopt;
    const std::optional<int> hours = s.digits(2);
    if (!hours)
        return std::nullopt;
    int minutes = 0;
    const bool colon = s.take(QLatin1Char(':'));
    // After a colon the minutes are required; without one they are read only if the caller allows
    // it and a digit follows. "+0530" gives 330 and "-03" gives -180.
    if (colon || (basicOffsetColon && s.isDigit())) {
        const std::optional<int> m = s.digits(2);
        if (!m)
            return std::nullopt;
        minutes = *m;
    }
    // The sign applies to hours and minutes together, so "-03:30" is -210 and not -150.
    return sign * (*hours * 60 + minutes);
}

} // namespace

// ---- Errors ------------------------------------------------------------------------------------

QString enumName(BackupFileError error)
{
    switch (error) {
    case BackupFileError::invalid:
        return QStringLiteral("invalid");
    case BackupFileError::otherApp:
        return QStringLiteral("otherApp");
    case BackupFileError::futureVersion:
        return QStringLiteral("futureVersion");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new one is not handled.
    return QStringLiteral("invalid");
}

namespace {

// A refusal quotes at most this much of what it found: the log line of a refused file stays short
// whatever the file holds.
constexpr qsizetype kMaxRefusalMessageLength = 160;

QString excerpt(QString message)
{
    if (message.size() <= kMaxRefusalMessageLength)
        return message;
    // The length counts UTF-16 units. If the last unit kept is the first half of a surrogate pair
    // the cut moves back by one, so that no broken character is left before the ellipsis.
    qsizetype cut = kMaxRefusalMessageLength;
    if (message[cut - 1].isHighSurrogate())
        --cut;
    message.truncate(cut);
    return message + QChar(0x2026);
}

} // namespace

// what_ is built by toString(), which reads the other two members. Members are initialised in the
// order the class declares them, so error_ and message_ must be declared before what_.
BackupFormatException::BackupFormatException(BackupFileError error, QString message)
    : error_(error), message_(excerpt(std::move(message))), what_(toString().toStdString())
{
}

QString BackupFormatException::toString() const
{
    return QStringLiteral("BackupFormatException(") + enumName(error_) + QStringLiteral(": ") + message_ +
           QLatin1Char(')');
}

// ---- Texts of date-times -----------------------------------------------------------------------

QString padNumber(long long n, int width)
{
    // The width counts digits without the sign and never shortens: -5 at width 4 gives "-0005",
    // and 12345 stays whole.
    const QString digits = QString::number(n < 0 ? -n : n).rightJustified(width, QLatin1Char('0'));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

QString formatFloatingDateTime(FloatingDateTime t)
{
    const FloatingFields f = fieldsOf(t);
    QString text = padNumber(f.year, 4) + QLatin1Char('-') + padNumber(f.month, 2) + QLatin1Char('-') +
                   padNumber(f.day, 2) + QLatin1Char('T') + padNumber(f.hour, 2) + QLatin1Char(':') +
                   padNumber(f.minute, 2);
    // Seconds appear only when they are not zero, and microseconds are not written at all;
    // parseWallClock reads both forms.
    if (f.second != 0)
        text += QLatin1Char(':') + padNumber(f.second, 2);
    return text;
}

QString formatUtcDateTime(Instant t)
{
    // Rounds down rather than towards zero, so half a second before 1970 is written as 23:59:59 of
    // the day before and not as 1970 itself. FloatingDateTime serves here only to split the UTC
    // count into fields.
    const FloatingFields f = fieldsOf(FloatingDateTime{floor<seconds>(t).time_since_epoch()});
    return padNumber(f.year, 4) + QLatin1Char('-') + padNumber(f.month, 2) + QLatin1Char('-') + padNumber(f.day, 2) +
           QLatin1Char('T') + padNumber(f.hour, 2) + QLatin1Char(':') + padNumber(f.minute, 2) + QLatin1Char(':') +
           padNumber(f.second, 2) + QLatin1Char('Z');
}

std::optional<FloatingDateTime> parseWallClock(const QString& text)
{
    // YYYY-MM-DD, then optionally [T ]HH:MM, then optionally :SS with an optional .fraction,
    // then optionally Z or +HH, +HHMM, +HH:MM (any zone is ignored).
    const QString trimmed = text.trimmed();
    Scanner s(trimmed);
    DateTimeFields f;
    const auto year = s.digits(4);
    if (!year || !s.take(QLatin1Char('-')))
        return std::nullopt;
    const auto month = s.digits(2);
    if (!month || !s.take(QLatin1Char('-')))
        return std::nullopt;
    const auto day = s.digits(2);
    if (!day)
        return std::nullopt;
    f.year = *year;
    f.month = *month;
    f.day = *day;
    if (s.take(QLatin1Char('T')) || s.take(QLatin1Char(' '))) {
        const auto hour = s.digits(2);
        if (!hour || !s.take(QLatin1Char(':')))
            return std::nullopt;
        const auto minute = s.digits(2);
        if (!minute)
            return std::nullopt;
        f.hour = *hour;
        f.minute = *minute;
        if (s.take(QLatin1Char(':'))) {
            const auto second = s.digits(2);
            if (!second)
                return std::nullopt;
            f.second = *second;
            // The fraction is checked for form, but its value is not kept in the wall-clock time.
            if (s.take(QLatin1Char('.')) && !s.fraction())
                return std::nullopt;
        }
    }
    // A zone has to be well formed, yet its offset is dropped: "2024-05-01T09:00+02:00" stays
    // 09:00, since an event keeps the time on the clock.
    if (!s.atEnd() && !zoneDesignator(s, true))
        return std::nullopt;
    if (!s.atEnd() || !fieldsInRange(f))
        return std::nullopt;
    return floatingOf(f);
}

std::optional<Instant> tryParseDateTime(const QString& text)
{
    const QString trimmed = text.trimmed();
    Scanner s(trimmed);
    DateTimeFields f;
    const auto year = s.digits(4);
    if (!year)
        return std::nullopt;
    // The extended form separates every field, the basic form none.
    const bool extended = s.take(QLatin1Char('-'));
    // The character after the year decides for the whole date: "2024-05-01" and "20240501" are
    // read, "2024-0501" is not.
    const auto month = s.digits(2);
    if (!month || (extended && !s.take(QLatin1Char('-'))))
        return std::nullopt;
    const auto day = s.digits(2);
    if (!day)
        return std::nullopt;
    f.year = *year;
    f.month = *month;
    f.day = *day;
    int offsetMinutes = 0;
    if (s.take(QLatin1Char('T')) || s.take(QLatin1Char(' '))) {
        const auto hour = s.digits(2);
        if (!hour)
            return std::nullopt;
        f.hour = *hour;
        // The time chooses its form separately from the date, so "20240501T09:30" is fine. Within
        // the time the choice holds for the seconds too: in "09:3015" the last two digits are left
        // over and the text is refused.
        const bool colons = s.take(QLatin1Char(':'));
        if (colons || s.isDigit()) {
            const auto minute = s.digits(2);
            if (!minute)
                return std::nullopt;
            f.minute = *minute;
            if ((colons && s.take(QLatin1Char(':'))) || (!colons && s.isDigit())) {
                const auto second = s.digits(2);
                if (!second)
                    return std::nullopt;
                f.second = *second;
                if (s.take(QLatin1Char('.')) || s.take(QLatin1Char(','))) {
                    const auto micros = s.fraction();
                    if (!micros)
                        return std::nullopt;
                    f.micros = *micros;
                }
            }
        }
        // One space is allowed before the zone. The lower-case z is handled next, because
        // zoneDesignator knows only the capital.
        s.take(QLatin1Char(' '));
        if (s.take(QLatin1Char('z'))) {
            offsetMinutes = 0;
        } else if (!s.atEnd()) {
            const auto offset = zoneDesignator(s, true);
            if (!offset || std::abs(*offset) > 23 * 60 + 59)
                return std::nullopt;
            // Subtracted from the fields further down: 09:00+02:00 becomes 07:00 UTC.
            offsetMinutes = *offset;
        }
    }
    // A zone is read only after a time, so a bare date followed by Z still has text left here and
    // is refused, unlike in parseWallClock.
    if (!s.atEnd() || !fieldsInRange(f))
        return std::nullopt;
    // The fields name a moment at the given offset from UTC (none: UTC itself).
    const FloatingDateTime utcFields = floatingOf(f) - minutes{offsetMinutes};
    // Checked after the offset is applied, as that can leave the range: 0000-01-01T00:00+01:00
    // falls in the year before 0, and 9999-12-31T23:30-01:00 in the year 10000.
    if (!hasFourDigitYear(utcFields))
        return std::nullopt;
    return Instant{utcFields.time_since_epoch()};
}

// ---- Clean-up of imported drafts ---------------------------------------------------------------

int nearestAllowedValue(long long n, const QList<int>& allowed)
{
    // The list must not be empty, since its first value is the starting candidate.
    int held = allowed.front();
    // Unsigned differences: exact for any two values, with no overflow at the ends of the range.
    auto distance = [n](int v) {
        const long long w = v;
        return n > w ? (unsigned long long)n - (unsigned long long)w : (unsigned long long)w - (unsigned long long)n;
    };
    for (int value : allowed) {
        const auto d = distance(value);
        const auto heldDistance = distance(held);
        // A tie goes to the larger value whatever the order of the list: between 10 and 20, 15
        // becomes 20.
        if (d < heldDistance || (d == heldDistance && value > held))
            held = value;
    }
    return held;
}

EventDraft normaliseImportedDraft(const EventDraft& draft)
{
    EventDraft result = draft;
    // A timed event must end after it starts; one that does not gets an hour.
    if (!result.allDay && result.end <= result.start)
        result.end = addFloating(result.start, hours{1});
    // For all-day events the end is the last day itself, so an end equal to the start is a valid
    // single day and only an earlier one is moved.
    if (result.allDay && daysBetween(result.start, result.end) < 0)
        result.end = result.start;
    // A weekly rule without weekdays would name no day to repeat on, so it takes the weekday of
    // the start and keeps its last date.
    if (const WeeklyRepeat* weekly = result.repeat.as<WeeklyRepeat>(); weekly && weekly->weekdays().isEmpty())
        result.repeat = WeeklyRepeat({weekdayOf(result.start)}, weekly->until());
    // Raises a last date before the event to the start day, so the rule still covers the event's
    // first day.
    if (const OptionalDate until = result.repeat.until(); until && *until < dateOnly(result.start))
        result.repeat = result.repeat.withUntil(dateOnly(result.start));
    if (const auto* minutesBefore = result.reminder.as<MinutesBeforeReminder>())
        result.reminder = MinutesBeforeReminder{nearestAllowedValue(minutesBefore->minutes, reminderMinuteChoices)};
    else if (const auto* daysBefore = result.reminder.as<DaysBeforeReminder>())
        result.reminder = DaysBeforeReminder{nearestAllowedValue(daysBefore->days, reminderDayChoices)};
    return result;
}

EventDraft boundImportedSpan(const EventDraft& draft)
{
    if (draft.allDay || floatingDifference(draft.start, draft.end) <= kMaxImportedTimedSpan)
        return draft;
    // Longer than any timed event the editor makes: kept as an all-day event over its days (an end
    // at midnight closes the day before).
    EventDraft result = draft;
    result.allDay = true;
    result.start = dateOnly(draft.start);
    FloatingDateTime last = dateOnly(draft.end);
    // The end day counts as part of an all-day event, so an end at exactly midnight must not add a
    // day: 1 May 10:00 to 4 May 00:00 becomes 1 to 3 May. The second condition keeps the end from
    // falling before the start day.
    if (last == draft.end && last > result.start)
        last = addDays(last, -1);
    result.end = last;
    // An all-day event is reminded in days, so the minutes are converted: 1440 (one day) or more
    // gives the day before, anything less the day itself. 60 becomes 0 and 2880 becomes 1.
    if (const auto* minutesBefore = draft.reminder.as<MinutesBeforeReminder>())
        result.reminder = DaysBeforeReminder{minutesBefore->minutes >= 1440 ? 1 : 0};
    return result;
}

// ---- Writing -----------------------------------------------------------------------------------

nlohmann::ordered_json eventToBackupJson(const CalendarEvent& event)
{
    using Ordered = nlohmann::ordered_json;
    auto text = [](const QString& s) { return Ordered(s.toStdString()); };
    auto optionalText = [&](const std::optional<QString>& s) { return s ? text(*s) : Ordered(nullptr); };
    // Stays an empty list for rules that are not weekly, so the member is present in each record.
    Ordered weekdays = Ordered::array();
    if (const WeeklyRepeat* weekly = event.repeat.as<WeeklyRepeat>()) {
        QList<int> sorted = weekly->weekdays();
        // Sorted so that the same set of days prints the same text, which the hash in contentUid
        // also relies on.
        std::sort(sorted.begin(), sorted.end());
        for (int day : sorted)
            weekdays.push_back(day);
    }
    const OptionalDate until = event.repeat.until();
    const auto* minutesBefore = event.reminder.as<MinutesBeforeReminder>();
    const auto* daysBefore = event.reminder.as<DaysBeforeReminder>();

    // The ordered kind keeps members as inserted, so the order of these assignments is the order
    // in the file and in the hashed text of contentUid.
    Ordered record = Ordered::object();
    record["uid"] = text(event.uid);
    record["title"] = text(event.title);
    // A missing text is written as null rather than left out; member() reads both as absent.
    record["notes"] = optionalText(event.notes);
    record["location"] = optionalText(event.location);
    record["color"] = text(event.color.key());
    record["allDay"] = event.allDay;
    record["startAt"] = text(formatFloatingDateTime(event.start));
    record["endAt"] = text(formatFloatingDateTime(event.end));
    record["repeat"] = text(enumName(event.repeat.kind()));
    record["weekdays"] = std::move(weekdays);
    record["repeatUntil"] = until ? text(formatFloatingDateTime(*until)) : Ordered(nullptr);
    record["reminderMinutes"] = minutesBefore ? Ordered(minutesBefore->minutes) : Ordered(nullptr);
    record["reminderDaysBefore"] = daysBefore ? Ordered(daysBefore->days) : Ordered(nullptr);
    record["createdAt"] = text(formatUtcDateTime(event.createdAt));
    record["updatedAt"] = text(formatUtcDateTime(event.updatedAt));
    return record;
}

QByteArray encodeBackupUtf8(const QList<CalendarEvent>& events, Instant exportedAt)
{
    // The envelope is written member by member so that each record can be printed and dropped in
    // turn instead of holding the whole calendar as one document.
    std::string out;
    // A guess at the final size that only spares reallocations; longer records still fit.
    out.reserve(size_t(events.size()) * 640 + 128);
    out += "{\n  \"app\": ";
    appendJsonString(out, kBackupAppName);
    out += ",\n  \"version\": ";
    out += std::to_string(kBackupVersion);
    out += ",\n  \"exportedAt\": ";
    appendJsonString(out, formatUtcDateTime(exportedAt).toStdString());
    out += ",\n  \"events\": ";
    if (events.isEmpty()) {
        out += "[]";
    } else {
        out += "[\n";
        bool first = true;
        for (const CalendarEvent& event : events) {
            // The separator goes before each record but the first, so no comma trails after the
            // last, which JSON forbids.
            if (!first)
                out += ",\n";
            first = false;
            out.append(4, ' ');
            appendPrettyJson(out, eventToBackupJson(event), 2);
        }
        out += "\n  ]";
    }
    out += "\n}";
    return QByteArray(out.data(), qsizetype(out.size()));
}

QString encodeBackup(const QList<CalendarEvent>& events, Instant exportedAt)
{
    return QString::fromUtf8(encodeBackupUtf8(events, exportedAt));
}

// ---- Reading -----------------------------------------------------------------------------------

BackupEntry parseBackupEntry(const Json& object, std::optional<Instant> fallbackTime)
{
    bool allDay = false;
    if (const Json* value = member(object, "allDay")) {
        if (!value->is_boolean())
            refuseInvalid(quoted("allDay") + QStringLiteral(" não é verdadeiro/falso"));
        allDay = value->get<bool>();
    }

    const std::optional<FloatingDateTime> start = wallClockMember(object, "startAt");
    if (!start)
        refuseInvalid(QStringLiteral("sem ") + quoted("startAt"));
    // Only an absent end is filled in, with the start day or one hour; an endAt that is present
    // but not a date refuses the record.
    std::optional<FloatingDateTime> end = wallClockMember(object, "endAt");
    if (!end)
        end = allDay ? *start : addFloating(*start, hours{1});

    EventDraft draft;
    draft.title = textMember(object, "title").value_or(QString());
    draft.notes = textMember(object, "notes");
    draft.location = textMember(object, "location");

    const Json* color = member(object, "color");
    // The colour is cosmetic, so a missing one or one that is not text is passed on as no key
    // instead of refusing the record. The repeat kind below is treated alike and becomes none.
    draft.color = EventColor::fromKey(color && color->is_string() ? std::optional<QString>(textOf(*color)) : std::nullopt);

    const Json* repeat = member(object, "repeat");
    const RepeatKind kind = repeat && repeat->is_string() ? repeatKindByName(textOf(*repeat)) : RepeatKind::none;
    // Read whatever the repeat kind, so a weekdays member that is not a list refuses even a record
    // that does not repeat.
    const std::set<int> weekdays = readBackupWeekdays(object);
    const std::optional<FloatingDateTime> until = wallClockMember(object, "repeatUntil");
    draft.repeat = RepeatRule::of(kind, until, weekdays);

    // Only the reminder of the event's own kind is read; the other member may hold anything.
    auto clampToInt = [](long long n) { return int(std::clamp<long long>(n, INT_MIN, INT_MAX)); };
    if (allDay) {
        // Goes through clampToInt and not a plain cast, which could wrap a huge number into a
        // small one: 4294967297 would become 1. Clamped, it stays large and the repair below picks
        // the nearest choice.
        const std::optional<long long> days = integerMember(object, "reminderDaysBefore");
        draft.reminder = daysReminderOrNone(days ? std::optional<int>(clampToInt(*days)) : std::nullopt);
    } else {
        const std::optional<long long> minutesBefore = integerMember(object, "reminderMinutes");
        draft.reminder =
            minutesReminderOrNone(minutesBefore ? std::optional<int>(clampToInt(*minutesBefore)) : std::nullopt);
    }

    draft.allDay = allDay;
    draft.start = *start;
    draft.end = *end;
    // Repairs come before the limits, so the checks that follow judge the dates that will really
    // be kept.
    draft = normaliseImportedDraft(draft.normalized());
    // An end repaired past the last day of year 9999 could never be written back.
    if (!hasFourDigitYear(draft.end))
        refuseInvalid(quoted("endAt") + QStringLiteral(" não é uma data"));
    draft = boundImportedSpan(draft);
    // Measured after an overlong timed event has become all-day, so the limit in days holds for
    // converted events as well as for those that were all-day in the file.
    if (daysBetween(draft.start, draft.end) > kMaxImportedEventDays)
        refuseInvalid(quoted("endAt") + QStringLiteral(" longe demais do início"));
    // A missing title was read as an empty one above, and both are refused here.
    if (draft.title.isEmpty())
        refuseInvalid(QStringLiteral("sem ") + quoted("title"));

    const std::optional<Instant> created = instantMember(object, "createdAt");
    const std::optional<Instant> updated = instantMember(object, "updatedAt");
    // Taken once, so that the fallback and both limits below use the same moment.
    const Instant now = systemNowInstant();
    Instant fallback{};
    if (!created || !updated)
        fallback = fallbackTime ? *fallbackTime : now;

    BackupEntry entry;
    // Must run before the draft is moved away. It gets the creation time as read, not the
    // fallback: that can be the moment of the import, and hashing it would give a new uid at each
    // reading.
    entry.uid = readUid(object, draft, created);
    entry.draft = std::move(draft);
    // Each time stands in for the other when one is missing: with only updatedAt in the file, both
    // take its value. The fallback counts only when neither is there.
    entry.createdAt = created ? *created : updated ? *updated : fallback;
    entry.updatedAt = updated ? *updated : created ? *created : fallback;
    // A time after now would beat every later edit of the event on this computer.
    entry.createdAt = std::min(entry.createdAt, now);
    entry.updatedAt = std::min(entry.updatedAt, now);
    return entry;
}

BackupEntry eventEntryFromJson(const Json& object)
{
    // With no fallback time, a record holding neither createdAt nor updatedAt gets the current
    // time for both.
    return parseBackupEntry(object, std::nullopt);
}

BackupContents decodeBackup(const QString& text)
{
    return decodeBackupUtf8(text.toUtf8());
}

// The name carries only the local day, as in orvanta-backup-2024-05-01.json, so two backups of one
// day are offered the same name.
QString backupFileName(FloatingDateTime localNow)
{
    const FloatingFields f = fieldsOf(localNow);
    return QStringLiteral("orvanta-backup-") + padNumber(f.year, 4) + QLatin1Char('-') + padNumber(f.month, 2) +
           QLatin1Char('-') + padNumber(f.day, 2) + QStringLiteral(".json");
}

} // namespace orvanta
