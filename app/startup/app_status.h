#pragma once
// The start-up status of the application's root.
#include <QString>

namespace orvanta {

enum class DesktopAppStatus { preparing, ready, failed };

// Why the calendar could not be opened: the failure view says which.
enum class StartupFailure {
    unreadable,    // any other failure
    newerVersion,  // the database file was written by a newer version of Orvanta
    notWritable,   // the file or its folder cannot be written (the file itself is intact)
};

// "ready"; and the text form "DesktopAppStatus.ready".
QString enumName(DesktopAppStatus status);
QString enumText(DesktopAppStatus status);

} // namespace orvanta
