/*
 * Pins down the value types that describe where syncing stands: the text forms of state and error,
 * and the defaults, equality and copying of the status that holds both. The tests run on plain
 * values, with no database, event loop or clock. The equality and copy tests start from a base
 * status whose optional fields are filled, so a field that a copy loses or a comparison ignores
 * shows up as a failure.
 */
#include "sync/engine/sync_status.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// The seconds are not zero, so a text form that dropped them would not match "12:30:05" below.
const FloatingDateTime kNoon = floatingDateTime(2026, 3, 14, 12, 30, 5);

TEST(SyncStateTest, TextFormsNameEveryValue)
{
    // The loop checks only what this table lists, so a new state needs its own row here.
    const std::vector<std::pair<SyncState, QString>> cases = {
        {SyncState::off, "SyncState.off"},
        {SyncState::idle, "SyncState.idle"},
        {SyncState::syncing, "SyncState.syncing"},
        {SyncState::offline, "SyncState.offline"},
        {SyncState::signedOut, "SyncState.signedOut"},
        {SyncState::needsUpdate, "SyncState.needsUpdate"},
        {SyncState::accountSwitchPending, "SyncState.accountSwitchPending"},
        {SyncState::error, "SyncState.error"},
    };
    for (const auto& [state, text] : cases)
        EXPECT_EQ(enumText(state), text);
}

TEST(SyncErrorTest, TextFormShowsTheMessageOnlyWhenThereIsOne)
{
    // With no message the colon goes too: the parentheses hold the bare reason code.
    EXPECT_EQ(SyncError::clearFailed().toString(), "SyncError(clear_failed)");
    EXPECT_EQ(SyncError::api("too_many", 429).toString(), "SyncError(api: too_many)");
    EXPECT_EQ(SyncError::network("timeout").toString(), "SyncError(network: timeout)");
    EXPECT_EQ(SyncError::internal("SqlError").toString(), "SyncError(internal: SqlError)");
    EXPECT_EQ(SyncError::sessionLost("revoked").toString(), "SyncError(session_lost: revoked)");
    EXPECT_EQ(SyncError::recordRejected("payload_too_large").toString(),
              "SyncError(record_rejected: payload_too_large)");
    // The HTTP status travels beside the text, not in it: the 429 above leaves no trace in its
    // string. A network error has no status at all.
    EXPECT_EQ(SyncError::api("x", 503).status, 503);
    EXPECT_FALSE(SyncError::network("socket").status.has_value());
}

TEST(SyncStatusTest, DefaultIsOffWithNothingPending)
{
    const SyncStatus status;
    EXPECT_EQ(status.state, SyncState::off);
    EXPECT_FALSE(status.lastSyncAt);
    EXPECT_EQ(status.pending, 0);
    EXPECT_FALSE(status.realtime);
    EXPECT_FALSE(status.error);
    // Absent values are printed as "null" instead of being left out, so the text has the same
    // fields in every status.
    EXPECT_EQ(status.toString(), "SyncStatus(SyncState.off pending=0 realtime=false lastSyncAt=null error=null)");
}

TEST(SyncStatusTest, TextFormListsEveryField)
{
    // The initialiser follows declaration order, with the last sync second, while the text prints
    // it after pending and realtime.
    const SyncStatus status{SyncState::error, kNoon, 3, true, SyncError::api("boom", 500)};
    EXPECT_EQ(status.toString(),
              "SyncStatus(SyncState.error pending=3 realtime=true lastSyncAt=2026-03-14T12:30:05 "
              "error=SyncError(api: boom))");
}

TEST(SyncStatusTest, EqualityComparesEveryFieldButTheErrorsHttpStatus)
{
    const SyncStatus base{SyncState::idle, kNoon, 2, true, SyncError::api("busy", 503)};
    EXPECT_EQ(base, base);
    // Only the HTTP status differs: the same status for listeners.
    EXPECT_EQ(base, base.copyWith({.error = SyncError::api("busy", 429)}));

    // Each row departs from the base in one respect, so a failure names the one field that
    // equality overlooked.
    const std::vector<std::pair<const char*, SyncStatus>> different = {
        {"state", base.copyWith({.state = SyncState::syncing})},
        {"last sync", base.copyWith({.lastSyncAt = kNoon + std::chrono::seconds(1)})},
        {"no last sync", base.copyWith({.clearLastSyncAt = true})},
        {"pending", base.copyWith({.pending = 3})},
        {"realtime", base.copyWith({.realtime = false})},
        {"error reason", base.copyWith({.error = SyncError{"network", QString("busy"), {}}})},
        {"error message", base.copyWith({.error = SyncError::api("other", 503)})},
        {"error message absent", base.copyWith({.error = SyncError{"api", std::nullopt, 503}})},
        {"no error", base.copyWith({.clearError = true})},
    };
    // Both directions are compared, because a check that looks at an optional on one side only
    // could pass one way and fail the other.
    for (const auto& [what, status] : different) {
        EXPECT_FALSE(status == base) << what;
        EXPECT_FALSE(base == status) << what;
    }
}

TEST(SyncStatusTest, CopyWithReplacesOnlyWhatIsGivenAndClearingWins)
{
    const SyncStatus base{SyncState::offline, kNoon, 4, false, SyncError::network("socket")};

    const SyncStatus same = base.copyWith({});
    EXPECT_EQ(same.state, SyncState::offline);
    EXPECT_EQ(same.lastSyncAt, kNoon);
    EXPECT_EQ(same.pending, 4);
    EXPECT_FALSE(same.realtime);
    EXPECT_EQ(same.error, SyncError::network("socket"));

    // Zero is a given value, not a missing one: pending must go from 4 to 0 instead of staying at
    // 4.
    const SyncStatus changed = base.copyWith({.state = SyncState::idle, .pending = 0, .realtime = true});
    EXPECT_EQ(changed.state, SyncState::idle);
    EXPECT_EQ(changed.pending, 0);
    EXPECT_TRUE(changed.realtime);
    EXPECT_EQ(changed.lastSyncAt, kNoon);
    EXPECT_EQ(changed.error, SyncError::network("socket"));

    const FloatingDateTime later = kNoon + std::chrono::minutes(5);
    // Each optional gets both a new value and its clear flag, and the flag must win whatever the
    // value.
    const SyncStatus cleared = base.copyWith(
        {.lastSyncAt = later, .error = SyncError::clearFailed(), .clearLastSyncAt = true, .clearError = true});
    EXPECT_FALSE(cleared.lastSyncAt);
    EXPECT_FALSE(cleared.error);

    // The same two values without the flags are taken over, so the empty result above is due to
    // the flags alone.
    const SyncStatus replaced = base.copyWith({.lastSyncAt = later, .error = SyncError::clearFailed()});
    EXPECT_EQ(replaced.lastSyncAt, later);
    EXPECT_EQ(replaced.error, SyncError::clearFailed());
}

} // namespace
} // namespace orvanta
