/*
 * Builds the date and time controls of the event panel: the all-day switch, then either a day with
 * start and end times or a first and a last day. Both sets of rows are built once and share the
 * draft's start and end, and apply shows the set that fits the draft. Controls don't edit the
 * draft; they send an input to the panel, and apply displays the state it is given. Widgets are
 * created with empty labels, so refreshTexts has to run before they read properly. Day buttons go
 * through pickPanelDate, which answers later from a coroutine.
 */
#include "calendar/views/date_picker_popover.h"
#include "calendar/state/event_date_texts.h"
#include "design/controls/ov_wrap_layout.h"
#include "design/controls/qv_button.h"
#include "design/lists/qv_settings_row.h"
#include "design/fields/qv_time_field.h"
#include "editor/event_panel.h"
#include "editor/event_panel_fields.h"
#include "editor/event_panel_pieces.h"
#include "editor/event_panel_readings.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

QvTimeValue timeOf(FloatingDateTime t)
{
    // Seconds are set to zero because the panel edits times to the minute.
    const FloatingFields f = fieldsOf(t);
    return {f.hour, f.minute, 0};
}

// The picker stays open across a suspension during which the panel can be destroyed. The guarded
// pointer then reads as null and the callback, which works on the panel, is not called. An empty
// result means no day was picked, so nothing is sent and the draft stays as it was. The parameters
// are held by value so that they last in the coroutine's frame until the picker answers.
QCoro::Task<> runDatePicker(QPointer<EventPanel> panel, QPointer<QvButton> button, DatePickerRequest request,
                            std::function<void(FloatingDateTime)> picked)
{
    QCoro::Task<std::optional<FloatingDateTime>> shown = showDatePicker(button, std::move(request), 300);
    const std::optional<FloatingDateTime> day = co_await shown;
    if (!panel || !day)
        co_return;
    picked(*day);
}

} // namespace

// Today is taken from the panel's state, the same value apply uses for the button texts, so picker
// and buttons agree on the day. The returned task is dropped: the coroutine runs on by itself and
// reports through the callback.
void pickPanelDate(EventPanel* panel, QvButton* button, FloatingDateTime current, const QString& label,
                   std::function<void(FloatingDateTime)> picked)
{
    DatePickerRequest request;
    request.current = current;
    request.today = dateOnly(panel->state().now);
    request.weekStart = panel->settings().weekFirstDay;
    request.label = label;
    runDatePicker(panel, button, std::move(request), std::move(picked));
}

EventPanelDateFields::EventPanelDateFields(EventPanel* panel, QWidget* parent) : QWidget(parent), m_panel(panel)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_allDay = new QvSwitchRow({}, false, [this](bool value) { m_panel->send(PanelAllDayChanged{value}); }, this);
    m_allDay->setObjectName(QStringLiteral("event-panel-all-day"));
    column->addWidget(m_allDay, 0, Qt::AlignLeft);
    column->addSpacing(12);

    // The button gets its text in apply, since that depends on the draft's date, today and the
    // locale.
    const auto dayButton = [this](const char* key) {
        auto* button = new QvButton({}, {}, QvButtonKind::secondary);
        button->setIcon(OvIcons::calendar);
        button->setObjectName(QString::fromLatin1(key));
        return button;
    };

    // Timed: the day, then start and end side by side.
    m_timed = new QWidget(this);
    auto* timed = new QVBoxLayout(m_timed);
    timed->setContentsMargins(0, 0, 0, 0);
    timed->setSpacing(0);
    m_day = dayButton("event-panel-day");
    // Date and label are read when the button is pressed, not here. That is what allows the lambda
    // to use m_dayRow, which is assigned only after it.
    m_day->setOnPressed([this] {
        pickPanelDate(m_panel, m_day, m_panel->state().draft.start, m_dayRow->label(),
                      [this](FloatingDateTime day) { m_panel->send(PanelDayChanged{day}); });
    });
    m_dayRow = new PanelFieldRow({}, m_day, m_timed);
    timed->addWidget(m_dayRow);
    timed->addSpacing(12);
    auto* times = new QWidget(m_timed);
    auto* timesWrap = new OvWrapLayout(times, 16, 8);
    // Times are sent as minutes after midnight, so 14:30 goes out as 870; the date stays out of
    // the message.
    m_start = new QvTimeField({}, [this](QvTimeValue v) { m_panel->send(PanelStartTimeChanged{v.hour * 60 + v.minute}); });
    m_start->setObjectName(QStringLiteral("event-panel-start"));
    m_startRow = new PanelFieldRow({}, m_start, times);
    auto* endLine = new QWidget;
    auto* endRowLayout = new QHBoxLayout(endLine);
    endRowLayout->setContentsMargins(0, 0, 0, 0);
    endRowLayout->setSpacing(8);
    m_end = new QvTimeField({}, [this](QvTimeValue v) { m_panel->send(PanelEndTimeChanged{v.hour * 60 + v.minute}); },
                            true, endLine);
    m_end->setObjectName(QStringLiteral("event-panel-end"));
    m_nextDay = new PanelFieldNote({}, QStringLiteral("event-panel-next-day"), endLine);
    m_nextDay->setContentsMargins(0, 0, 0, 0);
    endRowLayout->addWidget(m_end);
    endRowLayout->addWidget(m_nextDay, 0, Qt::AlignBottom);
    m_endRow = new PanelFieldRow({}, endLine, times);
    timesWrap->addWidget(m_startRow);
    timesWrap->addWidget(m_endRow);
    timed->addWidget(times);
    column->addWidget(m_timed);

    // All-day: first and last day.
    m_allDayRows = new QWidget(this);
    auto* days = new QVBoxLayout(m_allDayRows);
    days->setContentsMargins(0, 0, 0, 0);
    days->setSpacing(0);
    m_firstDay = dayButton("event-panel-first-day");
    // The first day is the draft's start, as the timed day is, so both buttons send the same
    // input; draftWithDay handles either mode.
    m_firstDay->setOnPressed([this] {
        pickPanelDate(m_panel, m_firstDay, m_panel->state().draft.start, m_firstDayRow->label(),
                      [this](FloatingDateTime day) { m_panel->send(PanelDayChanged{day}); });
    });
    m_firstDayRow = new PanelFieldRow({}, m_firstDay, m_allDayRows);
    days->addWidget(m_firstDayRow);
    days->addSpacing(12);
    m_lastDay = dayButton("event-panel-last-day");
    // In an all-day draft the end is the last day itself, not the day after it, so it goes to the
    // picker unshifted. A one-day event has equal start and end.
    m_lastDay->setOnPressed([this] {
        pickPanelDate(m_panel, m_lastDay, m_panel->state().draft.end, m_lastDayRow->label(),
                      [this](FloatingDateTime day) { m_panel->send(PanelLastDayChanged{day}); });
    });
    m_lastDayRow = new PanelFieldRow({}, m_lastDay, m_allDayRows);
    // A last day before the first is kept in the draft and reported here, under the row, instead
    // of being corrected. apply decides when it shows.
    m_lastDayError = new PanelFieldError({}, QStringLiteral("event-panel-last-day-error"));
    m_lastDayRow->addBelow(m_lastDayError);
    days->addWidget(m_lastDayRow);
    column->addWidget(m_allDayRows);
}

void EventPanelDateFields::refreshTexts()
{
    const auto texts = AppLocalizations::of(this);
    m_allDay->setLabel(texts->eventAllDayLabel());
    m_dayRow->setLabel(texts->panelDay());
    m_startRow->setLabel(texts->eventStartLabel());
    m_endRow->setLabel(texts->eventEndLabel());
    m_start->setSemanticLabel(texts->panelStartTime());
    m_end->setSemanticLabel(texts->panelEndTime());
    m_firstDayRow->setLabel(texts->panelFirstDay());
    m_lastDayRow->setLabel(texts->panelLastDay());
    m_lastDayError->setText(texts->lastDayBeforeFirst());
}

// Only the visible set of rows is filled; the hidden one keeps old values until a state with the
// other mode arrives. Day texts and the extra-days note are written here and not in refreshTexts,
// so a change of language needs this call as well.
void EventPanelDateFields::apply(const EventPanelState& state)
{
    const EventDraft& draft = state.draft;
    const QString locale = m_panel->formats().localeName;
    const FloatingDateTime today = dateOnly(state.now);
    m_allDay->setValue(draft.allDay);
    m_timed->setVisible(!draft.allDay);
    m_allDayRows->setVisible(draft.allDay);
    if (!draft.allDay) {
        const bool use24 = m_panel->settings().clockFormat() == TimeFormat::full;
        m_day->setLabel(dayButtonText(locale, draft.start, today));
        m_start->setUse24HourFormat(use24);
        m_end->setUse24HourFormat(use24);
        m_start->setValue(timeOf(draft.start));
        m_end->setValue(timeOf(draft.end));
        // The note tells that the end falls on a later date, which the end field can't show
        // because it holds only a time. At zero it is hidden and its old text left alone.
        const int extra = extraDays(state);
        m_nextDay->setVisible(extra > 0);
        if (extra > 0)
            m_nextDay->setText(AppLocalizations::of(this)->eventExtraDays(extra));
    } else {
        m_firstDay->setLabel(dayButtonText(locale, draft.start, today));
        m_lastDay->setLabel(dayButtonText(locale, draft.end, today));
        m_lastDayError->setVisible(lastDayBeforeFirst(state));
    }
}

} // namespace orvanta
