/*
 * Turns the build's component list and the licence files in the app's resources into data for the
 * credits and the licence page. The list is parsed once, on first use, and the component entries
 * are built from that cached result, while the licence texts are read again for each request.
 * Registering passes the two entry builders to the registry as functions instead of building the
 * entries here. Failures leave as exceptions, with no partial result returned.
 */
#include "settings/dialog/licences/bundled_licences.h"

#include "design/icons/ov_icons.h"
#include "settings/dialog/release_notes.h"

#include <QRegularExpression>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace orvanta {

namespace {

const QString licencesFolder = QStringLiteral(":/orvanta/assets/licences/");

// Trailing breaks go first, so a file's final newline adds no empty last line; blank lines inside
// the text stay. "a\r\n\r\nb\n" gives "a", "", "b", because the pattern tries the two-character
// break before the single ones.
QStringList lines(const QString& text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|\r|\n"));
    QString trimmed = text;
    while (trimmed.endsWith(u'\n') || trimmed.endsWith(u'\r'))
        trimmed.chop(1);
    return trimmed.split(lineBreaks);
}

QStringList stringList(const nlohmann::json& value)
{
    QStringList list;
    for (const auto& item : value)
        list.append(QString::fromStdString(item.get<std::string>()));
    return list;
}

QList<LinkedComponent> readComponents()
{
    const QByteArray bytes = readAssetBytes(licencesFolder + QStringLiteral("components.json"));
    QList<LinkedComponent> components;
    try {
        const auto document = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd());
        for (const auto& item : document.at("components")) {
            components.append(LinkedComponent{
                QString::fromStdString(item.at("name").get<std::string>()),
                QString::fromStdString(item.at("package").get<std::string>()),
                QString::fromStdString(item.at("version").get<std::string>()),
                QString::fromStdString(item.at("licence").get<std::string>()),
                stringList(item.at("libraries")),
                stringList(item.at("texts")),
            });
        }
    } catch (const nlohmann::json::exception& error) {
        // Parse errors, absent keys and values of the wrong type all end here, so callers handle
        // one std::runtime_error that keeps the parser's message.
        throw std::runtime_error(std::string("the list of linked components is malformed: ") + error.what());
    }
    return components;
}

} // namespace

const QList<LinkedComponent>& linkedComponents()
{
    // When the read throws, the static stays uninitialised and the next call reads again; after a
    // success all callers share this one list.
    static const QList<LinkedComponent> components = readComponents();
    return components;
}

QString componentLicenceText(const LinkedComponent& component)
{
    QStringList parts;
    for (const QString& file : component.texts)
        parts.append(QString::fromUtf8(readAssetBytes(licencesFolder + file)).trimmed());
    return parts.join(QStringLiteral("\n\n"));
}

QString packageRegistryLink(const LinkedComponent& component)
{
    return QString::fromLatin1(packageRegistryPrefix) + component.package;
}

QList<LicenceEntry> componentLicenceEntries()
{
    QList<LicenceEntry> entries;
    for (const LinkedComponent& component : linkedComponents())
        entries.append(LicenceEntry{{component.name}, lines(componentLicenceText(component))});
    return entries;
}

QList<LicenceEntry> iconLicenceEntries()
{
    const QString text = iconSetLicenceText();
    if (text.trimmed().isEmpty())
        throw std::runtime_error("the icon set's licence is missing");
    return {LicenceEntry{{QString::fromLatin1(iconSetName)}, lines(text)}};
}

void registerBundledLicences(LicenceRegistry& registry)
{
    registry.addSource(&iconLicenceEntries);
    registry.addSource(&componentLicenceEntries);
}

} // namespace orvanta
