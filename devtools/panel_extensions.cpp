/*
 * Answers developer requests about the event panel with one flat JSON state, and triggers changes
 * whose effect that state then shows. Handlers that need the calendar window fetch it per request
 * and give an error answer when there is none. Those that act on it start the action, let time and
 * frames pass, and then read the result through panelDevState; as the window may be destroyed
 * meanwhile, they hold it in a QPointer and test it again. A simulated remote change instead goes
 * through the sync source with a newer clock value, and the panel is read afterwards to see how it
 * reacted.
 */
#include "devtools/panel_extensions.h"

#include "calendar/state/calendar_state.h"
#include "calendar/window/calendar_window.h"
#include "database/event_store.h"
#include "design/overlays/qv_dialog.h"
#include "devtools/calendar_extensions.h"
#include "devtools/grid_drag.h"
#include "devtools/input_simulation.h"
#include "editor/event_panel.h"
#include "editor/event_panel_controller.h"
#include "editor/event_panel_host.h"
#include "editor/event_panel_state.h"
#include "events/calendar_event.h"
#include "events/event_draft.h"
#include "settings/backup/backup_format.h"
#include "sync/sources/event_sync_source.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QPointer>
#include <chrono>
#include <nlohmann/json.hpp>

namespace orvanta {

namespace {

using namespace std::chrono_literals;
using Context = std::shared_ptr<PanelDevServices>;

const QString kNoScreen = QStringLiteral("sem a janela do calendário");

QJsonValue orNull(const std::optional<QString>& text)
{
    // A default QJsonValue is JSON null, so an absent text keeps its key in the answer instead of
    // dropping it.
    return text ? QJsonValue(*text) : QJsonValue();
}

// In the text parameters a "+" stands for a space.
QString textParam(const DevParams& params, const QString& key)
{
    QString text = params.value(key);
    // Replaces every plus, so "a+b" arrives as "a b" and a title with a real plus sign cannot be
    // passed this way.
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return text;
}

// A decimal integer; any other text counts as absent.
std::optional<int> intParam(const DevParams& params, const QString& key)
{
    bool ok = false;
    const int value = params.value(key).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<FloatingDateTime> dateTimeParam(const DevParams& params, const QString& key)
{
    // An absent key means "not given"; a key that is present with empty text still goes to the
    // parser.
    if (!params.contains(key))
        return std::nullopt;
    return parseDevDateTime(params.value(key)); // throws for a text that is not a date-time
}

EventPanelHost* panelHostOf(CalendarWindow& window)
{
    // Searches the window's whole child tree and gives null for a window built without the panel,
    // which callers have to handle.
    return window.findChild<EventPanelHost*>();
}

// After a request to the panel: the panel loads and the window lays out its answer.
QCoro::Task<> settle(std::chrono::milliseconds delay, int frames)
{
    // The delay comes before the frames: frames pumped while the panel is still loading would lay
    // out its earlier content.
    co_await QCoro::sleepFor(delay);
    QCoro::Task<> pumping = pumpDevFrames(frames);
    co_await pumping;
}

QCoro::Task<DevAnswer> panelHandler(Context context, DevParams)
{
    // A plain pointer is enough here because nothing suspends between fetching the window and
    // reading it.
    CalendarWindow* window = context->window();
    if (!window)
        co_return devErrorAnswer(kNoScreen);
    co_return devJsonAnswer(panelDevState(*window));
}

QCoro::Task<DevAnswer> dialogHandler(Context, DevParams)
{
    // Frames run first so that a dialog opened just before the request can appear. The dialog
    // pointer is fetched after this wait and used without another one, so it cannot go stale in
    // between.
    QCoro::Task<> pumping = pumpDevFrames(12);
    co_await pumping;
    QvDialog* dialog = firstOpenDevDialog();
    if (!dialog)
        co_return devJsonAnswer({{QStringLiteral("open"), false}});
    QJsonArray actions;
    for (const QvDialogAction& action : dialog->actions())
        actions.append(QJsonObject{{QStringLiteral("label"), action.label}, {QStringLiteral("default"), action.isDefault}});
    co_return devJsonAnswer({{QStringLiteral("open"), true},
                             {QStringLiteral("title"), dialog->title()},
                             {QStringLiteral("actions"), actions}});
}

QCoro::Task<DevAnswer> openHandler(Context context, DevParams params)
{
    // QPointer turns null when the window is destroyed, which can happen while settle is awaited;
    // the second test below relies on that.
    const QPointer<CalendarWindow> window = context->window();
    if (!window)
        co_return devErrorAnswer(kNoScreen);
    // Searches the calendar's current state only, so an event outside the loaded period is not
    // found even if it is stored.
    const std::optional<EventOccurrence> occurrence = findDevOccurrence(window->calendar().state(), params);
    if (!occurrence)
        co_return devErrorAnswer(QStringLiteral("nenhuma ocorrência assim no período mostrado"));
    // Not awaited: a leave question over unsaved edits waits for the user, and the answer shows it.
    window->openOccurrence(*occurrence);
    QCoro::Task<> settling = settle(200ms, 16);
    co_await settling;
    if (!window)
        co_return devErrorAnswer(kNoScreen);
    co_return devJsonAnswer(panelDevState(*window));
}

QCoro::Task<DevAnswer> newHandler(Context context, DevParams params)
{
    const QPointer<CalendarWindow> window = context->window();
    if (!window)
        co_return devErrorAnswer(kNoScreen);
    // All three are optional and are parsed before the panel is touched, so a malformed date-time
    // throws without opening anything.
    const std::optional<FloatingDateTime> day = dateTimeParam(params, QStringLiteral("day"));
    const std::optional<FloatingDateTime> start = dateTimeParam(params, QStringLiteral("start"));
    const std::optional<FloatingDateTime> end = dateTimeParam(params, QStringLiteral("end"));
    // Not awaited, as for "open".
    window->newEventWith(day, start, end, devFlag(params, QStringLiteral("allDay")));
    QCoro::Task<> settling = settle(200ms, 16);
    co_await settling;
    if (!window)
        co_return devErrorAnswer(kNoScreen);
    co_return devJsonAnswer(panelDevState(*window));
}

// The event a simulated change is about: the one named by "of", else the integer "id", else
// (for "open" or no "id") the panel's stored event.
std::optional<int> remoteTarget(CalendarWindow& window, const DevParams& params)
{
    std::optional<int> id;
    const QString named = params.value(QStringLiteral("id"), QStringLiteral("open"));
    if (named == QStringLiteral("open")) {
        if (EventPanelHost* host = panelHostOf(window)) {
            const EventPanelState& state = host->controller().state();
            // After a deletion elsewhere the panel may still hold the event, but there is no
            // stored one to change. panelDevState answers a null "eventId" in the same case.
            if (state.event && state.notice != PanelNotice::deletedElsewhere)
                id = state.event->id;
        }
    } else {
        id = intParam(params, QStringLiteral("id"));
    }
    if (params.contains(QStringLiteral("of"))) {
        const QString title = textParam(params, QStringLiteral("of"));
        // Drops the id found above, so a title without a match gives no target instead of falling
        // back to "id" or the open event. With several equal titles the first in the calendar's
        // list is taken.
        id.reset();
        for (const CalendarEventPtr& event : window.calendar().state().events) {
            if (event->title == title) {
                id = event->id;
                break;
            }
        }
    }
    return id;
}

QCoro::Task<DevAnswer> remoteHandler(Context context, DevParams params)
{
    const QPointer<CalendarWindow> window = context->window();
    if (!window)
        co_return devErrorAnswer(kNoScreen);
    const std::optional<int> id = remoteTarget(*window, params);
    if (!id)
        co_return devErrorAnswer(QStringLiteral("falta o compromisso"));
    // Absent and empty differ: without "title" the title stays as it is, while an empty "title"
    // sets an empty one.
    std::optional<QString> title;
    if (params.contains(QStringLiteral("title")))
        title = textParam(params, QStringLiteral("title"));
    // "shift" goes through intParam, so text that is no integer means no shift. An unknown id
    // makes the awaited task throw DevStateError, which leaves this handler too.
    QCoro::Task<QJsonObject> applying =
        applySimulatedRemoteChange(context->events(), context->syncSource(), *id,
                                   devFlag(params, QStringLiteral("delete")), intParam(params, QStringLiteral("shift")),
                                   title);
    QJsonObject answer = co_await applying;
    QCoro::Task<> settling = settle(300ms, 4);
    co_await settling;
    if (!window)
        co_return devErrorAnswer(kNoScreen);
    // Both objects can have "titleLength". After the merge it is the length of the panel's draft
    // title, not that of the title written to the record, so a draft that kept its own title shows
    // here.
    const QJsonObject panel = panelDevState(*window);
    for (auto it = panel.begin(); it != panel.end(); ++it)
        answer.insert(it.key(), it.value()); // the panel's value stands where both have a key
    co_return devJsonAnswer(answer);
}

QCoro::Task<DevAnswer> clipboardHandler(Context context, DevParams)
{
    co_return devJsonAnswer(devClipboardState(QDir(context->outputDir).filePath(QStringLiteral("clipboard.txt"))));
}

} // namespace

// Works from its arguments alone, so it can be called without a window. An event deleted elsewhere
// is presented as a new, unsaved one: if the panel still holds event 7, the answer has "eventId"
// null, "isNew" true and "hasUnsaved" true. A closed panel answers null for "isNew", "start",
// "end" and "problem", while "titleLength" and "allDay" are still taken from its draft.
QJsonObject panelDevState(const EventPanelState& panel, const CalendarState& calendar,
                          std::optional<int> dialogTitleLength, bool textFieldFocused)
{
    const bool closed = panel.status == PanelStatus::closed;
    const bool deletedElsewhere = panel.notice == PanelNotice::deletedElsewhere;
    const QJsonValue none;
    QJsonObject map;
    map.insert(QStringLiteral("panelStatus"), enumName(panel.status));
    map.insert(QStringLiteral("eventId"), panel.event && !deletedElsewhere ? QJsonValue(panel.event->id) : none);
    map.insert(QStringLiteral("isNew"), closed ? none : QJsonValue(!panel.event || deletedElsewhere));
    map.insert(QStringLiteral("hasUnsaved"), panel.hasUnsavedChanges() || deletedElsewhere);
    map.insert(QStringLiteral("titleLength"), int(panel.draft.title.size()));
    map.insert(QStringLiteral("start"), closed ? none : QJsonValue(devIsoText(panel.draft.start)));
    map.insert(QStringLiteral("end"), closed ? none : QJsonValue(devIsoText(panel.draft.end)));
    map.insert(QStringLiteral("allDay"), panel.draft.allDay);
    map.insert(QStringLiteral("notice"), panel.notice ? QJsonValue(enumName(*panel.notice)) : none);
    map.insert(QStringLiteral("saveFailed"), panel.saveFailed);
    std::optional<QString> problem;
    if (!closed) {
        // Validates the normalized draft, not the raw one, so a flaw that normalizing removes is
        // not reported. A closed panel is not validated at all.
        if (const std::optional<EventDraftProblem> found = validateDraft(panel.draft.normalized()))
            problem = enumName(*found);
    }
    map.insert(QStringLiteral("problem"), orNull(problem));
    map.insert(QStringLiteral("fieldsRevision"), panel.fieldsRevision);
    map.insert(QStringLiteral("outcome"), panel.outcome ? QJsonValue(enumName(*panel.outcome)) : none);
    map.insert(QStringLiteral("outcomeSerial"), panel.outcomeSerial);
    map.insert(QStringLiteral("inspectorOpen"), calendar.inspectorOpen);
    map.insert(QStringLiteral("selected"),
               calendar.selection ? QJsonValue(QJsonObject{{QStringLiteral("id"), calendar.selection->eventId},
                                                           {QStringLiteral("start"), devIsoText(calendar.selection->start)}})
                                  : none);
    // Carries the title's length, not its text: null means no dialog, 0 a dialog with an empty
    // title.
    map.insert(QStringLiteral("dialog"), dialogTitleLength ? QJsonValue(*dialogTitleLength) : none);
    map.insert(QStringLiteral("textFieldFocused"), textFieldFocused);
    return map;
}

QJsonObject panelDevState(CalendarWindow& window)
{
    // The dialog and the focus are looked up apart from the given window; only the panel and
    // calendar states come from it.
    const QvDialog* dialog = firstOpenDevDialog();
    const std::optional<int> dialogTitle = dialog ? std::optional<int>(int(dialog->title().size())) : std::nullopt;
    EventPanelHost* host = panelHostOf(window);
    // A window built without the panel shows it closed.
    const EventPanelState closed(window.calendar().state().today);
    return panelDevState(host ? host->controller().state() : closed, window.calendar().state(), dialogTitle,
                         hasEditableTextFocus());
}

QvDialog* firstOpenDevDialog()
{
    // The predicate admits visible QvDialog widgets only, which is what makes the static_cast
    // below valid. Loosening it would break that cast.
    const QList<QWidget*> dialogs =
        collectDevElements([](QWidget* w) { return w->isVisible() && qobject_cast<QvDialog*>(w) != nullptr; });
    return dialogs.isEmpty() ? nullptr : static_cast<QvDialog*>(dialogs.first());
}

HlcTimestamp simulatedRemoteClock(std::int64_t lastMillis, std::int64_t nowMillis)
{
    HlcTimestamp clock;
    // The result is strictly later than the record's clock, so the change wins whatever the
    // counter and node are. With last 5000: now 8000 gives 8000, now 5000 gives 5001, and now
    // 3000, a local clock running behind, also gives 5001.
    clock.millis = nowMillis > lastMillis ? nowMillis : lastMillis + 1;
    clock.counter = 0;
    clock.node = QString::fromLatin1(devRemoteNode);
    return clock;
}

nlohmann::json simulatedRemotePayload(const CalendarEvent& stored, const std::optional<nlohmann::json>& recordPayload,
                                      std::optional<int> shiftMinutes, const std::optional<QString>& title)
{
    // Starts from a copy of the record's payload so that fields not touched here survive. A
    // missing payload, or one that is not an object, starts as an empty object and then holds just
    // the keys set below.
    nlohmann::json payload = recordPayload && recordPayload->is_object() ? *recordPayload : nlohmann::json::object();
    if (title)
        payload["title"] = title->toStdString();
    // The shift may be negative, and both ends move by the same amount, so the duration stays:
    // 10:00 to 11:00 with 90 becomes 11:30 to 12:30. A shift of 0 still writes both times, taken
    // from the stored event and not from the record.
    if (shiftMinutes) {
        // Wall-clock minutes: a floating time has no daylight-saving gap to skip.
        const FloatingDuration shift = std::chrono::minutes(*shiftMinutes);
        CalendarEvent moved = stored;
        moved.start = addFloating(stored.start, shift);
        moved.end = addFloating(stored.end, shift);
        // Going through the backup format gives the times the same text form as that format
        // writes. The record is const, so reading a key from it requires the key to exist:
        // eventToBackupJson must write "startAt" and "endAt".
        const nlohmann::ordered_json record = eventToBackupJson(moved);
        payload["startAt"] = record["startAt"];
        payload["endAt"] = record["endAt"];
    }
    // Written even when neither title nor shift is given, and it replaces the update time in the
    // record's payload.
    payload["updatedAt"] = eventToBackupJson(stored)["updatedAt"];
    return payload;
}

QCoro::Task<QJsonObject> applySimulatedRemoteChange(std::shared_ptr<EventStore> store,
                                                    std::shared_ptr<EventSyncSource> source, int id, bool deleted,
                                                    std::optional<int> shiftMinutes, std::optional<QString> title)
{
    // The request names the event by its local id, but the sync source is keyed by uid, so the
    // event is loaded first. Throwing here comes before any write. Store and source are held by
    // value, which keeps them alive across the awaits.
    QCoro::Task<std::optional<CalendarEvent>> finding = findEventById(*store, id);
    const std::optional<CalendarEvent> stored = co_await finding;
    if (!stored)
        throw DevStateError("o compromisso não existe");
    QCoro::Task<std::optional<LocalSyncRecord>> reading = source->read(stored->uid);
    const std::optional<LocalSyncRecord> record = co_await reading;
    // An event without a sync record counts as last changed at 0, so the simulated clock simply
    // takes the current time.
    const std::int64_t last = record ? HlcTimestamp::parse(record->hlc).millis : 0;
    const QString hlc = simulatedRemoteClock(last, QDateTime::currentMSecsSinceEpoch()).toString();
    if (deleted) {
        // A deletion carries no payload, only the uid and the clock value; shift and title are not
        // used on this path.
        QCoro::Task<void> deleting = source->applyRemote(stored->uid, true, hlc, std::nullopt);
        co_await deleting;
        co_return QJsonObject{{QStringLiteral("deleted"), true}, {QStringLiteral("id"), id}};
    }
    const nlohmann::json payload =
        simulatedRemotePayload(*stored, record ? record->payload : std::nullopt, shiftMinutes, title);
    QCoro::Task<void> applying = source->applyRemote(stored->uid, false, hlc, payload);
    co_await applying;
    // Measured on the payload actually sent, and null when it has no text title. Converting back
    // to QString counts UTF-16 units as the panel's "titleLength" does: "olá" is 4 bytes in UTF-8
    // but has length 3.
    const auto titleText = payload.find("title");
    const QJsonValue titleLength = titleText != payload.end() && titleText->is_string()
        ? QJsonValue(int(QString::fromStdString(titleText->get<std::string>()).size()))
        : QJsonValue();
    co_return QJsonObject{{QStringLiteral("applied"), true}, {QStringLiteral("id"), id},
                          {QStringLiteral("titleLength"), titleLength}};
}

QJsonObject devClipboardState(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives null for both values, which keeps it apart from an empty
    // file with length 0 and 1 line.
    if (!file.open(QIODevice::ReadOnly))
        return {{QStringLiteral("length"), QJsonValue()}, {QStringLiteral("lines"), QJsonValue()}};
    const QString text = QString::fromUtf8(file.readAll());
    // Lines are newlines plus one: "a\nb" has length 3 and 2 lines, and "a\n" also counts 2
    // because of the empty last line.
    return {{QStringLiteral("length"), int(text.size())}, {QStringLiteral("lines"), int(text.count(QLatin1Char('\n'))) + 1}};
}

void registerPanelDevExtensions(DevExtensionRegistry& registry, PanelDevServices services)
{
    const Context context = std::make_shared<PanelDevServices>(std::move(services));
    // The outer lambda uses the registry by reference only during this call. The inner one is kept
    // by the registry, so it captures the context and the function pointer by value. It is no
    // coroutine itself: the handler's by-value parameters move into its own frame, so a suspended
    // handler does not depend on the lambda.
    const auto add = [&registry, context](const char* name, QCoro::Task<DevAnswer> (*handler)(Context, DevParams)) {
        registry.registerNamed(QLatin1String(name),
                               [context, handler](DevParams params) { return handler(context, std::move(params)); });
    };
    add("panel", &panelHandler);
    registerInputDevExtensions(registry); // "key", "type", "click"
    add("dialog", &dialogHandler);
    add("open", &openHandler);
    add("new", &newHandler);
    // Passes a function instead of a window, so the drag handler can ask for the current one; it
    // may be null at registration and change later.
    registerGridDragDevExtension(registry, [context] { return context->window(); });
    add("remote", &remoteHandler);
    add("clipboard", &clipboardHandler);
}

} // namespace orvanta
