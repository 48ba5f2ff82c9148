#pragma once
// The reminders area's log category ("orvanta.reminders"): the planner's "notificações: " lines
// and the back-ends' "avisos: " lines.
#include <QLoggingCategory>
#include <QString>
#include <exception>
#include <stdexcept>

namespace orvanta {

Q_DECLARE_LOGGING_CATEGORY(lcReminders)

// The failure's own text, or its type name when it has none.
QString reminderErrorText(std::exception_ptr error);

// A failure of the desktop's notification server: the D-Bus error it answered.
class NotificationServerError : public std::runtime_error {
public:
    NotificationServerError(const QString& name, const QString& message);
    const QString& name() const { return name_; }

private:
    QString name_;
};

// The name a back-end's log line gives a failure: the server's D-Bus error name, or the
// failure's type name.
QString backendErrorType(std::exception_ptr error);

} // namespace orvanta
