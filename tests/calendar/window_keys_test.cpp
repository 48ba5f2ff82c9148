// The main window's keys and menus at work: shortcuts reaching their commands through the
// window's scope (with repeats, and text fields keeping their editing keys), the Escape
// sequence, forward Delete on both platform families, the text-focus flag, focus coming back to
// the window after a dialog, the menus following the window, and the shortcuts dialog.
#include "calendar/views/calendar_header_bar.h"
#include "calendar/views/date_picker_popover.h"
#include "calendar/window/main_menu.h"
#include "design/overlays/qv_menu_bar.h"
#include "design/overlays/qv_menu_surface.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/fields/qv_search_field.h"
#include "design/interaction/qv_interactive.h"
#include "design/interaction/qv_shortcut_scope.h"
#include "design/overlays/qv_shortcuts_dialog.h"
#include "tests/calendar/window_fixture.h"
#include "tests/support/qt_printers.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

// A key press to the focus (or to the active window when nothing holds the focus); Qt runs the
// shortcut-override step for it before the press is delivered, as it does for the platform's.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    ASSERT_NE(target, nullptr);
    const bool printable = key < Qt::Key_Escape && !(modifiers & ~Qt::ShiftModifier);
    const QString text = printable ? QString(QChar(key)).toLower() : QString();
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text, repeat);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text, repeat);
    QApplication::sendEvent(target, &up);
}

class WindowKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.setEvents({*timedEvent(1, QStringLiteral("Dentist"), at(2026, 3, 11, 15), at(2026, 3, 11, 16))});
        f.askLeavePanel = [this]() -> QCoro::Task<bool> {
            ++leaveQuestions;
            co_return true;
        };
    }
    void TearDown() override { setQvTargetPlatform(std::nullopt); }

    CalendarWindow& make()
    {
        CalendarWindow& w = f.make();
        f.host->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.host.get()));
        WindowAppCommands app;
        const auto count = [this](const char* name) { return [this, name] { ran << QString::fromLatin1(name); }; };
        app.closeWindow = count("close");
        app.toggleFullScreen = count("fullScreen");
        app.quit = count("quit");
        app.openSettings = [this](const QString& section) { ran << QStringLiteral("settings:") + section; };
        w.setAppCommands(app);
        w.setFocus();
        f.settle();
        return w;
    }
    const CalendarState& state() { return f.calendar->state(); }
    QLineEdit* search() { return qobject_cast<QLineEdit*>(f.window->searchField()->editor()); }
    void select(int eventId, FloatingDateTime start)
    {
        f.calendar->add(CalendarSelectionChanged{OccurrenceKey{eventId, start}, false});
        f.settle();
    }
    // The modal entry of the window's overlay layer, if one is open.
    QvOverlayEntry* modal() { return QvOverlayLayer::of(f.host.get())->topModal(); }
    void closeDialogs()
    {
        QvOverlayLayer::of(f.host.get())->popAll();
        for (int i = 0; i < 3; ++i) {
            f.settle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    WindowFixture f;
    int leaveQuestions = 0;
    QStringList ran;
};

TEST_F(WindowKeys, ShortcutsReachTheirCommandsAndRepeat)
{
    CalendarWindow& w = make();
    ASSERT_EQ(state().view, CalendarView::week);
    press(Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(state().view, CalendarView::month);
    press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(state().view, CalendarView::day);
    press(Qt::Key_2, Qt::ControlModifier);
    ASSERT_EQ(state().view, CalendarView::week);

    // Held Control+Right: the first press and each repeat step one week.
    press(Qt::Key_Right, Qt::ControlModifier);
    press(Qt::Key_Right, Qt::ControlModifier, true);
    press(Qt::Key_Right, Qt::ControlModifier, true);
    EXPECT_EQ(state().anchor, at(2026, 4, 1));
    press(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(state().anchor, at(2026, 3, 25));
    press(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(state().anchor, at(2026, 3, 11));

    const bool sidebar = w.sidebarShown();
    press(Qt::Key_Backslash, Qt::ControlModifier);
    EXPECT_NE(w.sidebarShown(), sidebar);
    press(Qt::Key_Bar, Qt::ControlModifier | Qt::ShiftModifier); // Control+Shift+\ as a US layout reports it
    EXPECT_TRUE(state().inspectorOpen);
    press(Qt::Key_Backslash, Qt::ControlModifier | Qt::ShiftModifier);
    f.settle();
    EXPECT_FALSE(state().inspectorOpen);

    // The window's own commands go to what the application gave it; Alt+F4 closes through it.
    press(Qt::Key_F11);
    press(Qt::Key_F4, Qt::AltModifier);
    press(Qt::Key_Q, Qt::ControlModifier);
    press(Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(ran, (QStringList{"fullScreen", "close", "quit", "settings:appearance"}));

    press(Qt::Key_N, Qt::ControlModifier);
    f.settle();
    ASSERT_EQ(f.panel->newEvents.size(), 1u);
    EXPECT_FALSE(f.panel->newEvents[0].copyFrom);

    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), search());
}

TEST_F(WindowKeys, EventCommandsActOnTheSelectionElseOnThePanelsEvent)
{
    CalendarWindow& w = make();
    // No selection, panel closed: copy, duplicate, delete and save do nothing.
    press(Qt::Key_D, Qt::ControlModifier);
    press(Qt::Key_S, Qt::ControlModifier);
    press(Qt::Key_Delete);
    f.settle();
    EXPECT_TRUE(f.panel->newEvents.empty());
    EXPECT_TRUE(f.panel->saves.empty());
    EXPECT_EQ(modal(), nullptr);

    // The panel's event is the target while nothing is selected.
    ScreenPanel::Report report;
    report.open = report.ready = true;
    report.eventId = 1;
    report.currentOccurrence = f.calendar->state().events.empty()
        ? std::nullopt
        : std::optional(EventOccurrence::atEventStart(*f.calendar->state().events.front()));
    ASSERT_TRUE(report.currentOccurrence);
    f.panel->publish(report);
    f.settle();
    EXPECT_EQ(w.targetOccurrence(), report.currentOccurrence);
    press(Qt::Key_D, Qt::ControlModifier);
    f.settle();
    ASSERT_EQ(f.panel->newEvents.size(), 1u);
    ASSERT_TRUE(f.panel->newEvents[0].copyFrom);
    EXPECT_EQ(f.panel->newEvents[0].copyFrom->title, QStringLiteral("Dentist"));
    EXPECT_EQ(f.panel->newEvents[0].start, at(2026, 3, 11, 15));

    // Save: an open panel saves, as a new event once its event was deleted elsewhere.
    press(Qt::Key_S, Qt::ControlModifier);
    report.deletedElsewhereNotice = true;
    f.panel->publish(report);
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(f.panel->saves, (std::vector<bool>{false, true}));

    // Delete asks first (the window's confirmation over the target).
    press(Qt::Key_Delete);
    f.settle();
    EXPECT_NE(modal(), nullptr);
    closeDialogs();
}

TEST_F(WindowKeys, ATextFieldKeepsItsEditingKeysAndTodayWaits)
{
    CalendarWindow& w = make();
    press(Qt::Key_Right, Qt::ControlModifier); // next week: Today has something to do
    ASSERT_EQ(state().anchor, at(2026, 3, 18));
    select(1, at(2026, 3, 11, 15));

    search()->setFocus();
    f.settle();
    EXPECT_TRUE(w.textInputFocused());
    QTest::keyClicks(search(), QStringLiteral("abc"));
    search()->setCursorPosition(3);
    press(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(search()->cursorPosition(), 0) << "Control+Left moved the cursor";
    EXPECT_EQ(state().anchor, at(2026, 3, 18)) << "and not the period";
    press(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(state().anchor, at(2026, 3, 18)) << "Today waits while the field has the focus";
    press(Qt::Key_Delete);
    EXPECT_EQ(search()->text(), QStringLiteral("bc")) << "Delete removed a character";
    EXPECT_EQ(modal(), nullptr) << "and asked nothing about the event";
    press(Qt::Key_D, Qt::ControlModifier);
    f.settle();
    EXPECT_TRUE(f.panel->newEvents.empty()) << "Duplicate waits too";
    // Keys no text editing uses still reach the window.
    press(Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(state().view, CalendarView::month);

    // The menus follow the flag: Today and Duplicate show no key while the field has the focus.
    const auto viewItem = [&](const QString& label) -> const MenuItemSpec* {
        for (const MenuSpec& menu : w.menuBar()->spec().menus)
            for (const MenuEntry& entry : menu.items)
                if (entry.item() && entry.item()->label == label)
                    return entry.item();
        return nullptr;
    };
    ASSERT_NE(viewItem(QStringLiteral("Today")), nullptr);
    EXPECT_FALSE(viewItem(QStringLiteral("Today"))->shortcut);
    EXPECT_TRUE(viewItem(QStringLiteral("Duplicate"))->onSelected) << "the item itself stays";
    w.setFocus();
    f.settle();
    EXPECT_FALSE(w.textInputFocused());
    EXPECT_TRUE(viewItem(QStringLiteral("Today"))->shortcut);
}

TEST_F(WindowKeys, EscapeClearsTheSearchThenClosesThePanel)
{
    CalendarWindow& w = make();
    press(Qt::Key_Backslash, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(state().inspectorOpen);
    ScreenPanel::Report unsaved;
    unsaved.open = unsaved.ready = unsaved.hasUnsavedChanges = unsaved.needsConfirmationToLeave = true;
    f.panel->publish(unsaved);

    // The search holds text but the focus is on the window.
    search()->setFocus();
    QTest::keyClicks(search(), QStringLiteral("den"));
    w.setFocus();
    f.settle();
    ASSERT_EQ(w.screen().searchText(), QStringLiteral("den"));
    press(Qt::Key_Escape);
    f.settle();
    EXPECT_TRUE(w.screen().searchText().isEmpty());
    EXPECT_EQ(search()->text(), QString());
    EXPECT_EQ(QApplication::focusWidget(), &w);
    EXPECT_TRUE(state().inspectorOpen) << "the first Escape only ended the search";
    EXPECT_EQ(leaveQuestions, 0);

    // The second Escape closes the panel after the leave question.
    press(Qt::Key_Escape);
    f.settle();
    EXPECT_EQ(leaveQuestions, 1);
    EXPECT_FALSE(state().inspectorOpen);

    // Escape inside the search field with text ends the search and leaves the field in one press;
    // inside an empty field it still gives the focus back to the window.
    search()->setFocus();
    QTest::keyClicks(search(), QStringLiteral("den"));
    press(Qt::Key_Escape);
    EXPECT_TRUE(w.screen().searchText().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), &w);
    search()->setFocus();
    press(Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), &w);
    // Nothing left to do: Escape goes on (the window does not take it).
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(w.handleKey(&escape));
    // A repeated Escape is not a new press.
    search()->setFocus();
    QTest::keyClicks(search(), QStringLiteral("x"));
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    EXPECT_FALSE(w.handleKey(&held));
    EXPECT_EQ(w.screen().searchText(), QStringLiteral("x"));
}

TEST_F(WindowKeys, ForwardDeleteOnBothPlatformFamilies)
{
    struct Case {
        QvTargetPlatform platform;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool selected;
        bool asks;
    };
    const Case cases[] = {
        {QvTargetPlatform::linux, Qt::Key_Delete, Qt::NoModifier, true, true},     // the delete command's key
        {QvTargetPlatform::linux, Qt::Key_Backspace, Qt::NoModifier, true, false},
        {QvTargetPlatform::macOS, Qt::Key_Delete, Qt::NoModifier, true, true},     // the window's key handler
        {QvTargetPlatform::macOS, Qt::Key_Delete, Qt::NoModifier, false, false},
        {QvTargetPlatform::macOS, Qt::Key_Backspace, Qt::MetaModifier, true, true}, // Command+Backspace
        {QvTargetPlatform::macOS, Qt::Key_Backspace, Qt::NoModifier, true, false},
    };
    CalendarWindow& w = make();
    for (const Case& c : cases) {
        setQvTargetPlatform(c.platform);
        w.refreshCommands();
        f.calendar->add(CalendarSelectionChanged{
            c.selected ? std::optional(OccurrenceKey{1, at(2026, 3, 11, 15)}) : std::nullopt, false});
        f.settle();
        w.setFocus();
        press(c.key, c.modifiers);
        f.settle();
        EXPECT_EQ(modal() != nullptr, c.asks) << int(c.platform) << " key " << c.key << " selected " << c.selected;
        closeDialogs();
    }
}

TEST_F(WindowKeys, FocusComesBackToTheWindowAfterADialog)
{
    CalendarWindow& w = make();
    press(Qt::Key_Right, Qt::ControlModifier);
    ASSERT_EQ(state().anchor, at(2026, 3, 18));

    // The shortcuts dialog takes the focus; while it is open the window's keys rest.
    press(Qt::Key_Slash, Qt::ControlModifier);
    f.settle();
    auto* dialog = f.host->findChild<QvShortcutsDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget()));
    // It lists every binding but undo, interpret and dictate, and Save twice.
    EXPECT_EQ(dialog->shownRows().size(), 22);
    press(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(state().anchor, at(2026, 3, 18));

    // Focus that falls to the window as a whole comes back to the calendar after one frame.
    closeDialogs();
    f.host->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), f.host.get());
    f.frames->frame();
    EXPECT_EQ(QApplication::focusWidget(), &w);
    press(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(state().anchor, at(2026, 3, 11)) << "Control+T works again";

    // Focus that moved on by itself meanwhile is left where it is.
    f.host->setFocus();
    search()->setFocus();
    f.frames->frame();
    EXPECT_EQ(QApplication::focusWidget(), search());
}

TEST_F(WindowKeys, GoToDateTakesArrowsAndEnterAtOnce)
{
    make();
    press(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    f.settle();
    auto* popover = f.host->findChild<DatePickerPopover*>();
    ASSERT_NE(popover, nullptr);
    // The anchor day of the month calendar has the focus (and shows it) as soon as it opens.
    const auto focusName = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    EXPECT_EQ(focusName(), QStringLiteral("2026-03-11"));
    ASSERT_TRUE(popover->isAncestorOf(QApplication::focusWidget()));
    press(Qt::Key_Right);
    press(Qt::Key_Down);
    EXPECT_EQ(popover->selectedDay(), at(2026, 3, 19));
    EXPECT_EQ(focusName(), QStringLiteral("2026-03-19")) << "the focus follows the selection";
    press(Qt::Key_PageDown);
    f.settle();
    EXPECT_EQ(popover->selectedDay(), at(2026, 4, 19));
    EXPECT_EQ(focusName(), QStringLiteral("2026-04-19")) << "into the next month's grid";
    press(Qt::Key_Left);
    press(Qt::Key_Return);
    f.settle();
    EXPECT_EQ(state().anchor, at(2026, 4, 18));
    EXPECT_EQ(f.host->findChild<DatePickerPopover*>(), nullptr);
}

TEST_F(WindowKeys, F10AndAltWithAnAccessKeyOpenTheMenus)
{
    CalendarWindow& w = make();
    QvMenuBar* bar = w.menuBar();
    const auto menuFocused = [&] { return bar->openMenu() && bar->openMenu()->isAncestorOf(QApplication::focusWidget()); };
    press(Qt::Key_F10);
    ASSERT_NE(bar->openMenu(), nullptr);
    EXPECT_EQ(bar->openIndex(), 0);
    EXPECT_TRUE(menuFocused());
    press(Qt::Key_Right);
    EXPECT_EQ(bar->openIndex(), 1) << "the arrows walk along the bar";
    press(Qt::Key_Escape);
    f.settle();
    EXPECT_EQ(bar->openMenu(), nullptr);

    // Each menu opens with Alt and its access key, also from a text field.
    const std::vector<MenuSpec>& menus = bar->spec().menus;
    ASSERT_EQ(menus.size(), 6u);
    EXPECT_EQ(menus[2].label, QStringLiteral("View"));
    EXPECT_EQ(bar->mnemonicOf(2), QChar(u'v'));
    search()->setFocus();
    press(Qt::Key_V, Qt::AltModifier);
    EXPECT_EQ(bar->openIndex(), 2);
    EXPECT_TRUE(menuFocused());
    press(Qt::Key_Escape);
    f.settle();
    // Opened from the keyboard, each menu has its first enabled item in the focus (Help's first
    // item, the guide, is disabled here; a menu whose items are all disabled here has none).
    const auto firstEnabled = [&]() -> QvMenuRow* {
        for (QvMenuRow* row : bar->openMenu()->rows())
            if (row->isSelectable() || row->isSubmenu())
                return row;
        return nullptr;
    };
    for (int i = 0; i < int(menus.size()); ++i) {
        const QChar key = bar->mnemonicOf(i);
        ASSERT_FALSE(key.isNull()) << menus[size_t(i)].label.toStdString();
        press(Qt::Key(key.toUpper().unicode()), Qt::AltModifier);
        EXPECT_EQ(bar->openIndex(), i) << menus[size_t(i)].label.toStdString();
        ASSERT_NE(bar->openMenu(), nullptr);
        if (QvMenuRow* first = firstEnabled()) {
            EXPECT_EQ(QApplication::focusWidget(), first) << menus[size_t(i)].label.toStdString();
        }
        if (menus[size_t(i)].label == QStringLiteral("Help")) {
            ASSERT_FALSE(bar->openMenu()->rows().isEmpty());
            EXPECT_FALSE(bar->openMenu()->rows().front()->isSelectable()) << "the guide is disabled";
            EXPECT_NE(QApplication::focusWidget(), bar->openMenu()->rows().front());
        }
        press(Qt::Key_Escape);
        f.settle();
    }
    // From the search field F10 opens File as well.
    search()->setFocus();
    press(Qt::Key_F10);
    EXPECT_EQ(bar->openIndex(), 0);
    press(Qt::Key_Escape);
}

TEST_F(WindowKeys, TabWalksTheWindowInReadingOrderAndEveryStopShowsItsFocus)
{
    CalendarWindow& w = make();
    f.calendar->add(CalendarStepped{1}); // next week: Today has something to do

    f.settle();
    const auto name = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    QStringList walked;
    for (int i = 0; i < 12; ++i) {
        press(Qt::Key_Tab);
        QWidget* stop = QApplication::focusWidget();
        ASSERT_NE(stop, nullptr);
        walked << name();
        EXPECT_EQ(qobject_cast<QScrollArea*>(stop), nullptr) << "a scroll area shows no focus";
        EXPECT_FALSE(w.menuBar()->bar()->isAncestorOf(stop)) << "the menus open with F10 and Alt";
        if (auto* control = qobject_cast<QvInteractive*>(stop)) {
            EXPECT_TRUE(control->interactionState().testFlag(QvInteractionState::focused)) << name().toStdString();
        }
    }
    // The title bar, then the header's controls left to right (the view switch is one stop, on
    // the current view), then the sidebar.
    EXPECT_EQ(walked.mid(0, 8),
              (QStringList{"window-sidebar-toggle", "header-previous", "header-next", "header-today", "header-views-1",
                           "header-search-field-input", "header-new-event", "ov-month-calendar-previous"}))
        << walked.join(u' ').toStdString();
    // Back again with Shift+Tab.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(name(), walked[10]);

    // A header control keeps the focus while the window renders around it.
    QWidget* next = nullptr;
    for (QWidget* candidate : f.window->findChildren<QWidget*>(QStringLiteral("header-next")))
        if (candidate->isVisible())
            next = candidate;
    ASSERT_NE(next, nullptr);
    next->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    f.settle();
    EXPECT_EQ(name(), QStringLiteral("header-next"));
    EXPECT_EQ(state().anchor, at(2026, 3, 25));
    // The view switch: one stop, the arrows choose.
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_EQ(name(), QStringLiteral("header-views-1"));
    press(Qt::Key_Left);
    f.settle();
    EXPECT_EQ(state().view, CalendarView::day);
}

TEST_F(WindowKeys, TheHeaderKeepsItsControlsAndTheirFocusAcrossRenders)
{
    CalendarWindow& w = make();
    CalendarHeaderBar* header = w.headerBar();
    const auto named = [header](const char* key) { return header->findChild<QvInteractive*>(QString::fromLatin1(key)); };
    QvInteractive* next = named("header-next");
    QvInteractive* today = named("header-today");
    ASSERT_NE(next, nullptr);
    ASSERT_NE(today, nullptr);
    // This week holds today: Today has nothing to do until the first step.
    EXPECT_FALSE(today->hasOnPressed());

    // Next pressed twice from the keyboard steps twice, though Today comes to life in between.
    next->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    f.settle();
    EXPECT_EQ(state().anchor, at(2026, 3, 18));
    EXPECT_EQ(QApplication::focusWidget(), next);
    press(Qt::Key_Return);
    f.settle();
    EXPECT_EQ(state().anchor, at(2026, 3, 25));
    EXPECT_EQ(QApplication::focusWidget(), next);
    EXPECT_EQ(named("header-today"), today);
    EXPECT_TRUE(today->hasOnPressed());

    // Today by the keyboard: the control goes disabled in place, and the bar made nothing new.
    const QList<QWidget*> before = header->findChildren<QWidget*>();
    today->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    f.settle();
    EXPECT_EQ(state().anchor, at(2026, 3, 11));
    EXPECT_FALSE(today->hasOnPressed());
    EXPECT_EQ(named("header-today"), today);
    EXPECT_EQ(header->findChildren<QWidget*>(), before);

    // A narrower window shows the icon forms; the focused control's twin takes the focus, and the
    // controls both layouts share stay.
    QvInteractive* add = named("header-new-event");
    add->setFocus(Qt::TabFocusReason);
    header->setWidths({true, false});
    QvInteractive* addIcon = named("header-new-event");
    ASSERT_NE(addIcon, nullptr);
    EXPECT_NE(addIcon, add);
    EXPECT_TRUE(addIcon->isVisibleTo(header));
    EXPECT_FALSE(add->isVisibleTo(header));
    EXPECT_EQ(QApplication::focusWidget(), addIcon);
    EXPECT_EQ(named("header-next"), next);
    header->setWidths({true, true});
    EXPECT_NE(named("header-today"), today);
    EXPECT_TRUE(header->findChild<QWidget*>(QStringLiteral("header-views"))->isVisibleTo(header));
    header->setWidths({false, false});
    EXPECT_EQ(named("header-today"), today);
    EXPECT_EQ(named("header-new-event"), add);
    EXPECT_EQ(QApplication::focusWidget(), add);
    EXPECT_TRUE(header->findChild<QWidget*>(QStringLiteral("header-views-1"))->isVisibleTo(header));
    EXPECT_EQ(header->findChildren<QWidget*>().size(), before.size());
}

TEST_F(WindowKeys, TheMenusFollowTheWindowWithoutClosingAnOpenMenu)
{
    CalendarWindow& w = make();
    QvMenuBar* bar = w.menuBar();
    ASSERT_NE(bar->bar(), nullptr);
    ASSERT_EQ(bar->buttons().size(), 6);
    const auto item = [&](size_t menu, size_t index) { return bar->spec().menus.at(menu).items.at(index).item(); };
    // Event ▸ Open needs the calendar's own selection.
    EXPECT_FALSE(item(3, 0)->onSelected);
    select(1, at(2026, 3, 11, 15));
    ASSERT_TRUE(item(3, 0)->onSelected);
    item(3, 0)->onSelected();
    f.settle();
    EXPECT_TRUE(state().inspectorOpen);
    // View ▸ Today: enabled once the week no longer holds today.
    EXPECT_FALSE(item(2, 4)->onSelected);
    item(2, 6)->onSelected(); // Next period
    f.settle();
    ASSERT_TRUE(item(2, 4)->onSelected);
    ASSERT_NE(item(2, 8), nullptr);
    EXPECT_EQ(item(2, 8)->checked, std::optional(w.sidebarShown()));

    // An open menu survives renders that change nothing it shows.
    bar->openMenuAt(0, true);
    QvMenuSurface* open = bar->openMenu();
    ASSERT_NE(open, nullptr);
    w.screen().setToastInsets(10, 0);
    f.calendar->add(CalendarDateShown{at(2026, 3, 19), std::nullopt}); // same week, other anchor
    f.settle();
    EXPECT_EQ(bar->openMenu(), open);
    bar->closeMenu();
}

} // namespace
} // namespace orvanta::testing
