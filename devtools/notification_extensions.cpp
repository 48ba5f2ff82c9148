/*
 * Turns named developer requests into calls on the running notification service and answers them
 * with JSON. Registration puts the given service functions into one shared context, and a handler
 * asks it for the current service when the request comes in. Apart from the settings request, the
 * handlers work on the file-backed back-end, found directly or behind the timed service.
 * Parameters are checked before anything changes; then the change runs, follow-up work is awaited
 * where needed, and the state is read last so that the answer shows the result.
 */
#include "devtools/notification_extensions.h"

#include "reminders/file_notification_service.h"
#include "reminders/notification_service.h"
#include "reminders/notification_state.h"
#include "reminders/timed_notification_service.h"
#include "settings/dialog/settings_section.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <chrono>

namespace orvanta {

namespace {

using Context = std::shared_ptr<NotificationDevServices>;

const QString kNoBackend = QStringLiteral("sem o serviço de avisos de arquivo");
const QString kNoId = QStringLiteral("falta o id do aviso");

// An id is a whole number in decimal; any other text counts as absent.
std::optional<qint64> idParam(const DevParams& params)
{
    // toLongLong clears ok for empty text, stray characters and values beyond 64 bits. Testing ok
    // instead of the number matters because a failed conversion returns 0: "0" gives the id 0,
    // while "12x" gives none.
    bool ok = false;
    const qint64 id = params.value(QStringLiteral("id")).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

std::optional<NotificationPermissionStatus> permissionNamed(const QString& name)
{
    // Compares with the names enumName writes, so the spelling accepted here is the one the
    // answers use for "permission". The match is case-sensitive: "denied" is found, "Denied" is
    // not. A new enum value must be added to this list before it can be requested.
    for (const NotificationPermissionStatus status :
         {NotificationPermissionStatus::granted, NotificationPermissionStatus::denied,
          NotificationPermissionStatus::notAsked}) {
        if (enumName(status) == name)
            return status;
    }
    return std::nullopt;
}

std::shared_ptr<FileNotificationService> backendOf(const Context& context)
{
    // The lookup is repeated per request, and the shared pointer it returns keeps the back-end
    // alive while the calling coroutine is suspended.
    return findFileNotificationService(context->service());
}

QCoro::Task<DevAnswer> notificationsHandler(Context context, DevParams)
{
    const auto backend = backendOf(context);
    if (!backend)
        co_return devErrorAnswer(kNoBackend);
    co_return devJsonAnswer(notificationDevState(*backend, context->state()));
}

QCoro::Task<DevAnswer> replanHandler(Context context, DevParams)
{
    const auto backend = backendOf(context);
    if (!backend)
        co_return devErrorAnswer(kNoBackend);
    QElapsedTimer stopwatch;
    stopwatch.start();
    QCoro::Task<> replanning = context->replan();
    co_await std::move(replanning);
    // Read before the refresh starts, so "replanMs" covers the re-planning alone.
    const qint64 replanMs = stopwatch.elapsed();
    QCoro::Task<> refreshing = context->refresh();
    co_await std::move(refreshing);
    QJsonObject answer{{QStringLiteral("replanMs"), replanMs}};
    const QJsonObject state = notificationDevState(*backend, context->state());
    // The state's keys are laid beside "replanMs" at the top level. insert replaces, so a state
    // key of the same name would win.
    for (auto it = state.begin(); it != state.end(); ++it)
        answer.insert(it.key(), it.value());
    co_return devJsonAnswer(answer);
}

QCoro::Task<DevAnswer> notifyHandler(Context context, DevParams params)
{
    const auto backend = backendOf(context);
    if (!backend)
        co_return devErrorAnswer(kNoBackend);
    const std::optional<qint64> id = idParam(params);
    if (!id)
        co_return devErrorAnswer(kNoId);
    QCoro::Task<bool> delivering = deliverPendingNotification(backend, *id);
    if (!co_await std::move(delivering))
        co_return devErrorAnswer(QStringLiteral("o aviso %1 não está agendado").arg(*id));
    co_return devJsonAnswer(notificationDevState(*backend, context->state()));
}

QCoro::Task<DevAnswer> respondHandler(Context context, DevParams params)
{
    const auto backend = backendOf(context);
    if (!backend)
        co_return devErrorAnswer(kNoBackend);
    const std::optional<qint64> id = idParam(params);
    if (!id)
        co_return devErrorAnswer(kNoId);
    // Only the exact text "snooze" snoozes; a missing or different action counts as a plain tap.
    const bool snooze = params.value(QStringLiteral("action")) == QStringLiteral("snooze");
    // A successful call takes the notification out of the drawer, so a second request with the
    // same id gets the error answer unless it has been shown again.
    if (!simulateNotificationResponse(*backend, *id, snooze))
        co_return devErrorAnswer(QStringLiteral("o aviso %1 não está na gaveta").arg(*id));
    // The reminder system reacts to the response meanwhile.
    co_await QCoro::sleepFor(std::chrono::milliseconds(300));
    // Re-plan, refresh and frames all finish before the state and the panel are read; reading
    // earlier could answer with values from before the response.
    QCoro::Task<> replanning = context->replan();
    co_await std::move(replanning);
    QCoro::Task<> refreshing = context->refresh();
    co_await std::move(refreshing);
    QCoro::Task<> frames = pumpDevFrames();
    co_await std::move(frames);
    QJsonObject answer = notificationDevState(*backend, context->state());
    // The function itself may be unset, and calling an empty std::function throws, hence the test.
    // Unset and "no panel" both end as JSON null, so the "panel" key is present either way.
    const std::optional<QJsonObject> panel = context->panelState ? context->panelState() : std::nullopt;
    answer.insert(QStringLiteral("panel"), panel ? QJsonValue(*panel) : QJsonValue());
    co_return devJsonAnswer(answer);
}

QCoro::Task<DevAnswer> permissionHandler(Context context, DevParams params)
{
    const auto backend = backendOf(context);
    if (!backend)
        co_return devErrorAnswer(kNoBackend);
    const std::optional<NotificationPermissionStatus> status = permissionNamed(params.value(QStringLiteral("state")));
    if (!status)
        co_return devErrorAnswer(QStringLiteral("estado de permissão inválido: \"%1\" (granted, denied ou notAsked)")
                                     .arg(params.value(QStringLiteral("state"))));
    // The back-end changes first and the refresh follows, because "permission" and
    // "needsPermission" in the answer come from context->state(), not from the back-end.
    backend->setPermission(*status);
    QCoro::Task<> refreshing = context->refresh();
    co_await std::move(refreshing);
    co_return devJsonAnswer(notificationDevState(*backend, context->state()));
}

QCoro::Task<DevAnswer> tickHandler(Context context, DevParams)
{
    // showDue is called on the timed service, so a file-backed service registered directly gets
    // the error answer here, although the other notification handlers accept it.
    const auto timed = std::dynamic_pointer_cast<TimedNotificationService>(context->service());
    if (!timed)
        co_return devErrorAnswer(QStringLiteral("o serviço de avisos não tem o temporizador do app"));
    timed->showDue();
    const auto backend = FileNotificationService::behind(timed->presenter());
    if (!backend)
        throw std::logic_error("the due timer shows through no file-backed back-end");
    co_return devJsonAnswer(notificationDevState(*backend, context->state()));
}

QCoro::Task<DevAnswer> settingsHandler(Context context, DevParams params)
{
    if (!context->hasCalendarScreen())
        co_return devErrorAnswer(QStringLiteral("sem a tela do calendário"));
    // A name that is no section (also in another case) opens the first one.
    const SettingsSectionId section =
        settingsSectionByName(params.value(QStringLiteral("section"))).value_or(SettingsSectionId::appearance);
    context->openSettings(section);
    QCoro::Task<> frames = pumpDevFrames(16);
    co_await std::move(frames);
    // "opened" is also true for a dialog that was open before the request. "section" repeats the
    // resolved choice, so an unknown name comes back as the name of appearance.
    co_return devJsonAnswer({{QStringLiteral("opened"), context->openSettingsDialogs() > 0},
                             {QStringLiteral("section"), enumName(section)}});
}

} // namespace

std::shared_ptr<FileNotificationService> findFileNotificationService(const std::shared_ptr<NotificationService>& service)
{
    // A null service fails both casts and gives null, as does a service of another kind.
    if (auto file = std::dynamic_pointer_cast<FileNotificationService>(service))
        return file;
    if (const auto timed = std::dynamic_pointer_cast<TimedNotificationService>(service))
        return FileNotificationService::behind(timed->presenter());
    return nullptr;
}

QJsonObject notificationDevState(FileNotificationService& backend, const NotificationState& state)
{
    // The report is written, then read back as JSON. Text that does not parse to an object yields
    // an empty one, leaving "status" alone in the answer; a "status" key already in the report is
    // replaced.
    backend.write();
    QJsonObject answer = QJsonDocument::fromJson(backend.report()).object();
    answer.insert(QStringLiteral("status"),
                  QJsonObject{{QStringLiteral("remindHere"), state.remindHere},
                              {QStringLiteral("permission"), enumName(state.permission)},
                              {QStringLiteral("needsPermission"), state.needsPermission()},
                              {QStringLiteral("showsButtons"), state.showsButtons}});
    return answer;
}

QCoro::Task<bool> deliverPendingNotification(std::shared_ptr<FileNotificationService> backend, qint64 id)
{
    // Pending requests sit in one of two places. Without a timer the back-end holds and delivers
    // them itself; with one, the request is taken from the timer's list and shown directly.
    const auto timer = backend->timer();
    if (!timer)
        co_return backend->deliverPending(id);
    const QList<NotificationRequest> pending = timer->scheduled();
    const auto found = std::find_if(pending.begin(), pending.end(), [id](const NotificationRequest& r) { return r.id == id; });
    if (found == pending.end())
        co_return false;
    const NotificationRequest request = *found;
    // Cancelled before it is shown, so the timer does not fire the same request again when it
    // falls due. The result of showNow is not passed on: true means that the id was pending.
    QCoro::Task<> cancelling = timer->cancel(id);
    co_await std::move(cancelling);
    QCoro::Task<bool> showing = backend->showNow(request);
    co_await std::move(showing);
    co_return true;
}

bool simulateNotificationResponse(FileNotificationService& backend, qint64 id, bool snooze)
{
    const std::optional<NotificationRequest> shown = backend.takeShown(id);
    if (!shown)
        return false;
    NotificationResponse response;
    // For the payload "7", a snooze becomes the payload "snooze;7" under the Windows profile, but
    // the actionId "snooze" with the payload "7" elsewhere. A tap carries "7" under both and sets
    // no actionId.
    if (backend.profile() == DesktopReminderSystem::windows) {
        // Windows hands the action over as the arguments text alone.
        response.payload = snooze ? QStringLiteral("snooze;") + shown->payload : shown->payload;
    } else {
        if (snooze)
            response.actionId = QStringLiteral("snooze");
        response.payload = shown->payload;
    }
    backend.respond(response);
    return true;
}

void registerNotificationDevExtensions(DevExtensionRegistry& registry, NotificationDevServices services)
{
    // The handlers share this one context. Each takes the pointer by value, so its coroutine frame
    // keeps the services alive across suspensions.
    const Context context = std::make_shared<NotificationDevServices>(std::move(services));
    registry.registerNamed(QStringLiteral("notifications"), bindDevHandler(context, notificationsHandler));
    registry.registerNamed(QStringLiteral("replan"), bindDevHandler(context, replanHandler));
    registry.registerNamed(QStringLiteral("notify"), bindDevHandler(context, notifyHandler));
    registry.registerNamed(QStringLiteral("respond"), bindDevHandler(context, respondHandler));
    registry.registerNamed(QStringLiteral("permission"), bindDevHandler(context, permissionHandler));
    registry.registerNamed(QStringLiteral("tick"), bindDevHandler(context, tickHandler));
    registry.registerNamed(QStringLiteral("settings"), bindDevHandler(context, settingsHandler));
}

} // namespace orvanta
