/*
 * Asks logind for an inhibitor lock over D-Bus and turns to the desktop portal when the system
 * bus, the call or the returned descriptor fails. Each attempt takes a number that travels with
 * its asynchronous calls, and an answer counts only while that number is still current. An attempt
 * that succeeds leaves either an open descriptor or a portal request handle, and release gives up
 * both kinds. The caller's callback moves along this chain and gets an empty text, or the reasons
 * of both services.
 */
#include "host/linux/sleep_inhibitor.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace orvanta {

namespace {

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
const QString logindInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInterface = QStringLiteral("org.freedesktop.portal.Inhibit");
// Spoken at the handle the portal returns, not at portalPath: an inhibition is a request object of
// its own.
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

QString failureOf(const QDBusError& error)
{
    // An answer that carries no error but an invalid descriptor also ends here, and then reads "no
    // answer".
    return error.isValid() ? error.name() : QStringLiteral("no answer");
}

} // namespace

SystemSleepInhibitor::SystemSleepInhibitor(QDBusConnection systemBus, QDBusConnection sessionBus)
    : systemBus_(std::move(systemBus)), sessionBus_(std::move(sessionBus))
{
}

SystemSleepInhibitor::~SystemSleepInhibitor()
{
    // A portal inhibition ends by a call, so destroying the members alone would leave it standing
    // while the bus connection lives.
    release();
}

void SystemSleepInhibitor::acquire(const QString& reason, Done done)
{
    // The callbacks compare this copy with attempt_ as it is when the answer comes: acquire takes
    // 1, release makes it 2, and the answer to 1 is turned away.
    const quint64 attempt = ++attempt_;
    if (!systemBus_.isConnected()) {
        acquireFromPortal(attempt, reason, std::move(done), QStringLiteral("no system bus"));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(logindService, logindPath, logindInterface,
                                                       QStringLiteral("Inhibit"));
    call << QString::fromLatin1(what) << QString::fromLatin1(who) << reason << QString::fromLatin1(mode);
    auto* watcher = new QDBusPendingCallWatcher(systemBus_.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, attempt, reason, done = std::move(done)](QDBusPendingCallWatcher* finished) mutable {
                finished->deleteLater();
                const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
                if (attempt != attempt_)
                    return; // let go before it came: its descriptor closes with the reply
                if (reply.isError() || !reply.value().isValid()) {
                    acquireFromPortal(attempt, reason, std::move(done), failureOf(reply.error()));
                    return;
                }
                // The member shares the reply's descriptor, so it stays open after the watcher and
                // its reply are deleted.
                logindLock_ = reply.value();
                done(QString());
            });
}

void SystemSleepInhibitor::acquireFromPortal(quint64 attempt, const QString& reason, Done done,
                                             const QString& logindFailure)
{
    // Kept so that a double failure names both causes, as in "logind: no system bus; portal: no
    // session bus".
    const QString without = QStringLiteral("logind: ") + logindFailure;
    if (!sessionBus_.isConnected()) {
        done(without + QStringLiteral("; portal: no session bus"));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface,
                                                       QStringLiteral("Inhibit"));
    call << QString() << portalFlags << QVariantMap{{QStringLiteral("reason"), reason}};
    auto* watcher = new QDBusPendingCallWatcher(sessionBus_.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, attempt, without, done = std::move(done)](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                if (reply.isError()) {
                    if (attempt == attempt_)
                        done(without + QStringLiteral("; portal: ") + failureOf(reply.error()));
                    return;
                }
                // A granted request outlives its reply, unlike a descriptor, so a late one must be
                // closed explicitly.
                if (attempt != attempt_) {
                    closePortalRequest(reply.value().path()); // let go before it came
                    return;
                }
                portalHandle_ = reply.value().path();
                done(QString());
            });
}

void SystemSleepInhibitor::release()
{
    // Needed even when nothing is held yet: it makes the answer still on its way stale.
    ++attempt_;
    logindLock_ = QDBusUnixFileDescriptor(); // closing the descriptor ends logind's lock
    if (!portalHandle_.isEmpty()) {
        closePortalRequest(portalHandle_);
        portalHandle_.clear();
    }
}

void SystemSleepInhibitor::closePortalRequest(const QString& handle)
{
    const QDBusMessage close =
        QDBusMessage::createMethodCall(portalService, handle, requestInterface, QStringLiteral("Close"));
    sessionBus_.asyncCall(close);
}

} // namespace orvanta
