/*
 * Answers portal and logind calls from plain in-memory state. A settings read looks up what the
 * test stored beforehand, while an inhibition is appended to `requests` along with what shows its
 * release: a pipe's reading end or a request object.
 */
#include "tests/host/host_dbus_fakes.h"

#include <QDBusMessage>
#include <poll.h>
#include <unistd.h>

namespace orvanta::testing {

QDBusVariant FakePortalSettings::Read(const QString& group, const QString& key)
{
    const auto it = values.constFind(group + QLatin1Char('/') + key);
    // Once the error reply is sent, Qt D-Bus ignores the slot's return value, so the empty variant
    // never reaches the caller.
    if (it == values.constEnd()) {
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such setting"));
        return {};
    }
    if (doubleWrapped)
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*it)));
    return QDBusVariant(*it);
}

FakeLoginManager::~FakeLoginManager()
{
    for (const Request& request : requests)
        ::close(request.readingEnd);
}

bool FakeLoginManager::held(std::size_t index) const
{
    // POLLHUP is reported without being asked for, and the zero timeout makes this a snapshot that
    // never blocks. An unknown index throws.
    pollfd watch {requests.at(index).readingEnd, POLLIN, 0};
    // Every writing end closed: the reading end hangs up.
    return ::poll(&watch, 1, 0) == 0 || !(watch.revents & POLLHUP);
}

QDBusUnixFileDescriptor FakeLoginManager::Inhibit(const QString& what, const QString& who, const QString& why,
                                                  const QString& mode)
{
    int ends[2] = {-1, -1};
    if (::pipe(ends) != 0)
        return {};
    requests.push_back({what, who, why, mode, ends[0]});
    // The answer carries a copy of the writing end; this one is closed at once.
    QDBusUnixFileDescriptor lock(ends[1]);
    ::close(ends[1]);
    return lock;
}

QDBusObjectPath FakePortalInhibit::Inhibit(const QString& window, uint flags, const QVariantMap& options)
{
    // Numbered before the push: the first handle ends in 1_1/t, the second in 1_2/t.
    const QString handle = QStringLiteral("/org/freedesktop/portal/desktop/request/1_%1/t").arg(requests.size() + 1);
    auto object = std::make_unique<FakePortalRequest>();
    connection_.registerObject(handle, object.get(), QDBusConnection::ExportAllSlots);
    // Moving the pointer leaves the registered object at its address.
    requests.push_back({window, flags, options, handle, std::move(object)});
    return QDBusObjectPath(handle);
}

} // namespace orvanta::testing
