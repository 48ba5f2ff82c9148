#pragma once
// Where the preferences store announces a synced key that changed on this device. The settings
// sync implements it (it stamps the key for its next push, or keeps it until sync is attached);
// until an implementation is registered nothing listens.
#include <QCoro/QCoroTask>
#include <QString>

namespace orvanta {

class SyncedSettingSink {
public:
    virtual ~SyncedSettingSink() = default;
    // Called once per local write or removal of a key of PreferencesStore::syncedKeys(), after
    // the value is stored. Values received from other devices are never announced.
    virtual QCoro::Task<> onLocalChange(QString key) = 0;
};

} // namespace orvanta
