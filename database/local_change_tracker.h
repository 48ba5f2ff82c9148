#pragma once
// What every local event write needs of sync: the next clock value and the outbox record.
#include "database/change_recorder.h"
#include "sync/hlc/hlc_clock.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace orvanta {

class LocalChangeTracker {
public:
    LocalChangeTracker(HlcClock& clock, ChangeRecorder& recorder) : clock_(clock), recorder_(recorder) {}

    // The next hybrid-logical-clock text of this device; every call advances the clock.
    QString nextHlc() { return clock_.nextText(); }
    // Records ("event", uid) for sync.
    QCoro::Task<void> eventChanged(QString uid);

private:
    HlcClock& clock_;
    ChangeRecorder& recorder_;
};

} // namespace orvanta
