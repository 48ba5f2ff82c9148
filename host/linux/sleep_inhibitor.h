#pragma once
// Keeps the machine from going to sleep, or taking its idle action, while long work runs:
// systemd-logind's inhibitor lock ("sleep:idle" in block mode, held as long as the descriptor it
// hands out stays open), else the desktop portal's inhibition of suspend and idle. Every bus call
// is asynchronous: the UI thread never waits for a service.
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>
#include <functional>

namespace orvanta {

class SleepInhibitor {
public:
    // Told an empty text once the lock is held, else why none could be had.
    using Done = std::function<void(const QString& failure)>;

    virtual ~SleepInhibitor() = default;
    // Takes the lock, giving the system `reason`; `done` runs later, from the event loop.
    virtual void acquire(const QString& reason, Done done) = 0;
    // Lets the lock go; a lock still being taken is let go as soon as it comes, and its `done`
    // never runs.
    virtual void release() = 0;
};

class SystemSleepInhibitor final : public QObject, public SleepInhibitor {
    Q_OBJECT
public:
    // What logind and the portal are told, besides the reason.
    static constexpr const char* what = "sleep:idle";
    static constexpr const char* who = "Orvanta";
    static constexpr const char* mode = "block";
    // The portal's flags: suspend (4) and idle (8).
    static constexpr quint32 portalFlags = 4 | 8;
    // A service that has not answered by then is taken as absent: the long work waits for this
    // answer before it starts, and a bus service answers in milliseconds.
    static constexpr int callTimeoutMs = 5000;

    // logind on `systemBus`, the portal on `sessionBus`; either may be unconnected.
    SystemSleepInhibitor(QDBusConnection systemBus, QDBusConnection sessionBus);
    ~SystemSleepInhibitor() override;

    void acquire(const QString& reason, Done done) override;
    void release() override;

private:
    void acquireFromPortal(quint64 attempt, const QString& reason, Done done, const QString& logindFailure);
    void closePortalRequest(const QString& handle);

    QDBusConnection systemBus_;
    QDBusConnection sessionBus_;
    QDBusUnixFileDescriptor logindLock_;
    QString portalHandle_;
    // Raised by every acquire and release: an answer to an earlier attempt is let go at once.
    quint64 attempt_ = 0;
};

} // namespace orvanta
