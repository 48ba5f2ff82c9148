/*
 * Defines lcShell, the category named "orvanta.app" in log output.
 */
#include "app/startup/shell_log.h"

namespace orvanta {
Q_LOGGING_CATEGORY(lcShell, "orvanta.app")
}
