/*
 * Maps each synced preference key to a record and back, keeping two texts per key in the store's
 * meta table: the clock text and the seen text. A local write runs from onLocalChange into stamp,
 * which takes a new clock text and tells the recorder; a received version runs through
 * applyRemote, which stores the clock text it came with and leaves the recorder out. Before attach
 * supplies clock, recorder and store, local changes collect in pendingKeys_ and stamp must not
 * run. While the adopt mark is set, read holds back keys without a clock text until finishAdoption
 * seeds them.
 */
#include "sync/sources/settings_sync_source.h"

#include "database/app_database.h"
#include "database/change_recorder.h"
#include "settings/preference_keys.h"
#include "settings/preferences_backend.h"
#include "sync/hlc/canonical_json.h"
#include "sync/hlc/hlc_clock.h"
#include "sync/hlc/hlc_timestamp.h"
#include "sync/store/sync_meta_keys.h"
#include "sync/store/sync_store.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace orvanta {

namespace {

const QString kEntity = QStringLiteral("settings");

// The result follows the order of the literal list, not that of `synced`, and a reminder key that
// is not synced is left out.
QStringList accountKeysOf(const QStringList& synced) {
    QStringList keys;
    for (const char* key : {preference_keys::defaultReminderMinutes, preference_keys::defaultAllDayReminderDays,
                            preference_keys::allDayReminderTime})
        if (synced.contains(QLatin1String(key))) keys << QLatin1String(key);
    return keys;
}

// No value and a JSON null both give "null", just as writeValue treats both as a removal.
QString seenText(const std::optional<nlohmann::json>& value) {
    return QString::fromStdString(value ? canonicalJson(*value) : std::string("null"));
}

// The stored text of a received value.
QString storedText(const nlohmann::json& value) {
    // Strings are taken out first, because dump() would store the text dark with its JSON quotes
    // around it.
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_number_integer()) return QString::number(value.get<std::int64_t>());
    if (value.is_number_unsigned()) return QString::number(value.get<std::uint64_t>());
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The bound stays just below 2^63 (about 9.223e18), so the cast cannot overflow. 30.0 is
        // stored as "30", while 7.5 falls through to its JSON text.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18) return QString::number(std::int64_t(d));
    }
    return QString::fromStdString(value.dump());
}

} // namespace

// The uid is derived from the key alone, so every device computes the same one without exchanging
// a table. Changing the derivation would cut the keys off from their existing records.
QString settingsUid(const QString& key) {
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(digest.left(32));
}

QString zeroHlcText() { return HlcTimestamp{0, 0, zeroHlcNode()}.toString(); }

// accountKeys_ is built from the member syncedKeys_, since the parameter has been moved from by
// then. This relies on syncedKeys_ being declared before accountKeys_ in the class.
SettingsSyncSource::SettingsSyncSource(QStringList syncedKeys, std::shared_ptr<PreferencesBackend> values, QObject* parent)
    : QObject(parent), syncedKeys_(std::move(syncedKeys)), accountKeys_(accountKeysOf(syncedKeys_)),
      values_(std::move(values)) {}

SettingsSyncSource::~SettingsSyncSource() = default;

QString SettingsSyncSource::entityName() const { return kEntity; }

// A digest cannot be turned back into its key, so each synced key is hashed until one matches.
// With none, read reports no record and applyRemote ignores the version.
std::optional<QString> SettingsSyncSource::keyForUid(const QString& uid) const {
    for (const QString& key : syncedKeys_)
        if (settingsUid(key) == uid) return key;
    return std::nullopt;
}

// The preferences backend is not database work: its awaits keep the caller's database context,
// so a received page's transaction goes on with its statements afterwards.
QCoro::Task<std::optional<nlohmann::json>> SettingsSyncSource::readValue(QString key) {
    QCoro::Task<std::optional<QString>> read = keepingDbContext(values_->read(key));
    const std::optional<QString> text = co_await read;
    if (!text) co_return std::nullopt;
    if (accountKeys_.contains(key)) {
        static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+$"));
        bool ok = false;
        // The pattern keeps out forms that toLongLong alone would accept, such as "+15". "15"
        // becomes the integer 15; "99999999999999999999" matches but overflows, so ok stays false
        // and the value travels as text.
        const qlonglong n = decimal.match(*text).hasMatch() ? text->toLongLong(&ok, 10) : 0;
        if (ok) co_return nlohmann::json(std::int64_t(n));
    }
    co_return nlohmann::json(text->toStdString());
}

QCoro::Task<void> SettingsSyncSource::writeValue(QString key, std::optional<nlohmann::json> value) {
    if (!value || value->is_null()) {
        QCoro::Task<> remove = keepingDbContext(values_->remove(key));
        co_await remove;
        co_return;
    }
    QCoro::Task<> write = keepingDbContext(values_->write(key, storedText(*value)));
    co_await write;
}

// Needs the attachment, as setMeta does; callers that can run without one test attachment_ first.
QCoro::Task<std::optional<QString>> SettingsSyncSource::meta(QString key) {
    QCoro::Task<std::optional<QString>> get = attachment_->store->metaGet(key);
    co_return co_await get;
}

QCoro::Task<void> SettingsSyncSource::setMeta(QString key, std::optional<QString> value) {
    QCoro::Task<void> set = attachment_->store->metaSet(key, value);
    co_await set;
}

nlohmann::json SettingsSyncSource::payloadOf(const QString& key, const nlohmann::json& value) const {
    return nlohmann::json{{"key", key.toStdString()}, {"value", value}};
}

// Closing silences only the signal: values and meta texts are still written afterwards.
void SettingsSyncSource::announce(const QString& key) {
    if (!closed_) emit changedKey(key);
}

QCoro::Task<void> SettingsSyncSource::attach(SyncSourceAttachment attachment) {
    // Set before the loop, because stamping uses it. From here on onLocalChange stamps directly
    // instead of adding to pendingKeys_.
    attachment_ = attachment;
    // The loop walks a copy, since pendingKeys_ shrinks while it runs.
    const QStringList pending = pendingKeys_;
    for (const QString& key : pending) {
        QCoro::Task<bool> stamp = stampLocalChange(key, true, true);
        co_await stamp;
        // Taken off only once its stamp has finished, so a stamp that throws leaves this key and
        // those after it pending.
        pendingKeys_.removeOne(key);
    }
}

QCoro::Task<> SettingsSyncSource::onLocalChange(QString key) {
    if (!syncedKeys_.contains(key)) co_return;
    if (!attachment_) {
        // A key waits once however often it changes. Its value is not kept: attach stamps whatever
        // is stored by then.
        if (!pendingKeys_.contains(key)) pendingKeys_ << key;
        co_return;
    }
    // The value the user just wrote is what gets stamped, even when a received page that is being
    // applied overwrites it before the stamp's turn.
    const quint64 number = ++localWrites_[key];
    // The write's number is taken ahead of this await, so numbers follow the order of the calls.
    // If writes 1 and 2 of a key overlap, the stamp for 1 finds 2 in localWrites_ and gives way.
    QCoro::Task<std::optional<nlohmann::json>> read = readValue(key);
    const std::optional<nlohmann::json> written = co_await read;
    QCoro::Task<bool> stamping = stamp(key, true, true, LocalWrite{number, written});
    co_await stamping;
}

QCoro::Task<bool> SettingsSyncSource::stampLocalChange(QString key, bool markFamily, bool onlyIfChanged) {
    QCoro::Task<bool> stamping = stamp(std::move(key), markFamily, onlyIfChanged, std::nullopt);
    co_return co_await stamping;
}

// Both false results come before the first meta write, so a superseded or unchanged value leaves
// the clock text, the seen text and the outbox as they were.
QCoro::Task<bool> SettingsSyncSource::stamp(QString key, bool markFamily, bool onlyIfChanged,
                                            std::optional<LocalWrite> write) {
    std::function<QCoro::Task<bool>()> work = [this, key, markFamily, onlyIfChanged, write]() -> QCoro::Task<bool> {
        // A later write of the key stamps its own value.
        if (write && localWrites_.value(key) != write->number) co_return false;
        // Read even when `write` brings its own value, because the restore step below has to know
        // whether the two still agree.
        QCoro::Task<std::optional<nlohmann::json>> read = readValue(key);
        const std::optional<nlohmann::json> stored = co_await read;
        const std::optional<nlohmann::json> value = write ? write->value : stored;
        const QString seen = seenText(value);
        if (onlyIfChanged) {
            QCoro::Task<std::optional<QString>> last = meta(sync_meta::settingsSeenKey(key));
            // With 15 stored and "15" as the seen text, nothing is stamped. A key without a seen
            // text never equals `seen`, so its first stamp goes through.
            if (co_await last == seen) co_return false;
        }
        const QString hlc = attachment_->clock->nextText();
        QCoro::Task<void> setHlc = setMeta(sync_meta::settingsHlcKey(key), hlc);
        co_await setHlc;
        QCoro::Task<void> setSeen = setMeta(sync_meta::settingsSeenKey(key), seen);
        co_await setSeen;
        if (markFamily && familyKeys_.contains(key)) {
            QCoro::Task<void> familyHlc = setMeta(QLatin1String(sync_meta::familyHlcPrefix) + key, hlc);
            co_await familyHlc;
            QCoro::Task<void> familyDirty =
                setMeta(QLatin1String(sync_meta::familyDirtyPrefix) + key, QStringLiteral("1"));
            co_await familyDirty;
        }
        // The number is tested again because a newer write may have arrived during the awaits
        // above, and restoring would overwrite it. For example, the user writes "dark" and a page
        // puts "light" in its place: "dark" differs from the stored "light" and is written back.
        if (write && value != stored && localWrites_.value(key) == write->number) {
            // A received value replaced the user's before this turn: the user's is the newer one
            // (its clock value was just issued after the received one), so it goes back in place.
            QCoro::Task<void> restore = writeValue(key, value);
            co_await restore;
            announce(key);
        }
        // Only the entity and uid are handed over; the payload is built by read from the value
        // stored at that time.
        QCoro::Task<void> record = attachment_->recorder->record(kEntity, settingsUid(key));
        co_await record;
        co_return true;
    };
    QCoro::Task<bool> stamping = attachment_->store->database().transaction<bool>(std::move(work));
    co_return co_await stamping;
}

QCoro::Task<bool> SettingsSyncSource::isAdopting() {
    if (!attachment_) co_return false;
    QCoro::Task<std::optional<QString>> adopt = meta(QLatin1String(sync_meta::settingsAdopt));
    co_return co_await adopt == QStringLiteral("1");
}

// A clock text decides first: with one, the key yields a live or a deleted record. Without one, a
// stored value is needed, and it gets its clock text here unless an adoption is running.
QCoro::Task<std::optional<LocalSyncRecord>> SettingsSyncSource::read(QString uid) {
    const std::optional<QString> key = keyForUid(uid);
    if (!key) co_return std::nullopt;
    std::optional<QString> hlc;
    if (attachment_) {
        QCoro::Task<std::optional<QString>> stored = meta(sync_meta::settingsHlcKey(*key));
        hlc = co_await stored;
    }
    QCoro::Task<std::optional<nlohmann::json>> read = readValue(*key);
    const std::optional<nlohmann::json> value = co_await read;
    if (hlc) {
        // The clock text outlives a removed value, and that is how a removal stays visible as a
        // deleted record instead of as no record.
        LocalSyncRecord record{*hlc, !value.has_value(), std::nullopt};
        if (value) record.payload = payloadOf(*key, *value);
        co_return record;
    }
    if (!value) co_return std::nullopt;
    // While adopting an account's settings, a value without a clock value is not yet the account's.
    QCoro::Task<bool> adopting = isAdopting();
    if (co_await adopting) co_return std::nullopt;
    // Without an attachment there is no clock and nowhere to keep the result, so the record
    // carries the zero text and nothing is written.
    QString stamped = zeroHlcText();
    if (attachment_) {
        // This read also writes: the new clock text is saved so that the next read returns the
        // same one. The recorder is not called.
        stamped = attachment_->clock->nextText();
        QCoro::Task<void> setHlc = setMeta(sync_meta::settingsHlcKey(*key), stamped);
        co_await setHlc;
        QCoro::Task<void> setSeen = setMeta(sync_meta::settingsSeenKey(*key), seenText(value));
        co_await setSeen;
    }
    co_return LocalSyncRecord{stamped, false, payloadOf(*key, *value)};
}

QCoro::Task<void> SettingsSyncSource::applyRemote(QString uid, bool deleted, QString hlc,
                                                  std::optional<nlohmann::json> payload) {
    const std::optional<QString> key = keyForUid(uid);
    if (!key) co_return;  // a setting this build does not know
    std::optional<nlohmann::json> value;
    // The value stays empty for a deleted version, a missing or non-object payload, and an absent
    // or null "value" member. All of these remove the key below.
    if (!deleted && payload && payload->is_object()) {
        const auto found = payload->find("value");
        if (found != payload->end() && !found->is_null()) value = *found;
    }
    QCoro::Task<bool> adopting = isAdopting();
    if (co_await adopting) {
        // seedUnstamped later reads this mark to learn that the account already had settings.
        QCoro::Task<void> received = setMeta(QLatin1String(sync_meta::settingsAdoptReceived), QStringLiteral("1"));
        co_await received;
    }
    QCoro::Task<void> write = writeValue(*key, value);
    co_await write;
    if (attachment_) {
        // The received clock text is stored unchanged; a fresh one would make this device appear
        // as the author of the change.
        QCoro::Task<void> setHlc = setMeta(sync_meta::settingsHlcKey(*key), hlc);
        co_await setHlc;
        // Keeping the seen text in step lets a later local write of this same value count as no
        // change.
        QCoro::Task<void> setSeen = setMeta(sync_meta::settingsSeenKey(*key), seenText(value));
        co_await setSeen;
    }
    // Comes last, so a listener that reads the key at once finds the value and its meta texts in
    // place.
    announce(*key);
}

// A key whose value was removed is not listed, although read may still return a deleted record for
// its uid.
QCoro::Task<QStringList> SettingsSyncSource::allUids() {
    QStringList uids;
    for (const QString& key : syncedKeys_) {
        QCoro::Task<std::optional<nlohmann::json>> read = readValue(key);
        if (co_await read) uids << settingsUid(key);
    }
    co_return uids;
}

// Reaches the account keys only, and drops the list of removed keys that clearSynced returns.
QCoro::Task<void> SettingsSyncSource::clearAll() {
    QCoro::Task<QStringList> clear = clearSynced();
    co_await clear;
}

QCoro::Task<QStringList> SettingsSyncSource::clearSynced() {
    QStringList removed;
    for (const QString& key : accountKeys_) {
        QCoro::Task<std::optional<QString>> read = keepingDbContext(values_->read(key));
        // A key without a value is neither announced nor returned.
        if (!co_await read) continue;
        QCoro::Task<> remove = keepingDbContext(values_->remove(key));
        co_await remove;
        if (attachment_) {
            // With the seen text left behind, choosing 15 again after 15 was cleared would look
            // unchanged in stamp and would not be recorded.
            QCoro::Task<void> forget = setMeta(sync_meta::settingsSeenKey(key), std::nullopt);
            co_await forget;
        }
        removed << key;
        announce(key);
    }
    co_return removed;
}

QCoro::Task<void> SettingsSyncSource::seedUnstamped(bool leftByOwner) {
    if (!attachment_) co_return;
    QCoro::Task<std::optional<QString>> receivedMeta = meta(QLatin1String(sync_meta::settingsAdoptReceived));
    const bool received = co_await receivedMeta == QStringLiteral("1");
    for (const QString& key : syncedKeys_) {
        QCoro::Task<std::optional<QString>> stored = meta(sync_meta::settingsHlcKey(key));
        // A clock text means the key was already received or stamped, so a repeated run leaves it
        // alone.
        if (co_await stored) continue;
        QCoro::Task<std::optional<nlohmann::json>> read = readValue(key);
        const std::optional<nlohmann::json> value = co_await read;
        if (!value) continue;
        if (leftByOwner || received) {
            // Stays on this device, loses against any version from the account, is not pushed.
            QCoro::Task<void> setHlc = setMeta(sync_meta::settingsHlcKey(key), zeroHlcText());
            co_await setHlc;
            QCoro::Task<void> setSeen = setMeta(sync_meta::settingsSeenKey(key), seenText(value));
            co_await setSeen;
        } else {
            // The first device of the account: its settings become the account's.
            QCoro::Task<bool> stamp = stampLocalChange(key);
            // Called without onlyIfChanged, so the key is stamped and recorded even if its seen
            // text already matches.
            co_await stamp;
        }
    }
}

QCoro::Task<void> SettingsSyncSource::finishAdoption() {
    QCoro::Task<bool> adopting = isAdopting();
    // Also covers the unattached case, where isAdopting answers false, so the meta calls below
    // have their store.
    if (!co_await adopting) co_return;
    QCoro::Task<std::optional<QString>> left = meta(QLatin1String(sync_meta::settingsLeftByOwner));
    const bool leftByOwner = co_await left == QStringLiteral("1");
    QCoro::Task<void> seed = seedUnstamped(leftByOwner);
    co_await seed;
    // The marks go only after seeding. If seeding throws, the adoption is still marked and the
    // next call resumes it, skipping the keys that have a clock text by then.
    for (const char* key : {sync_meta::settingsAdopt, sync_meta::settingsAdoptReceived, sync_meta::settingsLeftByOwner}) {
        QCoro::Task<void> remove = setMeta(QLatin1String(key), std::nullopt);
        co_await remove;
    }
}

} // namespace orvanta
