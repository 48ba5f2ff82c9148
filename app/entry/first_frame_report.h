#pragma once
// Test-only, for the start-up benchmark: with ORVANTA_TEST_REPORT_FIRST_FRAME set in the
// environment, the line "orvanta: calendar painted" goes to stdout once the window has painted a
// frame that shows the loaded calendar and sidebar. Without the variable nothing is watched.
#include <memory>

namespace orvanta {

class CalendarWindow;
class SidebarController;

void reportFirstLoadedFrame(CalendarWindow* window, std::shared_ptr<SidebarController> sidebar);

} // namespace orvanta
