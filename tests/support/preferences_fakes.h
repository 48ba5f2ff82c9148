#pragma once
// Test doubles around the preferences: a backend in memory that can fail or hold a read, a
// recording settings-sync sink and a secret store in memory. Header-only; a test that includes
// it links orvanta_preferences and lists this header among its sources (for its moc).
#include "settings/preferences_backend.h"
#include "settings/preferences_store.h"
#include "settings/secret_vault.h"
#include "settings/synced_setting_sink.h"

#include <QCoro/QCoroSignal>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <memory>

namespace orvanta::testing {

// Emits `released` when held reads may go on.
class ReadGate : public QObject {
    Q_OBJECT
signals:
    void released();
};

// Values in memory. Keys in `failingReads` / `failingWrites` fail with PreferencesError. While
// `holdReads` is set, every read (else the reads of `heldKeys`) takes the stored value at once
// but completes only at the next gate.released(), so reads can overlap with other changes; while
// `holdWrites` is set, every write waits for the gate before it stores its value.
class MemoryPreferencesBackend final : public PreferencesBackend {
public:
    QHash<QString, QString> values;
    QSet<QString> failingReads;
    QSet<QString> failingWrites;
    bool holdReads = false;
    bool holdWrites = false;
    QSet<QString> heldKeys;
    ReadGate gate;
    QStringList reads;
    QStringList writes;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        reads << key;
        const bool failing = failingReads.contains(key);
        const auto found = values.constFind(key);
        const std::optional<QString> value = found == values.cend() ? std::nullopt : std::optional<QString>(*found);
        if (holdReads || heldKeys.contains(key)) {
            auto released = qCoro(&gate, &ReadGate::released);
            co_await released;
        }
        if (failing)
            throw PreferencesError("read refused");
        co_return value;
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        if (isSecretPreferenceKey(key))
            throw SecretKeyRefused(key);
        if (holdWrites) {
            auto released = qCoro(&gate, &ReadGate::released);
            co_await released;
        }
        if (failingWrites.contains(key))
            throw PreferencesError("write refused");
        writes << key;
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        if (failingWrites.contains(key))
            throw PreferencesError("write refused");
        writes << key;
        values.remove(key);
        co_return;
    }
};

// Records every announced key, in order.
class RecordingSettingSink final : public SyncedSettingSink {
public:
    QStringList keys;
    QCoro::Task<> onLocalChange(QString key) override
    {
        keys << key;
        co_return;
    }
};

// Secrets in memory; `unavailable` makes changes fail as a refusing keyring would.
class MemorySecretStore final : public SecretStore {
public:
    QHash<QString, QString> values;
    bool unavailable = false;

    QCoro::Task<> write(QString key, QString value) override
    {
        if (unavailable)
            throw VaultUnavailableException();
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const auto found = values.constFind(key);
        if (unavailable || found == values.cend())
            co_return std::nullopt;
        co_return *found;
    }
    QCoro::Task<> remove(QString key) override
    {
        if (unavailable)
            throw VaultUnavailableException();
        values.remove(key);
        co_return;
    }
};

// A store over the three doubles above.
struct PreferencesFixture {
    std::shared_ptr<MemorySecretStore> vault = std::make_shared<MemorySecretStore>();
    std::shared_ptr<MemoryPreferencesBackend> backend = std::make_shared<MemoryPreferencesBackend>();
    std::shared_ptr<RecordingSettingSink> sink = std::make_shared<RecordingSettingSink>();
    std::shared_ptr<PreferencesStore> store = std::make_shared<PreferencesStore>(vault, backend, sink);
};

} // namespace orvanta::testing
