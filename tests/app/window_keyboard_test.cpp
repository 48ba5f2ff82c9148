// The real window with its real event panel, driven by key presses and clicks as a person makes
// them: a click on the menu bar while the panel's title field is being typed in, Delete or
// Backspace in the panel's time field, which reset the segment and never reach the window's
// delete command, and Delete on another control of the panel, whose question keeps the event
// unless the user picks Delete.
#include "app/window/qv_close_guard.h"
#include "app/window/qv_window.h"
#include "calendar/window/calendar_window.h"
#include "calendar/window/search_results_canvas.h"
#include "calendar/window/search_results_list.h"
#include "database/app_database.h"
#include "design/controls/qv_button.h"
#include "design/interaction/qv_interactive.h"
#include "design/fields/qv_search_field.h"
#include "design/fields/qv_text_field.h"
#include "design/fields/qv_time_field.h"
#include "calendar/views/time_grid_column.h"
#include "calendar/views/time_grid_view.h"
#include "design/overlays/qv_menu_bar.h"
#include "design/overlays/qv_menu_surface.h"
#include "design/overlays/qv_dialog.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/overlays/qv_settings_dialog.h"
#include "editor/event_panel.h"
#include "editor/event_panel_controller.h"
#include "editor/event_panel_host.h"
#include "settings/dialog/settings_dialog.h"
#include "tests/app/startup_fixture.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <functional>

namespace orvanta {
namespace {

// A key press and release to the focused widget, through Qt's shortcut-override step as a
// platform key would go.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

class WindowKeyboard : public ApplicationStartup {
protected:
    // Starts the application, opens a new event in the panel and gives the title field the focus.
    void startWithANewEvent()
    {
        ASSERT_EQ(QCoro::waitFor(runStartup(steps())), StartupOutcome::completed);
        ASSERT_TRUE(orvanta::testing::waitUntil([&] { return root()->state().status() == DesktopAppStatus::ready; }));
        engine_.mainWindow()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(engine_.mainWindow()));
        calendar = root()->currentHome()->findChild<CalendarWindow*>(QStringLiteral("calendar-window"));
        ASSERT_NE(calendar, nullptr);
        host = calendar->findChild<EventPanelHost*>();
        ASSERT_NE(host, nullptr);
        QCoro::waitFor(calendar->newEvent());
        ASSERT_TRUE(orvanta::testing::waitUntil([&] { return panelState().status == PanelStatus::ready; }));
        QApplication::processEvents();
        title = qobject_cast<QLineEdit*>(host->panel()->titleField()->editor());
        ASSERT_NE(title, nullptr);
        title->setFocus();
        ASSERT_TRUE(title->hasFocus());
    }
    const EventPanelState& panelState() const { return host->controller().state(); }
    QvOverlayEntry* modal() { return QvOverlayLayer::of(engine_.mainWindow())->topModal(); }

    CalendarWindow* calendar = nullptr;
    EventPanelHost* host = nullptr;
    QLineEdit* title = nullptr;
};

TEST_F(WindowKeyboard, AClickOnTheMenuBarWhileTypingATitleOpensTheMenuAndKeepsTheTitle)
{
    startWithANewEvent();
    QTest::keyClicks(title, QStringLiteral("Dentist"));
    QvMenuBar* bar = calendar->menuBar();
    ASSERT_FALSE(bar->buttons().isEmpty());
    // The press moves the focus out of the text field, which renders the window's menus anew.
    QPointer<QvMenuBarButton> file = bar->buttons()[0];
    QTest::mouseClick(file, Qt::LeftButton);
    ASSERT_TRUE(file) << "the pressed button outlived its own click";
    EXPECT_EQ(bar->buttons()[0], file.data());
    EXPECT_EQ(bar->openIndex(), 0);
    ASSERT_NE(bar->openMenu(), nullptr);
    // A second click on another menu, then the menus closed: the typed event is all there.
    QTest::mouseClick(bar->buttons()[2], Qt::LeftButton);
    EXPECT_EQ(bar->openIndex(), 2);
    bar->closeMenu();
    QApplication::processEvents();
    EXPECT_EQ(title->text(), QStringLiteral("Dentist"));
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return panelState().draft.title == QStringLiteral("Dentist"); }));
    EXPECT_EQ(panelState().status, PanelStatus::ready);
}

TEST_F(WindowKeyboard, DeleteAndBackspaceInTheTimeFieldResetTheSegmentAndNeverAskToDelete)
{
    startWithANewEvent();
    QTest::keyClicks(title, QStringLiteral("Dentist"));
    // Saved first, so the window's delete command has an event to act on.
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return panelState().outcome == PanelOutcome::saved; }));
    ASSERT_TRUE(panelState().event.has_value());
    const int id = panelState().event->id;
    QApplication::processEvents();

    const auto startField = [&] { return host->panel()->findChild<QvTimeField*>(QStringLiteral("event-panel-start")); };
    ASSERT_NE(startField(), nullptr);
    struct Case {
        Qt::Key key;
        QvTimeSegment segment;
    };
    for (const Case& c : {Case{Qt::Key_Delete, QvTimeSegment::minute}, Case{Qt::Key_Backspace, QvTimeSegment::hour},
                          Case{Qt::Key_Delete, QvTimeSegment::hour}}) {
        SCOPED_TRACE(QStringLiteral("%1 in the %2").arg(int(c.key)).arg(QvTimeField::segmentKey(c.segment)).toStdString());
        const auto reset = [&](QvTimeValue v) {
            const QvTimeFieldRules rules = startField()->rules();
            return rules.withSegment(v, c.segment, rules.minimum(c.segment));
        };
        startField()->segmentWidget(c.segment)->setFocus(Qt::TabFocusReason);
        if (reset(startField()->value()) == startField()->value()) {
            // Away from the segment's minimum first, so the reset shows.
            const QvTimeValue at = startField()->value();
            press(Qt::Key_Up);
            ASSERT_TRUE(orvanta::testing::waitUntil([&] { return !(startField()->value() == at); }));
            startField()->segmentWidget(c.segment)->setFocus(Qt::TabFocusReason);
        }
        const QvTimeValue expected = reset(startField()->value());
        press(c.key);
        ASSERT_TRUE(orvanta::testing::waitUntil([&] { return startField()->value() == expected; }));
        EXPECT_EQ(modal(), nullptr) << "no delete question";
        press(Qt::Key_Return); // what a person presses next, to a question that must not be there
        QApplication::processEvents();
        EXPECT_EQ(modal(), nullptr);
    }
    EXPECT_EQ(panelState().event->id, id);
    EXPECT_NE(panelState().outcome, std::optional(PanelOutcome::deleted));
    EXPECT_EQ(panelState().status, PanelStatus::ready);
}

// Delete on a control of the panel that is not a text field asks before deleting the open event,
// and a stray Enter after it keeps the event: Keep is the default; only a move to Delete deletes.
TEST_F(WindowKeyboard, DeleteOnThePanelsRepeatDropDownAsksAndEnterKeepsTheEvent)
{
    startWithANewEvent();
    AppDatabase database(databaseFile());
    const auto live = [&](int id) {
        const std::vector<SqlRow> rows = QCoro::waitFor(database.select(
            QStringLiteral("SELECT count(*) FROM event_model WHERE id = ? AND deleted_at IS NULL"), {std::int64_t(id)}));
        return !rows.empty() && rows.front().front() == SqlValue(std::int64_t(1));
    };
    // A stored event open in the panel, saved from the keyboard.
    const auto saveANewEvent = [&](const QString& name) {
        if (panelState().status != PanelStatus::ready || panelState().event) {
            QCoro::waitFor(calendar->newEvent());
            EXPECT_TRUE(orvanta::testing::waitUntil([&] { return panelState().status == PanelStatus::ready && !panelState().event; }));
            QApplication::processEvents();
            title = qobject_cast<QLineEdit*>(host->panel()->titleField()->editor());
            title->setFocus();
        }
        QTest::keyClicks(title, name);
        press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(orvanta::testing::waitUntil([&] { return panelState().outcome == PanelOutcome::saved && panelState().event; }));
        QApplication::processEvents();
        return panelState().event ? panelState().event->id : 0;
    };
    const auto question = [&]() -> QvDialog* {
        QvOverlayEntry* entry = modal();
        return entry ? entry->findChild<QvDialog*>() : nullptr;
    };

    struct Case {
        const char* name;
        std::vector<Qt::Key> answer;
        bool deleted;
    };
    const std::vector<Case> cases{
        {"Enter keeps", {Qt::Key_Return}, false},
        {"keypad Enter keeps", {Qt::Key_Enter}, false},
        {"Escape keeps", {Qt::Key_Escape}, false},
        {"Tab to Delete, Enter deletes", {Qt::Key_Tab, Qt::Key_Return}, true},
        {"Tab to Delete, Space deletes", {Qt::Key_Tab, Qt::Key_Space}, true},
    };
    int id = saveANewEvent(QStringLiteral("Dentist"));
    ASSERT_NE(id, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!panelState().event)
            id = saveANewEvent(QStringLiteral("Dentist"));
        ASSERT_TRUE(live(id));
        QWidget* repeat = host->panel()->findChild<QWidget*>(QStringLiteral("event-panel-repeat"));
        ASSERT_NE(repeat, nullptr);
        repeat->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(repeat->hasFocus());
        press(Qt::Key_Delete);
        ASSERT_TRUE(orvanta::testing::waitUntil([&] { return question() != nullptr; })) << "Delete asked nothing";
        QvDialog* dialog = question();
        EXPECT_EQ(dialog->title(), QStringLiteral("Delete the event?"));
        ASSERT_EQ(dialog->actionButtons().size(), 2);
        EXPECT_EQ(dialog->actionButtons()[0]->label(), QStringLiteral("Delete"));
        EXPECT_EQ(dialog->actionButtons()[1]->label(), QStringLiteral("Keep"));
        EXPECT_TRUE(dialog->actionButtons()[1]->isDefault());
        for (Qt::Key key : c.answer)
            press(key);
        ASSERT_TRUE(orvanta::testing::waitUntil([&] { return modal() == nullptr; })) << "the question stayed open";
        if (c.deleted) {
            ASSERT_TRUE(orvanta::testing::waitUntil([&] { return panelState().outcome == PanelOutcome::deleted; }));
            EXPECT_FALSE(live(id)) << "deleted in the file";
        } else {
            // Whatever the answer started has run by the time every short timer and what it
            // posted are through; the next case's first check reads the file once more.
            orvanta::testing::waitPastTimers(std::chrono::milliseconds(0));
            EXPECT_TRUE(live(id)) << "still in the file";
            EXPECT_EQ(panelState().status, PanelStatus::ready);
            ASSERT_TRUE(panelState().event.has_value());
            EXPECT_EQ(panelState().event->id, id);
        }
    }
}

TEST_F(WindowKeyboard, QuitOverSettingsWithEditsAsksOnceThenQuitsOrKeepsEditing)
{
    ASSERT_EQ(QCoro::waitFor(runStartup(steps())), StartupOutcome::completed);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return root()->state().status() == DesktopAppStatus::ready; }));
    QWidget* window = engine_.mainWindow();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const std::shared_ptr<QvCloseGuard> guard = registry_.get<QvCloseGuard>();
    const auto settings = [&] {
        for (SettingsDialog* d : window->findChildren<SettingsDialog*>())
            if (const QvSettingsDialog* frame = qobject_cast<QvSettingsDialog*>(d->parentWidget()); frame && frame->entry())
                return d;
        return static_cast<SettingsDialog*>(nullptr);
    };
    const auto question = [&]() -> QvDialog* {
        for (QvDialog* d : window->findChildren<QvDialog*>()) {
            const QvOverlayEntry* entry = QvOverlayEntry::enclosing(d);
            if (entry && !entry->isClosing() && d->title() == QStringLiteral("Leave without saving?"))
                return d;
        }
        return nullptr;
    };

    press(Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return settings() != nullptr; }));
    SettingsDialog* dialog = settings();
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return dialog->state().formatsPage().hasStored(); }));
    dialog->state().formatsPage().edit([](FormatSettings v) {
        v.weekFirstDay = v.weekFirstDay == OvWeekFirstDay::monday ? OvWeekFirstDay::sunday : OvWeekFirstDay::monday;
        return v;
    });
    ASSERT_TRUE(dialog->state().anyPageModified());

    // Keep editing: nothing quits, the dialog and its edits stay.
    press(Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return question() != nullptr; })) << "Control+Q asked nothing";
    ASSERT_EQ(question()->actionButtons().size(), 2);
    QTest::mouseClick(question()->actionButtons()[1], Qt::LeftButton);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return question() == nullptr; }));
    QTest::qWait(50);
    EXPECT_FALSE(guard->confirmed());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(settings(), dialog);
    EXPECT_TRUE(dialog->state().anyPageModified());

    // Leave without saving: one Control+Q is enough, the dialog closes and the application quits.
    press(Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return question() != nullptr; })) << "Control+Q asked nothing";
    QTest::mouseClick(question()->actionButtons()[0], Qt::LeftButton);
    EXPECT_TRUE(orvanta::testing::waitUntil([&] { return guard->confirmed() && !window->isVisible(); }))
        << "the quit stopped after the answer";
    EXPECT_EQ(settings(), nullptr);
    EXPECT_EQ(question(), nullptr) << "asked only once";
}

// Opened from the keyboard, an event puts the focus in the panel's title field; Escape there
// closes the panel and gives the focus back to what opened it: the search field, the result row,
// the New event button.
TEST_F(WindowKeyboard, TheFocusGoesIntoThePanelAndComesBackToWhatOpenedIt)
{
    using orvanta::testing::waitUntil;
    startWithANewEvent();
    QTest::keyClicks(title, QStringLiteral("Dentist"));
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return panelState().outcome == PanelOutcome::saved && panelState().event; }));
    const int id = panelState().event->id;
    const auto focusName = [] {
        QWidget* w = QApplication::focusWidget();
        return w ? QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName() : QStringLiteral("nothing");
    };
    // Closed once the panel has slid out of the window.
    const auto closedWithFocusOn = [&](const std::function<bool()>& there) {
        return waitUntil([&] {
            return panelState().status == PanelStatus::closed && !calendar->inspectorPanel()->isVisible() && there();
        });
    };
    const auto openWithFocusInTitle = [&] {
        return waitUntil([&] {
            return panelState().status == PanelStatus::ready && panelState().event && panelState().event->id == id
                && QApplication::focusWidget() == title;
        });
    };
    press(Qt::Key_Escape);
    ASSERT_TRUE(closedWithFocusOn([] { return true; }));

    // Return in the search field opens the first result.
    auto* search = qobject_cast<QLineEdit*>(calendar->searchField()->editor());
    ASSERT_NE(search, nullptr);
    press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), search);
    QTest::keyClicks(search, QStringLiteral("dentist"));
    ASSERT_TRUE(waitUntil([&] { return calendar->searchResults()->shows() == SearchResultsList::Shows::results; }));
    press(Qt::Key_Return);
    ASSERT_TRUE(openWithFocusInTitle()) << focusName().toStdString();
    EXPECT_FALSE(title->hasSelectedText()) << "the title is not put up for replacing";
    press(Qt::Key_Escape);
    EXPECT_TRUE(closedWithFocusOn([&] { return QApplication::focusWidget() == search; })) << focusName().toStdString();
    EXPECT_EQ(search->text(), QStringLiteral("dentist"));

    // Down to the row, Return opens it; Escape comes back to the row.
    SearchResultsCanvas* rows = calendar->searchResults()->canvas();
    press(Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), rows);
    press(Qt::Key_Return);
    ASSERT_TRUE(openWithFocusInTitle()) << focusName().toStdString();
    press(Qt::Key_Escape);
    EXPECT_TRUE(closedWithFocusOn([&] { return QApplication::focusWidget() == rows; })) << focusName().toStdString();
    ASSERT_TRUE(rows->focusedEntry());
    EXPECT_EQ(rows->entryKey(*rows->focusedEntry()), QStringLiteral("search-row-%1").arg(id));

    // A new event from the header's button; its panel takes the focus to the title by itself.
    press(Qt::Key_Escape); // ends the search
    ASSERT_TRUE(waitUntil([&] { return !calendar->searchResults()->isVisible(); }));
    const auto newEventButton = [&]() -> QWidget* {
        for (QvInteractive* candidate : calendar->findChildren<QvInteractive*>(QStringLiteral("header-new-event")))
            if (candidate->isVisible())
                return candidate;
        return nullptr;
    };
    ASSERT_NE(newEventButton(), nullptr);
    newEventButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        return panelState().status == PanelStatus::ready && !panelState().event && QApplication::focusWidget() == title;
    })) << focusName().toStdString();
    press(Qt::Key_Escape);
    EXPECT_TRUE(closedWithFocusOn([&] { return QApplication::focusWidget() && QApplication::focusWidget() == newEventButton(); }))
        << focusName().toStdString();
}

// Edit ▸ Undo after a drag puts the event back, also when the search field had the focus before:
// the press on the calendar takes the focus from the field, so Edit acts on the calendar again.
TEST_F(WindowKeyboard, EditUndoAfterTheSearchFieldHadTheFocusUndoesTheDrag)
{
    using orvanta::testing::waitUntil;
    startWithANewEvent();
    QTest::keyClicks(title, QStringLiteral("Dentist"));
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return panelState().outcome == PanelOutcome::saved && panelState().event; }));
    const CalendarEvent saved = *panelState().event;
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return panelState().status == PanelStatus::closed; }));
    const auto startNow = [&]() -> std::optional<FloatingDateTime> {
        for (const CalendarEventPtr& event : calendar->calendar().state().events)
            if (event->id == saved.id)
                return event->start;
        return std::nullopt;
    };
    // The event's block, brought into view.
    TimeGridDayColumn* column = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (TimeGridDayColumn* c : calendar->timeGrid()->columns())
            if (c->blockFor(OccurrenceKey{saved.id, saved.start}))
                column = c;
        return column != nullptr;
    }));
    const QRect box = column->blockFor(OccurrenceKey{saved.id, saved.start})->rect;
    QScrollArea* scroll = calendar->timeGrid()->scrollArea();
    const QPoint centre = column->mapTo(scroll->widget(), box.center());
    scroll->ensureVisible(centre.x(), centre.y(), 0, 200);
    QApplication::processEvents();

    // Into the search field, then the block dragged an hour down with the mouse.
    auto* search = qobject_cast<QLineEdit*>(calendar->searchField()->editor());
    ASSERT_NE(search, nullptr);
    QTest::mouseClick(search, Qt::LeftButton);
    ASSERT_TRUE(search->hasFocus());
    ASSERT_TRUE(calendar->menuBar()->textEditingFocused());
    const QPoint grab = box.topLeft() + QPoint(box.width() / 2, 6);
    QTest::mousePress(column, Qt::LeftButton, {}, grab);
    for (int dy = 4; dy <= 48; dy += 4)
        QTest::mouseMove(column, grab + QPoint(0, dy));
    QTest::mouseRelease(column, Qt::LeftButton, {}, grab + QPoint(0, 48));
    const FloatingDateTime moved = addFloating(saved.start, std::chrono::hours(1));
    ASSERT_TRUE(waitUntil([&] { return startNow() == moved; })) << "the drag moved nothing";
    EXPECT_FALSE(search->hasFocus());

    // Edit ▸ Undo from the menu bar, within the undo time.
    QvMenuBar* bar = calendar->menuBar();
    EXPECT_FALSE(bar->textEditingFocused());
    QTest::mouseClick(bar->buttons()[1], Qt::LeftButton);
    ASSERT_NE(bar->openMenu(), nullptr);
    QvMenuRow* undo = bar->openMenu()->rows()[0];
    ASSERT_EQ(undo->entry().item()->label, QStringLiteral("Undo"));
    QTest::mouseClick(undo, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return startNow() == saved.start; })) << "the event stayed moved";
}

TEST_F(WindowKeyboard, TabFromThePanelsCancelGoesToSaveAndBack)
{
    startWithANewEvent();
    QTest::keyClicks(title, QStringLiteral("Dentist"));
    auto* cancel = host->panel()->findChild<QvButton*>(QStringLiteral("event-panel-cancel"));
    auto* save = host->panel()->findChild<QvButton*>(QStringLiteral("event-panel-save"));
    ASSERT_TRUE(cancel && save);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return save->isEnabled(); }));
    cancel->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), save);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), cancel);
    EXPECT_EQ(panelState().status, PanelStatus::ready) << "Tab pressed nothing";
}

TEST_F(WindowKeyboard, AQuitSignalOverSettingsWithEditsQuitsWithoutAsking)
{
    ASSERT_EQ(QCoro::waitFor(runStartup(steps())), StartupOutcome::completed);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return root()->state().status() == DesktopAppStatus::ready; }));
    QWidget* window = engine_.mainWindow();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    press(Qt::Key_Comma, Qt::ControlModifier);
    SettingsDialog* dialog = nullptr;
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return (dialog = window->findChild<SettingsDialog*>()) != nullptr; }));
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return dialog->state().formatsPage().hasStored(); }));
    dialog->state().formatsPage().edit([](FormatSettings v) {
        v.weekFirstDay = v.weekFirstDay == OvWeekFirstDay::monday ? OvWeekFirstDay::sunday : OvWeekFirstDay::monday;
        return v;
    });
    ASSERT_TRUE(dialog->state().anyPageModified());

    MethodCall call{"exitRequested", EncodableValue(EncodableMap{{EncodableValue("unattended"), EncodableValue(true)}})};
    const MethodResponse response = QCoro::waitFor(registry_.get<QvWindow>()->handleHostCall(std::move(call)));
    const std::string* answer = response.value.get<std::string>();
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(*answer, "exit");
    EXPECT_FALSE(dialog->state().isDiscardQuestionOpen()) << "nobody is there to answer";
}

} // namespace
} // namespace orvanta
