/*
 * Gathers licence entries from registered sources on demand. The font source is registered as a
 * function, so its texts are read only when collect() runs it, and again on each later collect(),
 * since nothing is cached.
 */
#include "app/startup/startup_licences.h"

#include "design/theme/ov_font_family.h"

#include <QRegularExpression>
#include <stdexcept>

namespace orvanta {

LicenceRegistry& LicenceRegistry::instance()
{
    static LicenceRegistry registry;
    return registry;
}

void LicenceRegistry::addSource(LicenceSource source)
{
    sources_.push_back(std::move(source));
}

QList<LicenceEntry> LicenceRegistry::collect() const
{
    QList<LicenceEntry> entries;
    for (const LicenceSource& source : sources_)
        entries.append(source());
    return entries;
}

QList<LicenceEntry> fontLicenceEntries()
{
    // The two-character break is tried first, so "a\r\nb" gives two paragraphs without an empty
    // one between them.
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|\r|\n"));
    QList<LicenceEntry> entries;
    for (OvFontFamily family : allFontFamilies) {
        const QString text = fontFamilyLicenceText(family);
        // An empty text counts as missing, and one such family fails the whole list.
        if (text.isEmpty())
            throw std::runtime_error("licence file not found: " + fontFamilyLicenceFile(family).toStdString());
        entries.append(LicenceEntry{{fontFamilyDisplayName(family)}, text.split(lineBreaks)});
    }
    return entries;
}

void registerFontLicenses(LicenceRegistry& registry)
{
    registry.addSource(&fontLicenceEntries);
}

} // namespace orvanta
