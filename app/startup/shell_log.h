#pragma once
// Log category of the application shell's start-up, registry and root view ("orvanta.app").
#include <QLoggingCategory>

namespace orvanta {
Q_DECLARE_LOGGING_CATEGORY(lcShell)
}
