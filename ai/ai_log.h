#pragma once
// Log category of the AI assistance ("orvanta.ai"). Never a key or a prompt in a line.
#include <QLoggingCategory>

namespace orvanta {
Q_DECLARE_LOGGING_CATEGORY(lcAi)
}
