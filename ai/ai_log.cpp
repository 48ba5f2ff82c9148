/*
 * Holds the single definition of the logging category that the header declares.
 */
#include "ai/ai_log.h"

namespace orvanta {
Q_LOGGING_CATEGORY(lcAi, "orvanta.ai")
}
