// The main window's commands as its keys and menus reach them: the shortcut scope over the
// window, the menu bar's model, the window's own key handler (Escape, forward Delete), and the
// focus bookkeeping that keeps the shortcuts working after a dialog or popover closes.
#include "calendar/window/calendar_window.h"

#include "calendar/views/calendar_header_bar.h"
#include "calendar/views/event_block.h"
#include "calendar/window/main_window_layout.h"
#include "design/window/qv_toolbar.h"
#include "calendar/window/main_menu.h"
#include "calendar/window/search_results_canvas.h"
#include "calendar/window/search_results_list.h"
#include "design/interaction/qv_interaction.h"
#include "design/overlays/qv_menu_bar.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/fields/qv_search_field.h"
#include "design/interaction/qv_shortcut_scope.h"
#include "design/overlays/qv_shortcuts_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/orvanta_core_localizations.h"
#include "l10n/quorvel_localizations.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace orvanta {

namespace {

bool defaultFalse(const std::function<bool()>& reading)
{
    return reading && reading();
}

QString occurrenceKey(const std::optional<EventOccurrence>& occurrence)
{
    if (!occurrence)
        return QStringLiteral("-");
    return QString::number(occurrence->event().id) + u'@' + QString::number(qint64(occurrence->start.time_since_epoch().count()));
}

// What a person can see of the menus: labels, keys, enabled and checked states. Rebuilding the
// bar closes an open menu, so it is rebuilt only when this (or what the items act on) changed.
void describe(const std::vector<MenuEntry>& entries, QString& out)
{
    for (const MenuEntry& entry : entries) {
        if (const MenuSpec* menu = entry.menu()) {
            out += u'[' + menu->label;
            describe(menu->items, out);
            out += u']';
        } else if (const MenuItemSpec* item = entry.item()) {
            out += u'|' + item->label + (item->onSelected ? u'+' : u'-');
            if (item->checked)
                out += *item->checked ? u'x' : u'o';
            if (item->shortcut)
                out += QString::number(qHash(*item->shortcut));
        } else {
            out += u'/';
        }
    }
}

} // namespace

void CalendarWindow::setUpCommands()
{
    // The window's own focus: where keys go when no control holds them.
    setFocusPolicy(Qt::ClickFocus);
    scope_ = new QvShortcutScope(this);
    scope_->setBindings(mainShortcutBindings());
    // Before the field's own Escape, which would only empty it and keep the focus.
    searchEditor_ = searchField_->editor();
    searchEditor_->installEventFilter(this);
    textInputFocused_ = isEditableText(QApplication::focusWidget());
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget* old, QWidget* now) {
                                   panelFocusLost(old, now);
                                   onFocusChanged(QApplication::focusWidget());
                               });
    // Save, Interpret, Dictate and the panel's event follow the panel's state.
    if (services_.screen.panel)
        panelWatch_ = services_.screen.panel->watch([this, alive = alive_] {
            if (*alive)
                refreshCommands();
        });
}

void CalendarWindow::setAppCommands(WindowAppCommands commands)
{
    app_ = std::move(commands);
    refreshCommands();
}

std::optional<EventOccurrence> CalendarWindow::targetOccurrence() const
{
    return commandState().target();
}

WindowCommandState CalendarWindow::commandState() const
{
    const CalendarState& calendar = services_.screen.calendar->state();
    WindowCommandState s;
    s.selected = calendar.selectedOccurrence();
    s.textInputFocused = textInputFocused_;
    if (services_.screen.panel) {
        const ScreenPanel::Report report = services_.screen.panel->report();
        s.panelOccurrence = report.currentOccurrence;
        s.panelOpen = report.open;
        s.panelReady = report.ready;
        s.panelHasUnsavedChanges = report.hasUnsavedChanges;
        s.panelDeletedElsewhere = report.deletedElsewhereNotice;
        s.panelNewEvent = report.ready && !report.eventId;
    }
    s.undoAvailable = screen_->moveUndo().has_value();
    s.aiParseAvailable = defaultFalse(app_.aiParseAvailable);
    s.dictationReady = defaultFalse(app_.dictationReady);
    s.signedIn = defaultFalse(app_.signedIn);
    s.backupBusy = defaultFalse(app_.backupBusy);
    s.todayAvailable = headerTodayAvailable(visibleRangeFor(calendar.view, calendar.anchor, calendar.weekStart),
                                            calendar.today, screen_->searchText());
    s.inspectorOpen = calendar.inspectorOpen;
    s.sidebarShown = sidebarShown();
    s.now = now();
    s.allDayReminderMinute = services_.settings.allDayReminderMinute;
    return s;
}

WindowOperations CalendarWindow::operations()
{
    WindowOperations ops;
    ops.toggleSidebar = [this] { toggleSidebar(); };
    ops.toggleInspector = [this] { toggleInspector(); };
    ops.showShortcuts = [this] { showShortcuts(); };
    ops.focusSearch = [this] { focusSearch(); };
    ops.switchView = [this](CalendarView view) { switchView(view); };
    ops.goToToday = [this] { screen_->goToToday(); };
    ops.step = [this](int delta) { step(delta); };
    ops.showGoToDate = [this] { showGoToDate(); };
    ops.newEvent = [this] { newEvent(); };
    ops.openSelected = [this] { openSelected(); };
    ops.duplicate = [this](const EventOccurrence& occurrence) { newEventCopying(occurrence); };
    ops.copyAsText = [this](const EventOccurrence& occurrence) { copyAsText(occurrence); };
    ops.postpone = [this](const EventOccurrence& occurrence) { postpone(occurrence); };
    ops.deleteEvent = [this](const EventOccurrence& occurrence) { deleteEvent(occurrence); };
    ops.undoMove = [this] { undoMove(); };
    if (services_.screen.panel)
        ops.savePanel = [this] { savePanel(); };
    ops.closeWindow = app_.closeWindow;
    ops.toggleFullScreen = app_.toggleFullScreen;
    ops.quit = app_.quit;
    ops.showMainWindow = app_.showMainWindow;
    ops.openSettings = app_.openSettings;
    ops.importBackup = app_.importBackup;
    ops.exportBackup = app_.exportBackup;
    ops.showAbout = app_.showAbout;
    ops.showReleaseNotes = app_.showReleaseNotes;
    ops.signIn = app_.signIn;
    ops.signOut = app_.signOut;
    ops.syncNow = app_.syncNow;
    ops.interpret = app_.interpret;
    ops.dictate = app_.dictate;
    return ops;
}

void CalendarWindow::refreshCommands()
{
    if (!menuBar_ || !scope_ || !texts_)
        return; // still being built
    const WindowCommandState state = commandState();
    const WindowOperations ops = operations();
    scope_->setActions(mainWindowActions(shortcutActions(ops, state)));
    const std::shared_ptr<const QuorvelLocalizations> desktop = QuorvelLocalizations::ofOrEnglish(this);
    const MainMenuTexts texts{texts_->texts.get(), desktop.get(), texts_->formats.core.get()};
    MenuBarSpec spec = buildMainMenu(texts, menuCallbacks(ops, state), state.inspectorOpen, state.sidebarShown,
                                     state.textInputFocused);
    QString signature = occurrenceKey(state.selected) + u' ' + occurrenceKey(state.target());
    for (const MenuSpec& menu : spec.menus) {
        signature += u'[' + menu.label;
        describe(menu.items, signature);
    }
    if (signature == menuSignature_)
        return;
    menuSignature_ = signature;
    menuBar_->setSpec(std::move(spec));
}

void CalendarWindow::switchView(CalendarView view)
{
    screen_->clearSearch();
    calendar().add(CalendarViewChanged{view, std::nullopt});
}

QCoro::Task<> CalendarWindow::toggleInspector()
{
    if (calendar().state().inspectorOpen) {
        QCoro::Task<> closing = closeInspector();
        co_await closing;
        co_return;
    }
    calendar().add(CalendarInspectorToggled{});
}

void CalendarWindow::focusSearch()
{
    QWidget* editor = searchField_->editor();
    editor->setFocus(Qt::ShortcutFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->selectAll();
}

bool CalendarWindow::filterSearchKey(QObject* watched, QEvent* event)
{
    // Only key presses: the window may be going away while its children still report events.
    if (event->type() != QEvent::KeyPress || !*alive_ || !searchEditor_ || watched != searchEditor_)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Down && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Down goes on from the query to its first result.
        SearchResultsCanvas* list = results_->canvas();
        const int first = list->firstRow();
        if (!results_->isVisible() || results_->shows() != SearchResultsList::Shows::results || first < 0)
            return false;
        list->focusEntry(first);
        return true;
    }
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
        return false;
    return handleKey(key);
}

QCoro::Task<> CalendarWindow::openSelected()
{
    if (const std::optional<EventOccurrence> selected = calendar().state().selectedOccurrence()) {
        QCoro::Task<> opening = openOccurrence(*selected);
        co_await opening;
    }
}

void CalendarWindow::savePanel()
{
    if (services_.screen.panel)
        services_.screen.panel->save(services_.screen.panel->report().deletedElsewhereNotice);
}

QCoro::Task<> CalendarWindow::showShortcuts()
{
    const std::shared_ptr<const QuorvelLocalizations> desktop = QuorvelLocalizations::ofOrEnglish(this);
    const MainMenuTexts texts{texts_->texts.get(), desktop.get(), texts_->formats.core.get()};
    QCoro::Task<void> showing = showShortcutsDialog(this, mainShortcutSections(texts));
    co_await showing;
}

bool CalendarWindow::handleKey(QKeyEvent* event)
{
    if (event->type() != QEvent::KeyPress || event->isAutoRepeat())
        return false;
    const int key = event->key();
    if (key == Qt::Key_Delete && isApplePlatform(qvTargetPlatform()) &&
        !isEditableText(QApplication::focusWidget())) {
        // Elsewhere Delete is the delete command's own key.
        const std::optional<EventOccurrence> selected = calendar().state().selectedOccurrence();
        const WindowOperations ops = operations();
        if (!selected || !ops.deleteEvent)
            return false;
        ops.deleteEvent(*selected);
        return true;
    }
    if (key != Qt::Key_Escape)
        return false;
    const bool searchFocused = searchField_->isAncestorOf(QApplication::focusWidget());
    if (searchFocused || !screen_->searchText().trimmed().isEmpty()) {
        screen_->clearSearch();
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (calendar().state().inspectorOpen) {
        // With the focus in the panel, it goes back to what opened the panel as the panel closes.
        closeInspector();
        return true;
    }
    return false;
}

void CalendarWindow::keyPressEvent(QKeyEvent* event)
{
    if (handleKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CalendarWindow::onFocusChanged(QWidget* now)
{
    if (!*alive_)
        return;
    const bool focused = isEditableText(now);
    if (focused != textInputFocused_) {
        textInputFocused_ = focused;
        refreshCommands();
    }
    // Focus fell back to the window as a whole (a dialog or popover that held it closed):
    // the window takes it on the next turn, so its keys work again.
    if (now && now != window() && !now->isAncestorOf(this))
        return;
    const std::shared_ptr<bool> alive = alive_;
    auto retry = [this, alive] {
        if (*alive)
            returnFocusIfLost();
    };
    if (services_.screen.frames)
        services_.screen.frames->afterNextFrame(std::move(retry));
    else
        QTimer::singleShot(0, this, std::move(retry));
}

void CalendarWindow::returnFocusIfLost()
{
    QWidget* top = window();
    QWidget* focus = QApplication::focusWidget();
    // Focus on a container around the calendar (as at start-up) counts as none: the first Tab
    // then starts at the window's first stop.
    if ((focus && focus != top && !focus->isAncestorOf(this)) || !isVisible() || QApplication::activeWindow() != top ||
        QvOverlayLayer::isBehindModal(this))
        return;
    setFocus(Qt::OtherFocusReason);
}

} // namespace orvanta
