/*
 * Defines the lcShell category, whose messages are logged under "orvanta.app".
 */
#include "app/shell_log.h"

namespace orvanta {
Q_LOGGING_CATEGORY(lcShell, "orvanta.app")
}
