/*
 * Turns a caught exception into text for a log line by rethrowing it and choosing the answer by
 * the handler that catches it; when no handler has a better text, errorTypeName supplies the
 * result.
 */
#include "reminders/reminders_log.h"

#include "engine/type_names.h"

namespace orvanta {

Q_LOGGING_CATEGORY(lcReminders, "orvanta.reminders")

QString reminderErrorText(std::exception_ptr error)
{
    // Rethrowing a null pointer is undefined, so a null error skips to the type name at the end.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        return text.isEmpty() ? errorTypeName(e) : text;
    } catch (...) {
    }
    return errorTypeName(error);
}

NotificationServerError::NotificationServerError(const QString& name, const QString& message)
    : std::runtime_error((name + QStringLiteral(": ") + message).toStdString()), name_(name)
{
}

QString backendErrorType(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const NotificationServerError& e) {
        if (!e.name().isEmpty())
            return e.name();
    } catch (...) {
    }
    return errorTypeName(error);
}

} // namespace orvanta
