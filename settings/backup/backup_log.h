#pragma once
// Log category of backup export and import ("orvanta.backup"); its lines begin with "backup: ".
#include <QLoggingCategory>

namespace orvanta {
Q_DECLARE_LOGGING_CATEGORY(lcBackup)
}
