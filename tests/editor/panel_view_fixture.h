/*
 * Builds an EventPanel in a real window over its own controller and lets tests drive the
 * controller and inspect the widgets. SetUp does not call the base version, so the inherited panel
 * stays null: tests here use current(), begin() and openStored() in place of state(), startNew()
 * and open(), which dereference it. What the view asks of its surroundings ends up in counters and
 * lists that the tests read afterwards.
 */
#pragma once
// The event panel's view over a real controller (real database, use cases and watcher) in a
// shown, active, themed window; the window's actions are recorded.
#include "calendar/state/calendar_screen_ports.h"
#include "design/theme/ov_theme.h"
#include "editor/event_panel.h"
#include "editor/event_panel_fields.h"
#include "editor/event_panel_pieces.h"
#include "tests/editor/panel_fixture.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

namespace orvanta::testing {

class RecordingToasts final : public ScreenToasts {
public:
    void show(const QString& message, ScreenToastKind kind) override { shown << qMakePair(message, kind); }
    // Both overloads append to one list, and the number returned is the toast's index in it: after
    // one plain toast, this returns 1. The optional text and the callback are dropped, so the
    // callback never runs.
    int show(const QString& message, ScreenToastKind kind, std::optional<QString>, std::function<void()>) override
    {
        shown << qMakePair(message, kind);
        return int(shown.size()) - 1;
    }
    void dismiss(int) override {}
    void setInsets(int, int) override {}
    QList<QPair<QString, ScreenToastKind>> shown;
};

class PanelViewFixture : public PanelFixture {
public:
    void SetUp() override
    {
        controller = std::make_shared<EventPanelController>(services());
        window = std::make_unique<QWidget>();
        window->resize(360, 1000);
        // Installed before the view is created, so the view is built inside a window that already
        // has its theme.
        OvTheme::install(window.get(), {OvBrightness::light, OvThemeTokens::defaultLight()});
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        view = new EventPanel(controller, recordingActions(), environment(), window.get());
        column->addWidget(view);
        window->show();
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
    }

    void TearDown() override
    {
        // The window owns the view and takes it along, so no widget is left listening when the
        // controller closes; the view pointer must not be used after this. Reads still running are
        // then waited for before the controller is released.
        window.reset();
        controller->close();
        waitUntil([this] { return watcher->idle(); });
        controller.reset();
        PanelFixture::TearDown();
    }

    // Both close and closeDeleted raise closes, so a test cannot tell them apart by the counter.
    EventPanelActions recordingActions()
    {
        EventPanelActions actions;
        actions.close = [this] { ++closes; };
        actions.newEvent = [this] { ++newEvents; };
        actions.save = [this] { ++saves; };
        actions.saveAsNew = [this] { ++savesAsNew; };
        actions.closeDeleted = [this] { ++closes; };
        actions.duplicate = [] {};
        actions.copyAsText = [] {};
        actions.postpone = [] {};
        actions.deleteEvent = [] {};
        return actions;
    }

    EventPanelEnvironment environment()
    {
        EventPanelEnvironment env;
        env.recentColorsChanged = [this](const QStringList& colors) { recentStored << colors; };
        env.savedColorsChanged = [this](const QStringList& colors) { savedStored << colors; };
        env.toasts = toasts;
        return env;
    }

    const EventPanelState& current() const { return controller->state(); }

    void begin(PanelNewEventRequested request)
    {
        // Read before the request is added, so the wait ends on this request's own opening and not
        // on an earlier one.
        const int serial = current().openSerial;
        controller->add(std::move(request));
        ASSERT_TRUE(waitUntil([&] { return current().openSerial == serial + 1; }));
        QApplication::processEvents();
    }

    void openStored(int id, std::optional<FloatingDateTime> occurrence = std::nullopt)
    {
        // Without this count, an event that is already open on an idle watcher would satisfy the
        // wait before the new request was handled.
        const int started = watcher->started;
        controller->add(PanelOpenEventRequested{id, occurrence});
        ASSERT_TRUE(waitUntil([&] {
            return current().status == PanelStatus::ready && current().event && current().event->id == id &&
                   watcher->started > started && watcher->idle();
        }));
        // Lets the view handle events still queued from the state change before a test looks at
        // its widgets.
        QApplication::processEvents();
    }

    template <typename T = QWidget> T* find(const QString& key) const { return view->findChild<T*>(key); }
    // Shown on screen now (the widget and every parent up to the window).
    bool shown(const QString& key) const
    {
        // An unknown key gives null and so counts as not shown; a hidden parent below the window
        // also makes the result false.
        QWidget* widget = find(key);
        return widget && widget->isVisibleTo(window.get());
    }

    std::shared_ptr<EventPanelController> controller;
    std::unique_ptr<QWidget> window;
    EventPanel* view = nullptr;
    int saves = 0;
    int savesAsNew = 0;
    int closes = 0;
    int newEvents = 0;
    QList<QStringList> recentStored;
    QList<QStringList> savedStored;
    std::shared_ptr<RecordingToasts> toasts = std::make_shared<RecordingToasts>();
};

} // namespace orvanta::testing
