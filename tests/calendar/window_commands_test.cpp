// The main window's key bindings, the rules that enable its commands for the keys and for the
// menus, the menus of both platform families as golden tables, and the shortcuts dialog's list.
#include "calendar/window/window_commands.h"
#include "design/interaction/qv_shortcut_label.h"
#include "design/overlays/qv_shortcuts_dialog.h"
#include "l10n/localizations.h"
#include "tests/calendar/grid_fixture.h"

#include <gtest/gtest.h>
#include <QStringList>

namespace orvanta {
namespace {

using namespace orvanta::testing;
using P = QvTargetPlatform;

// Owns the three English lookup objects through unique_ptr. The menu tests keep one of these alive
// for as long as they use anything built from its texts.
struct EnglishTexts {
    EnglishTexts()
        : app(lookupAppLocalizations(Locale::fromTag(QStringLiteral("en")))),
          desktop(lookupQuorvelLocalizations(Locale::fromTag(QStringLiteral("en")))),
          core(lookupOrvantaCoreLocalizations(Locale::fromTag(QStringLiteral("en"))))
    {
    }
    // Hands out raw pointers into the members, so the returned value does not own the lookups and
    // must not be used after this object is gone.
    MainMenuTexts texts() const { return {app.get(), desktop.get(), core.get()}; }
    std::unique_ptr<AppLocalizations> app;
    std::unique_ptr<QuorvelLocalizations> desktop;
    std::unique_ptr<OrvantaCoreLocalizations> core;
};

// Gives a platform-provided item a readable name for the golden tables, where it shows up as, say,
// "<minimize>".
QString providedName(QvProvidedMenuItemType type)
{
    // The names are found by position: the enumerator's integer value is the index, so the strings
    // must stand in the enum's order. Value 0 gives "about" and value 6 gives "minimize". There is
    // no range check, so an enumerator added to the enum needs its name at the same place here.
    static const char* names[] = {"about",   "quit",     "services", "hide", "hideOthers", "showAll",
                                  "minimize", "zoom", "bringAllToFront", "toggleFullScreen"};
    return QString::fromLatin1(names[int(type)]);
}

QString labelFor(const ShortcutPair& pair, P platform)
{
    return shortcutLabel(pair, platform);
}

TEST(WindowKeyBindings, TheTableOfBothPlatformFamilies)
{
    // One label per family is enough: `apple` is compared for macOS and iOS, `other` for Linux and
    // Windows.
    struct Row {
        MainIntent intent;
        const char* name;
        const char* apple;
        const char* other;
    };
    // The order of the rows is part of the check, because row i is compared with entry i of the
    // table. A new binding needs its row at the same position, and the counts of 24 and the index
    // 18 used further down move with it.
    const Row rows[] = {
        {MainIntent::toggleSidebar, "ToggleSidebarIntent", "⌘\\", "Ctrl+\\"},
        {MainIntent::toggleFullScreen, "ToggleFullScreenIntent", "⌃⌘F", "F11"},
        {MainIntent::showShortcuts, "ShowShortcutsIntent", "⌘/", "Ctrl+/"},
        {MainIntent::closeWindow, "CloseWindowIntent", "⇧⌘W", "Alt+F4"},
        {MainIntent::quit, "QuitIntent", "⌘Q", "Ctrl+Q"},
        {MainIntent::search, "SearchIntent", "⌘F", "Ctrl+F"},
        {MainIntent::dayView, "DayViewIntent", "⌘1", "Ctrl+1"},
        {MainIntent::weekView, "WeekViewIntent", "⌘2", "Ctrl+2"},
        {MainIntent::monthView, "MonthViewIntent", "⌘3", "Ctrl+3"},
        {MainIntent::today, "TodayIntent", "⌘T", "Ctrl+T"},
        {MainIntent::previousPeriod, "PreviousPeriodIntent", "⌘←", "Ctrl+←"},
        {MainIntent::nextPeriod, "NextPeriodIntent", "⌘→", "Ctrl+→"},
        {MainIntent::goToDate, "GoToDateIntent", "⇧⌘T", "Ctrl+Shift+T"},
        {MainIntent::toggleInspector, "ToggleInspectorIntent", "⌥⌘\\", "Ctrl+Shift+\\"},
        {MainIntent::copyEvent, "CopyEventIntent", "⌘C", "Ctrl+C"},
        {MainIntent::newEvent, "NewEventIntent", "⌘N", "Ctrl+N"},
        {MainIntent::saveEvent, "SaveEventIntent", "⌘S", "Ctrl+S"},
        {MainIntent::duplicateEvent, "DuplicateEventIntent", "⌘D", "Ctrl+D"},
        {MainIntent::deleteEvent, "DeleteEventIntent", "⌘⌫", "Del"},
        {MainIntent::undoMove, "UndoMoveIntent", "⌘Z", "Ctrl+Z"},
        {MainIntent::openSettings, "OpenSettingsIntent", "⌘,", "Ctrl+,"},
        {MainIntent::interpretEvent, "InterpretEventIntent", "⇧⌘I", "Ctrl+Shift+I"},
        {MainIntent::dictate, "DictateIntent", "⇧⌘D", "Ctrl+Shift+D"},
        {MainIntent::syncNow, "SyncNowIntent", "⇧⌘R", "Ctrl+Shift+R"},
    };
    const auto& table = mainWindowShortcuts();
    // This must be an ASSERT, since the loop runs to the size of the real table and would read
    // past the end of `rows` if that table were longer.
    ASSERT_EQ(table.size(), std::size(rows));
    for (size_t i = 0; i < table.size(); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(table[i].first, row.intent) << i;
        // The labels hold arrows and modifier symbols outside ASCII, hence fromUtf8 for the row's
        // strings and not fromLatin1, which would turn each byte into its own character.
        EXPECT_EQ(intentName(row.intent), QString::fromUtf8(row.name));
        EXPECT_EQ(labelFor(table[i].second, P::macOS), QString::fromUtf8(row.apple)) << row.name;
        EXPECT_EQ(labelFor(table[i].second, P::iOS), QString::fromUtf8(row.apple)) << row.name;
        EXPECT_EQ(labelFor(table[i].second, P::linux), QString::fromUtf8(row.other)) << row.name;
        EXPECT_EQ(labelFor(table[i].second, P::windows), QString::fromUtf8(row.other)) << row.name;
    }
    // The Enter variant of Save is not one of the 24 table rows, so it is checked apart. Save
    // itself sits in the table with S.
    EXPECT_EQ(labelFor(panelSaveShortcut(), P::macOS), QStringLiteral("⌘⏎"));
    EXPECT_EQ(labelFor(panelSaveShortcut(), P::linux), QStringLiteral("Ctrl+Enter"));

    // One binding per activator on each platform, so no key runs two commands.
    for (const P platform : {P::macOS, P::linux}) {
        // The set starts empty for each platform. Only bindings that can meet on one machine are
        // compared, and the same key may appear again on the other platform.
        QSet<QvKeyActivator> seen;
        for (const auto& [intent, pair] : table)
        {
            // The lookup has to come before the insert, otherwise each activator would find itself
            // and fail.
            EXPECT_FALSE(seen.contains(pair.activatorFor(platform))) << intentName(intent).toStdString();
            seen.insert(pair.activatorFor(platform));
        }
    }
    // The scope gets the same table under the intents' names.
    const std::vector<QvShortcutBinding> bindings = mainShortcutBindings();
    // Stops the test before index 18 is read from a list that is too short.
    ASSERT_EQ(bindings.size(), 24u);
    // Index 18 counts from zero, so it is the nineteenth row above, deleteEvent. One entry taken
    // from deep in the list shows that the order, the name and the pair all came across together.
    EXPECT_EQ(bindings[18].intent, QStringLiteral("DeleteEventIntent"));
    EXPECT_EQ(bindings[18].pair, mainShortcut(MainIntent::deleteEvent));
}

// The comparison is an equality for every binding, so the test fails both when a text field stops
// claiming one of the five and when it starts to claim another. Today and Duplicate are not among
// them: their keys are switched off while typing by the enable rules, through textInputFocused.
TEST(WindowKeyBindings, WhichBindingsATextFieldKeeps)
{
    // While a text field has the focus these stay with it; the others still reach the window.
    const std::set<MainIntent> claimedEverywhere = {MainIntent::previousPeriod, MainIntent::nextPeriod,
                                                    MainIntent::copyEvent, MainIntent::deleteEvent,
                                                    MainIntent::undoMove};
    for (const P platform : {P::macOS, P::linux}) {
        for (const auto& [intent, pair] : mainWindowShortcuts())
            EXPECT_EQ(claimedByTextEditing(pair.activatorFor(platform), platform), claimedEverywhere.count(intent) > 0)
                << intentName(intent).toStdString() << " on " << (platform == P::macOS ? "macOS" : "Linux");
    }
}

// Operations that record what ran, with their argument.
struct Recorder {
    // Entries are kept in the order of the calls, so a test can compare the whole list and notice
    // a missing, extra or misplaced call.
    QStringList ran;
    // The lambdas capture `this`, so the recorder must outlive the returned operations, and
    // everything built from them, and must stay at the same address.
    WindowOperations operations()
    {
        WindowOperations o;
        // Makes an operation that appends just its name. The captured `name` is a bare pointer,
        // which is fine for the string literals passed below but would dangle for a temporary
        // buffer.
        const auto plain = [this](const char* name) { return [this, name] { ran << QString::fromLatin1(name); }; };
        // Makes an operation that appends its name and the event's title, as in "copy:Selected".
        // The title is what lets a test tell which of two occurrences a command acted on.
        const auto onEvent = [this](const char* name) {
            return [this, name](const EventOccurrence& occurrence) {
                ran << QString::fromLatin1(name) + u':' + occurrence.event().title;
            };
        };
        o.toggleSidebar = plain("sidebar");
        o.toggleInspector = plain("inspector");
        o.toggleFullScreen = plain("fullScreen");
        o.showShortcuts = plain("shortcuts");
        o.closeWindow = plain("close");
        o.quit = plain("quit");
        o.showMainWindow = plain("showWindow");
        o.focusSearch = plain("search");
        // The view is recorded as the number of its enumerator, so expectations build their text
        // from CalendarView as well and do not spell out a digit.
        o.switchView = [this](CalendarView view) { ran << QStringLiteral("view:") + QString::number(int(view)); };
        o.goToToday = plain("today");
        o.step = [this](int delta) { ran << QStringLiteral("step:") + QString::number(delta); };
        o.showGoToDate = plain("goToDate");
        o.newEvent = plain("new");
        o.openSelected = plain("open");
        o.savePanel = plain("save");
        o.duplicate = onEvent("duplicate");
        o.copyAsText = onEvent("copy");
        o.postpone = onEvent("postpone");
        o.deleteEvent = onEvent("delete");
        o.undoMove = plain("undo");
        o.openSettings = [this](const QString& section) { ran << QStringLiteral("settings:") + section; };
        o.interpret = plain("interpret");
        o.dictate = plain("dictate");
        o.syncNow = plain("sync");
        o.signIn = plain("signIn");
        o.signOut = plain("signOut");
        o.importBackup = plain("import");
        o.exportBackup = plain("export");
        o.showAbout = plain("about");
        o.showReleaseNotes = plain("releaseNotes");
        return o;
    }
};

// Builds an event on 11 March 2026 from 15:00 to 16:00. The snooze cases depend on these hours: a
// 15-minute reminder fires at 14:45. Without a second argument the reminder is the default value,
// which the cases treat as having none.
EventOccurrence occurrence(const char* title, EventReminder reminder = {})
{
    // Copies the fixture's event into a new object, so that the reminder can be set on it before
    // it goes into the occurrence.
    auto event = std::make_shared<CalendarEvent>(
        *timedEvent(7, QString::fromLatin1(title), at(2026, 3, 11, 15), at(2026, 3, 11, 16)));
    event->reminder = reminder;
    return EventOccurrence(event, event->start, event->end);
}

// Splits the 24 intents into the fifteen in `always`, which must be enabled in each state tried,
// and nine that depend on the state. The case table therefore lists only the enabled ones among
// those nine.
TEST(WindowCommandRules, KeysFollowTheirEnableRules)
{
    const std::set<MainIntent> always = {
        MainIntent::toggleSidebar, MainIntent::toggleFullScreen, MainIntent::showShortcuts, MainIntent::closeWindow,
        MainIntent::quit,          MainIntent::search,           MainIntent::dayView,       MainIntent::weekView,
        MainIntent::monthView,     MainIntent::previousPeriod,   MainIntent::nextPeriod,    MainIntent::goToDate,
        MainIntent::toggleInspector, MainIntent::newEvent,       MainIntent::openSettings};
    Recorder recorder;
    const WindowOperations ops = recorder.operations();
    // Applies one change to a default state, asks which keys are enabled and returns those outside
    // `always`. It only lists the actions and runs none of them, so the recorder is still empty
    // when the calls further down begin.
    const auto enabledWith = [&](const std::function<void(WindowCommandState&)>& change) {
        WindowCommandState state;
        change(state);
        const std::vector<MainIntent> on = shortcutActions(ops, state).enabled();
        std::set<MainIntent> extra;
        for (const MainIntent intent : on)
            if (!always.count(intent))
                extra.insert(intent);
        // Checked for every case, so a rule that switches off a basic command in just one state
        // fails here, even though the returned set leaves that command out.
        for (const MainIntent intent : always)
            EXPECT_NE(std::find(on.begin(), on.end(), intent), on.end()) << intentName(intent).toStdString();
        return extra;
    };
    using S = WindowCommandState&;
    using I = MainIntent;
    struct Case {
        const char* what;
        std::function<void(S)> change;
        std::set<I> expected;
    };
    const EventOccurrence event = occurrence("Dentist");
    // Typing removes Today and Duplicate but leaves Copy and Delete enabled, because a text field
    // already claims the keys of those two. Save needs only an open panel here, even one that is
    // still loading, which is looser than the menu's rule. Interpret and Dictate need the ready
    // panel as well as their own availability flags.
    const Case cases[] = {
        {"nothing", [](S) {}, {I::today}},
        {"typing", [](S s) { s.textInputFocused = true; }, {}},
        {"a selection", [&](S s) { s.selected = event; }, {I::today, I::copyEvent, I::duplicateEvent, I::deleteEvent}},
        {"the panel's occurrence", [&](S s) { s.panelOccurrence = event; },
         {I::today, I::copyEvent, I::duplicateEvent, I::deleteEvent}},
        {"a selection while typing", [&](S s) { s.selected = event, s.textInputFocused = true; },
         {I::copyEvent, I::deleteEvent}},
        {"a loading panel", [](S s) { s.panelOpen = true; }, {I::today, I::saveEvent}},
        {"a ready panel, AI off", [](S s) { s.panelOpen = s.panelReady = true; }, {I::today, I::saveEvent}},
        {"a ready panel with AI", [](S s) { s.panelOpen = s.panelReady = s.aiParseAvailable = s.dictationReady = true; },
         {I::today, I::saveEvent, I::interpretEvent, I::dictate}},
        {"AI but no ready panel", [](S s) { s.aiParseAvailable = s.dictationReady = true; }, {I::today}},
        {"an undo record", [](S s) { s.undoAvailable = true; }, {I::today, I::undoMove}},
        {"signed in", [](S s) { s.signedIn = true; }, {I::today, I::syncNow}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(enabledWith(c.change), c.expected) << c.what;

    // Absent operations leave every key disabled, whatever the state.
    WindowCommandState everything;
    everything.selected = event;
    everything.panelOpen = everything.panelReady = everything.undoAvailable = everything.signedIn = true;
    EXPECT_TRUE(shortcutActions({}, everything).enabled().empty());

    // The selection comes before the panel's occurrence; settings open at appearance.
    WindowCommandState both;
    // The two occurrences differ in title, so the recorded text shows which one was picked.
    both.selected = occurrence("Selected");
    both.panelOccurrence = occurrence("In the panel");
    const MainActions actions = shortcutActions(ops, both);
    actions[I::copyEvent]();
    actions[I::deleteEvent]();
    actions[I::openSettings]();
    actions[I::previousPeriod]();
    actions[I::monthView]();
    // The arguments are checked along with the calls: previousPeriod arrives as a step of -1, and
    // openSettings names a section.
    EXPECT_EQ(recorder.ran, (QStringList{"copy:Selected", "delete:Selected", "settings:appearance", "step:-1",
                                         "view:" + QString::number(int(CalendarView::month))}));
    // The map is keyed by intent name and holds enabled actions only. With no undo record in
    // `both`, UndoMoveIntent must be missing altogether, not present with an empty function.
    const QHash<QString, std::function<void()>> map = mainWindowActions(actions);
    EXPECT_EQ(map.size(), qsizetype(actions.enabled().size()));
    EXPECT_FALSE(map.contains(QStringLiteral("UndoMoveIntent")));
}

// A menu item counts as enabled when its callback holds a function and as disabled when it is
// empty. The table tests that for one item and one state at a time, and the recorded calls at the
// end check where three of the callbacks lead.
TEST(WindowCommandRules, MenusFollowTheirOwnRules)
{
    Recorder recorder;
    const WindowOperations ops = recorder.operations();
    const EventOccurrence plain = occurrence("Plain");
    // Its 15-minute reminder fired at 14:45; "now" is 14:50 and the event ends at 16:00.
    const EventOccurrence reminding = occurrence("Reminding", MinutesBeforeReminder{15});
    using S = WindowCommandState&;
    // `item` is a pointer to a member of MainMenuCallbacks, so each row can name the callback it
    // looks at and one loop can read them all.
    struct Case {
        const char* what;
        std::function<void(S)> change;
        std::function<void()> MainMenuCallbacks::*item;
        bool enabled;
    };
    // These rules differ from those for the keys. Today follows todayAvailable and ignores typing.
    // Save wants a ready panel with unsaved changes or a new event, or else an event deleted
    // elsewhere, which is enough even without panelReady. Open needs a real selection, while Copy
    // also accepts the panel's occurrence. Snooze is already off at 16:00 sharp, the moment the
    // event ends.
    const Case cases[] = {
        {"Today while the period holds today", [](S) {}, &MainMenuCallbacks::today, false},
        {"Today for another period or a search", [](S s) { s.todayAvailable = true; }, &MainMenuCallbacks::today, true},
        {"Today while typing", [](S s) { s.todayAvailable = s.textInputFocused = true; }, &MainMenuCallbacks::today, true},
        {"Save, panel closed", [](S) {}, &MainMenuCallbacks::save, false},
        {"Save, opened and unchanged", [](S s) { s.panelOpen = s.panelReady = true; }, &MainMenuCallbacks::save, false},
        {"Save, changed", [](S s) { s.panelOpen = s.panelReady = s.panelHasUnsavedChanges = true; },
         &MainMenuCallbacks::save, true},
        {"Save, changed but saving", [](S s) { s.panelOpen = s.panelHasUnsavedChanges = true; },
         &MainMenuCallbacks::save, false},
        {"Save, new event", [](S s) { s.panelOpen = s.panelReady = s.panelNewEvent = true; }, &MainMenuCallbacks::save,
         true},
        {"Save, deleted elsewhere", [](S s) { s.panelOpen = s.panelDeletedElsewhere = true; }, &MainMenuCallbacks::save,
         true},
        {"Open, a selection", [&](S s) { s.selected = plain; }, &MainMenuCallbacks::open, true},
        {"Open, only the panel's event", [&](S s) { s.panelOccurrence = plain; }, &MainMenuCallbacks::open, false},
        {"Duplicate while typing", [&](S s) { s.selected = plain, s.textInputFocused = true; },
         &MainMenuCallbacks::duplicate, true},
        {"Copy without a target", [](S) {}, &MainMenuCallbacks::copy, false},
        {"Copy the panel's event", [&](S s) { s.panelOccurrence = plain; }, &MainMenuCallbacks::copy, true},
        {"Snooze without a reminder", [&](S s) { s.selected = plain; }, &MainMenuCallbacks::snooze, false},
        {"Snooze a fired reminder", [&](S s) { s.selected = reminding; }, &MainMenuCallbacks::snooze, true},
        {"Snooze after the event ended",
         [&](S s) { s.selected = reminding, s.now = at(2026, 3, 11, 16); }, &MainMenuCallbacks::snooze, false},
        {"Import while idle", [](S) {}, &MainMenuCallbacks::importBackup, true},
        {"Import while a backup runs", [](S s) { s.backupBusy = true; }, &MainMenuCallbacks::importBackup, false},
        {"Export while a backup runs", [](S s) { s.backupBusy = true; }, &MainMenuCallbacks::exportBackup, false},
        {"Undo without a record", [](S) {}, &MainMenuCallbacks::undo, false},
        {"Undo with a record", [](S s) { s.undoAvailable = true; }, &MainMenuCallbacks::undo, true},
        {"Interpret, ready panel without AI", [](S s) { s.panelReady = true; }, &MainMenuCallbacks::interpret, false},
        {"Dictate, ready panel with dictation", [](S s) { s.panelReady = s.dictationReady = true; },
         &MainMenuCallbacks::dictate, true},
        {"Sign in, signed out", [](S) {}, &MainMenuCallbacks::signIn, true},
        {"Sign in, signed in", [](S s) { s.signedIn = true; }, &MainMenuCallbacks::signIn, false},
        {"Sync, signed out", [](S) {}, &MainMenuCallbacks::syncNow, false},
        {"Devices, signed in", [](S s) { s.signedIn = true; }, &MainMenuCallbacks::devices, true},
        {"Sign out, signed out", [](S) {}, &MainMenuCallbacks::signOut, false},
        {"Full screen", [](S) {}, &MainMenuCallbacks::toggleFullScreen, true},
    };
    for (const Case& c : cases) {
        WindowCommandState state;
        // The time is set before the change runs, so that a case can replace it, as the one for
        // the ended event does with 16:00. At 14:50 the reminder of 14:45 has fired and the event
        // is not over.
        state.now = at(2026, 3, 11, 14, 50);
        c.change(state);
        // Converting the std::function to bool only asks whether it holds a target. Nothing is
        // called, so the recorder stays empty for the check at the end.
        EXPECT_EQ(bool(menuCallbacks(ops, state).*c.item), c.enabled) << c.what;
    }

    WindowCommandState signedIn;
    signedIn.signedIn = true;
    signedIn.selected = reminding;
    signedIn.now = at(2026, 3, 11, 14, 50);
    // One state that enables all three callbacks called below: being signed in gives Devices, and
    // the fired reminder gives Snooze. An empty std::function would throw when called.
    const MainMenuCallbacks callbacks = menuCallbacks(ops, signedIn);
    callbacks.devices();
    callbacks.settings();
    callbacks.snooze();
    // Devices and Settings share the openSettings operation and differ only in the section they
    // pass, "account" or "appearance". Snooze ends in the postpone operation with the selected
    // occurrence.
    EXPECT_EQ(recorder.ran, (QStringList{"settings:account", "settings:appearance", "postpone:Reminding"}));
}

TEST(WindowCommandRules, EventCommandsActOnThePanelsEventWhileItHoldsUnsavedEdits)
{
    // A click selected another event, the leave question was answered "keep editing": the panel
    // still holds its own event, and that is what Delete, Duplicate and Copy act on.
    Recorder recorder;
    const WindowOperations ops = recorder.operations();
    const EventOccurrence clicked = occurrence("Clicked");
    const EventOccurrence editing = occurrence("Editing");
    struct Case {
        const char* what;
        bool unsaved;
        const char* target;
    };
    for (const Case& c : {Case{"unsaved edits", true, "Editing"}, Case{"nothing unsaved", false, "Clicked"}}) {
        SCOPED_TRACE(c.what);
        // Both rounds share the recorder, so the first round's entries have to go before the
        // second is compared.
        recorder.ran.clear();
        WindowCommandState state;
        state.now = at(2026, 3, 11, 14, 50);
        state.selected = clicked;
        state.panelOccurrence = editing;
        state.panelOpen = state.panelReady = true;
        // The only field that differs between the rounds, so it alone moves the target from
        // "Clicked" to "Editing".
        state.panelHasUnsavedChanges = c.unsaved;
        const MainMenuCallbacks menu = menuCallbacks(ops, state);
        menu.deleteEvent();
        menu.duplicate();
        menu.copyAsText();
        // The Delete key takes another route than the menu, through shortcutActions, and must
        // choose the same event. That is why "delete:" stands twice in the expected list.
        shortcutActions(ops, state)[MainIntent::deleteEvent]();
        const QString target = QString::fromLatin1(c.target);
        EXPECT_EQ(recorder.ran, (QStringList{"delete:" + target, "duplicate:" + target, "copy:" + target,
                                             "delete:" + target}));
    }
}

// The menus as a person reads them: label, keys, enabled, checked, hint; dividers as "---".
QString menuTable(const MenuBarSpec& bar, P platform)
{
    QStringList lines;
    for (const MenuSpec& menu : bar.menus) {
        lines << menu.label;
        for (const MenuEntry& entry : menu.items) {
            // Dividers and provided items are sorted out first, because only what is left has a
            // MenuItemSpec. For the other kinds item() gives no pointer that could be dereferenced
            // below.
            if (entry.isDivider()) {
                lines << QStringLiteral("  ---");
                continue;
            }
            if (const auto* provided = std::get_if<ProvidedMenuItemSpec>(&entry.value)) {
                lines << QStringLiteral("  <") + providedName(provided->type) + u'>';
                continue;
            }
            const MenuItemSpec& item = *entry.item();
            QString line = QStringLiteral("  ") + item.label;
            // An item without a shortcut gets no keys column at all, so a key that is withdrawn
            // changes the line from "Today | Ctrl+T | on" to "Today | on".
            if (item.shortcut)
                line += QStringLiteral(" | ") + shortcutLabel(*item.shortcut, platform);
            // The presence of a callback is the enabled state, the same rule the menu callbacks
            // follow.
            line += item.onSelected ? QStringLiteral(" | on") : QStringLiteral(" | off");
            // Three outcomes: an item that cannot be checked prints nothing, a checked one prints
            // [x] and an unchecked one [ ].
            if (item.checked)
                line += *item.checked ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
            if (item.editRole)
                line += QStringLiteral(" (") + enumName(*item.editRole) + u')';
            // The hint is printed only for a disabled item, although enabled items may carry one
            // too. The Linux test therefore looks at the hints of enabled items in the spec
            // itself.
            if (item.disabledReason && !item.onSelected)
                line += QStringLiteral(" / ") + *item.disabledReason;
            lines << line;
        }
    }
    // Joining leaves no newline after the last line, so the golden texts must close right after
    // their last item.
    return lines.join(u'\n');
}

// Every command present, a selection with a fired reminder, signed out, sidebar shown.
MenuBarSpec fullMenu(const EnglishTexts& texts, P platform, bool typing)
{
    // Static because the returned menu keeps callbacks that point to this recorder. A local one
    // would be gone by the time the caller holds the menu.
    static Recorder recorder;
    WindowCommandState state;
    state.selected = occurrence("Dentist", MinutesBeforeReminder{15});
    // Ten minutes before the event starts and five after its reminder fired, which is what turns
    // Snooze on in both golden tables.
    state.now = at(2026, 3, 11, 14, 50);
    state.todayAvailable = true;
    state.sidebarShown = true;
    state.textInputFocused = typing;
    // `typing` goes in twice, once through the state behind the callbacks and once directly to the
    // menu builder.
    return buildMainMenu(texts.texts(), menuCallbacks(recorder.operations(), state), false, true, typing, platform);
}

TEST(MainMenu, LinuxGoldenTable)
{
    const EnglishTexts texts;
    // Compared character by character, including the two-space indent. The same hint stands beside
    // each disabled item outside the edit roles, whatever the cause: Save is off because no panel
    // is open, Sync now because nobody is signed in. Of the edit roles only Copy is on, since it
    // has the selected event to act on.
    const QString expected = QStringLiteral(R"(File
  New event | Ctrl+N | on
  Go to date… | Ctrl+Shift+T | on
  ---
  Import backup… | on
  Export backup… | on
  ---
  Close window | Alt+F4 | on
  ---
  Settings… | Ctrl+, | on
  Quit | Ctrl+Q | on
Edit
  Undo | Ctrl+Z | off (undo)
  Redo | Ctrl+Shift+Z | off (redo)
  ---
  Cut | Ctrl+X | off (cut)
  Copy | Ctrl+C | on (copy)
  Paste | Ctrl+V | off (paste)
  Select All | Ctrl+A | off (selectAll)
  ---
  Search… | Ctrl+F | on
View
  Day | Ctrl+1 | on
  Week | Ctrl+2 | on
  Month | Ctrl+3 | on
  ---
  Today | Ctrl+T | on
  Previous period | Ctrl+← | on
  Next period | Ctrl+→ | on
  ---
  Show sidebar | Ctrl+\ | on [x]
  Show panel | Ctrl+Shift+\ | on [ ]
  ---
  Full Screen | F11 | on
Event
  Open | on
  Save | Ctrl+S | off / Coming in a future version
  Duplicate | Ctrl+D | on
  Copy as text | on
  Snooze 10 min | on
  ---
  Interpret with AI | Ctrl+Shift+I | off / Coming in a future version
  Dictate the title | Ctrl+Shift+D | off / Coming in a future version
  ---
  Delete… | Del | on
Account
  Sign in to Veradyne… | on
  Sync now | Ctrl+Shift+R | off / Coming in a future version
  Devices… | off / Coming in a future version
  ---
  Sign out of this computer… | off / Coming in a future version
Help
  Orvanta guide | off / Coming in a future version
  Keyboard Shortcuts | Ctrl+/ | on
  Privacy policy | off / Coming in a future version
  Release notes | on
  ---
  About Orvanta | on)");
    const MenuBarSpec bar = fullMenu(texts, P::linux, false);
    // Compared as std::string, which GoogleTest prints as readable text when the tables differ.
    EXPECT_EQ(menuTable(bar, P::linux).toStdString(), expected.toStdString());
    // Every item but the six edit roles carries the hint, enabled or not.
    for (const MenuSpec& menu : bar.menus)
        for (const MenuEntry& entry : menu.items)
            if (const MenuItemSpec* item = entry.item()) {
                EXPECT_EQ(item->disabledReason.has_value(), !item->editRole) << item->label.toStdString();
            }
}

TEST(MainMenu, AppleGoldenTable)
{
    const EnglishTexts texts;
    // About, Settings and Quit move from Help and File into the application menu, Quit becomes
    // "Quit Orvanta", and a Window menu appears before Help. Names in angle brackets are the
    // provided items, for which the table shows neither keys nor state.
    const QString expected = QStringLiteral(R"(Orvanta
  About Orvanta | on
  ---
  Settings… | ⌘, | on
  ---
  <services>
  ---
  <hide>
  <hideOthers>
  <showAll>
  ---
  Quit Orvanta | ⌘Q | on
File
  New event | ⌘N | on
  Go to date… | ⇧⌘T | on
  ---
  Import backup… | on
  Export backup… | on
  ---
  Close window | ⇧⌘W | on
Edit
  Undo | ⌘Z | off (undo)
  Redo | ⇧⌘Z | off (redo)
  ---
  Cut | ⌘X | off (cut)
  Copy | ⌘C | on (copy)
  Paste | ⌘V | off (paste)
  Select All | ⌘A | off (selectAll)
  ---
  Search… | ⌘F | on
View
  Day | ⌘1 | on
  Week | ⌘2 | on
  Month | ⌘3 | on
  ---
  Today | ⌘T | on
  Previous period | ⌘← | on
  Next period | ⌘→ | on
  ---
  Show sidebar | ⌘\ | on [x]
  Show panel | ⌥⌘\ | on [ ]
  ---
  Full Screen | ⌃⌘F | on
Event
  Open | on
  Save | ⌘S | off / Coming in a future version
  Duplicate | ⌘D | on
  Copy as text | on
  Snooze 10 min | on
  ---
  Interpret with AI | ⇧⌘I | off / Coming in a future version
  Dictate the title | ⇧⌘D | off / Coming in a future version
  ---
  Delete… | ⌘⌫ | on
Account
  Sign in to Veradyne… | on
  Sync now | ⇧⌘R | off / Coming in a future version
  Devices… | off / Coming in a future version
  ---
  Sign out of this computer… | off / Coming in a future version
Window
  <minimize>
  <zoom>
  ---
  Orvanta | on
  ---
  <bringAllToFront>
Help
  Orvanta guide | off / Coming in a future version
  Keyboard Shortcuts | ⌘/ | on
  Privacy policy | off / Coming in a future version
  Release notes | on)");
    // The platform is passed twice for two purposes: the first decides which menus are built, the
    // second how menuTable spells the keys. They have to agree.
    EXPECT_EQ(menuTable(fullMenu(texts, P::macOS, false), P::macOS).toStdString(), expected.toStdString());
}

// Compares the same menu idle and while typing, line by line. Both items stay enabled and lose
// only their key, so they can still be chosen with the mouse while a text field has the focus.
TEST(MainMenu, TypingWithdrawsTheKeysOfTodayAndDuplicateOnly)
{
    const EnglishTexts texts;
    const QStringList idle = menuTable(fullMenu(texts, P::linux, false), P::linux).split(u'\n');
    const QStringList typing = menuTable(fullMenu(texts, P::linux, true), P::linux).split(u'\n');
    // The loop uses one index for both lists, so equal lengths have to be certain before it
    // starts.
    ASSERT_EQ(idle.size(), typing.size());
    QStringList changed;
    for (int i = 0; i < idle.size(); ++i)
        if (idle[i] != typing[i])
            changed << typing[i];
    // The typing version of each changed line is kept. Any third item that reacts to typing would
    // add a line here and fail the test.
    EXPECT_EQ(changed, (QStringList{"  Today | on", "  Duplicate | on"}));
}

TEST(MainMenu, TheShortcutsDialogListsEveryBindingButThree)
{
    const EnglishTexts texts;
    const QList<ShortcutSection> sections = mainShortcutSections(texts.texts());
    QStringList titles;
    QList<ShortcutPair> listed;
    int saves = 0;
    for (const ShortcutSection& section : sections) {
        titles << section.title;
        for (const ShortcutEntry& entry : section.entries) {
            listed << entry.keys;
            // The comparison adds 1 for a match and 0 otherwise.
            saves += entry.label == QStringLiteral("Save");
        }
    }
    EXPECT_EQ(titles, (QStringList{"File", "Edit", "Event", "View", "Account", "Help"}));
    EXPECT_EQ(saves, 2) << "once with S, once with Enter";
    EXPECT_TRUE(listed.contains(panelSaveShortcut()));
    for (const auto& [intent, pair] : mainWindowShortcuts()) {
        const bool unlisted =
            intent == MainIntent::undoMove || intent == MainIntent::interpretEvent || intent == MainIntent::dictate;
        // Requires exactly one entry per listed binding, so a command that appears in two sections
        // fails just as a forgotten one does.
        EXPECT_EQ(listed.count(pair), unlisted ? 0 : 1) << intentName(intent).toStdString();
    }
    // 21 bindings from the table plus the Enter variant of Save make 22. Together with the counts
    // above, this rules out an entry with keys that belong to no known command.
    EXPECT_EQ(listed.size(), 24 - 3 + 1);
    // Entries are addressed by position in the File section, so adding or moving one before them
    // shifts these indexes. The menu's own label for the same command is "Settings…".
    EXPECT_EQ(sections[0].entries[2].label, QStringLiteral("Settings")) << "no ellipsis in the dialog";
    EXPECT_EQ(sections[0].entries[4].label, QStringLiteral("Quit Orvanta"));
}

} // namespace
} // namespace orvanta
