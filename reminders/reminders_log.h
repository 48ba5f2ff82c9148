#pragma once
// The reminders area's log category ("orvanta.reminders"): the planner's "notificações: " lines
// and the back-ends' "avisos: " lines.
#include <QLoggingCategory>
#include <QString>
#include <exception>

namespace orvanta {

Q_DECLARE_LOGGING_CATEGORY(lcReminders)

// The failure's own text, or its type name when it has none.
QString reminderErrorText(std::exception_ptr error);

} // namespace orvanta
