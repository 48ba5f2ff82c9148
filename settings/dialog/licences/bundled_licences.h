#pragma once
// What this build ships besides its own code, for the credits and the licence page: the
// libraries it links (the list and their versions are filled in by the build, the licence texts
// are resources under assets/licences), the icon set and the fonts.
#include "app/startup/startup_licences.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace orvanta {

struct LinkedComponent {
    QString name;        // as credited ("Qt SVG")
    QString package;     // the source package in the registry the credits link to ("qt6-svg")
    QString version;     // of the build's copy; empty when the build could not tell
    QString licence;     // short name ("LGPL-3.0")
    QStringList libraries; // its shared libraries, by name before ".so" ("libQt6Svg"); none when linked in
    QStringList texts;     // licence files under assets/licences, in reading order
    bool operator==(const LinkedComponent&) const = default;
};

// The components in credit order, read once from the build's list. Throws std::runtime_error
// when the list cannot be read.
const QList<LinkedComponent>& linkedComponents();
// The component's licence files joined with a blank line; throws when one cannot be read.
QString componentLicenceText(const LinkedComponent& component);

// The registry page a credit opens: the prefix followed by the source package.
inline constexpr char packageRegistryPrefix[] = "https://tracker.debian.org/pkg/";
QString packageRegistryLink(const LinkedComponent& component);

// The icon drawings' name in the credits and on the licence page.
inline constexpr char iconSetName[] = "Tabler Icons";

// One entry per linked component, then the icon set; each with the licence split at its line
// breaks. Throws std::runtime_error when a text cannot be read.
QList<LicenceEntry> componentLicenceEntries();
QList<LicenceEntry> iconLicenceEntries();
// Adds both sources to the registry (the fonts are added by their own start-up step).
void registerBundledLicences(LicenceRegistry& registry = LicenceRegistry::instance());

} // namespace orvanta
