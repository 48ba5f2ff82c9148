#pragma once
// The backup file: one UTF-8 JSON document with the envelope (app, version, exportedAt) and one
// record per live event. The same event record is the payload the sync sends for one event, so
// eventToBackupJson and eventEntryFromJson serve both.
#include "events/calendar_event.h"
#include "events/event_draft.h"
#include "events/floating_time.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <exception>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace orvanta {

inline constexpr char kBackupAppName[] = "orvanta";
inline constexpr int kBackupVersion = 1;

// What one file may hold: the events of the largest calendar a backup is made of, each record of
// a bounded size, values nested at most this deep. A file beyond any of them is refused as invalid
// while it is read, before it costs more.
inline constexpr long long kMaxBackupEvents = 50000;
inline constexpr int kMaxBackupRecordValues = 256;
inline constexpr long long kMaxBackupValues = kMaxBackupEvents * 48;
inline constexpr int kMaxBackupDepth = 16;

// A timed event of a file or a received change lasts at most this long (the editor makes none
// longer); a longer one becomes an all-day event over its days. An event of more than
// kMaxImportedEventDays days is refused.
inline constexpr FloatingDuration kMaxImportedTimedSpan = std::chrono::hours(24 * 7);
inline constexpr long long kMaxImportedEventDays = 366;

enum class BackupFileError { invalid, otherApp, futureVersion };
// "invalid", "otherApp", "futureVersion"
QString enumName(BackupFileError error);

// Why a file or a record was refused. The message is a diagnostic for the log, never shown.
class BackupFormatException : public std::exception {
public:
    BackupFormatException(BackupFileError error, QString message);

    BackupFileError error() const { return error_; }
    const QString& message() const { return message_; }
    // "BackupFormatException(invalid: versão)"
    QString toString() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    BackupFileError error_;
    QString message_;
    std::string what_;
};

struct BackupEntry {
    QString uid;
    EventDraft draft;
    Instant createdAt{};
    Instant updatedAt{};
    bool operator==(const BackupEntry&) const = default;
};

struct BackupContents {
    int version = kBackupVersion;
    std::optional<Instant> exportedAt;
    QList<BackupEntry> entries;
    bool operator==(const BackupContents&) const = default;
};

// Left-pads the decimal digits of n with zeros to `width` (a minus sign goes in front).
QString padNumber(long long n, int width);
// YYYY-MM-DDTHH:MM, with ":SS" only when the seconds are not zero; no zone, no fraction.
QString formatFloatingDateTime(FloatingDateTime t);
// YYYY-MM-DDTHH:MM:SSZ of the instant in UTC; a fraction of a second is dropped.
QString formatUtcDateTime(Instant t);

// A wall-clock text: a date, optionally a time, optionally a zone designator that is accepted and
// ignored (09:30+02:00 is 09:30 on the wall clock). Absent when it does not read as one.
std::optional<FloatingDateTime> parseWallClock(const QString& text);
// An ISO-8601 date-time: extended or basic form, "T" or a space, optional seconds and fraction
// ("." or ","), "Z" or an offset. A text without a zone designator is read as UTC. Fields out of
// range (February 30, 24:00) give absent.
std::optional<Instant> tryParseDateTime(const QString& text);

// Of the allowed values, the one nearest to n; a tie goes to the larger value.
int nearestAllowedValue(long long n, const QList<int>& allowed);
// What an imported draft needs beyond EventDraft::normalized to be a valid event: an end after the
// start, a last day not before the first, a weekly rule with a weekday, a last date not before the
// start, and a reminder of its kind moved to the nearest allowed value.
EventDraft normaliseImportedDraft(const EventDraft& draft);

// The record of one event: fifteen members in their fixed order.
nlohmann::ordered_json eventToBackupJson(const CalendarEvent& event);

// The whole file (two-space indentation, no trailing line break), as UTF-8 bytes and as text.
QByteArray encodeBackupUtf8(const QList<CalendarEvent>& events, Instant exportedAt);
QString encodeBackup(const QList<CalendarEvent>& events, Instant exportedAt);

// Reads a whole file. Throws BackupFormatException for a file it refuses; any other failure (out
// of memory) reaches the caller unchanged.
BackupContents decodeBackup(const QString& text);
BackupContents decodeBackupUtf8(const QByteArray& utf8);

// Reads one record; missing times take fallbackTime, or the current time when that is absent.
// Throws BackupFormatException with error invalid.
BackupEntry parseBackupEntry(const nlohmann::json& object, std::optional<Instant> fallbackTime);
// parseBackupEntry without a fallback time (the sync's reader of one received record).
BackupEntry eventEntryFromJson(const nlohmann::json& object);

// A timed draft longer than kMaxImportedTimedSpan as the all-day event over its days; any other as it is.
EventDraft boundImportedSpan(const EventDraft& draft);

// "orvanta-backup-YYYY-MM-DD.json" of the local date.
QString backupFileName(FloatingDateTime localNow);

} // namespace orvanta
