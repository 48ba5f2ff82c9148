/*
 * Turns the release-notes JSON into a list of versions, newest first.
 * LoadReleaseNotesUseCase::call() sorts what the source loads; the source takes bytes from its
 * reader, by default the cached asset, and parseReleaseNotes() passes each entry to
 * parseVersion(), which passes each locale to parseLocale(). A level that finds a missing or wrong
 * part answers none and its caller skips it, while a ReleaseNotesFormatError travels up uncaught
 * and ends the whole read.
 */
#include "settings/dialog/release_notes.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace orvanta {

namespace {

using Json = nlohmann::json;

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

// A JSON value as text the way a date written as a number or a flag would read.
QString asText(const Json& value)
{
    if (value.is_string())
        return text(value.get<std::string>());
    // A date written as the number 20261217 dumps to the same digits, which parseIsoDateTime()
    // reads as the basic form; the flag true dumps to a word it turns down.
    return text(value.dump());
}

// None when the value is no object, has no items array or holds nothing but blank items, so a kept
// locale has something to show. Blank is judged on the trimmed line, but the line itself is kept
// untrimmed.
std::optional<ReleaseNotesItems> parseLocale(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto items = value.find("items");
    if (items == value.end() || !items->is_array())
        return std::nullopt;
    ReleaseNotesItems kept;
    for (const Json& item : *items) {
        // Nothing below catches this, so a single number among the items loses all versions, not
        // just this locale. Items of a version already dropped for its date are not looked at.
        if (!item.is_string())
            throw ReleaseNotesFormatError("a release-notes item is not a text");
        const QString line = text(item.get<std::string>());
        if (!line.trimmed().isEmpty())
            kept.items.append(line);
    }
    if (kept.items.isEmpty())
        return std::nullopt;
    return kept;
}

std::optional<ReleaseNotesVersion> parseVersion(const Json& element)
{
    if (!element.is_object())
        return std::nullopt;
    const auto version = element.find("version");
    const auto date = element.find("date");
    const auto notes = element.find("notes");
    if (version == element.end() || !version->is_string() || date == element.end() || notes == element.end())
        return std::nullopt;
    // The date may be of any JSON type because asText() comes first, whereas the version must be a
    // string.
    const std::optional<QDateTime> when = parseIsoDateTime(asText(*date));
    if (!when || !notes->is_object())
        return std::nullopt;
    ReleaseNotesVersion parsed{text(version->get<std::string>()), *when, {}};
    for (const auto& [key, value] : notes->items()) {
        if (auto items = parseLocale(value))
            parsed.itemsByLocale.insert(text(key), std::move(*items));
    }
    if (parsed.itemsByLocale.isEmpty())
        return std::nullopt;
    return parsed;
}

} // namespace

// Keys must match exactly, with an underscore: for pt and BR the lookups are pt_BR, pt and en, so
// a version with pt and en gives pt. A version with notes in fr alone gives none.
std::optional<ReleaseNotesItems> ReleaseNotesVersion::itemsFor(const QString& language, const QString& country) const
{
    if (!country.isEmpty()) {
        const auto regional = itemsByLocale.constFind(language + u'_' + country);
        if (regional != itemsByLocale.constEnd())
            return *regional;
    }
    const auto plain = itemsByLocale.constFind(language);
    if (plain != itemsByLocale.constEnd())
        return *plain;
    const auto english = itemsByLocale.constFind(QStringLiteral("en"));
    if (english != itemsByLocale.constEnd())
        return *english;
    return std::nullopt;
}

std::optional<QDateTime> parseIsoDateTime(const QString& value)
{
    // Extended ("2026-12-17T09:30:00") and basic ("20261217T093000") forms, a space in place of
    // the T, fractions of a second, and Z or an offset.
    static const QRegularExpression iso(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
        R"(( ?[zZ]| ?([+-])(\d\d)(?::?(\d\d))?)?)?$)"));
    // The year group first takes 202612 from 20261217, which leaves too few digits for month and
    // day, then backtracks to 2026, 12 and 17. A zone is matched only after a time, so 2026-12-17Z
    // gives none.
    const QRegularExpressionMatch match = iso.match(value.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!day.isValid())
        return std::nullopt;
    const int hour = match.captured(4).isEmpty() ? 0 : match.captured(4).toInt();
    const int minute = match.captured(5).isEmpty() ? 0 : match.captured(5).toInt();
    const int second = match.captured(6).isEmpty() ? 0 : match.captured(6).toInt();
    // The fraction is padded or cut to three digits, not rounded: .5 becomes 500 and .123987
    // becomes 123.
    const int millis = match.captured(7).isEmpty() ? 0 : match.captured(7).left(3).leftJustified(3, u'0').toInt();
    const QTime time(hour, minute, second, millis);
    if (!time.isValid())
        return std::nullopt;
    if (match.captured(8).isEmpty())
        return QDateTime(day, time);
    int offset = 0;
    if (!match.captured(9).isEmpty()) {
        const int hours = match.captured(10).toInt();
        const int minutes = match.captured(11).isEmpty() ? 0 : match.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // In seconds, negative for a minus: -03:30 gives (3 * 60 + 30) * 60 * -1 = -12600, so
        // 09:30-03:30 is returned as 13:00 UTC. Z leaves the offset at 0.
        offset = (hours * 60 + minutes) * 60 * (match.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    return QDateTime(day, time, QTimeZone(offset)).toUTC();
}

std::vector<ReleaseNotesVersion> parseReleaseNotes(const QByteArray& bytes)
{
    Json document;
    try {
        document = Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::parse_error& error) {
        throw ReleaseNotesFormatError(error.what());
    }
    std::vector<ReleaseNotesVersion> versions;
    // Valid JSON of another shape gives an empty list, not an error; empty bytes are not JSON and
    // have thrown above.
    if (!document.is_object())
        return versions;
    const auto list = document.find("versions");
    if (list == document.end() || !list->is_array())
        return versions;
    for (const Json& element : *list) {
        if (auto version = parseVersion(element))
            versions.push_back(std::move(*version));
    }
    return versions;
}

QByteArray readAssetBytes(const QString& path)
{
    // The bundle keeps what it read for the life of the process.
    static QMutex mutex;
    static QHash<QString, QByteArray> cache;
    // Held through the read, so two threads asking for the same path do not both read the file. A
    // failed open throws before the insert, so a later call tries again.
    QMutexLocker lock(&mutex);
    const auto cached = cache.constFind(path);
    if (cached != cache.constEnd())
        return *cached;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("asset not found: " + path.toStdString());
    const QByteArray bytes = file.readAll();
    cache.insert(path, bytes);
    return bytes;
}

ReleaseNotesSource::ReleaseNotesSource(Reader reader)
    : reader_(reader ? std::move(reader) : Reader([] { return readAssetBytes(QString::fromLatin1(releaseNotesAsset)); }))
{
}

std::vector<ReleaseNotesVersion> ReleaseNotesSource::load()
{
    return parseReleaseNotes(reader_());
}

ReleaseNotes LoadReleaseNotesUseCase::call()
{
    ReleaseNotes notes{source_.load()};
    // Strictly greater, so equal dates rank as ties and the stable sort leaves them in file order.
    // Dates written with different offsets compare as instants.
    std::stable_sort(notes.versions.begin(), notes.versions.end(),
                     [](const ReleaseNotesVersion& a, const ReleaseNotesVersion& b) { return a.date > b.date; });
    return notes;
}

} // namespace orvanta
