/*
 * Saves the clock's state as short texts in a key-value store and brings it back at start. Each
 * reported clock change marks the state dirty, and the write follows from the event loop, from the
 * end of the outermost receive batch or from the end of loading. These automatic writes wait until
 * loadState has completed. The callback that ties the clock to this object is removed again on
 * destruction.
 */
#include "sync/hlc/hlc_persistence.h"

#include "sync/hlc/random_hex_id.h"

#include <QMetaObject>
#include <QStringList>

namespace orvanta {

QString hlcLastText(std::int64_t lastMillis, int counter) {
    return QStringLiteral("%1-%2").arg(lastMillis).arg(counter, 0, 16);
}

HlcStoredState parseHlcState(const std::optional<QString>& last, const std::optional<QString>& offset) {
    HlcStoredState state;
    // The hyphen guarantees at least two pieces. "1700000000000-1f" gives counter 31, and each
    // piece is checked alone, so "x-1f" leaves millis at 0 and still takes 31.
    if (last && last->contains(u'-')) {
        // The pieces between hyphens: the first is the millis, the second the counter.
        const QStringList pieces = last->split(u'-');
        bool ok = false;
        const qlonglong millis = pieces[0].toLongLong(&ok);
        if (ok) state.lastMillis = millis;
        const int counter = pieces[1].toInt(&ok, 16);
        if (ok && counter >= 0 && counter <= HlcClock::maxCounter) state.counter = counter;
    }
    if (offset) {
        bool ok = false;
        const qlonglong value = offset->toLongLong(&ok);
        if (ok) state.offsetMs = value;
    }
    return state;
}

bool isDeviceId(const QString& text) {
    if (text.size() != 32) return false;
    for (const QChar ch : text)
        if (!((ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f'))) return false;
    return true;
}

HlcPersistence::HlcPersistence(HlcClock& clock, HlcStateStore& store) : clock_(clock), store_(store) {
    clock_.setOnChanged([this] { scheduleHlcPersist(); });
}

HlcPersistence::~HlcPersistence() { clock_.setOnChanged({}); }

void HlcPersistence::scheduleHlcPersist() {
    dirty_ = true;
    if (!loaded_ || receiveDepth_ != 0 || scheduled_) return;
    scheduled_ = true;
    // A queued call runs from the event loop, outside whatever transaction or batch is current now.
    QMetaObject::invokeMethod(
        &context_,
        [this] {
            scheduled_ = false;
            // Since this was queued a batch may have begun, whose end then does the writing, or
            // another write may have cleared dirty_.
            if (receiveDepth_ == 0 && dirty_) persistHlc();
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> HlcPersistence::persistHlc() {
    // Cleared before the write can suspend, so a change made meanwhile marks the state dirty again
    // and gets a write of its own.
    dirty_ = false;
    try {
        // Built before the co_await: GCC 12 miscompiles brace-initialised arrays inside co_await.
        std::vector<std::pair<QString, QString>> values;
        values.emplace_back(QString::fromLatin1(hlcLastKey), hlcLastText(clock_.lastMillis(), clock_.counter()));
        values.emplace_back(QString::fromLatin1(hlcOffsetKey), QString::number(clock_.offsetMs()));
        co_await store_.writeValues(std::move(values));
    } catch (...) {
        // The next change writes again; a lost write only costs a few values of monotonicity slack
        // that the physical clock covers.
    }
}

QCoro::Task<void> HlcPersistence::endReceiveBatch() {
    --receiveDepth_;
    // Changes made before loading is done stay dirty, and loadState writes them.
    if (receiveDepth_ == 0 && dirty_ && loaded_) co_await persistHlc();
}

QCoro::Task<void> HlcPersistence::loadState(QString deviceId) {
    clock_.setNode(deviceId);
    const auto last = co_await store_.readValue(QString::fromLatin1(hlcLastKey));
    const auto offset = co_await store_.readValue(QString::fromLatin1(hlcOffsetKey));
    HlcStoredState state = parseHlcState(last, offset);
    // Compared after both reads, so values ticked while they were pending count too. Millis decide
    // first, then the counter: a clock at (5, 3) beats a stored (5, 2). The offset comes from the
    // parsed state either way.
    if (std::pair(clock_.lastMillis(), clock_.counter()) > std::pair(state.lastMillis, state.counter)) {
        state.lastMillis = clock_.lastMillis();
        state.counter = clock_.counter();
    }
    clock_.restore(state.lastMillis, state.counter, state.offsetMs);
    std::vector<std::pair<QString, QString>> values;
    values.emplace_back(QString::fromLatin1(hlcDeviceKey), deviceId);
    co_await store_.writeValues(std::move(values));
    loaded_ = true;
    // Values issued while loading are written now.
    if (dirty_ && receiveDepth_ == 0) co_await persistHlc();
}

QCoro::Task<QString> HlcPersistence::lastDeviceId() {
    const std::optional<QString> stored = co_await store_.readValue(QString::fromLatin1(hlcDeviceKey));
    if (stored && isDeviceId(*stored)) co_return *stored;
    co_return randomHexId();
}

} // namespace orvanta
