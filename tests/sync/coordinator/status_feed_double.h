/*
 * Replaces the engine's status feed with one the test drives: publishing a status makes it the
 * current one and then signals it, so a listener on the same thread has run by the time the
 * publish returns. The cursor is a plain field that publishing never touches, so a test sets it
 * before the status it should go with.
 */
#pragma once
// The engine's status stream as the status views see it, published by the test.
#include "sync/coordinator/sync_status_feed.h"

#include <QObject>

namespace orvanta::testing {

class StatusPublisher : public QObject {
    Q_OBJECT
signals:
    void published(const orvanta::SyncStatus& status);
};

class StatusFeedDouble final : public SyncStatusFeed {
public:
    SyncStatus status() const override { return current; }
    std::int64_t cursor() const override { return cursorValue; }
    QMetaObject::Connection subscribe(QObject* context, std::function<void(const SyncStatus&)> listener) override
    {
        ++subscriptions;
        return QObject::connect(&publisher, &StatusPublisher::published, context, std::move(listener));
    }

    void publish(SyncState state, int pending = 0)
    {
        SyncStatus next = current;
        next.state = state;
        next.pending = pending;
        publish(next);
    }
    void publish(const SyncStatus& status)
    {
        // Stored before the signal goes out, so a listener that asks for the status during its
        // callback gets the one it was just handed.
        current = status;
        emit publisher.published(status);
    }

    SyncStatus current;
    std::int64_t cursorValue = 0;
    int subscriptions = 0;
    StatusPublisher publisher;
};

} // namespace orvanta::testing
