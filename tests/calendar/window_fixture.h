#pragma once
// The main window built over fakes at the edges: a clock, an event source answering at once,
// the preferences in memory, hand-fired timers and frames, and the real window layout.
#include "app/clock/clock_service.h"
#include "app/window/window_layout_controller.h"
#include "app/window/window_layout_store.h"
#include "calendar/window/calendar_window.h"
#include "calendar/state/search_controller.h"
#include "calendar/state/sidebar_controller.h"
#include "design/theme/ov_theme.h"
#include "tests/app/channel_test_support.h"
#include "tests/calendar/calendar_fakes.h"
#include "tests/calendar/grid_fixture.h"
#include "tests/calendar/screen_fakes.h"
#include "tests/support/fake_timers.h"
#include "tests/support/preferences_fakes.h"
#include "tests/support/task_wait.h"

#include <QApplication>
#include <QCoreApplication>

namespace orvanta::testing {

// A search source whose answers come at once (a list) or when the test says (pending).
class FakeSearchSource final : public SearchEventSource {
public:
    QCoro::Task<QList<CalendarEvent>> search(QString query) override
    {
        queries << query;
        auto answer = std::make_shared<Deferred<QList<CalendarEvent>>>();
        pending.push_back(answer);
        if (autoAnswer)
            answer->resolve(*autoAnswer);
        typename Deferred<QList<CalendarEvent>>::Awaiter awaiter{answer};
        co_return co_await awaiter;
    }
    QStringList queries;
    // Fails every search still unanswered: a test ends with none suspended.
    void failPending()
    {
        for (std::size_t i = 0; i < pending.size(); ++i)
            if (!pending[i]->settled())
                pending[i]->fail(std::make_exception_ptr(std::runtime_error("the test ended")));
    }
    std::vector<std::shared_ptr<Deferred<QList<CalendarEvent>>>> pending;
    std::optional<QList<CalendarEvent>> autoAnswer;
};

struct WindowFixture {
    explicit WindowFixture(FloatingDateTime now = floatingDateTime(2026, 3, 11, 14, 30), QvWindowLayout layout = {})
        : clock(now), initialLayout(layout)
    {
        initializeDateFormatting();
        waitForTask(clockService.start());
        source->autoAnswer = QList<CalendarEvent>{};
        searchSource->autoAnswer = QList<CalendarEvent>{};
        settings->weekStart = OvWeekFirstDay::sunday;
    }
    ~WindowFixture()
    {
        delete window;
        host.reset();
        // Dialogs and popovers that went with the window answer their callers on the next turn
        // of the event loop; loads and searches still unanswered fail: no coroutine outlives the test.
        QCoreApplication::processEvents();
        source->failPending();
        searchSource->failPending();
    }

    // Builds and starts the window in a themed host of the given size; events answer every load.
    CalendarWindow& make(QSize size = {1280, 820}, OvThemeTokensPtr tokens = OvThemeTokens::defaultLight(),
                         OvBrightness brightness = OvBrightness::light)
    {
        host = themedHost(brightness, std::move(tokens), size);
        if (reduceMotion) {
            OvScope scope;
            scope.reduceMotion = true;
            OvScope::install(host.get(), scope);
        }
        CalendarWindowServices services;
        services.screen.calendar = calendar;
        services.screen.settings = settings;
        services.screen.panel = panel;
        services.screen.toasts = toasts;
        services.screen.frames = frames;
        services.screen.timers = timers;
        services.screen.texts = [] { return englishTexts()->texts; };
        services.clock = std::shared_ptr<ClockService>(&clockService, [](ClockService*) {});
        services.sidebar = sidebar;
        services.search = search;
        services.layout = layout;
        services.preferences = preferences;
        services.settings.weekStart = OvWeekFirstDay::sunday;
        services.confirm = confirm;
        services.askLeavePanel = askLeavePanel;
        services.inspector = inspector;
        window = new CalendarWindow(std::move(services), host.get());
        window->resize(size);
        host->show();
        window->start();
        settle();
        return *window;
    }
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            frames->frame();
        }
    }
    void setEvents(QList<CalendarEvent> events) { source->autoAnswer = std::move(events); }
    InspectorPanelFactory inspector; // none: the window's blank pane

    FakeClock clock;
    QvWindowLayout initialLayout;
    FakeTimeZoneSource zones{{QStringLiteral("Europe/Lisbon"), std::chrono::seconds{0}}};
    ClockSignalSource clockSignals;
    FakeTimers clockTimers;
    ClockService clockService{clock, zones, clockSignals, [] {}, &clockTimers};
    std::shared_ptr<FakeEventSource> source = std::make_shared<FakeEventSource>();
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    std::shared_ptr<FakeTableChanges> changes = std::make_shared<FakeTableChanges>();
    std::shared_ptr<FakePreferences> preferences = std::make_shared<FakePreferences>();
    std::shared_ptr<CalendarController> calendar =
        std::make_shared<CalendarController>(clock, source, preferences, changes, timers);
    std::shared_ptr<SidebarController> sidebar = std::make_shared<SidebarController>(clock, source, changes);
    std::shared_ptr<FakeSearchSource> searchSource = std::make_shared<FakeSearchSource>();
    std::shared_ptr<SearchController> search = std::make_shared<SearchController>(searchSource, changes, timers);
    std::shared_ptr<MemoryPreferencesBackend> backend = std::make_shared<MemoryPreferencesBackend>();
    std::shared_ptr<WindowLayoutController> layout = std::make_shared<WindowLayoutController>(
        std::make_shared<WindowLayoutStore>(backend), initialLayout, nullptr);
    std::shared_ptr<FakeSettings> settings = std::make_shared<FakeSettings>();
    std::shared_ptr<FakePanel> panel = std::make_shared<FakePanel>();
    std::shared_ptr<FakeToasts> toasts = std::make_shared<FakeToasts>();
    std::shared_ptr<ManualFrames> frames = std::make_shared<ManualFrames>();
    bool reduceMotion = true;
    // The answer to the window's confirmation questions (none: the kit's dialog).
    std::function<QCoro::Task<bool>(QString, QString, QString, QString)> confirm;
    // The save / don't save / cancel question over unsaved panel edits (none: the user stays).
    std::function<QCoro::Task<bool>()> askLeavePanel;
    std::unique_ptr<QWidget> host;
    CalendarWindow* window = nullptr;
};

} // namespace orvanta::testing
