#pragma once
// Log category of the preferences, the secret vault and the settings state ("orvanta.settings").
#include <QLoggingCategory>

namespace orvanta {
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
}
