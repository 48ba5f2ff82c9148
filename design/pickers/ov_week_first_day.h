#pragma once
// The first day of the week, as the user chose it; the value names are the stored setting texts.
#include <QString>
#include <QStringView>
#include <optional>

namespace orvanta {

enum class OvWeekFirstDay { sunday, monday };

inline constexpr OvWeekFirstDay allWeekFirstDays[] = {OvWeekFirstDay::sunday, OvWeekFirstDay::monday};

// The value name ("sunday"), the stored text form of the setting.
QString enumName(OvWeekFirstDay day);
// The value whose name equals the whole text (case-sensitive), none otherwise.
std::optional<OvWeekFirstDay> weekFirstDayByName(QStringView name);
// The ISO weekday the week starts on: 7 for Sunday, 1 for Monday.
int isoWeekday(OvWeekFirstDay day);

} // namespace orvanta
