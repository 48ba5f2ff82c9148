/*
 * Shows, replaces and closes desktop notifications through D-Bus calls, and turns the server's
 * signals into responses. start() loads the texts and asks what the server supports; show() builds
 * its actions and body from those answers, so buttons and labels appear only once start() has
 * finished. Two hashes mirror each other: shown_ leads from the application's id to the server's,
 * and byServerId_ leads back, which is how signals are matched. Code that touches members after a
 * wait first checks the shared alive_ flag, since the object may have been destroyed meanwhile.
 */
#include "reminders/linux_notification_service.h"

#include "reminders/reminders_log.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

namespace orvanta {

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// Sent to the server as the button's key; it comes back in ActionInvoked and becomes the
// response's actionId unchanged.
const QString kSnoozeAction = QStringLiteral("snooze");
const QString kDefaultAction = QStringLiteral("default");
// A server that answers nothing must not hold up the start-up for QtDBus's 25 s.
constexpr int kCallTimeoutMs = 5000;

QDBusMessage serverCall(const QString& method)
{
    return QDBusMessage::createMethodCall(LinuxNotificationService::kServerName, LinuxNotificationService::kServerPath,
                                          kInterface, method);
}

// Waits for the answer of `message`; an error answer becomes a NotificationServerError.
QCoro::Task<QDBusMessage> callServer(QDBusConnection bus, QDBusMessage message)
{
    // A missing bus is reported with the same exception type as a server error, so callers need
    // one path for both: show() passes it on, while start() and remove() log it.
    if (!bus.isConnected())
        throw NotificationServerError(QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
                                      QStringLiteral("no session bus"));
    QDBusPendingCall call = bus.asyncCall(message, kCallTimeoutMs);
    // A timeout also arrives as an error message, so the single type check below covers it.
    const QDBusMessage reply = co_await call;
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw NotificationServerError(reply.errorName(), reply.errorMessage());
    co_return reply;
}

} // namespace

// The slots are matched by their text at run time, so a change to a slot's parameters must be
// repeated here and in the destructor, or the signal no longer arrives.
LinuxNotificationService::LinuxNotificationService(QDBusConnection bus, TextsProvider texts, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), texts_(std::move(texts))
{
    // Naming the server's well-known name makes QtDBus deliver only signals sent by its current
    // owner: another program on the bus cannot press our buttons.
    bus_.connect(kServerName, kServerPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(onActionInvoked(uint, QString)));
    bus_.connect(kServerName, kServerPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(onNotificationClosed(uint, uint)));
    bus_.connect(kServerName, kServerPath, kInterface, QStringLiteral("ActivationToken"), this,
                 SLOT(onActivationToken(uint, QString)));
}

// Clearing the flag makes suspended coroutines return instead of using the destroyed object. They
// hold their own shared_ptr to it, so the flag outlives the members.
LinuxNotificationService::~LinuxNotificationService()
{
    *alive_ = false;
    bus_.disconnect(kServerName, kServerPath, kInterface, QStringLiteral("ActionInvoked"), this,
                    SLOT(onActionInvoked(uint, QString)));
    bus_.disconnect(kServerName, kServerPath, kInterface, QStringLiteral("NotificationClosed"), this,
                    SLOT(onNotificationClosed(uint, uint)));
    bus_.disconnect(kServerName, kServerPath, kInterface, QStringLiteral("ActivationToken"), this,
                    SLOT(onActivationToken(uint, QString)));
}

// started_ is set before the first wait, so a second call made meanwhile returns at once without
// waiting for the first. An exception from the texts provider reaches the caller; a failed
// capabilities query is only logged.
QCoro::Task<> LinuxNotificationService::start()
{
    if (started_)
        co_return;
    started_ = true;
    const std::shared_ptr<bool> alive = alive_;
    if (texts_) {
        QCoro::Task<LinuxNotificationTexts> loading = texts_();
        LinuxNotificationTexts texts = co_await std::move(loading);
        if (!*alive)
            co_return;
        loadedTexts_ = std::move(texts);
    }
    // Stays empty when the query fails, which leaves both actions and markup switched off.
    QStringList capabilities;
    try {
        QCoro::Task<QDBusMessage> asking = callServer(bus_, serverCall(QStringLiteral("GetCapabilities")));
        const QDBusMessage reply = co_await std::move(asking);
        if (!reply.arguments().isEmpty())
            capabilities = reply.arguments().constFirst().toStringList();
    } catch (...) {
        qCWarning(lcReminders).noquote() << QStringLiteral("avisos: o servidor de notificações não respondeu: ")
                + backendErrorType(std::current_exception());
    }
    if (!*alive)
        co_return;
    capabilities_ = capabilities;
    // An answer of "actions" and "body" gives actions_ true and markup_ false: show() then adds
    // the buttons and sends the body unescaped.
    actions_ = capabilities.contains(QStringLiteral("actions"));
    markup_ = capabilities.contains(QStringLiteral("body-markup"));
}

// The hashes change only after the server has answered with a usable id, so a failed call leaves
// the previous entry as it was.
QCoro::Task<> LinuxNotificationService::show(NotificationRequest request)
{
    const std::shared_ptr<bool> alive = alive_;
    const auto previous = shown_.constFind(request.id);
    // Zero asks for a new notification, any other value for a replacement. The number is copied
    // out before the wait because signals handled meanwhile may alter the hash and invalidate the
    // iterator.
    const uint replaces = previous == shown_.constEnd() ? 0u : previous->serverId;
    QStringList actions;
    if (actions_) {
        // The list alternates key and label, so each pair must stay together and in this order.
        actions << kDefaultAction << loadedTexts_.openLabel;
        actions << kSnoozeAction << request.actions.snooze;
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), kDesktopEntry);
    // A server that reads markup would otherwise take an event's "<" or "&" as markup.
    const QString body = markup_ ? request.body.toHtmlEscaped() : request.body;
    QDBusMessage message = serverCall(QStringLiteral("Notify"));
    // The order and D-Bus types must match Notify's signature: the replaced id is a uint and the
    // timeout an int32, where -1 leaves the expiry to the server.
    message << loadedTexts_.appName << replaces << kIconName << request.title << body << actions << hints
            << qint32(-1);
    QCoro::Task<QDBusMessage> notifying = callServer(bus_, message);
    const QDBusMessage reply = co_await std::move(notifying);
    if (!*alive)
        co_return;
    const QList<QVariant> arguments = reply.arguments();
    if (arguments.isEmpty() || !arguments.constFirst().canConvert<uint>())
        throw NotificationServerError(QStringLiteral("org.freedesktop.DBus.Error.InvalidSignature"),
                                      QStringLiteral("Notify answered no id"));
    const uint serverId = arguments.constFirst().toUInt();
    // The server may answer with another id than the one to be replaced. If 12 was sent and 15
    // came back, the entry for 12 is dropped here and the inserts below record 15.
    if (replaces != 0 && replaces != serverId)
        byServerId_.remove(replaces);
    // If request 5 was recorded under server id 12 and request 8 now receives 12, request 5 leaves
    // shown_ before the reverse entry is overwritten with 8.
    if (const auto other = byServerId_.constFind(serverId); other != byServerId_.constEnd() && *other != request.id)
        shown_.remove(*other); // the server reused the id of one it has closed
    shown_.insert(request.id, Shown{serverId, request.payload});
    byServerId_.insert(serverId, request.id);
    lastShown_.insert(request.id, std::move(request));
}

// Forgets the notification before asking the server, so it leaves delivered() at once even if the
// call fails, and the NotificationClosed signal that follows finds nothing to do. A failure is
// logged, not thrown.
QCoro::Task<> LinuxNotificationService::remove(NotificationId id)
{
    const auto found = shown_.constFind(id);
    if (found == shown_.constEnd())
        co_return; // never ours to close
    // Copied because forgetServerId() erases the entry that found points to.
    const uint serverId = found->serverId;
    forgetServerId(serverId);
    QDBusMessage message = serverCall(QStringLiteral("CloseNotification"));
    message << serverId;
    try {
        QCoro::Task<QDBusMessage> closing = callServer(bus_, message);
        co_await std::move(closing);
    } catch (...) {
        qCWarning(lcReminders).noquote() << QStringLiteral("avisos: falha ao tirar %1: ").arg(id)
                + backendErrorType(std::current_exception());
    }
}

QList<DeliveredNotification> LinuxNotificationService::delivered() const
{
    QList<DeliveredNotification> out;
    out.reserve(shown_.size());
    for (auto it = shown_.cbegin(); it != shown_.cend(); ++it)
        out << DeliveredNotification{it.key(), it->payload};
    // QHash iterates in no fixed order; sorting by id makes the result repeatable.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return out;
}

// Searches lastShown_ rather than shown_, so a notification that has already been closed is still
// found.
std::optional<NotificationRequest> LinuxNotificationService::shownWithPayload(const QString& payload) const
{
    for (const NotificationRequest& request : lastShown_) {
        if (request.payload == payload)
            return request;
    }
    return std::nullopt;
}

void LinuxNotificationService::onActivationToken(uint serverId, const QString& token)
{
    // Sent just before the action: on Wayland the window may take the focus only with it. The
    // toolkit reads it from the environment when the window asks to be activated.
    if (!byServerId_.contains(serverId) || token.isEmpty() || token.size() > 256)
        return;
    // Only 0x21 to 0x7e pass, printable ASCII without the space, so toLatin1() below loses
    // nothing.
    for (const QChar c : token) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return;
    }
    qputenv("XDG_ACTIVATION_TOKEN", token.toLatin1());
}

// Leaves both hashes alone: the entry goes when the server reports the notification closed.
void LinuxNotificationService::onActionInvoked(uint serverId, const QString& action)
{
    const auto found = byServerId_.constFind(serverId);
    if (found == byServerId_.constEnd())
        return; // another application's notification
    const QString payload = shown_.value(*found).payload;
    NotificationResponse response;
    // A click on the notification itself is the plain tap.
    if (action != kDefaultAction)
        response.actionId = action;
    response.payload = payload;
    responses_.add(response);
}

void LinuxNotificationService::onNotificationClosed(uint serverId, uint)
{
    // Expired, dismissed or closed: the server no longer shows it, whatever the reason.
    forgetServerId(serverId);
}

void LinuxNotificationService::forgetServerId(uint serverId)
{
    const auto found = byServerId_.constFind(serverId);
    if (found == byServerId_.constEnd())
        return;
    // Must come before the erase, because *found refers to the value stored in the entry being
    // erased.
    shown_.remove(*found);
    byServerId_.erase(found);
}

} // namespace orvanta
