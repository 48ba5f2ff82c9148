#pragma once
// "orvanta/clock": tells the application when the day changed (its own midnight timer), the
// clock was set (timerfd), the time zone changed (timedated and the local zone file) and the
// machine woke up (logind).
#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <memory>

class QFileSystemWatcher;

namespace orvanta {

class BinaryMessenger;
class ClockChangeDetector;
class MethodChannel;

class ClockChannel : public QObject {
    Q_OBJECT
public:
    ClockChannel(BinaryMessenger& messenger, QDBusConnection systemBus, QString localtimePath,
                 QObject* parent = nullptr);
    ~ClockChannel() override;

    const ClockChangeDetector& clockChangeDetector() const { return *detector_; }
    // Milliseconds until the midnight timer fires (just after the next local midnight).
    int midnightTimerRemaining() const { return midnight_.remainingTime(); }

    // Several notices of one zone change (timedated and the file watch) arrive close together
    // and are sent as one message after this quiet time.
    static constexpr int zoneCoalesceMs = 200;

private slots:
    void onTimedatePropertiesChanged(const QString& interface, const QVariantMap& changed,
                                     const QStringList& invalidated);
    void onPrepareForSleep(bool start);

private:
    void send(const char* method);
    void armMidnight();
    void noticeZoneChange();
    void checkLocaltimeFile();
    QByteArray localtimeSignature() const;

    std::unique_ptr<MethodChannel> channel_;
    QDBusConnection bus_;
    QString localtimePath_;
    QByteArray localtimeSignature_;
    QTimer midnight_;
    QTimer zoneQuiet_;
    std::unique_ptr<ClockChangeDetector> detector_;
    std::unique_ptr<QFileSystemWatcher> watcher_;
};

} // namespace orvanta
