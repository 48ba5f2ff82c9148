#pragma once
// The window area's log category; its lines name a failure by errorTypeName.
#include "engine/type_names.h"

#include <QLoggingCategory>

namespace orvanta {

Q_DECLARE_LOGGING_CATEGORY(lcWindow)

} // namespace orvanta
