/*
 * Stands in for a system's notification service by keeping scheduled, shown and cancelled
 * notifications in memory and mirroring them to a JSON file. Requests enter through schedule() and
 * showNow(), or through the Presenter when a timed service does the scheduling; both paths end in
 * recordShown(). Changes to the state call changed(), which queues one write() per turn of the
 * event loop, and write() stores what report() builds. The permission in that file is read back by
 * the next instance. Queued and suspended work checks the shared alive_ flag before touching the
 * object.
 */
#include "reminders/file_notification_service.h"

#include "app/clock/time_zone_source.h"
#include "reminders/notification_payload.h"
#include "reminders/reminders_log.h"
#include "reminders/timed_notification_service.h"

#include <QDateTime>
#include <algorithm>
#include <QFile>
#include <QTimeZone>
#include <QTimer>
#include <nlohmann/json.hpp>

namespace orvanta {

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// The fire time's wall clock read in `zone`, as a UTC instant; a zone the database lacks reads
// as local time.
Json instantOf(const NotificationRequest& request, const QString& zone)
{
    // The zone is empty until prepareTimeZone() has had an answer, so until then the report has
    // null here.
    if (zone.isEmpty() || !request.fireAt)
        return nullptr;
    const FloatingFields f = fieldsOf(*request.fireAt);
    const QTimeZone timeZone(zone.toUtf8());
    const QDateTime local(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second),
                          timeZone.isValid() ? timeZone : QTimeZone::systemTimeZone());
    if (!local.isValid())
        return nullptr;
    return utf8(local.toUTC().toString(Qt::ISODate));
}

// Lists the calendar fields a repeating request has to match, so a daily one carries just the time
// of day and a monthly one adds the day. The request must have a fire time; requestJson() checks
// that before calling.
Json componentsOf(const NotificationRequest& request)
{
    const FloatingFields f = fieldsOf(*request.fireAt);
    Json out = Json::object();
    switch (request.repeat) {
    case PlannedRepeat::none:
        out["year"] = f.year;
        out["month"] = f.month;
        out["day"] = f.day;
        break;
    case PlannedRepeat::weekly:
        // The source counts Sunday as 7, so 7 % 7 + 1 gives 1, while Monday goes from 1 to 2 and
        // Saturday from 6 to 7.
        out["weekday"] = f.weekday % 7 + 1; // counted from 1 = Sunday
        break;
    case PlannedRepeat::monthly:
        out["day"] = f.day;
        break;
    case PlannedRepeat::yearly:
        out["month"] = f.month;
        out["day"] = f.day;
        break;
    case PlannedRepeat::daily:
        break;
    }
    out["hour"] = f.hour;
    out["minute"] = f.minute;
    out["second"] = f.second;
    out["repeats"] = request.repeat != PlannedRepeat::none;
    return out;
}

// Describes the snooze button in a different shape for each profile. Under Windows the payload
// travels inside the button's arguments, after "snooze;".
Json buttonOf(const NotificationRequest& request, DesktopReminderSystem profile)
{
    Json button = Json::object();
    switch (profile) {
    case DesktopReminderSystem::macos:
        button["category"] = "event";
        button["id"] = "snooze";
        button["label"] = utf8(request.actions.snooze);
        break;
    case DesktopReminderSystem::windows:
        button["label"] = utf8(request.actions.snooze);
        button["arguments"] = utf8(QStringLiteral("snooze;") + request.payload);
        break;
    case DesktopReminderSystem::linux:
        button["key"] = "snooze";
        button["label"] = utf8(request.actions.snooze);
        break;
    }
    return button;
}

Json requestJson(const NotificationRequest& request, DesktopReminderSystem profile, const QString& zone)
{
    Json out = Json::object();
    out["id"] = request.id;
    out["slot"] = isPlannerNotificationId(request.id) ? Json(notificationSlot(request.id)) : Json(nullptr);
    const std::optional<NotificationPayload> payload = parseNotificationPayload(request.payload);
    // This points into payload, which therefore has to stay alive until the event id has been
    // read. A payload that does not parse, or is of another kind, gives a null eventId.
    const auto* reminder = payload ? std::get_if<EventReminderPayload>(&*payload) : nullptr;
    out["eventId"] = reminder ? Json(reminder->eventId) : Json(nullptr);
    out["title"] = utf8(request.title);
    out["body"] = utf8(request.body);
    out["payload"] = utf8(request.payload);
    out["wall"] = request.fireAt ? Json(utf8(floatingIsoText(*request.fireAt))) : Json(nullptr);
    out["instant"] = instantOf(request, zone);
    out["repeat"] = utf8(enumName(request.repeat));
    if (profile == DesktopReminderSystem::macos && request.fireAt)
        out["components"] = componentsOf(request);
    out["buttons"] = Json::array({buttonOf(request, profile)});
    return out;
}

// Recovers the permission from the report an earlier run left at this path. A missing file, broken
// JSON or an unknown name all read as notAsked.
NotificationPermissionStatus storedPermission(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return NotificationPermissionStatus::notAsked;
    // With exceptions turned off, a parse error gives a discarded value, which is_object() then
    // rejects. The contains() test must stay ahead of the lookup, because indexing a const object
    // with a missing key is undefined.
    const Json report = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (!report.is_object() || !report.contains("permission") || !report["permission"].is_string())
        return NotificationPermissionStatus::notAsked;
    return notificationPermissionByName(QString::fromStdString(report["permission"].get<std::string>()))
        .value_or(NotificationPermissionStatus::notAsked);
}

} // namespace

// The show-only face the timed service drives under the Linux profile.
class FileNotificationService::Presenter final : public NotificationPresenter {
public:
    // The shared pointer keeps the service alive as long as its presenter. The service in turn
    // holds the timed service weakly, so it does not keep its own wrapper alive.
    explicit Presenter(std::shared_ptr<FileNotificationService> owner) : keep_(owner), owner_(*owner) {}
    std::shared_ptr<FileNotificationService> owner() const { return keep_; }
    QCoro::Task<> start() override { co_return; }
    QCoro::Task<> show(NotificationRequest request) override
    {
        // show() has no result to return, so a refusal reaches the awaiting caller as an
        // exception, after it has been counted.
        if (owner_.refuses()) {
            ++owner_.refused_;
            owner_.changed();
            throw std::runtime_error("notifications are not allowed");
        }
        owner_.recordShown(request);
        co_return;
    }
    QCoro::Task<> remove(NotificationId id) override
    {
        owner_.shown_.removeIf([id](const NotificationRequest& r) { return r.id == id; });
        owner_.changed();
        co_return;
    }
    QList<DeliveredNotification> delivered() const override
    {
        QList<DeliveredNotification> out;
        for (const NotificationRequest& r : owner_.shown_)
            out << DeliveredNotification{r.id, r.payload};
        return out;
    }
    NotificationResponseStream& responses() override { return owner_.responses_; }
    bool showsButtons() const override { return true; }
    QCoro::Task<NotificationPermissionStatus> permissionStatus(bool asked) override
    {
        co_return co_await owner_.permissionStatus(asked);
    }
    QCoro::Task<bool> requestPermission() override { co_return co_await owner_.requestPermission(); }
    QCoro::Task<> openSystemSettings() override { co_await owner_.openSystemSettings(); }
    std::optional<NotificationRequest> shownWithPayload(const QString& payload) const override
    {
        for (const NotificationRequest& r : owner_.shown_) {
            if (r.payload == payload)
                return r;
        }
        return std::nullopt;
    }

private:
    std::shared_ptr<FileNotificationService> keep_;
    FileNotificationService& owner_;
};

// Takes up the permission stored by the previous run and listens for new planning outcomes, which
// are part of the report. permission_ is initialised from reportPath_, so reportPath_ must stay
// declared before it.
FileNotificationService::FileNotificationService(QString reportPath, std::shared_ptr<ReminderEnvironment> environment,
                                                 std::shared_ptr<TimeZoneSource> zones)
    : reportPath_(std::move(reportPath)),
      environment_(std::move(environment)),
      zones_(std::move(zones)),
      permission_(storedPermission(reportPath_))
{
    const std::weak_ptr<bool> alive = alive_;
    outcomeListener_ = environment_->addOutcomeListener([this, alive] {
        if (const auto a = alive.lock(); a && *a)
            changed();
    });
}

// Sets the flag to false as well as releasing it, because a suspended prepareTimeZone() holds a
// strong copy and a weak pointer alone would still lock. A write still queued at this point does
// nothing.
FileNotificationService::~FileNotificationService()
{
    *alive_ = false;
    if (outcomeListener_)
        environment_->removeOutcomeListener(*outcomeListener_);
}

std::shared_ptr<NotificationPresenter> FileNotificationService::presenter()
{
    return std::make_shared<Presenter>(shared_from_this());
}

void FileNotificationService::wrapIn(std::weak_ptr<TimedNotificationService> timer)
{
    timer_ = std::move(timer);
}

// Refusal exists only under the macOS profile, where notAsked blocks just as denied does.
bool FileNotificationService::refuses() const
{
    return environment_->system() == DesktopReminderSystem::macos && permission_ != NotificationPermissionStatus::granted;
}

QCoro::Task<> FileNotificationService::ensureStarted()
{
    static bool started = false; // one initialisation per process, whichever back-end
    // The flag is shared by all instances, so the start is counted on the first call only, while
    // each call still marks the report as changed.
    if (!std::exchange(started, true))
        ++notificationBackendCounters().starts;
    changed();
    co_return;
}

QCoro::Task<> FileNotificationService::prepareTimeZone()
{
    // Both copies live in the coroutine, since the service may be destroyed while the zone is
    // being looked up. After the await no member may be touched until the flag has been checked.
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<TimeZoneSource> zones = zones_;
    try {
        const QString name = co_await zones->zoneName();
        if (!*alive)
            co_return;
        zone_ = name;
        changed();
    } catch (...) {
        qCWarning(lcReminders).noquote() << QStringLiteral("avisos de prova: o fuso não respondeu: ")
                + backendErrorType(std::current_exception());
    }
}

// A request without a fire time is shown at once and not stored. Everything in scheduled_
// therefore has a fire time, which the sorting in report() relies on. A refused request leaves an
// earlier one with the same id pending.
QCoro::Task<> FileNotificationService::schedule(NotificationRequest request)
{
    if (!request.fireAt) {
        QCoro::Task<bool> showing = showNow(std::move(request));
        co_await std::move(showing);
        co_return;
    }
    if (refuses()) {
        ++refused_;
    } else {
        // The id is copied first because the request is moved from in the next call. An existing
        // entry with this id is replaced.
        const NotificationId id = request.id;
        scheduled_.insert_or_assign(id, std::move(request));
    }
    changed();
}

QCoro::Task<bool> FileNotificationService::showNow(NotificationRequest request)
{
    if (refuses()) {
        ++refused_;
        changed();
        co_return false;
    }
    recordShown(request);
    co_return true;
}

bool FileNotificationService::deliverPending(NotificationId id)
{
    const auto found = scheduled_.find(id);
    if (found == scheduled_.end())
        return false;
    // Copied because erasing a one-time request invalidates the iterator. A repeating request
    // stays with its fire time unchanged.
    const NotificationRequest request = found->second;
    if (request.repeat == PlannedRepeat::none)
        scheduled_.erase(found);
    recordShown(request);
    return true;
}

// Removes the notification without recording a cancellation, so the cancelled list and its count
// stay as they were.
std::optional<NotificationRequest> FileNotificationService::takeShown(NotificationId id)
{
    const auto found = std::find_if(shown_.begin(), shown_.end(), [id](const NotificationRequest& r) { return r.id == id; });
    if (found == shown_.end())
        return std::nullopt;
    NotificationRequest request = *found;
    shown_.erase(found);
    changed();
    return request;
}

// Pending and shown notifications are left alone; the new status affects later requests and the
// next report.
void FileNotificationService::setPermission(NotificationPermissionStatus status)
{
    permission_ = status;
    changed();
}

std::shared_ptr<FileNotificationService> FileNotificationService::behind(const NotificationPresenter* presenter)
{
    // The cast gives null for a null pointer as well as for a presenter of another class.
    const auto* ours = dynamic_cast<const Presenter*>(presenter);
    return ours ? ours->owner() : nullptr;
}

void FileNotificationService::recordShown(const NotificationRequest& request)
{
    // One entry is kept per id, and the newest goes to the end. Showing id 7 twice leaves one
    // entry but raises presented_ by 2.
    shown_.removeIf([&](const NotificationRequest& r) { return r.id == request.id; });
    shown_ << request;
    ++presented_;
    changed();
}

QCoro::Task<> FileNotificationService::cancel(NotificationId id)
{
    scheduled_.erase(id);
    // Under the Windows profile a cancelled notification stays in the shown list; delivered()
    // reports nothing there either. The id is recorded even if nothing was pending or shown.
    if (environment_->system() != DesktopReminderSystem::windows)
        shown_.removeIf([id](const NotificationRequest& r) { return r.id == id; });
    cancelled_ << id;
    changed();
    co_return;
}

QCoro::Task<QSet<NotificationId>> FileNotificationService::pendingIds()
{
    QSet<NotificationId> ids;
    for (const auto& [id, request] : scheduled_)
        ids.insert(id);
    co_return ids;
}

QCoro::Task<QList<DeliveredNotification>> FileNotificationService::delivered()
{
    QList<DeliveredNotification> out;
    if (environment_->system() == DesktopReminderSystem::windows)
        co_return out;
    for (const NotificationRequest& r : std::as_const(shown_))
        out << DeliveredNotification{r.id, r.payload};
    co_return out;
}

QCoro::Task<std::optional<NotificationResponse>> FileNotificationService::launchResponse()
{
    co_return std::nullopt;
}

QCoro::Task<NotificationPermissionStatus> FileNotificationService::permissionStatus(bool asked)
{
    // When the caller says it has already asked but no answer is stored, the answer is denied.
    // permission_ itself stays notAsked, so a later requestPermission() can still grant it.
    if (permission_ == NotificationPermissionStatus::notAsked && asked)
        co_return NotificationPermissionStatus::denied;
    co_return permission_;
}

QCoro::Task<bool> FileNotificationService::requestPermission()
{
    ++prompts_;
    ++notificationBackendCounters().permissionRequests;
    // Only an unanswered permission turns into a grant; a denied one stays denied however often it
    // is requested, though each request is counted.
    if (permission_ == NotificationPermissionStatus::notAsked)
        permission_ = NotificationPermissionStatus::granted;
    changed();
    co_return permission_ == NotificationPermissionStatus::granted;
}

QCoro::Task<> FileNotificationService::openSystemSettings()
{
    ++settingsOpened_;
    changed();
    co_return;
}

QCoro::Task<> FileNotificationService::restore(NotificationResponse)
{
    co_return; // nothing here takes a notification away on its own
}

// Builds the whole state as indented JSON, with keys in the order they are added. The prompts and
// other "dev" figures belong to this instance, while the "plugin" figures come from the shared
// counters.
QByteArray FileNotificationService::report() const
{
    const DesktopReminderSystem profile = environment_->system();
    Json out = Json::object();
    out["profile"] = utf8(enumName(profile));
    out["zone"] = utf8(zone_);
    out["permission"] = utf8(enumName(permission_));
    out["plugin"] = Json{{"starts", notificationBackendCounters().starts},
                         {"permissionRequests", notificationBackendCounters().permissionRequests}};
    out["dev"] = Json{{"prompts", prompts_},
                      {"settingsOpened", settingsOpened_},
                      {"refused", refused_},
                      {"presented", presented_},
                      {"cancelled", cancelled_.size()}};
    if (const std::optional<ReplanOutcome>& outcome = environment_->outcome()) {
        out["outcome"] = Json{{"planned", outcome->planned},
                              {"notScheduled", outcome->notScheduled},
                              {"truncated", outcome->truncated},
                              {"coveredUntil", outcome->coveredUntil ? Json(utf8(floatingIsoText(*outcome->coveredUntil)))
                                                                     : Json(nullptr)},
                              {"failed", outcome->failed}};
    } else {
        out["outcome"] = nullptr;
    }
    QList<NotificationRequest> scheduled;
    // When a timed service wraps this one, its list is reported and scheduled_ is ignored.
    if (const auto timer = timer_.lock()) {
        scheduled = timer->scheduled();
    } else {
        for (const auto& [id, request] : scheduled_)
            scheduled << request;
        // The map yields requests by id, so the stable sort leaves those with equal fire times in
        // id order.
        std::stable_sort(scheduled.begin(), scheduled.end(), [](const auto& a, const auto& b) {
            return *a.fireAt < *b.fireAt;
        });
    }
    out["scheduled"] = Json::array();
    for (const NotificationRequest& r : std::as_const(scheduled))
        out["scheduled"].push_back(requestJson(r, profile, zone_));
    out["shown"] = Json::array();
    for (const NotificationRequest& r : shown_)
        out["shown"].push_back(requestJson(r, profile, zone_));
    out["cancelledLast"] = Json::array();
    // Starts at the last kCancelledShown entries: with 55 cancellations it lists indexes 15 to 54,
    // and with 10 the negative start is raised to 0.
    for (qsizetype i = std::max<qsizetype>(0, cancelled_.size() - kCancelledShown); i < cancelled_.size(); ++i)
        out["cancelledLast"].push_back(cancelled_[i]);
    return QByteArray::fromStdString(out.dump(2));
}

// The first call in a turn queues the write, and further calls return early until write() clears
// the flag. The zero timer runs from the event loop, so the write sees the state after the whole
// turn.
void FileNotificationService::changed()
{
    if (std::exchange(writePending_, true))
        return;
    const std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, [this, alive] {
        if (const auto a = alive.lock(); a && *a)
            write();
    });
}

void FileNotificationService::write()
{
    // Cleared before anything can fail; otherwise one failed write would stop changed() from
    // queuing another.
    writePending_ = false;
    try {
        QFile file(reportPath_);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error(file.errorString().toStdString());
        const QByteArray bytes = report();
        // QFile buffers its output, so a full disk may show up only at flush(). Failures are
        // logged and go no further, which keeps exceptions out of the timer callback.
        if (file.write(bytes) != bytes.size() || !file.flush())
            throw std::runtime_error(file.errorString().toStdString());
    } catch (...) {
        qCWarning(lcReminders).noquote() << QStringLiteral("avisos de prova: o arquivo não foi gravado: ")
                + backendErrorType(std::current_exception());
    }
}

} // namespace orvanta
