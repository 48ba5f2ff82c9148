/*
 * Builds the repeat and reminder part of the form and keeps it in step with the panel state. The
 * constructor creates the widgets without texts, refreshTexts fills in the translated ones, and
 * apply shows a state. Data goes one way: a user's choice is sent to the panel as a change, and
 * the callbacks read the panel's current state when they run instead of keeping their own copy.
 * refreshTexts also empties the caches of the weekday toggles and reminder options, so an apply
 * has to follow it.
 */
#include "calendar/state/event_date_texts.h"
#include "design/controls/ov_wrap_layout.h"
#include "design/controls/qv_button.h"
#include "design/overlays/qv_menu_surface.h"
#include "design/controls/qv_select.h"
#include "design/pickers/qv_weekday_toggle.h"
#include "editor/event_panel.h"
#include "editor/event_panel_fields.h"
#include "editor/event_panel_pieces.h"
#include "editor/event_panel_readings.h"
#include "l10n/app_localizations.h"
#include "l10n/date_formatting.h"
#include "l10n/orvanta_core_localizations.h"

#include <QVBoxLayout>

namespace orvanta {

namespace {

// The days of the week in the order of the first weekday (1 = Monday .. 7 = Sunday).
QList<int> weekOrder(OvWeekFirstDay weekStart)
{
    // Sunday is day 7 and moves to the front; any other first day gives the Monday order.
    return weekStart == OvWeekFirstDay::sunday ? QList<int>{7, 1, 2, 3, 4, 5, 6} : QList<int>{1, 2, 3, 4, 5, 6, 7};
}

} // namespace

QString reminderOptionLabel(const OrvantaCoreLocalizations& core, const EventReminder& reminder,
                            const QString& allDayTimeText)
{
    if (const auto* before = reminder.as<MinutesBeforeReminder>()) {
        // 0 and 1440 are tested before the hours because both divide by 60 and would read as 0 and
        // 24 hours. 120 then gives 2 hours, and 30 stays in minutes.
        if (before->minutes == 0)
            return core.reminderAtStart();
        if (before->minutes == 1440)
            return core.reminderOneDayBefore();
        if (before->minutes % 60 == 0)
            return core.reminderHoursBefore(before->minutes / 60);
        return core.reminderMinutesBefore(before->minutes);
    }
    if (const auto* before = reminder.as<DaysBeforeReminder>()) {
        if (before->days == 0)
            return core.reminderOnTheDayAt(allDayTimeText);
        if (before->days == 1)
            return core.reminderDayBeforeAt(allDayTimeText);
        // Every count other than 0 and 1 ends here, which fits the offered choices of 0, 1 and 2
        // days; a further choice needs a label of its own.
        return core.reminderTwoDaysBeforeAt(allDayTimeText);
    }
    return core.reminderNone();
}

// The key stands for the reminder as the select's value. It is never parsed back: the select's
// callback finds the option whose key matches. The prefix keeps "minutes:0" and "days:0" apart.
QString reminderOptionKey(const EventReminder& reminder)
{
    if (const auto* before = reminder.as<MinutesBeforeReminder>())
        return QStringLiteral("minutes:%1").arg(before->minutes);
    if (const auto* before = reminder.as<DaysBeforeReminder>())
        return QStringLiteral("days:%1").arg(before->days);
    return QStringLiteral("none");
}

EventPanelRepeatFields::EventPanelRepeatFields(EventPanel* panel, QWidget* parent) : QWidget(parent), m_panel(panel)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The option values are the names of the repeat kinds, so the chosen value can be turned back
    // into a kind by its name.
    m_repeat = new QvSelect(enumName(RepeatKind::none), {}, [this](const QVariant& value) {
        m_panel->send(PanelRepeatChanged{repeatKindByName(value.toString())});
    });
    m_repeat->setObjectName(QStringLiteral("event-panel-repeat"));
    m_repeat->setMenuWidth(220);
    m_repeatRow = new PanelFieldRow({}, m_repeat, this);
    column->addWidget(m_repeatRow);

    // The 12 px above the weekdays belong to this block, so hiding the block removes the gap too.
    // The until block works the same way.
    m_weekdayBlock = new QWidget(this);
    auto* weekdayColumn = new QVBoxLayout(m_weekdayBlock);
    weekdayColumn->setContentsMargins(0, 12, 0, 0);
    m_weekdayBox = new QWidget;
    m_weekdayWrap = new OvWrapLayout(m_weekdayBox, 4, 4);
    m_weekdayRow = new PanelFieldRow({}, m_weekdayBox, m_weekdayBlock);
    // Clears the left alignment PanelFieldRow gave the box, so that it gets the row's full width
    // and the toggles wrap only when that is used up.
    m_weekdayRow->layout()->setAlignment(m_weekdayBox, Qt::Alignment());
    m_weekdaysError = new PanelFieldError({}, QStringLiteral("event-panel-weekdays-error"));
    m_weekdayRow->addBelow(m_weekdaysError);
    weekdayColumn->addWidget(m_weekdayRow);
    column->addWidget(m_weekdayBlock);

    m_untilBlock = new QWidget(this);
    auto* untilColumn = new QVBoxLayout(m_untilBlock);
    untilColumn->setContentsMargins(0, 12, 0, 0);
    auto* untilBox = new QWidget;
    auto* untilWrap = new OvWrapLayout(untilBox, 8, 4);
    m_until = new QvButton({}, {}, QvButtonKind::secondary, untilBox);
    m_until->setIcon(OvIcons::calendar);
    m_until->setObjectName(QStringLiteral("event-panel-until"));
    // Runs on a press, by which time m_untilRow, created further down, exists. The picker opens on
    // the last date, or on the event's start when the rule has none.
    m_until->setOnPressed([this] {
        const EventDraft& draft = m_panel->state().draft;
        pickPanelDate(m_panel, m_until, draft.repeat.until().value_or(draft.start), m_untilRow->label(),
                      [this](FloatingDateTime day) { m_panel->send(PanelUntilChanged{day}); });
    });
    // No date means the rule repeats forever.
    m_untilClear = new QvButton({}, [this] { m_panel->send(PanelUntilChanged{std::nullopt}); }, QvButtonKind::text,
                                untilBox);
    m_untilClear->setObjectName(QStringLiteral("event-panel-until-clear"));
    untilWrap->addWidget(m_until);
    untilWrap->addWidget(m_untilClear);
    m_untilRow = new PanelFieldRow({}, untilBox, m_untilBlock);
    m_untilRow->layout()->setAlignment(untilBox, Qt::Alignment());
    m_untilError = new PanelFieldError({}, QStringLiteral("event-panel-until-error"));
    m_untilRow->addBelow(m_untilError);
    untilColumn->addWidget(m_untilRow);
    column->addWidget(m_untilBlock);

    m_monthDayNote = new PanelFieldNote({}, QStringLiteral("event-panel-month-day-note"), this);
    column->addWidget(m_monthDayNote);
    column->addSpacing(16);

    m_reminder = new QvSelect(reminderOptionKey(NoReminder{}), {}, [this](const QVariant& value) {
        const QString key = value.toString();
        // Searches the options for the draft's current all-day flag, so a key that belongs to the
        // other list matches nothing and nothing is sent.
        for (const EventReminder& option : reminderOptions(m_panel->state().draft.allDay)) {
            if (reminderOptionKey(option) == key) {
                m_panel->send(PanelReminderChanged{option});
                return;
            }
        }
    });
    m_reminder->setObjectName(QStringLiteral("event-panel-reminder"));
    m_reminder->setMenuWidth(260);
    m_reminderRow = new PanelFieldRow({}, m_reminder, this);
    m_reminderPast = new PanelFieldNote({}, QStringLiteral("event-panel-reminder-past"));
    m_reminderRow->addBelow(m_reminderPast);
    column->addWidget(m_reminderRow);
    column->addSpacing(16);
}

// Sets every text that does not depend on the state. The weekday names, the reminder options and
// the label of the until button are left to apply.
void EventPanelRepeatFields::refreshTexts()
{
    const auto texts = AppLocalizations::of(this);
    const auto core = OrvantaCoreLocalizations::of(this);
    m_repeatRow->setLabel(texts->panelRepeat());
    m_repeat->setLabel(texts->panelRepeat());
    QList<QvSelectOption> kinds;
    for (RepeatKind kind : {RepeatKind::none, RepeatKind::daily, RepeatKind::weekly, RepeatKind::monthly,
                            RepeatKind::yearly})
        kinds << QvSelectOption{enumName(kind), repeatKindLabel(*core, kind)};
    m_repeat->setOptions(kinds);
    m_weekdayRow->setLabel(texts->repeatWeekdaysLabel());
    m_weekdaysError->setText(texts->repeatWeekdaysRequired());
    m_untilRow->setLabel(texts->panelUntil());
    m_untilClear->setLabel(texts->repeatForeverAction());
    m_untilError->setText(texts->repeatEndBeforeStart());
    m_monthDayNote->setText(texts->monthDaySkipNote());
    m_reminderRow->setLabel(texts->panelReminder());
    m_reminder->setLabel(texts->panelReminder());
    m_reminderPast->setText(texts->reminderAlreadyPast());
    // Forgetting the locale makes the next apply with a weekly rule build the toggles again.
    m_togglesLocale.clear();
    // An empty optional differs from both true and false, so the next apply fills the reminder
    // options with the new language.
    m_reminderOptionsAllDay.reset();
}

void EventPanelRepeatFields::rebuildWeekdays()
{
    const EventTextFormats formats = m_panel->formats();
    // Called on each apply with a weekly rule. Unless the locale or the first weekday changed, the
    // toggles stay, and with them the keyboard focus.
    if (formats.localeName == m_togglesLocale && int(formats.weekStart) == m_togglesWeekStart)
        return;
    m_togglesLocale = formats.localeName;
    m_togglesWeekStart = int(formats.weekStart);
    for (WeekdayToggle* toggle : m_toggles)
        delete toggle;
    // The pointers are dangling after the deletion, so the list is emptied before new toggles are
    // added.
    m_toggles.clear();
    const DateFormat shortName = DateFormat::fromSkeleton(QStringLiteral("E"), formats.localeName);
    const DateFormat longName = DateFormat::fromSkeleton(QStringLiteral("EEEE"), formats.localeName);
    // 2024-01-01 is a Monday.
    const FloatingDateTime monday = floatingDateTime(2024, 1, 1);
    for (int day : weekOrder(formats.weekStart)) {
        // Day 1 gives the Monday itself and day 7 gives 2024-01-07, a Sunday; the dates serve only
        // to format the weekday names.
        const FloatingDateTime date = addDays(monday, day - 1);
        auto* toggle = new WeekdayToggle(shortName.format(date), longName.format(date), false, [this, day] {
            // Starts from the days in the state at the time of the press, flips this one and sends
            // the whole set. With Monday and Wednesday chosen, pressing Wednesday sends {1}.
            // Removing the last day sends an empty set, for which apply shows the weekday error.
            const auto* weekly = m_panel->state().draft.repeat.as<WeeklyRepeat>();
            std::set<int> days;
            if (weekly)
                days.insert(weekly->weekdays().begin(), weekly->weekdays().end());
            if (days.count(day))
                days.erase(day);
            else
                days.insert(day);
            m_panel->send(PanelWeekdaysChanged{days});
        }, m_weekdayBox);
        toggle->setObjectName(QStringLiteral("event-panel-weekday-%1").arg(day));
        toggle->setToolTip(longName.format(date));
        // apply reads the day from this property, since a toggle's position depends on the first
        // weekday.
        toggle->setProperty("weekday", day);
        m_weekdayWrap->addWidget(toggle);
        // A child created after its parent became visible stays hidden until it is shown.
        toggle->show();
        m_toggles << toggle;
    }
}

// Shows `state` in the widgets. Safe to call often: the toggles and the reminder options are
// rebuilt only when what they depend on has changed.
void EventPanelRepeatFields::apply(const EventPanelState& state)
{
    const EventDraft& draft = state.draft;
    const RepeatKind kind = draft.repeat.kind();
    m_repeat->setValue(enumName(kind));

    const auto* weekly = draft.repeat.as<WeeklyRepeat>();
    m_weekdayBlock->setVisible(weekly != nullptr);
    if (weekly) {
        // Has to come before the selection, as the toggles do not exist until the first weekly
        // rule is shown.
        rebuildWeekdays();
        for (WeekdayToggle* toggle : m_toggles)
            toggle->setSelected(weekly->hasWeekday(toggle->property("weekday").toInt()));
        m_weekdaysError->setVisible(noWeekdaysChosen(state));
    }

    // Only a repeating rule can have a last date; for a one-off event the block is hidden and its
    // contents stay as they were.
    m_untilBlock->setVisible(draft.repeat.repeats());
    if (draft.repeat.repeats()) {
        const OptionalDate until = draft.repeat.until();
        // The state's date is passed along as today, so the text does not depend on the system
        // clock.
        m_until->setLabel(until ? dayButtonText(m_panel->formats().localeName, *until, dateOnly(state.now))
                                : AppLocalizations::of(this)->repeatUntilForever());
        m_untilClear->setVisible(until.has_value());
        m_untilError->setVisible(untilBeforeStart(state));
    }
    m_monthDayNote->setVisible(showsMonthDayNote(state));

    // The options follow the all-day flag and the time all-day reminders ring at.
    const QString timeText =
        clockTimeText(m_panel->formats().localeName, m_panel->settings().clockFormat(), state.allDayReminderTime);
    // The time is part of the all-day labels, so a new reminder time, clock format or locale has
    // to rebuild the options even when the all-day flag stays the same.
    if (m_reminderOptionsAllDay != draft.allDay || m_reminderOptionsKey != timeText) {
        m_reminderOptionsAllDay = draft.allDay;
        m_reminderOptionsKey = timeText;
        const auto core = OrvantaCoreLocalizations::of(this);
        QList<QvSelectOption> options;
        for (const EventReminder& option : reminderOptions(draft.allDay))
            options << QvSelectOption{reminderOptionKey(option), reminderOptionLabel(*core, option, timeText)};
        m_reminder->setOptions(options);
    }
    // Set after the options, because timed and all-day drafts have different keys: "minutes:10" is
    // only in one list, "days:1" only in the other.
    m_reminder->setValue(reminderOptionKey(draft.reminder));
    m_reminderPast->setVisible(reminderInPast(state));
}

} // namespace orvanta
