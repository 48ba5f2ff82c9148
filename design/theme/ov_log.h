/*
 * Declares the lcDesign logging category, which needs one matching Q_LOGGING_CATEGORY definition.
 */
#pragma once
#include <QLoggingCategory>

namespace orvanta {
Q_DECLARE_LOGGING_CATEGORY(lcDesign)
}
