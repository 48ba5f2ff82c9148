/*
 * Four sources feed this channel: the midnight timer, the clock detector, notices of a new time
 * zone and logind's sleep signal. Each ends in a message without arguments, followed by a new
 * armMidnight, because each of these events can make the delay still running wrong. Zone changes
 * come in by two ways, D-Bus and the watched zone file, which meet in noticeZoneChange and leave
 * as one message once zoneQuiet_ runs out.
 */
#include "host/linux/channel_clock.h"

#include "engine/method_channel.h"
#include "host/linux/clock_signals.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <ctime>

namespace orvanta {

namespace {

const QString timedateService = QStringLiteral("org.freedesktop.timedate1");
const QString timedatePath = QStringLiteral("/org/freedesktop/timedate1");
const QString loginService = QStringLiteral("org.freedesktop.login1");
const QString loginPath = QStringLiteral("/org/freedesktop/login1");
const QString loginManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// A moment after midnight, so the day has surely changed when the application looks.
constexpr qint64 afterMidnightMs = 1000;

} // namespace

ClockChannel::ClockChannel(BinaryMessenger& messenger, QDBusConnection systemBus, QString localtimePath,
                           QObject* parent)
    : QObject(parent),
      channel_(std::make_unique<MethodChannel>(messenger, "orvanta/clock")),
      bus_(systemBus),
      localtimePath_(std::move(localtimePath)),
      detector_(std::make_unique<ClockChangeDetector>())
{
    // Only host-to-application calls travel here; the application's calls are not known.
    channel_->setMethodCallHandler([](const MethodCall&, MethodResult result) { result.notImplemented(); });

    // Single shot, because the delay is worked out afresh for each day: local days last 23 or 25
    // hours when summer time begins or ends.
    midnight_.setSingleShot(true);
    midnight_.setTimerType(Qt::PreciseTimer);
    connect(&midnight_, &QTimer::timeout, this, [this] {
        send("dayChanged");
        armMidnight();
    });
    armMidnight();

    // The running timer counts elapsed time and does not follow the wall clock, so a clock set by
    // hand needs a new delay.
    connect(detector_.get(), &ClockChangeDetector::clockChanged, this, [this] {
        send("clockChanged");
        armMidnight();
    });

    // Starting a running timer restarts it, so the wait counts from the last notice: notices at 0
    // and 150 ms give one message at about 350 ms.
    zoneQuiet_.setSingleShot(true);
    zoneQuiet_.setInterval(zoneCoalesceMs);
    connect(&zoneQuiet_, &QTimer::timeout, this, [this] {
        tzset(); // the C library re-reads the zone, so local times follow it
        send("timeZoneChanged");
        armMidnight();
    });

    // Taken before the watch begins, so a first notice about some other file in the folder
    // compares equal and sends nothing.
    localtimeSignature_ = localtimeSignature();
    watcher_ = std::make_unique<QFileSystemWatcher>();
    // The file is usually replaced (a new symlink) rather than written: watch its folder too.
    watcher_->addPath(QFileInfo(localtimePath_).absolutePath());
    // A missing path cannot be watched; if the file appears later, the folder's notice leads
    // checkLocaltimeFile to add it.
    if (QFileInfo::exists(localtimePath_))
        watcher_->addPath(localtimePath_);
    connect(watcher_.get(), &QFileSystemWatcher::fileChanged, this, &ClockChannel::checkLocaltimeFile);
    connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, this, &ClockChannel::checkLocaltimeFile);

    if (bus_.isConnected()) {
        bus_.connect(timedateService, timedatePath, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                     SLOT(onTimedatePropertiesChanged(QString, QVariantMap, QStringList)));
        bus_.connect(loginService, loginPath, loginManager, QStringLiteral("PrepareForSleep"), this,
                     SLOT(onPrepareForSleep(bool)));
    }
}

ClockChannel::~ClockChannel()
{
    if (bus_.isConnected()) {
        bus_.disconnect(timedateService, timedatePath, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                        SLOT(onTimedatePropertiesChanged(QString, QVariantMap, QStringList)));
        bus_.disconnect(loginService, loginPath, loginManager, QStringLiteral("PrepareForSleep"), this,
                        SLOT(onPrepareForSleep(bool)));
    }
    channel_->setMethodCallHandler({});
}

void ClockChannel::send(const char* method)
{
    channel_->invokeMethod(method, {});
}

void ClockChannel::armMidnight()
{
    // At 23:59:30 the next midnight is 30,000 ms away, so the timer gets 31,000 ms. The lower
    // bound keeps the delay positive, and the cap of 25 hours (90,000,000 ms) keeps it within an
    // int.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime next(now.date().addDays(1), QTime(0, 0), Qt::LocalTime);
    const qint64 delay = std::max<qint64>(now.msecsTo(next) + afterMidnightMs, afterMidnightMs);
    midnight_.start(int(std::min<qint64>(delay, 25LL * 3600 * 1000)));
}

void ClockChannel::onTimedatePropertiesChanged(const QString& interface, const QVariantMap& changed,
                                               const QStringList& invalidated)
{
    // PropertiesChanged may carry the new value or only name the property as invalidated; either
    // counts, since the value itself is not read.
    const QString timezone = QStringLiteral("Timezone");
    if (interface == timedateService && (changed.contains(timezone) || invalidated.contains(timezone)))
        noticeZoneChange();
}

void ClockChannel::onPrepareForSleep(bool start)
{
    // logind sends true before the machine sleeps and false after it resumes; only the second is a
    // wake.
    if (start)
        return;
    send("wake");
    armMidnight();
}

void ClockChannel::noticeZoneChange()
{
    zoneQuiet_.start();
}

void ClockChannel::checkLocaltimeFile()
{
    // A replaced file drops out of the watch: watch the new one.
    if (QFileInfo::exists(localtimePath_) && !watcher_->files().contains(localtimePath_))
        watcher_->addPath(localtimePath_);
    // The folder's watch also reports changes to its other entries, so only a different signature
    // counts as a zone change.
    const QByteArray signature = localtimeSignature();
    if (signature == localtimeSignature_)
        return;
    localtimeSignature_ = signature;
    noticeZoneChange();
}

QByteArray ClockChannel::localtimeSignature() const
{
    // Where the link points and what the zone file holds.
    const QFileInfo info(localtimePath_);
    // Link target and content both count: a link moved to a zone with equal rules is noticed, and
    // so is a file rewritten in place. A missing file adds no content.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(info.symLinkTarget().toUtf8());
    QFile file(localtimePath_);
    if (file.open(QIODevice::ReadOnly))
        hash.addData(file.read(1 << 20));
    return hash.result();
}

} // namespace orvanta
