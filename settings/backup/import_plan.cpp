/*
 * Turns the file's entries and the live events into three lists in two passes: first one entry per
 * uid is chosen, then each is looked up among the live events. Both passes hold pointers into the
 * arguments, but the plan gets copies, so it can outlive them.
 */
#include "settings/backup/import_plan.h"

#include <QHash>

namespace orvanta {

std::int64_t wholeSeconds(Instant t)
{
    using namespace std::chrono;
    // Rounds toward the past before 1970 as well: 1999 ms gives 1, and -1 ms gives -1, not 0.
    return floor<seconds>(floor<milliseconds>(t)).time_since_epoch().count();
}

bool importClearsSnooze(const CalendarEvent& live, const EventDraft& draft)
{
    return live.snoozedUntil.has_value() && (!live.sameTiming(draft) || live.reminder != draft.reminder);
}

ImportPlan planImport(const BackupContents& contents, const QList<CalendarEvent>& liveEvents)
{
    QList<const BackupEntry*> held;
    held.reserve(contents.entries.size());
    QHash<QString, qsizetype> positionOfUid;
    positionOfUid.reserve(contents.entries.size());
    for (const BackupEntry& entry : contents.entries) {
        const auto found = positionOfUid.constFind(entry.uid);
        if (found == positionOfUid.cend()) {
            positionOfUid.insert(entry.uid, held.size());
            held.append(&entry);
        } else if (wholeSeconds(entry.updatedAt) > wholeSeconds(held[*found]->updatedAt)) {
            // Swapping the pointer keeps the place: A at 10 s, B at 5 s, A at 12 s gives A at 12
            // s, then B.
            held[*found] = &entry;
        }
    }

    QHash<QString, const CalendarEvent*> liveByUid;
    liveByUid.reserve(liveEvents.size());
    for (const CalendarEvent& event : liveEvents)
        liveByUid.insert(event.uid, &event);

    ImportPlan plan;
    for (const BackupEntry* entry : held) {
        const CalendarEvent* live = liveByUid.value(entry->uid);
        if (!live)
            plan.toCreate.append(*entry);
        else if (wholeSeconds(live->updatedAt) >= wholeSeconds(entry->updatedAt))
            plan.unchanged.append(*entry);
        else
            plan.toUpdate.append(ImportUpdate{live->id, *entry, importClearsSnooze(*live, entry->draft)});
    }
    return plan;
}

} // namespace orvanta
