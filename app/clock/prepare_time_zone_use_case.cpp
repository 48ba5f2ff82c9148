/*
 * Runs the zone preparation against a time limit, then asks for a reminder re-plan whatever the
 * outcome was. The preparation and a single-shot timer both report to one shared ZoneRace: the
 * first report wakes the waiting coroutine and later ones are dropped. A failure or a timeout is
 * only logged.
 */
#include "app/clock/prepare_time_zone_use_case.h"

#include "app/startup/shell_log.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

namespace orvanta {

namespace {

// Whichever ends first, the preparation or the time limit, decides; the other is ignored.
class ZoneRace : public QObject {
    Q_OBJECT
public:
    void finish(std::optional<QString> error)
    {
        // With the default 2000 ms limit, a preparation that ends at 2500 ms finds done already
        // set by the timer, so the timeout stays the result.
        if (done)
            return;
        done = true;
        this->error = std::move(error);
        emit finished();
    }

    bool done = false;
    std::optional<QString> error;

signals:
    void finished();
};

// Both parameters are taken by value, so the coroutine frame keeps them alive when the preparation
// outlasts its caller.
QCoro::Task<> runPreparation(PrepareTimeZoneUseCase::PrepareZone prepare, std::shared_ptr<ZoneRace> race)
{
    try {
        co_await prepare();
        race->finish(std::nullopt);
    } catch (const std::exception& error) {
        race->finish(QString::fromUtf8(error.what()));
    } catch (...) {
        race->finish(QStringLiteral("unknown error"));
    }
}

} // namespace

PrepareTimeZoneUseCase::PrepareTimeZoneUseCase(PrepareZone prepareZone, RequestReplan requestReplan,
                                               std::chrono::milliseconds limit)
    : prepareZone_(std::move(prepareZone)), requestReplan_(std::move(requestReplan)), limit_(limit)
{
}

QCoro::Task<> PrepareTimeZoneUseCase::operator()()
{
    auto race = std::make_shared<ZoneRace>();
    if (prepareZone_)
        runPreparation(prepareZone_, race); // runs on; a late end only touches the shared race
    else
        race->finish(std::nullopt);
    // A preparation that ended without suspending has already emitted finished(), and waiting for
    // that signal now would never end.
    if (!race->done) {
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, race.get(), [race, ms = limit_.count()] {
            race->finish(QStringLiteral("TimeoutException after %1 ms").arg(ms));
        });
        limit.start(limit_);
        co_await qCoro(race.get(), &ZoneRace::finished);
    }
    if (race->error)
        qCWarning(lcShell).noquote() << QStringLiteral("splash: falha ao preparar o fuso: ") + *race->error;
    if (!requestReplan_)
        co_return;
    if (deferral_)
        deferral_(requestReplan_);
    else
        requestReplan_();
}

} // namespace orvanta

#include "prepare_time_zone_use_case.moc"
