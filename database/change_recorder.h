#pragma once
// Records a changed (entity, uid) in the sync outbox so the sync engine pushes it, and tells the
// engine that a local change happened. Inside a transaction the record is part of it: the change
// and its outbox row are committed together, and the signal follows the commit.
#include "database/app_database.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

namespace orvanta {

class ChangeRecorder : public QObject {
    Q_OBJECT
public:
    using NowMillis = std::function<std::int64_t()>;

    // Without nowMillis the system clock gives "enqueued_at".
    explicit ChangeRecorder(AppDatabase& database, NowMillis nowMillis = {}, QObject* parent = nullptr);

    // Upserts the pair into "sync_outbox" with "enqueued_at" = now; a row that already belongs to a
    // batch is marked changed after send. A database error reaches the caller.
    QCoro::Task<void> record(QString entity, QString uid);

    // After close no more localChange signals are sent.
    void close() { closed_ = true; }

signals:
    void localChange();

private:
    AppDatabase& database_;
    NowMillis nowMillis_;
    bool closed_ = false;
};

} // namespace orvanta
