#pragma once
// The form of the event panel below the title: when the event happens (the all-day switch, the
// day and times or the first and last day), how it repeats and reminds, and its colour, location
// and notes. Each group shows values of the panel's state and sends one controller input per
// change; the panel calls apply() with every new state.
#include "editor/event_panel_state.h"
#include "events/floating_time.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

namespace orvanta {

class EventPanel;
class OvColorChooser;
class OvWrapLayout;
class PanelFieldError;
class PanelFieldNote;
class PanelFieldRow;
class QvButton;
class QvSelect;
class QvSwitchRow;
class QvTextField;
class QvTimeField;
class WeekdayToggle;

class OrvantaCoreLocalizations;

// The label of a reminder choice; all-day choices name `allDayTimeText`, the time they ring.
QString reminderOptionLabel(const OrvantaCoreLocalizations& core, const EventReminder& reminder,
                            const QString& allDayTimeText);
// The text key of a reminder choice in the reminder select ("none", "minutes:10", "days:1").
QString reminderOptionKey(const EventReminder& reminder);

// Opens the date picker under a day button; a picked date goes to `picked`.
void pickPanelDate(EventPanel* panel, QvButton* button, FloatingDateTime current, const QString& label,
                   std::function<void(FloatingDateTime)> picked);

// The all-day switch, the day with the start and end times of a timed event (with the next-day
// note), or the first and last day of an all-day event (with the last-day error).
class EventPanelDateFields : public QWidget {
    Q_OBJECT
public:
    EventPanelDateFields(EventPanel* panel, QWidget* parent = nullptr);
    void apply(const EventPanelState& state);
    void refreshTexts();

    QvSwitchRow* allDaySwitch() const { return m_allDay; }
    QvButton* dayButton() const { return m_day; }
    QvTimeField* startField() const { return m_start; }
    QvTimeField* endField() const { return m_end; }
    PanelFieldNote* nextDayNote() const { return m_nextDay; }
    QvButton* firstDayButton() const { return m_firstDay; }
    QvButton* lastDayButton() const { return m_lastDay; }
    PanelFieldError* lastDayError() const { return m_lastDayError; }

private:
    EventPanel* m_panel;
    QvSwitchRow* m_allDay;
    QWidget* m_timed;
    PanelFieldRow* m_dayRow;
    QvButton* m_day;
    PanelFieldRow* m_startRow;
    QvTimeField* m_start;
    PanelFieldRow* m_endRow;
    QvTimeField* m_end;
    PanelFieldNote* m_nextDay;
    QWidget* m_allDayRows;
    PanelFieldRow* m_firstDayRow;
    QvButton* m_firstDay;
    PanelFieldRow* m_lastDayRow;
    QvButton* m_lastDay;
    PanelFieldError* m_lastDayError;
};

// The repeat choice with the weekday toggles, the until row and the month-day note; the reminder
// choice with the reminder-past note.
class EventPanelRepeatFields : public QWidget {
    Q_OBJECT
public:
    EventPanelRepeatFields(EventPanel* panel, QWidget* parent = nullptr);
    void apply(const EventPanelState& state);
    void refreshTexts();

    QvSelect* repeatSelect() const { return m_repeat; }
    QList<WeekdayToggle*> weekdayToggles() const { return m_toggles; }
    PanelFieldError* weekdaysError() const { return m_weekdaysError; }
    QvButton* untilButton() const { return m_until; }
    QvButton* untilClearButton() const { return m_untilClear; }
    PanelFieldError* untilError() const { return m_untilError; }
    PanelFieldNote* monthDayNote() const { return m_monthDayNote; }
    QvSelect* reminderSelect() const { return m_reminder; }
    PanelFieldNote* reminderPastNote() const { return m_reminderPast; }

private:
    void rebuildWeekdays();

    EventPanel* m_panel;
    PanelFieldRow* m_repeatRow;
    QvSelect* m_repeat;
    QWidget* m_weekdayBlock;
    PanelFieldRow* m_weekdayRow;
    QWidget* m_weekdayBox;
    OvWrapLayout* m_weekdayWrap;
    QList<WeekdayToggle*> m_toggles;
    QString m_togglesLocale;
    int m_togglesWeekStart = -1;
    PanelFieldError* m_weekdaysError;
    QWidget* m_untilBlock;
    PanelFieldRow* m_untilRow;
    QvButton* m_until;
    QvButton* m_untilClear;
    PanelFieldError* m_untilError;
    PanelFieldNote* m_monthDayNote;
    PanelFieldRow* m_reminderRow;
    QvSelect* m_reminder;
    PanelFieldNote* m_reminderPast;
    std::optional<bool> m_reminderOptionsAllDay;
    QString m_reminderOptionsKey;
};

// The colour row with the recent and saved colours and the custom colour dialog, the location and
// the notes.
class EventPanelDetailFields : public QWidget {
    Q_OBJECT
public:
    EventPanelDetailFields(EventPanel* panel, QWidget* parent = nullptr);
    void apply(const EventPanelState& state);
    void refreshTexts();

    OvColorChooser* colorChooser() const { return m_color; }
    QvTextField* locationField() const { return m_location; }
    QvTextField* notesField() const { return m_notes; }

    // A swatch was chosen: sends the colour unless it is the event's own, and records it as the
    // most recent colour.
    void chooseColor(ColorArgb color);
    // The custom colour dialog; its colour is chosen when the user confirms it.
    QCoro::Task<> pickCustomColor();

private:
    EventPanel* m_panel;
    PanelFieldRow* m_colorRow;
    OvColorChooser* m_color;
    PanelFieldRow* m_locationRow;
    QvTextField* m_location;
    PanelFieldRow* m_notesRow;
    QvTextField* m_notes;
};

} // namespace orvanta
