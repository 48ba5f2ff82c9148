// The main window's panes: the width maths at every window width, when the sidebar shows, the
// edge drags with their collapse, the sidebar command with an open inspector, the remembered
// layout keys, and the animation rules (handles only at rest, none with reduced motion).
#include "app/window/window_panel_openness.h"
#include "calendar/window/main_window_layout.h"
#include "calendar/window/sidebar_pane.h"
#include "design/controls/qv_icon_button.h"
#include "design/window/qv_resize_handle.h"
#include "design/window/qv_side_panel_slot.h"
#include "tests/calendar/window_fixture.h"

#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

struct PaneCase {
    const char* name;
    double width;
    double sidebarOpen;
    double inspectorOpen;
    double sidebarWidth;
    std::optional<double> draggedSidebar;
    std::optional<double> draggedInspector;
    double expectSidebar;   // sw
    double expectInspector; // iw
    double expectContent;
};

TEST(PaneWidths, GiveWayInspectorFirstThenSidebar)
{
    const PaneCase cases[] = {
        // Everything fits: 260 + 420 + 520 + 2 = 1202.
        {"wide", 1400, 1, 1, 260, {}, {}, 260, 420, 1400 - 260 - 420 - 2},
        // The 1150-px window with both panes: the inspector gives way by 52 to 368.
        {"1150 both", 1150, 1, 1, 260, {}, {}, 260, 368, 520},
        // Narrower than the inspector's minimum allows: the sidebar follows, down to 200.
        {"900 both", 900, 1, 1, 260, {}, {}, 200, 280, 900 - 200 - 280 - 2},
        // Too narrow even then: the content gets what is left.
        {"700 both", 700, 1, 1, 260, {}, {}, 200, 280, 700 - 200 - 280 - 2},
        // Only the sidebar: it never shrinks while it fits.
        {"sidebar only", 960, 1, 0, 300, {}, {}, 300, 420, 960 - 300 - 1},
        {"sidebar squeezed", 700, 1, 0, 300, {}, {}, 200, 420, 700 - 200 - 1},
        // A dragged width wins over the given one and is clamped to the pane's limits.
        {"dragged sidebar", 1400, 1, 0, 260, 1000, {}, 480, 420, 1400 - 480 - 1},
        {"dragged inspector", 1400, 0, 1, 260, {}, 100, 260, 280, 1400 - 280 - 1},
        // Both closed: the content takes the row.
        {"closed", 1000, 0, 0, 260, {}, {}, 260, 420, 1000},
    };
    for (const PaneCase& c : cases) {
        SCOPED_TRACE(c.name);
        PaneLayoutInput input;
        input.width = c.width;
        input.sidebarOpenness = c.sidebarOpen;
        input.inspectorOpenness = c.inspectorOpen;
        input.sidebarWidth = c.sidebarWidth;
        input.draggedSidebarWidth = c.draggedSidebar;
        input.draggedInspectorWidth = c.draggedInspector;
        const PaneLayout out = layOutPanes(input);
        EXPECT_DOUBLE_EQ(out.sidebarWidth, c.expectSidebar);
        EXPECT_DOUBLE_EQ(out.inspectorWidth, c.expectInspector);
        EXPECT_DOUBLE_EQ(out.contentWidth, c.expectContent);
    }
}

TEST(PaneWidths, SlotsDividersAndHandlesFollowTheAnimation)
{
    PaneLayoutInput input;
    input.width = 1400;
    input.sidebarOpenness = 1;
    input.inspectorOpenness = 1;
    PaneLayout open = layOutPanes(input);
    EXPECT_DOUBLE_EQ(open.sidebarSlot, 260);
    EXPECT_DOUBLE_EQ(open.contentLeft, 261);
    ASSERT_TRUE(open.sidebarHandleLeft && open.inspectorHandleLeft);
    EXPECT_DOUBLE_EQ(*open.sidebarHandleLeft, 256.5);               // centred on the divider at 260
    EXPECT_DOUBLE_EQ(*open.inspectorHandleLeft, 1400 - 420 - 4.5);  // centred on the divider left of it

    input.sidebarOpenness = 0.5; // mid-animation: the eased half, and no handle
    input.inspectorOpenness = 0;
    const PaneLayout sliding = layOutPanes(input);
    EXPECT_DOUBLE_EQ(sliding.sidebarSlot, 260 * easePanel(0.5));
    EXPECT_GT(easePanel(0.25), 0.0);
    EXPECT_LT(easePanel(0.25), 0.25); // the curve starts slowly
    EXPECT_FALSE(sliding.sidebarHandleLeft);
    EXPECT_TRUE(sliding.sidebarDivider);
    EXPECT_FALSE(sliding.inspectorDivider);
    EXPECT_FALSE(sliding.inspectorHandleLeft);
    EXPECT_DOUBLE_EQ(sliding.inspectorSlot, 0);
}

TEST(PaneWidths, SidebarShownRule)
{
    struct Case {
        bool remembered;
        double width;
        bool inspector;
        double windowWidth;
        bool forced;
        bool expected;
    };
    const Case cases[] = {
        {false, 260, false, 1600, true, false}, // hidden by the user wins over everything
        {true, 260, false, 960, false, true},   // no inspector: always
        {true, 260, true, 1202, false, true},   // exactly room for 260 + 420 + 520 + 2
        {true, 260, true, 1201, false, false},
        {true, 260, true, 1150, false, false},  // the 1150 case hides the sidebar...
        {true, 260, true, 1150, true, true},    // ...unless the user asked for it
        {true, 200, true, 1162, false, true},   // a remembered 200 counts as 220
        {true, 400, true, 1241, false, false},  // a remembered 400 counts as 300
        {true, 400, true, 1242, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sidebarShownFor(c.remembered, c.width, c.inspector, c.windowWidth, c.forced), c.expected)
            << c.width << " " << c.windowWidth << " " << c.forced;
    EXPECT_EQ(givenSidebarWidth(200), 220);
    EXPECT_EQ(givenSidebarWidth(400), 300);
}

TEST(MainWindowLayoutWidget, EdgeDragsResizeCollapseAndReport)
{
    std::vector<double> widths;
    std::vector<bool> sidebarVisible;
    std::vector<bool> inspectorVisible;
    MainWindowLayoutConfig config;
    config.sidebarWidth = 260;
    config.inspectorOpen = true;
    config.onSidebarWidthChanged = [&](double w) { widths.push_back(w); };
    config.onSidebarVisibleChanged = [&](bool v) { sidebarVisible.push_back(v); };
    config.onInspectorVisibleChanged = [&](bool v) { inspectorVisible.push_back(v); };
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {1600, 800});
    auto* layout = new MainWindowLayout(new QWidget, new QWidget, new QWidget, config, host.get());
    layout->resize(1600, 800);
    host->show();
    using Pane = MainWindowLayout::Pane;
    EXPECT_TRUE(layout->handle(Pane::sidebar)->isVisibleTo(layout));

    // Widening the sidebar to 400 and releasing reports 400 (the window stores it clamped).
    layout->startEdgeDrag(Pane::sidebar);
    layout->updateEdgeDrag(Pane::sidebar, 100);
    layout->updateEdgeDrag(Pane::sidebar, 40);
    EXPECT_EQ(layout->draggedWidth(Pane::sidebar), 400);
    EXPECT_EQ(layout->slot(Pane::sidebar)->width(), 400);
    layout->endEdgeDrag(Pane::sidebar);
    EXPECT_EQ(widths, std::vector<double>{400});

    // The same given width keeps the dragged one on screen; a changed one drops it.
    layout->setConfig(config);
    EXPECT_EQ(layout->draggedWidth(Pane::sidebar), 400);
    config.sidebarWidth = 300;
    layout->setConfig(config);
    EXPECT_FALSE(layout->draggedWidth(Pane::sidebar));

    // Dragging the sidebar below 152 px collapses it once; the rest of the drag does nothing.
    layout->startEdgeDrag(Pane::sidebar);
    layout->updateEdgeDrag(Pane::sidebar, -147); // 153: still a width (clamped to 200)
    EXPECT_TRUE(sidebarVisible.empty());
    EXPECT_EQ(layout->draggedWidth(Pane::sidebar), 200);
    layout->updateEdgeDrag(Pane::sidebar, -2); // 151
    layout->updateEdgeDrag(Pane::sidebar, 300);
    layout->endEdgeDrag(Pane::sidebar);
    EXPECT_EQ(sidebarVisible, std::vector<bool>{false});
    EXPECT_EQ(widths.size(), 1u);

    // The inspector widens to the left and collapses below 232 px; its width is never reported.
    layout->startEdgeDrag(Pane::inspector);
    layout->updateEdgeDrag(Pane::inspector, -30);
    EXPECT_EQ(layout->draggedWidth(Pane::inspector), 450);
    layout->updateEdgeDrag(Pane::inspector, 219); // 231
    layout->endEdgeDrag(Pane::inspector);
    EXPECT_EQ(inspectorVisible, std::vector<bool>{false});
    EXPECT_EQ(widths.size(), 1u);
}

TEST(MainWindowLayoutWidget, PanelsAnimateWithoutHandlesAndJumpWithReducedMotion)
{
    MainWindowLayoutConfig config;
    config.inspectorOpen = false;
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {1400, 800});
    auto* layout = new MainWindowLayout(new QWidget, new QWidget, new QWidget, config, host.get());
    layout->resize(1400, 800);
    host->show();
    using Pane = MainWindowLayout::Pane;
    EXPECT_FALSE(layout->slot(Pane::inspector)->isVisibleTo(layout)); // off stage while closed

    config.inspectorOpen = true;
    layout->setConfig(config);
    EXPECT_TRUE(layout->openness(Pane::inspector).animating());
    EXPECT_FALSE(layout->handle(Pane::inspector)->isVisibleTo(layout));

    OvScope still;
    still.reduceMotion = true;
    OvScope::install(host.get(), still);
    config.inspectorOpen = false;
    layout->setConfig(config);
    EXPECT_FALSE(layout->openness(Pane::inspector).animating());
    EXPECT_EQ(layout->openness(Pane::inspector).value(), 0);
    config.inspectorOpen = true;
    layout->setConfig(config);
    EXPECT_EQ(layout->openness(Pane::inspector).value(), 1);
    EXPECT_TRUE(layout->handle(Pane::inspector)->isVisibleTo(layout));
    EXPECT_TRUE(layout->slot(Pane::inspector)->isVisibleTo(layout));
}

TEST(CalendarWindowPanes, TheNarrowWindowForcesTheSidebarAndTheInspectorGivesWay)
{
    WindowFixture f;
    CalendarWindow& window = f.make({1150, 800});
    using Pane = MainWindowLayout::Pane;
    EXPECT_TRUE(window.sidebarShown());
    waitForTask(f.calendar->handle(CalendarInspectorToggled{}));
    f.settle();
    EXPECT_FALSE(window.sidebarShown()); // 1202 > 1150
    EXPECT_EQ(window.paneLayout()->openness(Pane::sidebar).value(), 0);

    window.toggleSidebar();
    f.settle();
    EXPECT_TRUE(window.screen().sidebarForced());
    EXPECT_TRUE(window.sidebarShown());
    EXPECT_TRUE(f.layout->layout().sidebarVisible); // the remembered state was never touched
    const PaneLayout panes = window.paneLayout()->currentLayout();
    EXPECT_DOUBLE_EQ(panes.inspectorWidth, 368);
    EXPECT_DOUBLE_EQ(panes.sidebarWidth, 260);

    // Closing the inspector clears the force.
    waitForTask(f.calendar->handle(CalendarInspectorClosed{}));
    f.settle();
    EXPECT_FALSE(window.screen().sidebarForced());
    EXPECT_TRUE(window.sidebarShown());
    EXPECT_TRUE(f.backend->writes.isEmpty());
}

TEST(CalendarWindowPanes, TheSidebarCommandAndItsCollapseWriteTheRememberedKeys)
{
    WindowFixture f;
    CalendarWindow& window = f.make({1400, 800});
    using Pane = MainWindowLayout::Pane;
    const QString visibleKey = QStringLiteral("desktop_sidebar_visible");
    const QString widthKey = QStringLiteral("desktop_sidebar_width");
    EXPECT_EQ(window.sidebarButton()->objectName(), QStringLiteral("window-sidebar-toggle"));
    EXPECT_TRUE(window.sidebarButton()->isSelected());

    window.sidebarButton()->activate();
    f.settle();
    EXPECT_FALSE(window.sidebarShown());
    EXPECT_EQ(f.backend->values.value(visibleKey), QStringLiteral("false"));
    EXPECT_EQ(window.sidebarButton()->icon(), OvIcons::panelLeft);
    EXPECT_FALSE(window.sidebarButton()->isSelected());
    window.toggleSidebar();
    f.settle();
    EXPECT_EQ(f.backend->values.value(visibleKey), QStringLiteral("true"));

    // A drag to 400 is stored as 300; a collapse by dragging stores the hidden state.
    MainWindowLayout* panes = window.paneLayout();
    panes->startEdgeDrag(Pane::sidebar);
    panes->updateEdgeDrag(Pane::sidebar, 140);
    panes->endEdgeDrag(Pane::sidebar);
    f.settle();
    EXPECT_EQ(f.backend->values.value(widthKey).toDouble(), 300.0);
    EXPECT_EQ(f.layout->layout().sidebarWidth, 300);
    EXPECT_DOUBLE_EQ(panes->currentLayout().sidebarWidth, 300);

    panes->startEdgeDrag(Pane::sidebar);
    panes->updateEdgeDrag(Pane::sidebar, -200);
    f.settle();
    EXPECT_EQ(f.backend->values.value(visibleKey), QStringLiteral("false"));
    EXPECT_FALSE(window.sidebarShown());
}

TEST(CalendarWindowPanes, ARememberedNarrowWidthIsShownAtTheMinimumTheWindowGives)
{
    QvWindowLayout remembered;
    remembered.sidebarWidth = 200;
    WindowFixture f(floatingDateTime(2026, 3, 11, 14, 30), remembered);
    CalendarWindow& window = f.make({1400, 800});
    EXPECT_DOUBLE_EQ(window.paneLayout()->currentLayout().sidebarWidth, 220);
    EXPECT_EQ(window.sidebar()->width(), 220);
}

TEST(CalendarWindowPanes, DraggingTheInspectorShutAsksBeforeUnsavedEditsAreLost)
{
    WindowFixture f;
    CalendarWindow& window = f.make({1400, 800});
    waitForTask(f.calendar->handle(CalendarInspectorToggled{}));
    f.settle();
    // Unsaved edits and no question to ask: the user stays, the inspector stays open.
    ScreenPanel::Report report;
    report.open = true;
    report.needsConfirmationToLeave = true;
    f.panel->publish(report);
    MainWindowLayout* panes = window.paneLayout();
    using Pane = MainWindowLayout::Pane;
    panes->startEdgeDrag(Pane::inspector);
    panes->updateEdgeDrag(Pane::inspector, 200);
    f.settle();
    EXPECT_TRUE(f.calendar->state().inspectorOpen);

    // Nothing unsaved: the drag closes it.
    f.panel->publish(ScreenPanel::Report{});
    panes->startEdgeDrag(Pane::inspector);
    panes->updateEdgeDrag(Pane::inspector, 200);
    f.settle();
    EXPECT_FALSE(f.calendar->state().inspectorOpen);
}

TEST(CalendarWindowPanes, ToastsKeepClearOfTheOpenInspector)
{
    WindowFixture f;
    f.make({1400, 800});
    waitForTask(f.calendar->handle(CalendarInspectorToggled{}));
    f.settle();
    EXPECT_EQ(f.toasts->insets, std::make_pair(420, 0));
    waitForTask(f.calendar->handle(CalendarInspectorClosed{}));
    f.settle();
    EXPECT_EQ(f.toasts->insets, std::make_pair(0, 0));
}

} // namespace
} // namespace orvanta::testing
