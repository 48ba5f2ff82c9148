#pragma once
// The first frame of the main window that shows the loaded calendar and sidebar: `painted` runs
// once it has been handed to the platform. In the test and developer variants, for the start-up
// benchmark and end-to-end tests, with ORVANTA_TEST_REPORT_FIRST_FRAME set in the environment,
// the line "orvanta: calendar painted" also goes to stdout then.
#include <functional>
#include <memory>

namespace orvanta {

class CalendarWindow;
class SidebarController;

void watchFirstLoadedFrame(CalendarWindow* window, std::shared_ptr<SidebarController> sidebar,
                           std::function<void()> painted);

} // namespace orvanta
