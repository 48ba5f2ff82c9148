#pragma once
// The statement that queues a local change for the push, shared by the change recorder and the
// sync store: the row gets the new time; a row that already belongs to a batch is marked changed
// after send. Parameters: entity, uid, enqueued_at (ms).
namespace orvanta {

inline constexpr char kSyncOutboxEnqueue[] =
    "INSERT INTO sync_outbox (entity, uid, enqueued_at, batch_id, changed_after_send) VALUES (?, ?, ?, NULL, 0) "
    "ON CONFLICT (entity, uid) DO UPDATE SET enqueued_at = excluded.enqueued_at, "
    "changed_after_send = CASE WHEN sync_outbox.batch_id IS NULL THEN 0 ELSE 1 END";

} // namespace orvanta
