#pragma once
// The licence list the licence page shows: sources added at start-up, read only when the page
// asks. The program header of that page is "Orvanta" "0.1.0".
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace orvanta {

inline constexpr char licencePageProgramName[] = "Orvanta";
inline constexpr char licencePageProgramVersion[] = "0.1.0";

struct LicenceEntry {
    QStringList packages;
    QStringList paragraphs;
    bool operator==(const LicenceEntry&) const = default;
};

using LicenceSource = std::function<QList<LicenceEntry>()>;

class LicenceRegistry {
public:
    static LicenceRegistry& instance();
    void addSource(LicenceSource source);
    // Every source's entries, sources in the order they were added; a source's failure reaches
    // the caller.
    QList<LicenceEntry> collect() const;
    int sourceCount() const { return int(sources_.size()); }
    void clear() { sources_.clear(); }

private:
    std::vector<LicenceSource> sources_;
};

// One entry per bundled font family (Noto Sans, IBM Plex Sans, Manrope), each with the family
// name as its package and the licence file split into paragraphs at its line breaks. A
// licence file that cannot be read throws std::runtime_error.
QList<LicenceEntry> fontLicenceEntries();

// Adds the font licence source to the registry; nothing is read until the registry asks.
void registerFontLicenses(LicenceRegistry& registry = LicenceRegistry::instance());

} // namespace orvanta
