// The window's actions on one occurrence (delete, copy as text, postpone) and its navigation
// through the periods and dates.
#include "app/host/clipboard_service.h"
#include "app/clock/clock_service.h"
#include "calendar/state/calendar_log.h"
#include "calendar/state/calendar_screen_state.h"
#include "calendar/state/screen_events.h"
#include "engine/type_names.h"
#include "l10n/app_localizations.h"

namespace orvanta {

EventTextFormats CalendarScreenState::formats() const
{
    return services_.formats ? services_.formats() : EventTextFormats::of(nullptr, std::nullopt, lastWeekStart_);
}

QCoro::Task<> CalendarScreenState::deleteEvent(EventOccurrence occurrence)
{
    if (!hooks_.confirm || !services_.panel)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const auto catalogue = texts();
    // The question names the event (its title and when), so a target the user did not expect
    // shows before anything goes. The whole event goes, so a repeating one says that every
    // repetition goes with it.
    const QString named =
        catalogue->occurrenceTextTitleLine(occurrence.event().title, occurrenceWhenText(formats(), occurrence));
    const QString consequence =
        occurrence.event().repeat.repeats() ? catalogue->deleteAllRepetitions() : catalogue->deleteCannotBeUndone();
    QCoro::Task<bool> asking = hooks_.confirm(catalogue->deleteEventTitle(), named + u'\n' + consequence,
                                              catalogue->deleteConfirm(), catalogue->deleteKeep());
    const bool confirmed = co_await asking;
    if (!confirmed || !*alive || !mounted_)
        co_return;
    const std::shared_ptr<ScreenPanel> panel = services_.panel;
    QCoro::Task<bool> deleting = panel->deleteEvent(occurrence.event().id);
    co_await deleting;
}

QCoro::Task<> CalendarScreenState::copyAsText(EventOccurrence occurrence)
{
    if (!services_.clipboard)
        co_return;
    try {
        services_.clipboard->copyText(occurrenceText(*texts(), formats(), occurrence));
        if (mounted_)
            toast(texts()->copiedAsText(), ScreenToastKind::info);
    } catch (...) {
        qCWarning(lcCalendar).noquote() << QStringLiteral("copiar: falhou: ") + errorTypeName(std::current_exception());
    }
}

QCoro::Task<> CalendarScreenState::postpone(EventOccurrence occurrence)
{
    if (!services_.events)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ScreenEvents> events = services_.events;
    try {
        QCoro::Task<std::optional<FloatingDateTime>> snoozing = events->snooze(occurrence.event().id, occurrence.start);
        const std::optional<FloatingDateTime> until = co_await snoozing;
        // None: the event or that occurrence went away meanwhile; there is nothing to say.
        if (until && *alive && mounted_)
            toast(texts()->reminderSnoozedUntil(formats().time(*until)), ScreenToastKind::info);
    } catch (...) {
        qCWarning(lcCalendar).noquote() << QStringLiteral("adiar: falhou: ") + errorTypeName(std::current_exception());
        // The user asked for it: a reminder that will not come back must not pass in silence.
        if (*alive && mounted_)
            toast(texts()->genericError(), ScreenToastKind::error);
    }
}

void CalendarScreenState::step(int delta)
{
    services_.calendar->add(CalendarStepped{delta});
}

void CalendarScreenState::showDate(FloatingDateTime date)
{
    services_.calendar->add(CalendarDateShown{dateOnly(date), std::nullopt});
    if (monthStart(date) != sidebarMonth_)
        showSidebarMonth(monthStart(date));
}

} // namespace orvanta
