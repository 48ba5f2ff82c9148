#pragma once
// The keys of "sync_meta". Every value is a text; a key whose value would be null is deleted.
#include <QString>

namespace orvanta::sync_meta {

inline constexpr char cursor[] = "cursor";
inline constexpr char firstSyncDone[] = "first_sync_done";
inline constexpr char ownerUserId[] = "owner_user_id";
inline constexpr char legacyUserId[] = "user_id";  // older name of owner_user_id
inline constexpr char clearPending[] = "clear_pending";
inline constexpr char snapshotPending[] = "snapshot_pending";
inline constexpr char settingsAdopt[] = "settings_adopt";
inline constexpr char settingsAdoptReceived[] = "settings_adopt_received";
inline constexpr char settingsLeftByOwner[] = "settings_left_by_owner";
inline constexpr char lastSyncAt[] = "last_sync_at";
inline constexpr char hlcLast[] = "hlc_last";
inline constexpr char hlcOffsetMs[] = "hlc_offset_ms";
inline constexpr char hlcDevice[] = "hlc_device";
// Per synced preference key: the clock text of its last change and the canonical JSON of the
// value last stamped or received.
inline constexpr char settingsHlcPrefix[] = "settings_hlc:";
inline constexpr char settingsSeenPrefix[] = "settings_seen:";
// State of the family-scope settings sync (never written by this build).
inline constexpr char familyCursor[] = "family_cursor";
inline constexpr char familySchema[] = "family_schema";
inline constexpr char familyHlcPrefix[] = "family_hlc:";
inline constexpr char familyDirtyPrefix[] = "family_dirty:";

inline QString settingsHlcKey(const QString& key) { return QLatin1String(settingsHlcPrefix) + key; }
inline QString settingsSeenKey(const QString& key) { return QLatin1String(settingsSeenPrefix) + key; }

} // namespace orvanta::sync_meta
