// The change record's text forms and wire object, and the schema stop's text.
#include "sync/engine/sync_change.h"
#include "sync/store/parked_record.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace orvanta;

namespace {

// Pins the exact text and JSON that a change record produces and what makes two pulled changes
// equal. The change tests share the live event built by liveEvent() and alter it only where a case
// needs it, so an expected text differs from the base one in the altered fields alone.
const QString kHlc = QStringLiteral("0001700000000-0001-0123456789abcdef0123456789abcdef");

SyncChange liveEvent() {
    SyncChange change;
    change.entity = QStringLiteral("event");
    change.uid = QStringLiteral("a1");
    change.hlc = kHlc;
    change.payload = nlohmann::json{{"title", "Dentist"}, {"allDay", false}};
    return change;
}

TEST(SyncChangeText, NamesEntityUidClockDeletionAndSchema) {
    SyncChange change = liveEvent();
    // liveEvent() sets neither deleted nor schemaVersion, so this also pins their defaults, false
    // and 1.
    EXPECT_EQ(change.toString(), QStringLiteral("SyncChange(event:a1 hlc=") + kHlc + QStringLiteral(" deleted=false v1)"));
    change.deleted = true;
    change.schemaVersion = 2;
    EXPECT_EQ(change.toString(), QStringLiteral("SyncChange(event:a1 hlc=") + kHlc + QStringLiteral(" deleted=true v2)"));
}

TEST(SyncChangeText, ParkedRecordSaysTombstoneOrLive) {
    ParkedRecord record{QStringLiteral("settings"), QStringLiteral("u9"), kHlc, std::nullopt, 5};
    // The payload alone decides the word: the same record turns from tombstone to live once it has
    // one.
    EXPECT_EQ(parkedRecordText(record), QStringLiteral("ParkedRecord(settings:u9 lápide)"));
    record.payload = nlohmann::json{{"key", "theme_mode"}, {"value", "dark"}};
    EXPECT_EQ(parkedRecordText(record), QStringLiteral("ParkedRecord(settings:u9 vivo)"));
}

TEST(SyncChangeJson, KeysInWireOrderWithPayloadObject) {
    const nlohmann::ordered_json json = liveEvent().toJson();
    // The outer object keeps insertion order, but the payload is a plain nlohmann::json, which
    // sorts its keys: title is set first, yet allDay is dumped first.
    EXPECT_EQ(json.dump(),
              "{\"entity\":\"event\",\"uid\":\"a1\",\"hlc\":\"" + kHlc.toStdString() +
                  "\",\"deleted\":false,\"schema_version\":1,\"payload\":{\"allDay\":false,\"title\":\"Dentist\"}}");
}

TEST(SyncChangeJson, TombstoneCarriesNullPayload) {
    SyncChange change = liveEvent();
    change.deleted = true;
    change.payload.reset();
    const nlohmann::ordered_json json = change.toJson();
    // Fatal, because operator[] on a const json object must not be given a key that is absent.
    ASSERT_TRUE(json.contains("payload"));
    EXPECT_TRUE(json["payload"].is_null());
    EXPECT_EQ(json["deleted"], true);
}

TEST(SyncChangeEquality, PulledChangeComparesDeviceToo) {
    PulledChange a;
    static_cast<SyncChange&>(a) = liveEvent();
    a.deviceId = QStringLiteral("d1");
    PulledChange b = a;
    EXPECT_EQ(a, b);
    b.deviceId = QStringLiteral("d2");
    EXPECT_NE(a, b);
    // Back to the same device first, so that the payload is the only difference left.
    b = a;
    b.payload = nlohmann::json{{"title", "Other"}};
    EXPECT_NE(a, b);
}

TEST(SyncSchemaExceptionText, NamesTheVersion) {
    const SyncSchemaException error(2);
    EXPECT_EQ(error.maxSchemaVersion(), 2);
    EXPECT_EQ(error.toString(), QStringLiteral("SyncSchemaException(2)"));
    EXPECT_STREQ(error.what(), "SyncSchemaException(2)");
}

} // namespace
