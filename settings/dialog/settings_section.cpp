/*
 * Gives each settings section its place in the order, its value name, its icon and its label. The
 * list and the value names work together: the lookup by name walks the list and compares each
 * section's name with the text given, so a section can be found only if it is in both. The
 * switches have no default branch, so a compiler with switch warnings on can point out a section
 * left without a case.
 */
#include "settings/dialog/settings_section.h"

#include "l10n/app_localizations.h"

namespace orvanta {

// The size is part of the type, so a new section needs a new count here and in the declaration.
// With 9 and only eight entries, the ninth would be zero-filled and repeat appearance.
const std::array<SettingsSectionId, 8>& allSettingsSections()
{
    static const std::array<SettingsSectionId, 8> sections{
        SettingsSectionId::appearance, SettingsSectionId::formats, SettingsSectionId::events,
        SettingsSectionId::notifications, SettingsSectionId::ai, SettingsSectionId::account,
        SettingsSectionId::data, SettingsSectionId::more};
    return sections;
}

// Value names are matched as text and not translated, so changing one changes what
// settingsSectionByName accepts.
QString enumName(SettingsSectionId section)
{
    switch (section) {
    case SettingsSectionId::appearance:
        return QStringLiteral("appearance");
    case SettingsSectionId::formats:
        return QStringLiteral("formats");
    case SettingsSectionId::events:
        return QStringLiteral("events");
    case SettingsSectionId::notifications:
        return QStringLiteral("notifications");
    case SettingsSectionId::ai:
        return QStringLiteral("ai");
    case SettingsSectionId::account:
        return QStringLiteral("account");
    case SettingsSectionId::data:
        return QStringLiteral("data");
    case SettingsSectionId::more:
        return QStringLiteral("more");
    }
    // Reached only by a value outside the enumerators, such as a cast number.
    return {};
}

// The comparison is exact and case-sensitive: "ai" gives the ai section, "AI" gives none.
std::optional<SettingsSectionId> settingsSectionByName(const QString& name)
{
    for (SettingsSectionId section : allSettingsSections())
        if (enumName(section) == name)
            return section;
    return std::nullopt;
}

OvIcons settingsSectionIcon(SettingsSectionId section)
{
    switch (section) {
    case SettingsSectionId::appearance:
        return OvIcons::colorDesignProfile;
    case SettingsSectionId::formats:
        return OvIcons::timeFormatFull;
    case SettingsSectionId::events:
        return OvIcons::calendar;
    case SettingsSectionId::notifications:
        return OvIcons::notifications;
    case SettingsSectionId::ai:
        return OvIcons::ai;
    case SettingsSectionId::account:
        return OvIcons::person;
    case SettingsSectionId::data:
        return OvIcons::archive;
    case SettingsSectionId::more:
        return OvIcons::info;
    }
    // An out-of-range value gets the same icon as the more section.
    return OvIcons::info;
}

// Nothing is kept here, so after a language change the caller must ask again with the new
// catalogue.
QString settingsSectionLabel(const AppLocalizations& texts, SettingsSectionId section)
{
    switch (section) {
    case SettingsSectionId::appearance:
        return texts.settingsSectionAppearance();
    case SettingsSectionId::formats:
        return texts.settingsSectionFormats();
    case SettingsSectionId::events:
        return texts.settingsSectionEvents();
    case SettingsSectionId::notifications:
        return texts.settingsSectionNotifications();
    case SettingsSectionId::ai:
        return texts.settingsSectionAi();
    case SettingsSectionId::account:
        return texts.settingsSectionAccount();
    case SettingsSectionId::data:
        return texts.settingsSectionData();
    case SettingsSectionId::more:
        return texts.settingsSectionMore();
    }
    return {};
}

} // namespace orvanta
