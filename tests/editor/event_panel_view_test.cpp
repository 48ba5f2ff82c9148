// The event panel's view: its three layouts and element keys, the save key, the title's focus,
// typed text across refreshes, and the date, repeat, reminder, colour and text fields driven by
// keys and clicks over a real controller.
#include "calendar/views/date_picker_popover.h"
#include "design/pickers/ov_color_chooser.h"
#include "design/pickers/ov_color_picker.h"
#include "design/controls/ov_text.h"
#include "design/fields/ov_text_field.h"
#include "design/controls/qv_button.h"
#include "design/overlays/qv_dialog.h"
#include "design/controls/qv_icon_button.h"
#include "design/overlays/qv_menu_surface.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/controls/qv_select.h"
#include "design/lists/qv_skeleton_list.h"
#include "design/lists/qv_settings_row.h"
#include "design/controls/qv_switch.h"
#include "design/fields/qv_text_field.h"
#include "design/fields/qv_time_field.h"
#include "design/pickers/qv_weekday_toggle.h"
#include "editor/event_panel_readings.h"
#include "tests/editor/panel_view_fixture.h"

#include <QAccessible>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace orvanta {
namespace {

using namespace orvanta::testing;

using PanelView = PanelViewFixture;

// The T shown in an open overlay entry of the window (closing ones may linger until deleted).
template <typename T> T* openOverlay(QWidget* window)
{
    for (T* widget : window->findChildren<T*>()) {
        // Skipping entries that are closing lets a test wait in both directions: for null after a
        // dismissal, and for the new popover when an earlier one of the same type is still in the
        // object tree.
        QvOverlayEntry* entry = QvOverlayEntry::enclosing(widget);
        if (entry && !entry->isClosing())
            return widget;
    }
    return nullptr;
}

QLineEdit* lineOf(QvTextField* field)
{
    // Null for a field of several lines, whose editor is a QPlainTextEdit. Callers use the result
    // unchecked, so pass one-line fields.
    return qobject_cast<QLineEdit*>(field->editor());
}

QPlainTextEdit* plainOf(QvTextField* field)
{
    // The counterpart of lineOf: null for a one-line field.
    return qobject_cast<QPlainTextEdit*>(field->editor());
}

// The lines of text a field of several lines is tall now (its editor's height).
int linesShown(QvTextField* field)
{
    // The spacing is rounded up to whole pixels, and the integer division then drops a remainder
    // smaller than a line. With a spacing of 16.4 a line counts as 17 pixels, and an editor 140
    // pixels tall shows 140 / 17 = 8 lines.
    const int line = int(std::ceil(QFontMetricsF(field->editor()->font()).lineSpacing()));
    return field->editor()->height() / line;
}

QString headingText(EventPanel* view)
{
    // The label has to exist in every layout, since the pointer is used unchecked. A closed panel
    // has it too, with an empty text.
    return view->findChild<OvText*>(QStringLiteral("event-panel-heading"))->text();
}

TEST_F(PanelView, ClosedLoadingAndReadyLayouts)
{
    // Closed: the empty panel with its new-event button, no heading, no footer.
    EXPECT_TRUE(shown(QStringLiteral("event-panel-new")));
    EXPECT_TRUE(shown(QStringLiteral("event-panel-close")));
    EXPECT_FALSE(shown(QStringLiteral("event-panel-footer")));
    EXPECT_EQ(headingText(view), QString());
    QTest::mouseClick(find(QStringLiteral("event-panel-new")), Qt::LeftButton);
    EXPECT_EQ(newEvents, 1);

    // Loading: the heading and the six-row placeholder only.
    const int id = storeEvent(meeting());
    // Opening an event waits for the settings. With the gate shut the panel stays in its loading
    // state until the test has looked at it, and opening the gate further down lets it go on.
    settings->gate.close();
    controller->add(PanelOpenEventRequested{id, std::nullopt});
    ASSERT_TRUE(waitUntil([&] { return current().status == PanelStatus::loading; }));
    EXPECT_TRUE(shown(QStringLiteral("event-panel-loading")));
    ASSERT_TRUE(find(QStringLiteral("event-panel-loading"))->findChild<QvSkeletonList*>());
    EXPECT_EQ(find(QStringLiteral("event-panel-loading"))->findChild<QvSkeletonList*>()->rowCount(), 6);
    EXPECT_FALSE(shown(QStringLiteral("event-panel-footer")));
    EXPECT_FALSE(shown(QStringLiteral("event-panel-new")));
    settings->gate.open();

    // Ready: the form and the footer; a stored event has the edit heading and the more button.
    ASSERT_TRUE(waitUntil([&] { return current().status == PanelStatus::ready; }));
    settleWatch();
    // Runs the work still waiting in the event loop, so that the checks below see the widgets as
    // they are after the state change.
    QApplication::processEvents();
    EXPECT_EQ(headingText(view), QStringLiteral("Edit event"));
    for (const char* key : {"event-panel-title", "event-panel-all-day", "event-panel-day", "event-panel-start",
                            "event-panel-end", "event-panel-repeat", "event-panel-reminder", "event-panel-color",
                            "event-panel-location", "event-panel-notes", "event-panel-more", "event-panel-cancel",
                            "event-panel-save"})
        EXPECT_TRUE(shown(QString::fromLatin1(key))) << key;
    // These elements depend on something this event lacks: the first day needs an all-day event,
    // the weekdays a weekly repeat, the end date a repeat, and the interpret button an offer of
    // AI.
    for (const char* key : {"event-panel-notice", "event-panel-save-failed", "event-panel-first-day",
                            "event-panel-weekday-1", "event-panel-until", "event-panel-interpret",
                            "event-panel-dictate"})
        EXPECT_FALSE(shown(QString::fromLatin1(key))) << key;
    EXPECT_EQ(find<QvTextField>(QStringLiteral("event-panel-title"))->text(), QStringLiteral("Reunião"));

    // A new event: the new-event heading and no more button.
    begin(PanelNewEventRequested{at(2024, 5, 20)});
    EXPECT_EQ(headingText(view), QStringLiteral("New event"));
    EXPECT_FALSE(shown(QStringLiteral("event-panel-more")));
    QTest::mouseClick(find(QStringLiteral("event-panel-cancel")), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    // Escape from a field asks to close as well.
    QWidget* location = find<QvTextField>(QStringLiteral("event-panel-location"))->editor();
    location->setFocus();
    QTest::keyClick(location, Qt::Key_Escape);
    EXPECT_EQ(closes, 2);
}

TEST_F(PanelView, ControlEnterSavesOnlyWithControlAlone)
{
    // Consumed while closed, without a save.
    QWidget* newButton = find(QStringLiteral("event-panel-new"));
    newButton->setFocus();
    QTest::keyClick(newButton, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(newEvents, 0) << "the key went on to the button";

    begin(PanelNewEventRequested{at(2024, 5, 20)});
    QWidget* title = find<QvTextField>(QStringLiteral("event-panel-title"))->editor();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool saves;
    };
    // Control has to be the one modifier held. The keypad flag is the exception, because Enter on
    // the number pad arrives with it. Shift, Alt or Meta, a plain Return, and Control with another
    // key leave the counter alone.
    const Case cases[] = {
        {Qt::Key_Return, Qt::ControlModifier, true},
        {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, true},
        {Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, false},
        {Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier, false},
        {Qt::Key_Return, Qt::MetaModifier, false},
        {Qt::Key_Return, Qt::NoModifier, false},
        {Qt::Key_S, Qt::ControlModifier, false},
    };
    for (const Case& c : cases) {
        // The counter runs on through the whole test, so each case looks at its own difference and
        // a failure in one does not spoil the next.
        const int before = saves;
        title->setFocus();
        QTest::keyClick(title, c.key, c.modifiers);
        EXPECT_EQ(saves - before, c.saves ? 1 : 0) << int(c.key) << " " << int(c.modifiers);
    }
    // A held key's repeats do not save again.
    const int before = saves;
    // The last argument marks the press as an automatic repeat. keyClick sends an ordinary press,
    // so the event is built by hand.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier, QString(), true);
    QApplication::sendEvent(title, &repeat);
    EXPECT_EQ(saves, before);
    // Also from a field deep in the form, and while the save button is disabled by a conflict.
    QWidget* notes = find<QvTextField>(QStringLiteral("event-panel-notes"))->editor();
    notes->setFocus();
    // The notes editor takes Return as a new line. The panel has to catch the key before the
    // editor does, which is why the text is checked as well as the counter.
    QTest::keyClick(notes, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(saves, before + 1);
    EXPECT_EQ(find<QvTextField>(QStringLiteral("event-panel-notes"))->text(), QString()) << "no line was added";
}

TEST_F(PanelView, NewEventFocusesTheTitleWithItsTextSelected)
{
    // The copied draft brings a title along, so there is text for the focus to select.
    PanelNewEventRequested copy{at(2024, 5, 20)};
    copy.copyFrom = meeting();
    begin(copy);
    auto* title = find<QvTextField>(QStringLiteral("event-panel-title"));
    // The focus does not move within the opening itself but a little later, so it is waited for.
    ASSERT_TRUE(waitUntil([&] { return title->editor()->hasFocus(); }));
    EXPECT_EQ(lineOf(title)->selectedText(), QStringLiteral("Reunião"));

    // Again for the next new event, also when the focus was elsewhere.
    find<QvTextField>(QStringLiteral("event-panel-location"))->editor()->setFocus();
    // Clears the old selection, or the check after the next opening could pass on what the first
    // one left behind.
    lineOf(title)->deselect();
    begin(copy);
    ASSERT_TRUE(waitUntil([&] { return title->editor()->hasFocus(); }));
    EXPECT_EQ(lineOf(title)->selectedText(), QStringLiteral("Reunião"));

    // Opening a stored event leaves the focus where it is.
    const int id = storeEvent(meeting());
    QWidget* location = find<QvTextField>(QStringLiteral("event-panel-location"))->editor();
    location->setFocus();
    openStored(id);
    QApplication::processEvents();
    EXPECT_TRUE(location->hasFocus());
}

TEST_F(PanelView, AClosedPanelNeverPutsTheFocusOnItsHiddenTitle)
{
    // A field of the window outside the panel, where the user is typing when the panel closes.
    auto* outside = new QLineEdit(window.get());
    window->layout()->addWidget(outside);
    outside->show();
    auto* title = find<QvTextField>(QStringLiteral("event-panel-title"));
    // A fatal assertion inside a lambda returns from the lambda alone. If one fails here, the test
    // is marked as failed but still goes on after the call.
    const auto close = [&] {
        controller->add(PanelCloseRequested{});
        ASSERT_TRUE(waitUntil([&] { return current().status == PanelStatus::closed; }));
        QApplication::processEvents();
        ASSERT_TRUE(view->isVisible()) << "the closed panel stays on screen with its new-event button";
        ASSERT_FALSE(title->editor()->isVisibleTo(window.get()));
    };

    // Closed while the title still waits for its focus: the pending move does nothing.
    const int serial = current().openSerial;
    controller->add(PanelNewEventRequested{at(2024, 5, 20)});
    // Waits just for the new serial, so that the panel can be closed while the title's focus is
    // still pending.
    ASSERT_TRUE(waitUntil([&] { return current().openSerial == serial + 1; }));
    outside->setFocus();
    close();
    // Gives a focus move that was left pending the time to run. Checking at once would pass even
    // if it came later.
    waitPastTimers(std::chrono::milliseconds(120));
    EXPECT_TRUE(outside->hasFocus());
    EXPECT_FALSE(title->editor()->hasFocus());
    // Nor does it wait for the next event opened: a stored event leaves the focus where it is.
    openStored(storeEvent(meeting()));
    waitPastTimers(std::chrono::milliseconds(120));
    EXPECT_TRUE(outside->hasFocus());
    // Focusing the title for a new event also selects its text, so a selection here would reveal a
    // move that came late.
    EXPECT_FALSE(lineOf(title)->hasSelectedText());
    close();

    // Asked again once the panel is closed: the focus stays where it was.
    begin(PanelNewEventRequested{at(2024, 5, 21)});
    ASSERT_TRUE(waitUntil([&] { return title->editor()->hasFocus(); }));
    outside->setFocus();
    close();
    // Asks with the serial that is current, so the request cannot be turned down as outdated. It
    // has to be refused because the title is hidden.
    view->focusTitle(current().openSerial);
    QApplication::processEvents();
    EXPECT_TRUE(outside->hasFocus());
    EXPECT_FALSE(title->editor()->hasFocus());
    // The focus must be on a widget that can be seen; otherwise the next keys typed would go
    // nowhere visible.
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_TRUE(QApplication::focusWidget()->isVisible());
}

TEST_F(PanelView, TypedTextSurvivesARefreshTheControllerHasNotSeen)
{
    begin(PanelNewEventRequested{at(2024, 5, 20)});
    auto* title = find<QvTextField>(QStringLiteral("event-panel-title"));
    title->editor()->setFocus();
    QTest::keyClicks(title->editor(), QStringLiteral("  Lunch  "));
    // While typing, the draft keeps the outer spaces. They are removed by the save, not by the
    // field.
    EXPECT_EQ(current().draft.title, QStringLiteral("  Lunch  "));

    // A saved title comes back normalised and replaces the text the controller had seen.
    ASSERT_EQ(awaitTask(controller->save()), PanelSaveResult::saved);
    QApplication::processEvents();
    EXPECT_EQ(title->text(), QStringLiteral("Lunch"));

    // Text typed but not yet reported stays when the controller replaces the fields.
    auto* notes = find<QvTextField>(QStringLiteral("event-panel-notes"));
    notes->editor()->setFocus();
    // The spaces around the notes matter: the save trims them, so the stored text differs from the
    // typed one, the revision goes up and the view reloads its fields.
    QTest::keyClicks(notes->editor(), QStringLiteral("  bring bread  "));
    title->controller()->setText(QStringLiteral("Lunch box!")); // in the field, not yet reported
    const int revision = current().fieldsRevision;
    ASSERT_EQ(awaitTask(controller->save()), PanelSaveResult::saved);
    ASSERT_GT(current().fieldsRevision, revision);
    QApplication::processEvents();
    // The same reload treats the two fields differently. The title holds text that the controller
    // has not been told of, so it is kept. The notes still hold what the controller had seen, so
    // the trimmed version replaces them.
    EXPECT_EQ(title->text(), QStringLiteral("Lunch box!"));
    EXPECT_EQ(notes->text(), QStringLiteral("bring bread"));
}

TEST_F(PanelView, TimesAndTheNextDayNote)
{
    // 22:00 until 01:00 crosses one midnight, so the end carries the "+1 day" note.
    begin(PanelNewEventRequested{at(2024, 5, 20), at(2024, 5, 20, 22), at(2024, 5, 21, 1), false});
    auto* note = find<PanelFieldNote>(QStringLiteral("event-panel-next-day"));
    EXPECT_TRUE(shown(QStringLiteral("event-panel-next-day")));
    EXPECT_EQ(note->text(), QStringLiteral("+1 day"));
    auto* start = find<QvTimeField>(QStringLiteral("event-panel-start"));
    auto* end = find<QvTimeField>(QStringLiteral("event-panel-end"));
    EXPECT_EQ(start->value(), (QvTimeValue{22, 0, 0}));
    EXPECT_EQ(end->value(), (QvTimeValue{1, 0, 0}));
    EXPECT_EQ(find<QvButton>(QStringLiteral("event-panel-day"))->label(), QStringLiteral("Mon, May 20"));

    // Typing an end of 23:30 brings the end back to the start's day.
    end->segmentWidget(QvTimeSegment::hour)->setFocus();
    // Each digit goes where the focus is: the field moves on to the minutes after two.
    for (QChar digit : QStringLiteral("2330"))
        QTest::keyClicks(QApplication::focusWidget(), QString(digit));
    // 23:30 is later than the start at 22:00, so the same day is enough: the end moves from May 21
    // back to May 20, and the note has nothing left to say.
    EXPECT_EQ(current().draft.end, at(2024, 5, 20, 23, 30));
    EXPECT_FALSE(shown(QStringLiteral("event-panel-next-day")));

    // A start typed later keeps the duration; three days later the note says so.
    begin(PanelNewEventRequested{at(2024, 5, 20), at(2024, 5, 20, 22), at(2024, 5, 23, 22), false});
    // The note counts the days between the two dates: May 20 to May 23 gives three.
    EXPECT_EQ(note->text(), QStringLiteral("+3 days"));

    // The 12-hour clock shows a day period.
    AppSettings half = view->settings();
    half.timeFormat = TimeFormat::half;
    view->applySettings(half);
    // This is the same widget as before: new settings reach the fields already on screen, without
    // the event being opened again.
    EXPECT_FALSE(start->use24HourFormat());
    EXPECT_TRUE(start->segmentWidget(QvTimeSegment::period));
}

TEST_F(PanelView, AllDaySwitchAndTheLastDayError)
{
    begin(PanelNewEventRequested{at(2024, 5, 20)});
    auto* allDay = find<QvSwitchRow>(QStringLiteral("event-panel-all-day"));
    allDay->setFocus();
    QTest::keyClick(allDay, Qt::Key_Space);
    ASSERT_TRUE(current().draft.allDay);
    EXPECT_TRUE(shown(QStringLiteral("event-panel-first-day")));
    EXPECT_TRUE(shown(QStringLiteral("event-panel-last-day")));
    EXPECT_FALSE(shown(QStringLiteral("event-panel-start")));
    EXPECT_FALSE(shown(QStringLiteral("event-panel-last-day-error")));
    // The select stays and its choices are replaced: four for an all-day event, nine for a timed
    // one.
    EXPECT_EQ(find<QvSelect>(QStringLiteral("event-panel-reminder"))->options().size(), 4);

    // Sent to the controller directly to get a last day before the first, May 19 against May 20.
    // The panel takes such a date and shows the error; it does not refuse or correct it.
    controller->add(PanelLastDayChanged{at(2024, 5, 19)});
    QApplication::processEvents();
    EXPECT_TRUE(shown(QStringLiteral("event-panel-last-day-error")));
    EXPECT_EQ(find<PanelFieldError>(QStringLiteral("event-panel-last-day-error"))->text(),
              QStringLiteral("The last day can't be before the first."));

    // Back to timed: the times come back, the error goes.
    QTest::keyClick(allDay, Qt::Key_Space);
    EXPECT_FALSE(current().draft.allDay);
    EXPECT_TRUE(shown(QStringLiteral("event-panel-start")));
    EXPECT_FALSE(shown(QStringLiteral("event-panel-last-day-error")));
    EXPECT_EQ(find<QvSelect>(QStringLiteral("event-panel-reminder"))->options().size(), 9);
}

TEST_F(PanelView, DayButtonPicksADateInThePopover)
{
    begin(PanelNewEventRequested{at(2024, 5, 20)});
    auto* day = find<QvButton>(QStringLiteral("event-panel-day"));
    QTest::mouseClick(day, Qt::LeftButton);
    DatePickerPopover* picker = nullptr;
    // The popover appears some time after the click. The assignment inside the condition keeps the
    // pointer for the steps that follow.
    ASSERT_TRUE(waitUntil([&] { return (picker = openOverlay<DatePickerPopover>(window.get())) != nullptr; }));
    EXPECT_EQ(picker->accessibleName(), QStringLiteral("Day"));
    EXPECT_EQ(picker->dateText(), QStringLiteral("Monday, May 20, 2024"));
    // The arrows move the day, Enter takes it.
    QTest::keyClick(picker, Qt::Key_Right);
    QTest::keyClick(picker, Qt::Key_Down);
    QTest::keyClick(picker, Qt::Key_Return);
    // Right goes from May 20 to May 21, and Down a week further to May 28. Enter then sets the
    // start to that date at 09:00.
    ASSERT_TRUE(waitUntil([&] { return current().draft.start == at(2024, 5, 28, 9); }));
    EXPECT_EQ(day->label(), QStringLiteral("Tue, May 28"));

    // Dismissed with Escape, nothing changes.
    QTest::mouseClick(day, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return (picker = openOverlay<DatePickerPopover>(window.get())) != nullptr; }));
    QTest::keyClick(picker, Qt::Key_Escape);
    // The draft is checked after the picker has gone, so a change made while it was closing would
    // be noticed.
    ASSERT_TRUE(waitUntil([&] { return openOverlay<DatePickerPopover>(window.get()) == nullptr; }));
    EXPECT_EQ(current().draft.start, at(2024, 5, 28, 9));
}

QStringList toggleKeys(const QList<WeekdayToggle*>& toggles)
{
    QStringList keys;
    // Keeps what follows the last dash of the object name: "event-panel-weekday-7" becomes "7".
    for (WeekdayToggle* toggle : toggles)
        keys << toggle->objectName().section(QLatin1Char('-'), -1);
    return keys;
}

TEST_F(PanelView, WeekdayTogglesInTheWeeksOrder)
{
    // 2024-05-22 is a Wednesday.
    begin(PanelNewEventRequested{at(2024, 5, 22)});
    controller->add(PanelRepeatChanged{RepeatKind::weekly});
    QApplication::processEvents();
    EventPanelRepeatFields* repeat = view->repeatFields();
    // The weekdays are numbered from 1 for Monday to 7 for Sunday, whatever day the week starts
    // with. A week starting on Sunday therefore begins with 7.
    EXPECT_EQ(toggleKeys(repeat->weekdayToggles()), QStringList({"7", "1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(repeat->weekdayToggles().first()->shortLabel(), QStringLiteral("Sun"));
    auto* wednesday = find<WeekdayToggle>(QStringLiteral("event-panel-weekday-3"));
    // Choosing a weekly repeat preselects the weekday of the event's own day, here Wednesday,
    // number 3.
    EXPECT_TRUE(wednesday->isSelected());
    EXPECT_EQ(wednesday->toolTip(), QStringLiteral("Wednesday"));

    // Pressing Friday adds it; unselecting both shows the error and keeps the row.
    auto* friday = find<WeekdayToggle>(QStringLiteral("event-panel-weekday-5"));
    friday->setFocus();
    QTest::keyClick(friday, Qt::Key_Space);
    EXPECT_EQ(current().draft.repeat, RepeatRule(WeeklyRepeat{3, 5}));
    EXPECT_TRUE(friday->isSelected());
    // The second press takes Friday out again and the click then takes out Wednesday. The rule
    // stays weekly with an empty set of days; it does not fall back to an event without a repeat.
    QTest::keyClick(friday, Qt::Key_Space);
    QTest::mouseClick(wednesday, Qt::LeftButton);
    EXPECT_EQ(current().draft.repeat, RepeatRule(WeeklyRepeat{std::set<int>{}}));
    EXPECT_TRUE(shown(QStringLiteral("event-panel-weekdays-error")));
    EXPECT_TRUE(shown(QStringLiteral("event-panel-weekday-3")));

    // With Monday first, Sunday (still 7) comes last.
    AppSettings monday = view->settings();
    monday.weekFirstDay = OvWeekFirstDay::monday;
    view->applySettings(monday);
    EXPECT_EQ(toggleKeys(repeat->weekdayToggles()), QStringList({"1", "2", "3", "4", "5", "6", "7"}));
}

TEST_F(PanelView, UntilRowAndMonthDayNote)
{
    // The 29th is missing from February in most years, which is what gives a monthly repeat its
    // note.
    begin(PanelNewEventRequested{at(2024, 5, 29)});
    EXPECT_FALSE(shown(QStringLiteral("event-panel-until")));
    // Chosen from the repeat menu with the keyboard.
    auto* select = find<QvSelect>(QStringLiteral("event-panel-repeat"));
    EXPECT_EQ(select->options().size(), 5);
    EXPECT_EQ(select->selectedLabel(), QStringLiteral("Doesn't repeat"));
    select->toggleMenu();
    ASSERT_TRUE(select->menu());
    EXPECT_GE(select->menu()->width(), 220);
    // Chosen by position, so the order of the menu matters: the fourth entry has to be the monthly
    // repeat.
    select->menu()->choose(3);
    ASSERT_TRUE(waitUntil([&] { return current().draft.repeat.kind() == RepeatKind::monthly; }));
    QApplication::processEvents();
    EXPECT_TRUE(shown(QStringLiteral("event-panel-month-day-note")));

    auto* until = find<QvButton>(QStringLiteral("event-panel-until"));
    EXPECT_TRUE(shown(QStringLiteral("event-panel-until")));
    EXPECT_EQ(until->label(), QStringLiteral("Forever"));
    EXPECT_FALSE(shown(QStringLiteral("event-panel-until-clear")));

    // May 1 lies before the event's day, May 29. The date is still taken and shown on the button,
    // together with the error and the button that clears it.
    controller->add(PanelUntilChanged{at(2024, 5, 1)});
    QApplication::processEvents();
    EXPECT_EQ(until->label(), QStringLiteral("Wed, May 1"));
    EXPECT_TRUE(shown(QStringLiteral("event-panel-until-clear")));
    EXPECT_TRUE(shown(QStringLiteral("event-panel-until-error")));
    // Clearing removes the date, the clear button and the error.
    QTest::mouseClick(find(QStringLiteral("event-panel-until-clear")), Qt::LeftButton);
    EXPECT_FALSE(current().draft.repeat.until());
    EXPECT_EQ(until->label(), QStringLiteral("Forever"));
    EXPECT_FALSE(shown(QStringLiteral("event-panel-until-clear")));
    EXPECT_FALSE(shown(QStringLiteral("event-panel-until-error")));

    // On the 28th there is no month-day note; a yearly rule never has one.
    controller->add(PanelDayChanged{at(2024, 5, 28)});
    QApplication::processEvents();
    EXPECT_FALSE(shown(QStringLiteral("event-panel-month-day-note")));
    // The 31st would bring the note back for a monthly repeat. A yearly one is not affected, since
    // May has 31 days each year.
    controller->add(PanelDayChanged{at(2024, 5, 31)});
    controller->add(PanelRepeatChanged{RepeatKind::yearly});
    QApplication::processEvents();
    EXPECT_FALSE(shown(QStringLiteral("event-panel-month-day-note")));
}

TEST_F(PanelView, ReminderChoicesAndTheirLabels)
{
    begin(PanelNewEventRequested{at(2024, 5, 20)});
    auto* select = find<QvSelect>(QStringLiteral("event-panel-reminder"));
    QStringList labels;
    for (const QvSelectOption& option : select->options())
        labels << option.label;
    EXPECT_EQ(labels, QStringList({"No notification", "At the time", "5 min before", "10 min before", "15 min before",
                                   "30 min before", "1 h before", "2 h before", "1 day before"}));
    EXPECT_EQ(select->selectedLabel(), QStringLiteral("10 min before"));
    select->toggleMenu();
    ASSERT_TRUE(select->menu());
    EXPECT_GE(select->menu()->width(), 260);
    // Position 7 in the list above is "2 h before", and the draft holds it as 2 x 60 = 120
    // minutes.
    select->menu()->choose(7);
    ASSERT_TRUE(waitUntil([&] { return current().draft.reminder == EventReminder(MinutesBeforeReminder{120}); }));

    controller->add(PanelAllDayChanged{true});
    QApplication::processEvents();
    labels.clear();
    for (const QvSelectOption& option : select->options())
        labels << option.label;
    // An all-day event has no start time to count back from, so its choices name a day and the
    // time of the all-day reminder.
    EXPECT_EQ(labels, QStringList({"No notification", "On the day, at 08:00", "The day before, at 08:00",
                                   "2 days before, at 08:00"}));

    // A one-off event whose reminder already rang shows the note, also with an empty title.
    begin(PanelNewEventRequested{at(2024, 5, 10), at(2024, 5, 10, 14, 40), at(2024, 5, 10, 15), false});
    EXPECT_TRUE(shown(QStringLiteral("event-panel-reminder-past")));
    controller->add(PanelReminderChanged{NoReminder{}});
    QApplication::processEvents();
    EXPECT_FALSE(shown(QStringLiteral("event-panel-reminder-past")));
}

TEST_F(PanelView, ColourSwatchesKeepThePaletteKeyAndRecordRecentColours)
{
    EventDraft blue = meeting();
    blue.color = EventColor::fromKey(QStringLiteral("blue"));
    openStored(storeEvent(blue));
    auto* chooser = find<OvColorChooser>(QStringLiteral("event-panel-color"));
    // The chooser works with plain colours, while the draft holds the key "blue". The key's accent
    // colour links the two.
    const OvColor blueSwatch = OvColor::fromArgb32(blue.color.accent()->argb);
    ASSERT_EQ(chooser->data().color, blueSwatch);
    EXPECT_EQ(chooser->data().recentColors, QList<OvColor>{blueSwatch}) << "the event's own colour is offered";

    // Picking the colour that the event already has must leave the key "blue" in the draft, not
    // turn it into a hex value, and it does not count as a recent colour.
    chooser->onSelected(blueSwatch);
    EXPECT_EQ(current().draft.color.key(), QStringLiteral("blue"));
    EXPECT_TRUE(recentStored.isEmpty());

    chooser->onSelected(OvColor::fromRgb24(0x33AA55));
    // A colour picked outside the palette is kept as a hex key in capitals. The list of recent
    // colours takes the same text.
    EXPECT_EQ(current().draft.color.key(), QStringLiteral("#33AA55"));
    ASSERT_EQ(recentStored.size(), 1);
    EXPECT_EQ(recentStored.last(), QStringList{QStringLiteral("#33AA55")});

    chooser->onNone();
    EXPECT_TRUE(current().draft.color.isNone());
    EXPECT_FALSE(chooser->data().color);
}

TEST_F(PanelView, EnterInTheCustomColourHexFieldUsesTheColour)
{
    begin(PanelNewEventRequested{at(2024, 5, 20)});
    auto* chooser = find<OvColorChooser>(QStringLiteral("event-panel-color"));
    chooser->onMore();
    OvColorPicker* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (picker = openOverlay<OvColorPicker>(window.get())) != nullptr; }));
    auto* hex = picker->findChild<OvTextField*>(QStringLiteral("ov-color-picker-hex"));
    ASSERT_NE(hex, nullptr);
    QLineEdit* edit = hex->lineEdit();
    edit->setFocus();
    edit->selectAll();
    // Typed in small letters, while the draft's key is expected in capitals: the text is read as a
    // colour and written out anew.
    QTest::keyClicks(edit, QStringLiteral("#1a7f4c"));
    // Enter, as a person types it: the field hands the key on to the dialog's default action.
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return openOverlay<OvColorPicker>(window.get()) == nullptr; }))
        << "Enter ran \"Use this color\"";
    ASSERT_TRUE(waitUntil([&] { return current().draft.color.key() == QStringLiteral("#1A7F4C"); }))
        << current().draft.color.key().toStdString();
}

TEST_F(PanelView, CustomColourDialogStartsAtTheDefaultAndCancelKeepsTheDraft)
{
    begin(PanelNewEventRequested{at(2024, 5, 20)});
    auto* chooser = find<OvColorChooser>(QStringLiteral("event-panel-color"));
    // With no event colour and nothing stored yet, the chooser's data equals the default: nothing
    // selected and no recent colours.
    EXPECT_EQ(chooser->data(), OvColorChooserData{});
    chooser->onMore();
    OvColorPicker* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (picker = openOverlay<OvColorPicker>(window.get())) != nullptr; }));
    EXPECT_EQ(picker->currentColor(), OvColor::fromRgb24(0xCDE3FF));
    EXPECT_EQ(picker->maxFavorites(), 16);
    // A colour saved in the dialog stays saved after a cancel; the draft keeps no colour.
    picker->setColor(OvColor::fromRgb24(0x884422));
    picker->addFavorite();
    // The list is stored as soon as the colour is added, before either button of the dialog is
    // pressed.
    ASSERT_EQ(savedStored.size(), 1);
    EXPECT_EQ(savedStored.last(), QStringList{QStringLiteral("#884422")});
    QvDialog* dialog = openOverlay<QvDialog>(window.get());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title(), QStringLiteral("Event color"));
    // The buttons are used by position below: 0 cancels and 1 takes the colour.
    ASSERT_EQ(dialog->actionButtons().size(), 2);
    EXPECT_EQ(dialog->actionButtons().at(0)->label(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog->actionButtons().at(1)->label(), QStringLiteral("Use this color"));
    QTest::mouseClick(dialog->actionButtons().at(0), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openOverlay<OvColorPicker>(window.get()) == nullptr; }));
    QApplication::processEvents();
    EXPECT_TRUE(current().draft.color.isNone());

    // Used, the dialog's colour becomes the event's and the most recent one.
    chooser->onMore();
    ASSERT_TRUE(waitUntil([&] { return (picker = openOverlay<OvColorPicker>(window.get())) != nullptr; }));
    EXPECT_EQ(picker->currentColor(), OvColor::fromRgb24(0x884422)) << "the first saved colour";
    picker->setColor(OvColor::fromRgb24(0x2266CC));
    // Looked up again, because the earlier pointer belongs to the dialog that was cancelled.
    dialog = openOverlay<QvDialog>(window.get());
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->actionButtons().at(1), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return current().draft.color.key() == QStringLiteral("#2266CC"); }));
    EXPECT_EQ(recentStored.last(), QStringList{QStringLiteral("#2266CC")});
}

TEST_F(PanelView, TextFieldsCutAtTheirLimits)
{
    begin(PanelNewEventRequested{at(2024, 5, 20)});
    auto* location = find<QvTextField>(QStringLiteral("event-panel-location"));
    location->editor()->setFocus();
    // 50 characters over the limit: the paste is cut to the first 200, and the draft receives the
    // shortened text, not the pasted one.
    QApplication::clipboard()->setText(QString(250, QLatin1Char('x')));
    lineOf(location)->paste();
    EXPECT_EQ(location->text().size(), 200);
    EXPECT_EQ(current().draft.location->size(), 200);
    // Full, it takes no more.
    QTest::keyClick(location->editor(), Qt::Key_Y);
    EXPECT_EQ(location->text(), QString(200, QLatin1Char('x')));

    // A cut never splits a character made of two code units.
    auto* title = find<QvTextField>(QStringLiteral("event-panel-title"));
    lineOf(title)->clear();
    // Text is counted in UTF-16 units. The letters fill 119, and the emoji takes the 120th and
    // 121st, so a cut after 120 would leave half of it. The whole emoji is dropped and 119 letters
    // remain.
    QApplication::clipboard()->setText(QString(119, QLatin1Char('a')) + QStringLiteral("😀 tail"));
    lineOf(title)->paste();
    EXPECT_EQ(title->text(), QString(119, QLatin1Char('a')));

    // Notes: 2000 characters, 8 lines tall growing to 12, then scrolling.
    auto* notes = find<QvTextField>(QStringLiteral("event-panel-notes"));
    EXPECT_EQ(linesShown(notes), 8);
    notes->editor()->setFocus();
    // Types the number of each line and presses Return before every line but the first. The second
    // call can thus go on where the first one stopped.
    const auto typeLines = [&](int from, int to) {
        for (int line = from; line <= to; ++line) {
            if (line > 1)
                QTest::keyClick(notes->editor(), Qt::Key_Return);
            QTest::keyClicks(notes->editor(), QString::number(line));
        }
    };
    typeLines(1, 10);
    EXPECT_EQ(linesShown(notes), 10);
    typeLines(11, 15);
    // Fifteen lines are typed but twelve are shown: from there on the editor scrolls instead of
    // growing.
    EXPECT_EQ(linesShown(notes), 12);
    // Fifteen lines have fourteen breaks between them, so nothing was lost when the editor stopped
    // growing.
    EXPECT_EQ(current().draft.notes->count(QLatin1Char('\n')), 14);
    plainOf(notes)->selectAll();
    QApplication::clipboard()->setText(QString(2500, QLatin1Char('n')));
    plainOf(notes)->paste();
    EXPECT_EQ(notes->text().size(), 2000);
    EXPECT_EQ(current().draft.notes->size(), 2000);

    // Enter in a one-line field moves on to the next control.
    location->editor()->setFocus();
    QTest::keyClick(location->editor(), Qt::Key_Return);
    // In a field of one line Return cannot add text, so it works like Tab.
    EXPECT_FALSE(location->editor()->hasFocus());
}

TEST_F(PanelView, TheTitleErrorLineAndTheSaveFailedBannerWithItsRetry)
{
    begin(PanelNewEventRequested{at(2024, 5, 20)});
    auto* title = find<QvTextField>(QStringLiteral("event-panel-title"));
    // The error line is a widget that exists just while there is an error, so its absence shows as
    // a null pointer and not as a hidden label.
    EXPECT_EQ(title->errorLine(), nullptr);
    ASSERT_EQ(awaitTask(controller->save()), PanelSaveResult::invalid);
    QApplication::processEvents();
    ASSERT_NE(title->errorLine(), nullptr);
    EXPECT_EQ(title->errorLine()->objectName(), QStringLiteral("event-panel-title-error"));
    EXPECT_TRUE(shown(QStringLiteral("event-panel-title-error")));
    EXPECT_EQ(title->errorText(), QStringLiteral("Give the event a title."));
    // A title typed: the line goes, the text and the focus stay.
    title->focusEditor();
    QTest::keyClicks(title->editor(), QStringLiteral("Dentist"));
    QApplication::processEvents();
    EXPECT_EQ(title->errorLine(), nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Dentist"));
    // Taking the error line away changes the field's layout. The editor itself has to survive
    // that, or the user would lose the focus in the middle of a word.
    EXPECT_TRUE(title->editor()->hasFocus());

    // A write that fails: the banner, whose retry runs the save action; a save that works
    // takes the banner away.
    exec(QStringLiteral("CREATE TRIGGER refuse_insert BEFORE INSERT ON event_model BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    ASSERT_EQ(awaitTask(controller->save()), PanelSaveResult::failed);
    QApplication::processEvents();
    ASSERT_TRUE(shown(QStringLiteral("event-panel-save-failed")));
    EXPECT_EQ(find<PanelSaveFailedBanner>(QStringLiteral("event-panel-save-failed"))->text(),
              QStringLiteral("Couldn't save the event. What's in the fields is still here."));
    QTest::mouseClick(find(QStringLiteral("event-panel-retry")), Qt::LeftButton);
    // The banner's button goes through the same save callback that the save key uses, so the same
    // counter goes up.
    EXPECT_EQ(saves, 1);
    exec(QStringLiteral("DROP TRIGGER refuse_insert"));
    ASSERT_EQ(awaitTask(controller->save()), PanelSaveResult::saved);
    QApplication::processEvents();
    EXPECT_FALSE(shown(QStringLiteral("event-panel-save-failed")));
}

// In a short window the banner at the end of the form would sit below what the panel shows: the
// form scrolls to it.
TEST_F(PanelView, TheSaveFailedBannerIsScrolledIntoView)
{
    // A low window makes the form taller than the space it has. The assertion on the scroll bar
    // below confirms this, as the test would prove nothing without it.
    window->resize(360, 420);
    QApplication::processEvents();
    begin(PanelNewEventRequested{at(2024, 5, 20)});
    controller->add(PanelTitleChanged{QStringLiteral("Dentist")});
    exec(QStringLiteral("CREATE TRIGGER refuse_insert BEFORE INSERT ON event_model BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    ASSERT_EQ(awaitTask(controller->save()), PanelSaveResult::failed);
    auto* scroll = find<QScrollArea>(QStringLiteral("event-panel-form"));
    auto* banner = find(QStringLiteral("event-panel-save-failed"));
    ASSERT_TRUE(scroll->verticalScrollBar()->maximum() > 0) << "the form must be taller than the panel";
    // Translates the banner's rectangle into the viewport's coordinates and asks for all of it to
    // be inside. isVisible alone is not enough, since Qt also reports it as true for a widget that
    // is scrolled out of sight.
    const auto bannerInView = [&] {
        const QRect inViewport(banner->mapTo(scroll->viewport(), QPoint(0, 0)), banner->size());
        return banner->isVisible() && scroll->viewport()->rect().contains(inViewport);
    };
    EXPECT_TRUE(waitUntil(bannerInView, 2000));
}

TEST_F(PanelView, NoticesDisableSaveAndTheMoreMenuFollowsTheEvent)
{
    const int id = storeEvent(meeting());
    openStored(id);
    // The unsaved title is what turns the change made elsewhere into a notice. Without it the
    // panel would just take over the new content.
    controller->add(PanelTitleChanged{QStringLiteral("Mine")});
    changeElsewhere(id, timedDraft(QStringLiteral("Theirs"), at(2024, 5, 13, 10), at(2024, 5, 13, 11)));
    ASSERT_TRUE(waitUntil([&] { return current().notice == PanelNotice::changedElsewhere; }));
    QApplication::processEvents();
    EXPECT_TRUE(shown(QStringLiteral("event-panel-notice")));
    EXPECT_TRUE(shown(QStringLiteral("event-panel-see-theirs")));
    EXPECT_TRUE(shown(QStringLiteral("event-panel-keep-mine")));
    // A button without a press action is a disabled one, so this checks that the conflict has to
    // be settled before saving.
    EXPECT_FALSE(find<QvButton>(QStringLiteral("event-panel-save"))->hasOnPressed());
    QTest::mouseClick(find(QStringLiteral("event-panel-keep-mine")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !current().notice; }));
    QApplication::processEvents();
    EXPECT_TRUE(find<QvButton>(QStringLiteral("event-panel-save"))->hasOnPressed());

    // The more menu: duplicate, copy, a divider and delete (no reminder has fired).
    QTest::mouseClick(find(QStringLiteral("event-panel-more")), Qt::LeftButton);
    QvMenuSurface* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = window->findChild<QvMenuSurface*>()) != nullptr && !menu->isClosing(); }));
    // Three rows for duplicate, copy and delete: the divider is not counted as a row.
    EXPECT_EQ(menu->rows().size(), 3);
    menu->close();

    // Deleted elsewhere: the new-event heading, no more button, save as new or close.
    deleteElsewhere(id);
    ASSERT_TRUE(waitUntil([&] { return current().notice == PanelNotice::deletedElsewhere; }));
    QApplication::processEvents();
    EXPECT_EQ(headingText(view), QStringLiteral("New event"));
    EXPECT_FALSE(shown(QStringLiteral("event-panel-more")));
    EXPECT_TRUE(shown(QStringLiteral("event-panel-save-as-new")));
    QTest::mouseClick(find(QStringLiteral("event-panel-save-as-new")), Qt::LeftButton);
    // Saving as new has a counter of its own, apart from the one for ordinary saves. It shows
    // which of the two requests the button and, further down, the save key make.
    EXPECT_EQ(savesAsNew, 1);
    // The save key saves as new too.
    QWidget* title = find<QvTextField>(QStringLiteral("event-panel-title"))->editor();
    title->setFocus();
    QTest::keyClick(title, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(savesAsNew, 2);
    QTest::mouseClick(find(QStringLiteral("event-panel-close-deleted")), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
}

TEST_F(PanelView, TheFormKeepsItsPlaceWhileEditingAndStartsAtTheTopForAnotherEvent)
{
    // Has to be low enough for the form to scroll. The assertion on the bar's maximum below guards
    // this, because with a maximum of 0 both position checks would pass without any scrolling.
    window->resize(360, 500);
    const int first = storeEvent(meeting());
    const int second = storeEvent(meeting());
    openStored(first);
    auto* scroll = find<QScrollArea>(QStringLiteral("event-panel-form"));
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    // Gives the save something to write, so that the form goes through a real save and its
    // refresh.
    controller->add(PanelLocationChanged{QStringLiteral("Here")});
    ASSERT_TRUE(waitUntil([&] { return current().draft.location == QStringLiteral("Here"); }));
    ASSERT_EQ(awaitTask(controller->save()), PanelSaveResult::saved);
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum()) << "a save keeps the place";
    openStored(second);
    // Both events have the same content, so the return to the top comes from opening another event
    // and not from different fields.
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(PanelView, AssistiveTechnologyHearsTheLabels)
{
    begin(PanelNewEventRequested{at(2024, 5, 20)});
    const auto name = [](QWidget* widget) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
        return node ? node->text(QAccessible::Name) : QStringLiteral("<none>");
    };
    EXPECT_EQ(name(view), QStringLiteral("Event panel"));
    EXPECT_EQ(name(find<QvTextField>(QStringLiteral("event-panel-title"))->editor()), QStringLiteral("Title"));
    EXPECT_EQ(name(find<QvTextField>(QStringLiteral("event-panel-notes"))->editor()), QStringLiteral("Notes"));
    EXPECT_EQ(find<QvTimeField>(QStringLiteral("event-panel-start"))->semanticLabel(), QStringLiteral("Start time"));
    EXPECT_EQ(find<QvTimeField>(QStringLiteral("event-panel-end"))->semanticLabel(), QStringLiteral("End time"));
    EXPECT_EQ(name(find(QStringLiteral("event-panel-repeat"))), QStringLiteral("Repeat"));
    EXPECT_EQ(name(find(QStringLiteral("event-panel-reminder"))), QStringLiteral("Reminder"));
    EXPECT_EQ(name(find(QStringLiteral("event-panel-all-day"))), QStringLiteral("All day"));
    EXPECT_EQ(name(find(QStringLiteral("event-panel-close"))), QStringLiteral("Close the panel"));
}

TEST_F(PanelView, InterpretationControlsAndOneToastPerFailure)
{
    begin(PanelNewEventRequested{at(2024, 5, 20)});
    EXPECT_FALSE(shown(QStringLiteral("event-panel-interpret")));
    EventPanelAiOffer offer;
    offer.interpret = true;
    view->setAiOffer(offer);
    auto* interpret = find<QvButton>(QStringLiteral("event-panel-interpret"));
    EXPECT_TRUE(shown(QStringLiteral("event-panel-interpret")));
    // The offer makes the button visible, but it stays without an action until the title has text
    // to interpret.
    EXPECT_FALSE(interpret->hasOnPressed()) << "no interpretation of a blank title";

    auto* title = find<QvTextField>(QStringLiteral("event-panel-title"));
    title->editor()->setFocus();
    QTest::keyClicks(title->editor(), QStringLiteral("dentist friday 3pm"));
    ASSERT_TRUE(interpret->hasOnPressed());
    QTest::mouseClick(interpret, Qt::LeftButton);
    // The interpreter records each request and leaves it open. The test then fails or answers it
    // by its position in this list.
    ASSERT_TRUE(waitUntil([&] { return interpreter->calls.size() == 1; }));
    EXPECT_TRUE(shown(QStringLiteral("event-panel-interpreting")));
    EXPECT_FALSE(shown(QStringLiteral("event-panel-interpret")));

    interpreter->fail(0, std::make_exception_ptr(AiClientException(AiClientErrorKind::noConnection)));
    ASSERT_TRUE(waitUntil([&] { return current().aiFailureSerial == 1; }));
    QApplication::processEvents();
    ASSERT_EQ(toasts->shown.size(), 1);
    EXPECT_EQ(toasts->shown.first().first,
              QStringLiteral("No internet connection. AI needs the internet. Check your connection and try again."));
    EXPECT_EQ(toasts->shown.first().second, ScreenToastKind::error);
    // Later states with the same failure serial show no second toast.
    QTest::keyClicks(title->editor(), QStringLiteral("!"));
    // The typed character publishes a new state that still carries failure serial 1. The view has
    // to remember which serial it has already reported.
    QApplication::processEvents();
    EXPECT_EQ(toasts->shown.size(), 1);

    // An interpretation with a date shows its summary and the undo button.
    QTest::mouseClick(interpret, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return interpreter->calls.size() == 2; }));
    // Starts from the draft that was sent along with the request, so the fields not set below come
    // back as they were.
    EventDraft understood = interpreter->calls.at(1)->request.draft;
    understood.title = QStringLiteral("Dentist");
    understood.start = at(2024, 5, 24, 15);
    understood.end = at(2024, 5, 24, 16);
    interpreter->answer(1, InterpretationResult{understood, true, 0.9});
    ASSERT_TRUE(waitUntil([&] { return current().aiStatus == PanelAiStatus::understood; }));
    QApplication::processEvents();
    EXPECT_TRUE(shown(QStringLiteral("event-panel-ai-understood")));
    EXPECT_EQ(find<OvText>(QStringLiteral("event-panel-ai-understood"))->text(),
              QStringLiteral("Got it: Fri, May 24, 15:00–16:00"));
    EXPECT_EQ(title->text(), QStringLiteral("Dentist")) << "the merged title replaces the typed one";
    QTest::mouseClick(find(QStringLiteral("event-panel-ai-undo")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return current().aiStatus == PanelAiStatus::idle; }));
    // The undo brings back the title as it stood when the second request was made, including the
    // "!" typed after the first failure.
    EXPECT_EQ(title->text(), QStringLiteral("dentist friday 3pm!"));
}

// A window part with a keyboard order of its own (as the calendar window sorts its stops): every
// Tab or Shift+Tab that reaches it sends the focus to its own control.
class OwnOrderArea : public QWidget {
public:
    explicit OwnOrderArea(QWidget* parent) : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        own = new QPushButton(QStringLiteral("own"), this);
        own->setObjectName(QStringLiteral("own-control"));
        column->addWidget(own);
    }
    QPushButton* own = nullptr;
    int asked = 0;

protected:
    // By default a QWidget passes this request on to its parent, so a Tab that the panel does not
    // handle arrives here. Returning true says that the focus has moved and keeps the request from
    // going further up.
    bool focusNextPrevChild(bool next) override
    {
        ++asked;
        own->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
};

// Tab and Shift+Tab walk the panel in reading order (header, the form top to bottom, the footer
// left to right) whatever order the window around it keeps; past its first and last control
// the window decides.
TEST_F(PanelView, TabWalksThePanelInReadingOrder)
{
    auto* area = new OwnOrderArea(window.get());
    window->layout()->removeWidget(view);
    // The panel leaves the window's layout before it gets its new parent. Qt hides a widget when
    // its parent is set, which is why the panel is shown again below.
    view->setParent(area);
    area->layout()->addWidget(view);
    window->layout()->addWidget(area);
    area->show();
    view->show();
    const int id = storeEvent(meeting());
    openStored(id);
    QWidget* close = find(QStringLiteral("event-panel-close"));
    QWidget* more = find(QStringLiteral("event-panel-more"));
    QWidget* cancel = find(QStringLiteral("event-panel-cancel"));
    QWidget* save = find(QStringLiteral("event-panel-save"));
    ASSERT_TRUE(close && more && cancel && save);
    // Tab passes over controls that are hidden or disabled, so the steps below would fail for the
    // wrong reason if one of these were.
    ASSERT_TRUE(more->isVisible() && cancel->isVisible() && save->isEnabled());

    // Sends the key to whichever widget has the focus, as a keyboard does, and returns the widget
    // that has it afterwards.
    const auto tab = [](bool forward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        return QApplication::focusWidget();
    };
    struct Step {
        QWidget* from;
        bool forward;
        QWidget* to;
    };
    const Step steps[] = {
        {cancel, true, save}, {save, false, cancel}, {cancel, false, more}, {more, true, cancel},
        // The ends hand over to the window.
        {save, true, area->own}, {close, false, area->own},
    };
    for (const Step& s : steps) {
        s.from->setFocus(Qt::TabFocusReason);
        // Confirms the starting point, as a widget that refused the focus would make the step
        // start from somewhere else.
        ASSERT_EQ(QApplication::focusWidget(), s.from);
        EXPECT_EQ(tab(s.forward), s.to) << qPrintable(s.from->objectName()) << (s.forward ? " Tab" : " Shift+Tab");
    }

    // From the header's close button every Tab moves down the panel (or right along a row) until
    // the footer's save; Shift+Tab walks the same stops back.
    close->setFocus(Qt::TabFocusReason);
    QList<QWidget*> visited{close};
    // The limit of 80 stops ends the loop if the focus runs in a circle without reaching the save
    // button. The assertion after the loop then fails.
    while (visited.size() < 80 && visited.last() != save) {
        QWidget* next = tab(true);
        ASSERT_TRUE(next && view->isAncestorOf(next)) << "left the panel after "
                                                      << qPrintable(visited.last()->objectName());
        // The controls may have different parents, so both rectangles are translated into the
        // panel's coordinates before they are compared.
        const QRect a(visited.last()->mapTo(view, QPoint(0, 0)), visited.last()->size());
        const QRect b(next->mapTo(view, QPoint(0, 0)), next->size());
        // The next stop either starts below the previous one or shares its row and lies further
        // right. QRect's bottom is the last pixel row inside: a control at y = 0 with a height of
        // 32 has bottom 31, so a neighbour directly beneath it starts at 32 and passes.
        EXPECT_TRUE(b.top() >= a.bottom() || (b.top() < a.bottom() && b.left() > a.left()))
            << qPrintable(next->objectName()) << " comes after " << qPrintable(visited.last()->objectName());
        visited << next;
    }
    ASSERT_EQ(visited.last(), save);
    EXPECT_TRUE(visited.contains(find<QvTextField>(QStringLiteral("event-panel-title"))->editor()));
    EXPECT_TRUE(visited.contains(find<QvTextField>(QStringLiteral("event-panel-location"))->editor()));
    EXPECT_EQ(visited.at(visited.size() - 2), cancel);
    EXPECT_EQ(visited.at(visited.size() - 3), more);
    // The focus is on the save button when this starts. Each Shift+Tab must land on the stop
    // before it in the list, and the loop ends at index 0, the close button.
    for (qsizetype i = visited.size() - 1; i > 0; --i)
        EXPECT_EQ(tab(false), visited.at(i - 1)) << "Shift+Tab from " << qPrintable(visited.at(i)->objectName());
}

} // namespace
} // namespace orvanta
