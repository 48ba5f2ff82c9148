#pragma once
// The release notes: one JSON asset of the application with the versions, each with a date and
// bullet items per locale. Reading is tolerant: a version or locale that breaks a rule is left
// out and the rest is kept; only a file that is not JSON at all, or an item that is not text,
// fails the whole read. Nothing is fetched and nothing is remembered about what was seen.
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace orvanta {

// The asset in the application's resources.
inline constexpr char releaseNotesAsset[] = ":/orvanta/assets/release_notes/release_notes.json";

struct ReleaseNotesItems {
    QStringList items; // never empty
    bool operator==(const ReleaseNotesItems&) const = default;
};

struct ReleaseNotesVersion {
    QString version;
    QDateTime date;
    QMap<QString, ReleaseNotesItems> itemsByLocale; // at least one entry

    // The items to show for a locale: language_country, then the language alone, then "en".
    std::optional<ReleaseNotesItems> itemsFor(const QString& language, const QString& country = {}) const;
    bool operator==(const ReleaseNotesVersion&) const = default;
};

struct ReleaseNotes {
    std::vector<ReleaseNotesVersion> versions; // newest first
    bool operator==(const ReleaseNotes&) const = default;
};

// The read failed as a whole: the text is not JSON, or an item is not a text.
class ReleaseNotesFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An ISO-8601 date or date-time ("2026-12-17", "20261217", "2026-12-17T09:30", "...Z",
// "...+01:00"); none for anything else, a day that does not exist included. A value without a
// zone is local time.
std::optional<QDateTime> parseIsoDateTime(const QString& text);

// The versions in file order. Throws ReleaseNotesFormatError.
std::vector<ReleaseNotesVersion> parseReleaseNotes(const QByteArray& text);

// Reads the asset once per process and parses it on every load.
class ReleaseNotesSource {
public:
    // Reads the asset's bytes; throws when it cannot (the resource by default).
    using Reader = std::function<QByteArray()>;
    explicit ReleaseNotesSource(Reader reader = {});
    std::vector<ReleaseNotesVersion> load();

private:
    Reader reader_;
};

class LoadReleaseNotesUseCase {
public:
    explicit LoadReleaseNotesUseCase(ReleaseNotesSource& source) : source_(source) {}
    // The versions newest first; two of the same date keep their file order.
    ReleaseNotes call();

private:
    ReleaseNotesSource& source_;
};

// Reads a resource or file whole; throws std::runtime_error naming it when it cannot.
QByteArray readAssetBytes(const QString& path);

} // namespace orvanta
