#pragma once
// What the receiving side's tests share: a real database file with the event and settings
// sources over it (settings in a real preferences file), the sync store, the change recorder
// and the applier, with every clock fixed; helpers to build received versions and to read back
// the rows they left.
#include "app/startup/data_change_hub.h"
#include "events/clock.h"
#include "settings/backup/backup_format.h"
#include "settings/preference_keys.h"
#include "settings/preferences_file.h"
#include "settings/preferences_store.h"
#include "sync/engine/change_applier.h"
#include "sync/engine/sync_change.h"
#include "sync/hlc/hlc_timestamp.h"
#include "sync/sources/event_sync_source.h"
#include "sync/sources/settings_sync_source.h"
#include "sync/sources/sync_source_set.h"
#include "sync/store/parked_record.h"
#include "sync/store/sync_store.h"
#include "tests/database/store_fixture.h"
#include "tests/support/qt_printers.h"

#include <QCryptographicHash>

namespace orvanta::testing {

inline const QString kThisDevice = QStringLiteral("dddddddddddddddddddddddddddddddd");
inline const QString kOtherDevice = QStringLiteral("eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee");
inline const QString kZeroNode = QStringLiteral("00000000000000000000000000000000");

// An HLC text of another device (or of the zero node).
inline QString hlcText(std::int64_t millis, int counter = 0, const QString& node = kOtherDevice) {
    return HlcTimestamp{millis, counter, node}.toString();
}

// A distinct uid of 32 hexadecimal digits for each tag.
inline QString uidOf(const char* tag) {
    return QString::fromLatin1(QCryptographicHash::hash(QByteArray(tag), QCryptographicHash::Md5).toHex());
}

class FixedEventClock : public Clock {
public:
    FloatingDateTime now() const override { return at(2026, 3, 14, 9, 0); }
    Instant nowInstant() const override { return instantAt(1773478800); }
};

class ReceiveFixture : public StoreFixture {
protected:
    ReceiveFixture() {
        hub.addListener([this] { ++hubNotices; });
        awaitTask(syncStore.ensureReady());
        awaitTask(settings->attach(SyncSourceAttachment{&clock, &recorder, &syncStore}));
    }

    // A received live event: the backup record of an event titled `title`.
    static SyncChange liveEvent(const QString& uid, const QString& title, const QString& hlc) {
        CalendarEvent event;
        event.uid = uid;
        event.title = title;
        event.start = at(2026, 3, 20, 9);
        event.end = at(2026, 3, 20, 10);
        event.createdAt = instantAt(1773300000);
        event.updatedAt = instantAt(1773400000);
        SyncChange change;
        change.entity = QStringLiteral("event");
        change.uid = uid;
        change.hlc = hlc;
        change.payload = nlohmann::json(eventToBackupJson(event));
        return change;
    }
    static SyncChange tombstone(const QString& entity, const QString& uid, const QString& hlc) {
        SyncChange change;
        change.entity = entity;
        change.uid = uid;
        change.hlc = hlc;
        change.deleted = true;
        return change;
    }
    static SyncChange setting(const char* key, nlohmann::json value, const QString& hlc) {
        SyncChange change;
        change.entity = QStringLiteral("settings");
        change.uid = settingsUid(QString::fromLatin1(key));
        change.hlc = hlc;
        change.payload = nlohmann::json{{"key", key}, {"value", std::move(value)}};
        return change;
    }
    static PulledChange pulled(SyncChange change, const QString& device = kOtherDevice) {
        PulledChange out;
        static_cast<SyncChange&>(out) = std::move(change);
        out.deviceId = device;
        return out;
    }

    // A local event written the way the user writes one (stamped and recorded into the outbox).
    QString createLocal(const QString& title) {
        const int id = awaitTask(store.create(timedDraft(title, at(2026, 3, 21, 9), at(2026, 3, 21, 10)), instantAt(1773000000)));
        return awaitTask(dao.findById(id))->uid;
    }
    std::optional<EventModelData> eventRow(const QString& uid) { return awaitTask(dao.findByUid(uid)); }
    QString titleOf(const QString& uid) {
        const auto row = eventRow(uid);
        return row ? row->title : QStringLiteral("<none>");
    }
    // The parked rows as "entity/uid@hlc live|tombstone", in key order.
    QStringList parkedRows() {
        QStringList out;
        for (const auto& row : rows(QStringLiteral("SELECT entity, uid, hlc, payload FROM sync_parked ORDER BY entity, uid")))
            out << std::get<QString>(row[0]) + "/" + std::get<QString>(row[1]) + "@" + std::get<QString>(row[2]) +
                       (isSqlNull(row[3]) ? " tombstone" : " live");
        return out;
    }
    // The outbox as "entity/uid".
    QStringList outboxRows() {
        QStringList out;
        for (const auto& row : rows(QStringLiteral("SELECT entity, uid FROM sync_outbox ORDER BY entity, uid")))
            out << std::get<QString>(row[0]) + "/" + std::get<QString>(row[1]);
        return out;
    }
    std::optional<QString> meta(const QString& key) { return awaitTask(syncStore.metaGet(key)); }
    std::optional<QString> storedSetting(const char* key) { return awaitTask(backend->read(QString::fromLatin1(key))); }

    FixedEventClock eventClock;
    DataChangeHub hub;
    int hubNotices = 0;
    std::shared_ptr<EventSyncSource> events = std::make_shared<EventSyncSource>(dao, eventClock, hub);
    std::shared_ptr<PreferencesFile> prefsFile =
        std::make_shared<PreferencesFile>(dir.filePath(QStringLiteral("preferences.ini")));
    std::shared_ptr<IniPreferencesBackend> backend = std::make_shared<IniPreferencesBackend>(prefsFile);
    std::shared_ptr<SettingsSyncSource> settings =
        std::make_shared<SettingsSyncSource>(PreferencesStore::syncedKeys(), backend);
    SyncSourceSet sources{events, settings};
    SyncStore syncStore{db};
    std::int64_t parkNow = 1'773'478'800'000;
    ChangeApplier applier{sources, clock, syncStore, [this] { return parkNow; }};
};

} // namespace orvanta::testing
