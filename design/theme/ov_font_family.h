#pragma once
// The three font families the user can choose; their files ship inside the application.
#include <QString>
#include <QStringView>
#include <optional>

namespace orvanta {

enum class OvFontFamily { notoSans, ibmPlexSans, manrope };

inline constexpr OvFontFamily allFontFamilies[] = {OvFontFamily::notoSans, OvFontFamily::ibmPlexSans,
                                                   OvFontFamily::manrope};

// The value name ("notoSans"), the stored text form of the setting.
QString enumName(OvFontFamily family);
std::optional<OvFontFamily> fontFamilyByName(QStringView name);

// The family name the font files declare ("Noto Sans").
QString fontFamilyDisplayName(OvFontFamily family);
// The family's file stem and folder under the font assets ("NotoSans").
QString fontFamilyFileStem(OvFontFamily family);
// The licence file that ships beside the family's fonts ("OFL.txt").
QString fontFamilyLicenceFile(OvFontFamily family);
// The licence text itself, read from the bundled assets (for the licence page).
QString fontFamilyLicenceText(OvFontFamily family);

} // namespace orvanta
