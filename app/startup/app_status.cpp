/*
 * Turns the start-up status into text; enumText builds on enumName, so a new status needs a case
 * only there.
 */
#include "app/startup/app_status.h"

namespace orvanta {

QString enumName(DesktopAppStatus status)
{
    switch (status) {
    case DesktopAppStatus::preparing: return QStringLiteral("preparing");
    case DesktopAppStatus::ready: return QStringLiteral("ready");
    case DesktopAppStatus::failed: return QStringLiteral("failed");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

QString enumText(DesktopAppStatus status)
{
    return QStringLiteral("DesktopAppStatus.") + enumName(status);
}

} // namespace orvanta
