#pragma once
// Keeps the clock's last value and server offset across restarts. Writes are coalesced: all ticks
// of one synchronous stretch of work end in one write, and while received changes are applied
// (inReceiveBatch) nothing is written until the outermost batch ends.
#include "sync/hlc/hlc_clock.h"

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace orvanta {

// Where the clock's state lives (the sync store's "sync_meta" in the app).
class HlcStateStore {
public:
    virtual ~HlcStateStore() = default;
    virtual QCoro::Task<std::optional<QString>> readValue(QString key) = 0;
    // Writes all pairs together (one transaction where the store has them).
    virtual QCoro::Task<void> writeValues(std::vector<std::pair<QString, QString>> values) = 0;
};

inline constexpr const char* hlcLastKey = "hlc_last";
inline constexpr const char* hlcOffsetKey = "hlc_offset_ms";
inline constexpr const char* hlcDeviceKey = "hlc_device";

// The stored forms: "hlc_last" is lastMillis, "-", counter in unpadded lower-case hex.
QString hlcLastText(std::int64_t lastMillis, int counter);
struct HlcStoredState {
    std::int64_t lastMillis = 0;
    int counter = 0;
    std::int64_t offsetMs = 0;
    bool operator==(const HlcStoredState&) const = default;
};
HlcStoredState parseHlcState(const std::optional<QString>& last, const std::optional<QString>& offset);

// A device id: 32 lower-case hexadecimal digits.
bool isDeviceId(const QString& text);

class HlcPersistence {
public:
    // Installs itself as the clock's change callback. Both must outlive this object.
    HlcPersistence(HlcClock& clock, HlcStateStore& store);
    ~HlcPersistence();

    // The clock's onChanged: marks the state dirty and queues one write for after the current step.
    // Until the stored state has been loaded nothing is written: a write then would replace the
    // stored state before it was read.
    void scheduleHlcPersist();

    // Runs one step of applying received changes with persistence held back until the outermost
    // such step ends (also when it fails).
    template <typename T>
    QCoro::Task<T> inReceiveBatch(std::function<QCoro::Task<T>()> step);

    // Clears the dirty flag and writes "hlc_last" and "hlc_offset_ms"; a failure is ignored.
    QCoro::Task<void> persistHlc();

    // Sets the device id as the clock's node, restores the stored state and writes "hlc_device".
    // Values the clock issued before (in this process) are never undercut: a stored state below
    // the clock's own keeps the clock's.
    QCoro::Task<void> loadState(QString deviceId);

    // The device id the clock last started with ("hlc_device"), or a new one when none is stored
    // or the stored text is not a device id. Stands in for the session store's device id until
    // that store exists.
    QCoro::Task<QString> lastDeviceId();

    bool dirty() const { return dirty_; }
    bool loaded() const { return loaded_; }
    int receiveDepth() const { return receiveDepth_; }

private:
    QCoro::Task<void> endReceiveBatch();

    HlcClock& clock_;
    HlcStateStore& store_;
    QObject context_;  // queued persistence tasks die with this object
    bool dirty_ = false;
    bool scheduled_ = false;
    bool loaded_ = false;
    int receiveDepth_ = 0;
};

template <typename T>
QCoro::Task<T> HlcPersistence::inReceiveBatch(std::function<QCoro::Task<T>()> step) {
    ++receiveDepth_;
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await step();
        } catch (...) {
            failure = std::current_exception();
        }
        co_await endReceiveBatch();
        if (failure) std::rethrow_exception(failure);
    } else {
        std::optional<T> result;
        try {
            result.emplace(co_await step());
        } catch (...) {
            failure = std::current_exception();
        }
        co_await endReceiveBatch();
        if (failure) std::rethrow_exception(failure);
        co_return std::move(*result);
    }
}

} // namespace orvanta
