#pragma once
// The synced preference keys as sync records (entity "settings"). A key's record has the uid
// settingsUid(key) and the payload {"key": key, "value": value}; a key without a stored value is a
// deleted record. Each key's clock value and last seen value live in "sync_meta", so writing the
// same value again is no change. Received values go straight to the preferences backend (never
// through the preferences store, so they do not come back as local changes) and are announced
// on changedKey, which the settings state follows.
#include "settings/synced_setting_sink.h"
#include "sync/sources/sync_source.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <memory>

namespace orvanta {

class PreferencesBackend;

// The first 32 of the 64 lower-case hexadecimal digits of the SHA-256 of the key's UTF-8 bytes.
QString settingsUid(const QString& key);
// The zero clock value that loses against any version from the account.
QString zeroHlcText();

class SettingsSyncSource final : public QObject, public SyncSource, public SyncedSettingSink {
    Q_OBJECT
public:
    // `syncedKeys` in their fixed order (PreferencesStore::syncedKeys()).
    SettingsSyncSource(QStringList syncedKeys, std::shared_ptr<PreferencesBackend> values, QObject* parent = nullptr);
    ~SettingsSyncSource() override;

    const QStringList& syncedKeys() const { return syncedKeys_; }
    // The synced keys shared by every application of the maker: none in this build.
    const QStringList& familyKeys() const { return familyKeys_; }
    // The three reminder defaults, whose values travel as integers.
    const QStringList& accountKeys() const { return accountKeys_; }
    // Keys changed on this device before the source was attached, in order.
    const QStringList& pendingKeys() const { return pendingKeys_; }
    bool attached() const { return attachment_.has_value(); }

    QString entityName() const override;
    // Stamps the keys that changed before (unless their value is the one last seen).
    QCoro::Task<void> attach(SyncSourceAttachment attachment) override;
    QCoro::Task<std::optional<LocalSyncRecord>> read(QString uid) override;
    QCoro::Task<void> applyRemote(QString uid, bool deleted, QString hlc,
                                  std::optional<nlohmann::json> payload) override;
    // The uids of the synced keys that have a value, in key order.
    QCoro::Task<QStringList> allUids() override;
    // The settings stay on the device when the account's data is cleared; clearSynced is the wipe's step.
    QCoro::Task<void> clearAll() override;

    std::optional<QString> keyForUid(const QString& uid) const;
    // The stored value: none, the integer of an account key's decimal text, else the text.
    QCoro::Task<std::optional<nlohmann::json>> readValue(QString key);
    // None removes the key; a text is written as it is; an integral number as its decimal
    // integer (5.0 gives "5"); anything else as its JSON text.
    QCoro::Task<void> writeValue(QString key, std::optional<nlohmann::json> value);

    // A local write of a synced key (from the preferences store): stamped at once when attached,
    // else kept for the attach.
    QCoro::Task<> onLocalChange(QString key) override;
    // Gives the key a new clock value and records it for the push; with onlyIfChanged nothing
    // happens (false) when its value is the one last seen. The value, its clock value and its seen
    // value are read and written in one transaction, so a received page never comes between them.
    // Needs the attachment.
    QCoro::Task<bool> stampLocalChange(QString key, bool markFamily = false, bool onlyIfChanged = false);
    // Attached and "settings_adopt" is "1".
    QCoro::Task<bool> isAdopting();
    // Removes the three reminder defaults and their seen values and announces each; the other
    // synced keys keep their values. The keys that had a value.
    QCoro::Task<QStringList> clearSynced();
    // The adoption's last step for keys without a clock value: kept with the zero value when the
    // data was left by a previous owner or something was received, else stamped as this device's.
    QCoro::Task<void> seedUnstamped(bool leftByOwner);
    // The end of an adoption, once per sync cycle after its pull: seeds the unstamped keys and
    // ends adopting. Nothing when not adopting.
    QCoro::Task<void> finishAdoption();

    // After close nothing more is announced.
    void close() { closed_ = true; }

signals:
    // A key whose value the sync side wrote.
    void changedKey(const QString& key);

private:
    // A write of a key on this device: which one (they are counted per key) and the value written.
    struct LocalWrite {
        quint64 number = 0;
        std::optional<nlohmann::json> value;
    };
    // Stamps `write`'s value (the stored one without a write) in one transaction.
    QCoro::Task<bool> stamp(QString key, bool markFamily, bool onlyIfChanged, std::optional<LocalWrite> write);
    QCoro::Task<std::optional<QString>> meta(QString key);
    QCoro::Task<void> setMeta(QString key, std::optional<QString> value);
    nlohmann::json payloadOf(const QString& key, const nlohmann::json& value) const;
    void announce(const QString& key);

    QStringList syncedKeys_;
    QStringList familyKeys_;
    QStringList accountKeys_;
    std::shared_ptr<PreferencesBackend> values_;
    QStringList pendingKeys_;
    std::optional<SyncSourceAttachment> attachment_;
    // The number of the last local write of each key.
    QHash<QString, quint64> localWrites_;
    bool closed_ = false;
};

} // namespace orvanta
