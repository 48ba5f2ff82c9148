#pragma once
// The log category of the account screens.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAccountUi)
