#pragma once
// What the sync engine shows of itself: the state, the end of the last successful run, how many
// local changes wait to be sent, whether the realtime link is up, and why the last run or
// binding failed. Values only; the engine publishes a new one on every change.
#include "events/floating_time.h"

#include <QMetaType>
#include <QString>
#include <optional>

namespace orvanta {

enum class SyncState { off, idle, syncing, offline, signedOut, needsUpdate, accountSwitchPending, error };

// "idle", "signedOut", ...
QString enumName(SyncState state);
// "SyncState.idle"
QString enumText(SyncState state);

struct SyncError {
    // "internal", "session_lost", "network", "api", "record_rejected" or "clear_failed".
    QString reason;
    std::optional<QString> message;
    // The HTTP status, for the reason "api" only.
    std::optional<int> status;

    static SyncError internal(const QString& typeName) { return {QStringLiteral("internal"), typeName, {}}; }
    static SyncError sessionLost(const QString& message) { return {QStringLiteral("session_lost"), message, {}}; }
    static SyncError network(const QString& reason) { return {QStringLiteral("network"), reason, {}}; }
    static SyncError api(const QString& message, int status) { return {QStringLiteral("api"), message, status}; }
    static SyncError recordRejected(const QString& why) { return {QStringLiteral("record_rejected"), why, {}}; }
    static SyncError clearFailed() { return {QStringLiteral("clear_failed"), {}, {}}; }

    // Reason and message alike; the HTTP status is not looked at.
    bool sameAs(const SyncError& other) const { return reason == other.reason && message == other.message; }
    // Every field alike.
    bool operator==(const SyncError&) const = default;

    // "SyncError(api: too_many)", "SyncError(clear_failed)"
    QString toString() const;
};

// Replacements for SyncStatus::copyWith; fields left empty keep their value. The two clearing
// flags win over a value given for the same field.
struct SyncStatusChange {
    std::optional<SyncState> state{};
    std::optional<FloatingDateTime> lastSyncAt{};
    std::optional<int> pending{};
    std::optional<bool> realtime{};
    std::optional<SyncError> error{};
    bool clearLastSyncAt = false;
    bool clearError = false;
};

struct SyncStatus {
    SyncState state = SyncState::off;
    // The end of the last successful run (local wall-clock time).
    std::optional<FloatingDateTime> lastSyncAt;
    // Outbox rows, batched or not.
    int pending = 0;
    bool realtime = false;
    std::optional<SyncError> error;

    SyncStatus copyWith(const SyncStatusChange& change) const;

    // Equal when state, last sync time, pending count and realtime flag are equal and the errors
    // are both absent or have the same reason and message (their HTTP status is not compared), so
    // publishing a status that differs only there notifies nobody.
    bool operator==(const SyncStatus& other) const;

    // "SyncStatus(SyncState.idle pending=0 realtime=false lastSyncAt=null error=null)"
    QString toString() const;
};

} // namespace orvanta

Q_DECLARE_METATYPE(orvanta::SyncStatus)
