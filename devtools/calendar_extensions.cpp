/*
 * Answers developer requests that drive the calendar window, the clock, the dock icon and the
 * import of a backup, and reports the resulting state as JSON. Handlers that change the calendar
 * note what they expect, send the input, wait for a state that matches and then answer through
 * answerState, which lets a frame pass before calendarDevState reads everything. The clock
 * handlers move a shifted clock first and then pass a signal to the clock service. All handlers
 * share one context of service getters, which they call anew per request because the window may
 * come and go.
 */
#include "devtools/calendar_extensions.h"

#include "app/clock/clock_service.h"
#include "app/host/dock_icon.h"
#include "settings/backup/backup_use_cases.h"
#include "calendar/state/calendar_controller.h"
#include "calendar/state/search_controller.h"
#include "calendar/state/visible_range.h"
#include "calendar/views/time_grid_view.h"
#include "calendar/window/calendar_window.h"
#include "design/fields/qv_search_field.h"
#include "devtools/benchmark.h"
#include "devtools/dev_wait.h"
#include "devtools/developer_time_zone_source.h"
#include "devtools/frame_clock.h"
#include "devtools/grid_drag.h"
#include "devtools/semantics_dump.h"
#include "events/clock.h"
#include "events/day_items.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QPointer>
#include <chrono>
#include <cmath>

namespace orvanta {

namespace {

using Context = std::shared_ptr<CalendarDevServices>;

// The switch has no default; the empty text after it is reached only by a value outside the four
// names.
QString searchStatusName(SearchStatus status)
{
    switch (status) {
    case SearchStatus::idle: return QStringLiteral("idle");
    case SearchStatus::searching: return QStringLiteral("searching");
    case SearchStatus::ready: return QStringLiteral("ready");
    case SearchStatus::failed: return QStringLiteral("failed");
    }
    return QString();
}

// Hands the context's frame clock to the function of the same name in orvanta; the qualified call
// picks that one by name rather than this helper.
QCoro::Task<> nextDevFrame(Context context)
{
    QCoro::Task<> frame = orvanta::nextDevFrame(context->frames);
    co_await frame;
}

// The usual ending of a handler that changed something. The frame gives the widgets a chance to
// follow the new state, which matters for values read from them, such as gridOffset.
QCoro::Task<DevAnswer> answerState(Context context)
{
    QCoro::Task<> frame = nextDevFrame(context);
    co_await frame;
    co_return devJsonAnswer(calendarDevState(*context));
}

// Reads the state as it stands, without waiting for a frame, and ignores the parameters.
QCoro::Task<DevAnswer> stateHandler(Context context, DevParams)
{
    co_return devJsonAnswer(calendarDevState(*context));
}

// Accepts Portuguese and English names, in lower case only. Whatever else comes in, including an
// empty or missing name or "Month", means the week view.
CalendarView viewNamed(const QString& name)
{
    if (name == QStringLiteral("dia") || name == QStringLiteral("day"))
        return CalendarView::day;
    if (name == QStringLiteral("mês") || name == QStringLiteral("mes") || name == QStringLiteral("month"))
        return CalendarView::month;
    return CalendarView::week;
}

QCoro::Task<DevAnswer> viewHandler(Context context, DevParams params)
{
    CalendarWindow* window = context->window();
    if (!window)
        co_return devErrorAnswer(QStringLiteral("sem a janela"));
    const CalendarView view = viewNamed(params.value(QStringLiteral("name")));
    window->calendar().add(CalendarViewChanged{view, std::nullopt});
    // Waits for both the view and the ready status, so the answer does not describe a view whose
    // events are still loading. A calendar that does not get there within 20 s makes the request
    // fail.
    QCoro::Task<> waiting = waitForCalendarState(&window->calendar(), [view](const CalendarState& s) {
        return s.view == view && s.status == CalendarStatus::ready;
    });
    co_await waiting;
    QCoro::Task<DevAnswer> answering = answerState(context);
    co_return co_await answering;
}

QCoro::Task<DevAnswer> gotoHandler(Context context, DevParams params)
{
    CalendarWindow* window = context->window();
    if (!window)
        co_return devErrorAnswer(QStringLiteral("sem a janela"));
    // "data" takes precedence over "date" as soon as it is present, even when its value is empty.
    const QString text = params.contains(QStringLiteral("data")) ? params.value(QStringLiteral("data"))
                                                                 : params.value(QStringLiteral("date"));
    // The time of day is dropped because the wait below compares the anchor for equality; a text
    // naming 15:30 would otherwise keep its time in the comparison.
    const FloatingDateTime date = dateOnly(parseDevDateTime(text));
    // Going to the date already shown would satisfy the anchor and status tests at once. Asking
    // for a higher revision makes the wait hold out for a state produced after this request.
    const int revision = window->calendar().state().revision;
    CalendarDateShown shown;
    shown.date = date;
    window->calendar().add(shown);
    QCoro::Task<> waiting = waitForCalendarState(&window->calendar(), [date, revision](const CalendarState& s) {
        return s.anchor == date && s.status == CalendarStatus::ready && s.revision > revision;
    });
    co_await waiting;
    QCoro::Task<DevAnswer> answering = answerState(context);
    co_return co_await answering;
}

QCoro::Task<DevAnswer> moveHandler(Context context, DevParams params)
{
    CalendarWindow* window = context->window();
    if (!window)
        co_return devErrorAnswer(QStringLiteral("sem a janela"));
    bool numeric = false;
    // A missing or non-numeric delta moves one step forward; negative values move back.
    int delta = params.value(QStringLiteral("delta")).toInt(&numeric);
    if (!numeric)
        delta = 1;
    // This is a reference into the controller, so the target has to be computed before the step is
    // sent. stepDate also takes the view, since the length of a step depends on what is shown.
    const CalendarState& state = window->calendar().state();
    const FloatingDateTime target = stepDate(state.view, state.anchor, delta);
    window->calendar().add(CalendarStepped{delta});
    QCoro::Task<> waiting =
        waitForCalendarState(&window->calendar(), [target](const CalendarState& s) { return s.anchor == target; });
    co_await waiting;
    QCoro::Task<DevAnswer> answering = answerState(context);
    co_return co_await answering;
}

// Picks an occurrence by id or title if either is given, otherwise from the anchor day's timed
// items, then opens it as the window does and waits for the selection to follow.
QCoro::Task<DevAnswer> selectHandler(Context context, DevParams params)
{
    const QPointer<CalendarWindow> window = context->window();
    if (!window)
        co_return devErrorAnswer(QStringLiteral("sem a janela"));
    const CalendarState state = window->calendar().state();
    // "ids" is copied over "id" in a separate lookup, so findDevOccurrence needs to know only one
    // name; when both are given, "ids" wins.
    DevParams lookup = params;
    if (params.contains(QStringLiteral("ids")))
        lookup.insert(QStringLiteral("id"), params.value(QStringLiteral("ids")));
    std::optional<EventOccurrence> picked;
    if (lookup.contains(QStringLiteral("id")) || lookup.contains(QStringLiteral("title"))) {
        picked = findDevOccurrence(state, lookup);
    } else {
        // The timed items of the anchor day, in day order.
        std::optional<FloatingDateTime> start;
        if (params.contains(QStringLiteral("start")))
            start = parseDevDateTime(params.value(QStringLiteral("start")));
        // Only the anchor day is searched here, even when the view shows a week or a month; a
        // start on another day finds no match.
        const DayItems day = dayItemsFor(state.anchor, state.events);
        for (const DayItem& item : day.items()) {
            if (item.occurrence.eventPtr->allDay)
                continue;
            // The first timed item is the fallback and an exact start replaces it. With items at
            // 9:00 and 11:00, start 11:00 picks the second, while 10:00 matches neither and leaves
            // the first.
            if (!picked)
                picked = item.occurrence;
            if (start && item.occurrence.start == *start) {
                picked = item.occurrence;
                break;
            }
        }
    }
    if (!picked)
        co_return devErrorAnswer(QStringLiteral("no occurrence to select"));
    // The start belongs to the key because the id names the event, not which of its occurrences is
    // meant. It is built before the opening, so the wait compares with what was asked for.
    const OccurrenceKey key{picked->eventPtr->id, picked->start};
    QCoro::Task<> opening = window->openOccurrence(*picked);
    co_await opening;
    // The window is checked again because it may have closed while the occurrence was being
    // opened; the answer then reports a state without a window.
    if (window) {
        // Here a wait that runs out after 20 s is no failure: the request still answers, and
        // "selected" in the state shows what is really selected.
        try {
            QCoro::Task<> waiting = waitForCalendarState(&window->calendar(), [key](const CalendarState& s) {
                return s.selection == key;
            });
            co_await waiting;
        } catch (const std::exception&) {
            // The selection may have been refused (an unsaved edit kept the panel); the state says so.
        }
    }
    QCoro::Task<DevAnswer> answering = answerState(context);
    co_return co_await answering;
}

// Types the query into the real search field, so the request takes the same path as a user's
// input, and waits for the search controller to finish.
QCoro::Task<DevAnswer> searchHandler(Context context, DevParams params)
{
    const QPointer<CalendarWindow> window = context->window();
    if (!window || !window->searchController())
        co_return devErrorAnswer(QStringLiteral("sem a janela"));
    QString query = params.value(QStringLiteral("q"));
    query.replace(QLatin1Char('+'), QLatin1Char(' '));
    QElapsedTimer stopwatch;
    stopwatch.start();
    SearchController* search = window->searchController();
    // Noted before the text changes, so the finished state of an earlier query cannot be mistaken
    // for the answer to this one.
    const int revision = search->state().revision;
    window->searchField()->controller()->setText(query);
    // A blank query only changes the field and is not waited for. This also covers "+", which has
    // become a single space by now.
    if (!query.trimmed().isEmpty()) {
        const QPointer<SearchController> watched = search;
        while (true) {
            if (!watched)
                throw std::runtime_error("the search went away");
            const SearchState& s = watched->state();
            if (s.revision != revision && (s.status == SearchStatus::ready || s.status == SearchStatus::failed))
                break;
            // Uses the same stopwatch as the reported "ms", so the 20 s run from just before the
            // text was set and are not renewed by each signal.
            const qint64 left = 20000 - stopwatch.elapsed();
            if (left <= 0)
                throw std::runtime_error("the search did not finish within 20 s");
            co_await nextEmission(watched.data(), &SearchController::stateChanged, int(left));
        }
    }
    QCoro::Task<> frame = nextDevFrame(context);
    co_await frame;
    // The ordinary state with "ms" added, which covers the search and the frame that followed it.
    QJsonObject answer = calendarDevState(*context);
    answer.insert(QStringLiteral("ms"), stopwatch.elapsed());
    co_return devJsonAnswer(answer);
}

// Gives null when there is no clock or when it is of another kind, such as one that cannot be
// moved; the callers turn that into an error answer.
std::shared_ptr<ShiftedClock> shiftedClock(const Context& context)
{
    return std::dynamic_pointer_cast<ShiftedClock>(context->clock ? context->clock() : nullptr);
}

// Moves the shifted clock by `minutes` (back when negative).
void advanceShiftedClock(ShiftedClock& clock, qint64 minutes)
{
    clock.advance(std::chrono::minutes(minutes));
}

// Waits until the service has dealt with the signal before reading the state, so the answer shows
// its effects. Without a clock service the signal is skipped and the state is still answered.
QCoro::Task<DevAnswer> signalled(Context context, ClockSignal signal)
{
    if (const std::shared_ptr<ClockService> service = context->clockService ? context->clockService() : nullptr) {
        QCoro::Task<> handling = service->signal(signal);
        co_await handling;
    }
    QCoro::Task<DevAnswer> answering = answerState(context);
    co_return co_await answering;
}

QCoro::Task<DevAnswer> clockHandler(Context context, DevParams params)
{
    const std::shared_ptr<ShiftedClock> clock = shiftedClock(context);
    if (!clock)
        co_return devErrorAnswer(QStringLiteral("no movable clock"));
    // "to" sets an absolute time and takes precedence over "advance", which adds minutes. If
    // neither is given, or "advance" is not a number, the clock stays put but the signal is still
    // sent.
    if (params.contains(QStringLiteral("to"))) {
        clock->setNow(parseDevDateTime(params.value(QStringLiteral("to"))));
    } else if (params.contains(QStringLiteral("advance"))) {
        bool numeric = false;
        const qint64 minutes = params.value(QStringLiteral("advance")).toLongLong(&numeric);
        if (numeric)
            advanceShiftedClock(*clock, minutes);
    }
    QCoro::Task<DevAnswer> answering = signalled(context, ClockSignal::clockChanged);
    co_return co_await answering;
}

QCoro::Task<DevAnswer> zoneHandler(Context context, DevParams params)
{
    const std::shared_ptr<ShiftedClock> clock = shiftedClock(context);
    if (!clock)
        co_return devErrorAnswer(QStringLiteral("no movable clock"));
    // Both the clock and the zone source have to be the developer kinds, and both are checked
    // before either is changed, so an error answer leaves the zone as it was.
    const std::shared_ptr<DeveloperTimeZoneSource> zones =
        std::dynamic_pointer_cast<DeveloperTimeZoneSource>(context->zones ? context->zones() : nullptr);
    if (!zones)
        co_return devErrorAnswer(QStringLiteral("no developer time-zone source"));
    const QString id = params.value(QStringLiteral("id"));
    // An empty or missing id means no override, which takes back a zone set by an earlier request.
    const std::optional<QString> zone = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    // The clock checks the name first: an unknown zone changes neither.
    if (!clock->setTimeZone(zone))
        throw std::invalid_argument("fuso horário desconhecido: " + id.toStdString());
    // Clock and source must name the same zone before the signal goes out, because whoever handles
    // it may ask either of them.
    zones->setZoneOverride(zone);
    QCoro::Task<DevAnswer> answering = signalled(context, ClockSignal::timeZoneChanged);
    co_return co_await answering;
}

QCoro::Task<DevAnswer> semanticsHandler(Context context, DevParams params)
{
    const DevSemanticsHandle semantics; // released at the end, also when the request fails
    // The handle is taken first and two frames are let through before the widgets are read, giving
    // the window time to settle with semantics switched on.
    for (int i = 0; i < 2; ++i) {
        QCoro::Task<> frame = nextDevFrame(context);
        co_await frame;
    }
    const QList<QWidget*> roots = devSemanticsRoots(context->mainWindow ? context->mainWindow() : nullptr);
    co_return devJsonAnswer(devSemanticsAnswer(devSemanticsLines(roots), params.value(QStringLiteral("contains"))));
}

QCoro::Task<DevAnswer> wakeHandler(Context context, DevParams params)
{
    const std::shared_ptr<ShiftedClock> clock = shiftedClock(context);
    if (!clock)
        co_return devErrorAnswer(QStringLiteral("no movable clock"));
    // "horas" takes precedence over "hours" whenever it is present.
    const QString text = params.contains(QStringLiteral("horas")) ? params.value(QStringLiteral("horas"))
                                                                  : params.value(QStringLiteral("hours"));
    bool numeric = false;
    // Fractions are allowed and the product is rounded to whole minutes: 1.5 hours become 90
    // minutes, and 0.01 hours, 0.6 minutes, become 1. Without a number the clock moves by 8 hours,
    // 480 minutes.
    double hours = text.toDouble(&numeric);
    if (!numeric)
        hours = 8;
    // The computer slept that long.
    advanceShiftedClock(*clock, qint64(std::llround(hours * 60)));
    // Sends the wake signal rather than clockChanged, which is what sets this request apart from
    // advancing the clock by the same minutes.
    QCoro::Task<DevAnswer> answering = signalled(context, ClockSignal::wake);
    co_return co_await answering;
}

QCoro::Task<DevAnswer> dockHandler(Context context, DevParams params)
{
    // Only the file-backed sink will do, since the answer reports its delivery count and the path
    // of an image file.
    const std::shared_ptr<FileDockIconSink> sink =
        std::dynamic_pointer_cast<FileDockIconSink>(context->dockSink ? context->dockSink() : nullptr);
    if (!sink)
        co_return devErrorAnswer(QStringLiteral("no file-backed dock icon"));
    const QString text = params.contains(QStringLiteral("dia")) ? params.value(QStringLiteral("dia"))
                                                                : params.value(QStringLiteral("day"));
    bool numeric = false;
    int day = text.toInt(&numeric);
    // Without a number the day of the month comes from the clock service, so a shifted clock
    // counts here too; with no service it is 1.
    if (!numeric) {
        const std::shared_ptr<ClockService> service = context->clockService ? context->clockService() : nullptr;
        day = service ? fieldsOf(service->today()).day : 1;
    }
    QElapsedTimer stopwatch;
    stopwatch.start();
    // The icon is rendered as an argument of this call, so "ms" covers both drawing and delivery.
    // The path in the answer pads the day to two digits: day 7 gives dock-07.png.
    QCoro::Task<bool> delivering = sink->setIcon(renderDockIcon(day), day);
    co_await delivering;
    co_return devJsonAnswer({{QStringLiteral("day"), day},
                             {QStringLiteral("path"), context->outputDir + QStringLiteral("/dock-%1.png").arg(day, 2, 10, QLatin1Char('0'))},
                             {QStringLiteral("ms"), stopwatch.elapsed()},
                             {QStringLiteral("deliveries"), sink->deliveries()}});
}

// Imports a backup file in two stages, reading it into a plan and then applying the plan, and
// reports separately when the import was done and when the calendar showed it.
QCoro::Task<DevAnswer> seedHandler(Context context, DevParams params)
{
    const QString path = params.value(QStringLiteral("json"));
    if (path.isEmpty())
        co_return devErrorAnswer(QStringLiteral("json=<the path of a backup file>"));
    // Started before the file is opened, so both reported times include reading and parsing it.
    QElapsedTimer stopwatch;
    stopwatch.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    BackupReadRequest request;
    request.text = QString::fromUtf8(file.readAll());
    const std::shared_ptr<ReadBackupFileUseCase> reader = context->readBackup();
    QCoro::Task<BackupReadResult> reading = reader->call(std::move(request));
    BackupReadResult read = co_await reading;
    // A file that was read but not accepted gives an error answer with the reason, whereas one
    // that cannot be opened throws above. Without a stated reason it is reported as invalid.
    if (!read.plan)
        co_return devErrorAnswer(QStringLiteral("o arquivo foi recusado: BackupFileError.")
                                 + enumName(read.error.value_or(BackupFileError::invalid)));
    const QPointer<CalendarWindow> window = context->window();
    // Taken before the import starts, because the calendar may already have moved on by the time
    // the import returns; that newer state then satisfies the wait at once.
    const int revision = window ? window->calendar().state().revision : 0;
    const std::shared_ptr<ImportEventsUseCase> importer = context->importEvents();
    QCoro::Task<ImportCounts> importing = importer->call(ImportEventsRequest{std::move(*read.plan)});
    const ImportCounts counts = co_await importing;
    const qint64 importMs = stopwatch.elapsed();
    // Without a window there is nothing to wait for, and shownMs is then practically the same as
    // importMs.
    if (window) {
        QCoro::Task<> waiting = waitForCalendarState(&window->calendar(),
                                                     [revision](const CalendarState& s) { return s.revision > revision; });
        co_await waiting;
    }
    co_return devJsonAnswer({{QStringLiteral("created"), counts.created},
                             {QStringLiteral("updated"), counts.updated},
                             {QStringLiteral("importMs"), importMs},
                             {QStringLiteral("shownMs"), stopwatch.elapsed()}});
}

} // namespace

// Pads each part with zeros and adds no zone, as the time is a floating one. Microseconds are cut,
// not rounded, to milliseconds: 123987 gives .123.
QString devIsoText(FloatingDateTime t)
{
    const FloatingFields f = fieldsOf(t);
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d", f.year, f.month, f.day, f.hour, f.minute, f.second,
                             f.microsecond / 1000);
}

// Collects the state without waiting or changing anything. The same keys are present whether or
// not there is a window; what cannot be read is null, except "zone", which is then an empty text.
QJsonObject calendarDevState(const CalendarDevServices& services)
{
    QJsonObject map;
    CalendarWindow* window = services.window ? services.window() : nullptr;
    const QJsonValue none;
    if (window) {
        const CalendarState& state = window->calendar().state();
        map.insert(QStringLiteral("status"), enumName(state.status));
        map.insert(QStringLiteral("view"), enumName(state.view));
        map.insert(QStringLiteral("anchor"), devIsoText(state.anchor));
        map.insert(QStringLiteral("today"), devIsoText(state.today));
        const VisibleRange range = visibleRangeFor(state.view, state.anchor, state.weekStart);
        // The end is exclusive: it is the day after the last one shown, so a week of seven days
        // spans from its first day to the eighth. A range without days gives null.
        map.insert(QStringLiteral("period"),
                   range.days.isEmpty() ? QJsonValue()
                                        : QJsonArray{devIsoText(range.days.first()), devIsoText(addDays(range.days.last(), 1))});
        map.insert(QStringLiteral("events"), qint64(state.events.size()));
        map.insert(QStringLiteral("agendaEmpty"), state.calendarEmpty);
        // The title is reported only as its length, so its text stays out of the answer:
        // "Dentista" gives 8. The search query further down is given in full.
        const std::optional<EventOccurrence> selected = state.selectedOccurrence();
        map.insert(QStringLiteral("selected"),
                   selected ? QJsonValue(QJsonObject{{QStringLiteral("id"), selected->eventPtr->id},
                                                     {QStringLiteral("start"), devIsoText(selected->start)},
                                                     {QStringLiteral("title"), int(selected->eventPtr->title.size())}})
                            : none);
        map.insert(QStringLiteral("panelOpen"), state.inspectorOpen);
        if (const SearchController* search = window->searchController()) {
            const SearchState& s = search->state();
            map.insert(QStringLiteral("search"), QJsonObject{{QStringLiteral("query"), s.query},
                                                             {QStringLiteral("status"), searchStatusName(s.status)},
                                                             {QStringLiteral("results"), int(s.results.size())}});
        } else {
            map.insert(QStringLiteral("search"), none);
        }
        // A grid that exists but is hidden counts as none, so an offset is reported only while the
        // grid is on screen.
        TimeGridView* grid = window->timeGrid();
        map.insert(QStringLiteral("gridOffset"), grid && grid->isVisible() ? QJsonValue(double(grid->scrollOffset())) : none);
    } else {
        // These eleven names have to match the keys of the branch above; a key added there and not
        // here would be missing from answers given without a window.
        for (const char* key : {"status", "view", "anchor", "today", "period", "events", "agendaEmpty", "selected",
                                "panelOpen", "search", "gridOffset"})
            map.insert(QLatin1String(key), none);
    }
    // The clock entries do not depend on the window. "now" comes from the clock itself, while
    // "minute" and "watcherToday" are what the clock service last settled on, so comparing them
    // shows whether a change has reached it.
    const std::shared_ptr<Clock> clock = services.clock ? services.clock() : nullptr;
    map.insert(QStringLiteral("now"), clock ? QJsonValue(devIsoText(clock->now())) : none);
    const std::shared_ptr<ClockService> clockService = services.clockService ? services.clockService() : nullptr;
    map.insert(QStringLiteral("minute"), clockService ? QJsonValue(devIsoText(clockService->minuteNotifier().value())) : none);
    map.insert(QStringLiteral("watcherToday"), clockService ? QJsonValue(devIsoText(clockService->today())) : none);
    map.insert(QStringLiteral("zone"), clockService ? clockService->zoneName() : QString());
    return map;
}

void registerCalendarDevExtensions(DevExtensionRegistry& registry, CalendarDevServices services)
{
    const Context context = std::make_shared<CalendarDevServices>(std::move(services));
    // The registry is captured by reference because this helper is used only within this function.
    // The inner lambda outlives the call, so it holds the shared context and the handler pointer
    // by value.
    const auto add = [&registry, context](const char* name, QCoro::Task<DevAnswer> (*handler)(Context, DevParams)) {
        registry.registerNamed(QLatin1String(name),
                               [context, handler](DevParams params) { return handler(context, std::move(params)); });
    };
    add("state", &stateHandler);
    add("seed", &seedHandler);
    add("view", &viewHandler);
    add("goto", &gotoHandler);
    add("move", &moveHandler);
    add("select", &selectHandler);
    add("search", &searchHandler);
    add("clock", &clockHandler);
    add("zone", &zoneHandler);
    add("wake", &wakeHandler);
    add("dock", &dockHandler);
    add("semantics", &semanticsHandler);
}

} // namespace orvanta
