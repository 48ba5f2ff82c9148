#pragma once
// The start-up status of the application's root.
#include <QString>

namespace orvanta {

enum class DesktopAppStatus { preparing, ready, failed };

// "ready"; and the text form "DesktopAppStatus.ready".
QString enumName(DesktopAppStatus status);
QString enumText(DesktopAppStatus status);

} // namespace orvanta
