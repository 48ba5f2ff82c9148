#pragma once
// The sections of the settings dialog, in display order, with their labels and icons. Sections
// travel between the dialog and its section list by their value names.
#include "design/icons/ov_icons.h"

#include <QString>
#include <array>
#include <optional>

namespace orvanta {

class AppLocalizations;

enum class SettingsSectionId { appearance, formats, events, notifications, ai, account, data, more };

const std::array<SettingsSectionId, 8>& allSettingsSections();
// "appearance" ... "more".
QString enumName(SettingsSectionId section);
// The section of exactly that value name.
std::optional<SettingsSectionId> settingsSectionByName(const QString& name);
OvIcons settingsSectionIcon(SettingsSectionId section);
QString settingsSectionLabel(const AppLocalizations& texts, SettingsSectionId section);

} // namespace orvanta
