/*
 * Defines, once for the whole program, the logging category its header declares.
 */
#include "settings/settings_log.h"

namespace orvanta {
Q_LOGGING_CATEGORY(lcSettings, "orvanta.settings")
}
