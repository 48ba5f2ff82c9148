#pragma once
// Log category of the calendar views and their state ("orvanta.calendar").
#include <QLoggingCategory>

namespace orvanta {
Q_DECLARE_LOGGING_CATEGORY(lcCalendar)
}
