#pragma once
// Log lines name a failure by its type; this reads that name from any caught error.
#include <QLoggingCategory>
#include <QString>
#include <exception>

namespace orvanta {

Q_DECLARE_LOGGING_CATEGORY(lcWindow)

// "std::runtime_error", "orvanta::WindowPreferencesError", or "unknown" for a non-class throw.
QString windowErrorTypeName(std::exception_ptr error);

} // namespace orvanta
