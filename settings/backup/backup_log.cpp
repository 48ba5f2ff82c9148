/*
 * Defines the logging category through which backup code writes its messages.
 */
#include "settings/backup/backup_log.h"

namespace orvanta {
Q_LOGGING_CATEGORY(lcBackup, "orvanta.backup")
}
