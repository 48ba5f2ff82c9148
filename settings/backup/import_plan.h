#pragma once
// What an import would do, decided by uid against the live events: create what the calendar lacks
// (a deleted event included), update what the file holds in a newer state, leave the rest.
#include "settings/backup/backup_format.h"

#include <QList>
#include <cstdint>

namespace orvanta {

struct ImportUpdate {
    int eventId = 0;
    BackupEntry entry;
    bool clearSnooze = false;
    bool operator==(const ImportUpdate&) const = default;
};

struct ImportPlan {
    QList<BackupEntry> toCreate;
    QList<ImportUpdate> toUpdate;
    QList<BackupEntry> unchanged;
    bool hasChanges() const { return !toCreate.isEmpty() || !toUpdate.isEmpty(); }
    bool operator==(const ImportPlan&) const = default;
};

// Update times are compared in whole seconds (milliseconds since 1970 divided by 1000, rounded down).
std::int64_t wholeSeconds(Instant t);
// Whether writing the draft over the live event drops its snooze: only when it is snoozed and the
// draft moves its timing or changes its reminder.
bool importClearsSnooze(const CalendarEvent& live, const EventDraft& draft);

// The file's entries deduplicated by uid (the later update wins, the first on a tie, each uid at the
// place of its first appearance), each compared with the live event of its uid.
ImportPlan planImport(const BackupContents& contents, const QList<CalendarEvent>& liveEvents);

} // namespace orvanta
