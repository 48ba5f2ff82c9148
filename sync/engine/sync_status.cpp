/*
 * Gives sync states and errors their text form, and derives, compares and prints status values.
 * copyWith returns a changed copy and leaves the original untouched, while toString builds its
 * line from enumText, which adds a prefix to enumName, and from the error's own text.
 */
#include "sync/engine/sync_status.h"

namespace orvanta {

QString enumName(SyncState state)
{
    switch (state) {
    case SyncState::off:
        return QStringLiteral("off");
    case SyncState::idle:
        return QStringLiteral("idle");
    case SyncState::syncing:
        return QStringLiteral("syncing");
    case SyncState::offline:
        return QStringLiteral("offline");
    case SyncState::signedOut:
        return QStringLiteral("signedOut");
    case SyncState::needsUpdate:
        return QStringLiteral("needsUpdate");
    case SyncState::accountSwitchPending:
        return QStringLiteral("accountSwitchPending");
    case SyncState::error:
        return QStringLiteral("error");
    }
    // The switch has no default label, so compilers that check enums can warn about an unnamed
    // state. A value outside the enumerators ends up here.
    return QStringLiteral("off");
}

QString enumText(SyncState state)
{
    return QStringLiteral("SyncState.") + enumName(state);
}

QString SyncError::toString() const
{
    // Reason "x" with message "y" gives SyncError(x: y); without a message it is SyncError(x).
    QString text = QStringLiteral("SyncError(") + reason;
    if (message)
        text += QStringLiteral(": ") + *message;
    return text + QLatin1Char(')');
}

SyncStatus SyncStatus::copyWith(const SyncStatusChange& change) const
{
    // Starting from a full copy means that a change carrying only an error keeps the state,
    // pending count and last sync time.
    SyncStatus next = *this;
    if (change.state)
        next.state = *change.state;
    // An empty lastSyncAt in the change means "keep", so emptying it needs a flag of its own,
    // which wins when both are given. The error below follows the same rule.
    if (change.clearLastSyncAt)
        next.lastSyncAt.reset();
    else if (change.lastSyncAt)
        next.lastSyncAt = change.lastSyncAt;
    if (change.pending)
        next.pending = *change.pending;
    if (change.realtime)
        next.realtime = *change.realtime;
    if (change.clearError)
        next.error.reset();
    else if (change.error)
        next.error = change.error;
    return next;
}

bool SyncStatus::operator==(const SyncStatus& other) const
{
    if (state != other.state || lastSyncAt != other.lastSyncAt || pending != other.pending
        || realtime != other.realtime)
        return false;
    // After this check both errors are present or both are absent, so *other.error below is read
    // only when it exists.
    if (error.has_value() != other.error.has_value())
        return false;
    return !error || error->sameAs(*other.error);
}

QString SyncStatus::toString() const
{
    const QString last = lastSyncAt ? floatingIsoText(*lastSyncAt) : QStringLiteral("null");
    const QString err = error ? error->toString() : QStringLiteral("null");
    return QStringLiteral("SyncStatus(") + enumText(state) + QStringLiteral(" pending=") + QString::number(pending)
        + QStringLiteral(" realtime=") + (realtime ? QStringLiteral("true") : QStringLiteral("false"))
        + QStringLiteral(" lastSyncAt=") + last + QStringLiteral(" error=") + err + QLatin1Char(')');
}

} // namespace orvanta
