// The pull and snapshot endpoints against the local cloud server (the requests as sent, the pages
// as read), and the strict reading of pages: every required key with its JSON type.
#include "sync/cloud/cloud_api_client.h"
#include "sync/engine/sync_pull_api.h"
#include "tests/support/cloud_server/local_cloud_server.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"

#include <gtest/gtest.h>
#include <functional>
#include <limits>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

using Json = nlohmann::ordered_json;

// The client signs in as kDevice, while append() writes as kOther unless told otherwise, so the
// device id read from a page shows who wrote the change.
const QString kDevice = QStringLiteral("dddddddddddddddddddddddddddddddd");
const QString kOther = QStringLiteral("eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee");
// Changes built here share this one clock value, even the one appended under kDevice. Its suffix
// is kOther's id, so a page that reports kDevice must take the id from the log and not from the
// hlc.
const char kHlc[] = "1773478800000-0000-eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee";

// Builds a record in the form a device sends it, without the "seq" and "device_id" that a pulled
// change carries. A deletion has a null payload; a live record "a1" has the title "T a1", which
// the tests compare with what was read.
Json change(const std::string& uid, bool deleted = false) {
    return Json{{"entity", "event"},
                {"uid", uid},
                {"hlc", kHlc},
                {"deleted", deleted},
                {"schema_version", 1},
                {"payload", deleted ? Json(nullptr) : Json{{"title", "T " + uid}}}};
}

// Runs the client against a real local server and starts both afresh for each test. The first
// change appended therefore gets sequence number 1, and the expected cursors below are counts of
// appended changes.
class SyncPullApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The server has to be running before the client is built, because the client takes its
        // base URL from it. The sign-in also registers kDevice and yields the token that the
        // requests carry.
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        client = std::make_unique<CloudApiClient>(server.baseUrl().toString());
        token = server.service().signIn(QStringLiteral("ana"), QStringLiteral("ana@example.org"), QStringLiteral("Ana"), kDevice).accessToken;
    }
    // Writes to the log through the service object, not through the client under test, so the
    // requests checked later are those the pull and snapshot calls made.
    void append(const Json& json, const QString& device = kOther) {
        server.service().appendChange(QStringLiteral("ana"), QStringLiteral("orvanta"), json, device);
    }
    PullPage pull(std::int64_t since) { return waitForTask(sync_api::pull(*client, token, QStringLiteral("orvanta"), since)); }
    SnapshotPage snapshot(std::optional<QString> after) {
        return waitForTask(sync_api::snapshot(*client, token, QStringLiteral("orvanta"), std::move(after)));
    }

    // Declared before the client, so the client is destroyed first and does not outlive the server
    // it talks to.
    LocalCloudServer server;
    std::unique_ptr<CloudApiClient> client;
    QString token;
};

TEST_F(SyncPullApiTest, APullAsksForPagesOf500AfterTheCursorWithTheToken) {
    append(change("a1"));
    // Written by the signed-in device itself. The endpoint still returns it, with kDevice as its
    // author; leaving out a device's own changes is the receiver's work.
    append(change("a2", true), kDevice);
    append(change("a3"));
    // The cursor is exclusive: since=1 skips a1 at sequence 1 and returns a2 and a3 at 2 and 3, so
    // the next cursor is 3.
    const PullPage page = pull(1);

    const QList<CapturedRequest> sent = server.requestsTo(QStringLiteral("/v1/sync/orvanta/pull"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].request.method, QStringLiteral("GET"));
    EXPECT_EQ(sent[0].request.rawQuery, QByteArray("since=1&limit=500"));
    EXPECT_EQ(sent[0].request.header("authorization"), std::optional<QByteArray>("Bearer " + token.toUtf8()));
    EXPECT_EQ(sent[0].request.header("content-type"), std::nullopt);

    ASSERT_EQ(page.changes.size(), 2u);
    const PulledChange& tombstone = page.changes[0];
    EXPECT_EQ(tombstone.entity, QStringLiteral("event"));
    EXPECT_EQ(tombstone.uid, QStringLiteral("a2"));
    EXPECT_EQ(tombstone.hlc, QString::fromLatin1(kHlc));
    EXPECT_TRUE(tombstone.deleted);
    EXPECT_EQ(tombstone.schemaVersion, 1);
    EXPECT_EQ(tombstone.payload, std::nullopt);
    EXPECT_EQ(tombstone.deviceId, kDevice);
    EXPECT_EQ(page.changes[1].payload, std::optional<nlohmann::json>(nlohmann::json{{"title", "T a3"}}));
    EXPECT_EQ(page.changes[1].deviceId, kOther);
    EXPECT_EQ(page.nextCursor, 3);
    EXPECT_FALSE(page.hasMore);
    EXPECT_EQ(page.maxSchemaVersion, 1);
}

TEST_F(SyncPullApiTest, ALongLogComesInPagesOf500) {
    // One change more than a page holds. Sequences 1 to 500 are p0 to p499 and fill the first
    // page; sequence 501 is p500 and comes alone on the second.
    for (int i = 0; i < 501; ++i) append(change("p" + std::to_string(i)));
    const PullPage first = pull(0);
    EXPECT_EQ(first.changes.size(), 500u);
    EXPECT_TRUE(first.hasMore);
    EXPECT_EQ(first.nextCursor, 500);
    const PullPage second = pull(first.nextCursor);
    ASSERT_EQ(second.changes.size(), 1u);
    EXPECT_EQ(second.changes[0].uid, QStringLiteral("p500"));
    EXPECT_FALSE(second.hasMore);
    EXPECT_EQ(second.nextCursor, 501);
}

TEST_F(SyncPullApiTest, ASnapshotSendsAfterOnlyWhenItHasOne) {
    for (int i = 0; i < 501; ++i) append(change("s" + std::to_string(1000 + i)));
    append(change("s1000", true));  // the newer tombstone is the record's current version
    // The log now has 502 entries but only 501 distinct records, since s1000 was written twice.
    // The pages hold 500 and 1 records, while the cursor is a position in the log and reads 502.
    const SnapshotPage first = snapshot(std::nullopt);
    EXPECT_EQ(first.state.size(), 500u);
    EXPECT_TRUE(first.hasMore);
    ASSERT_TRUE(first.nextAfter.has_value());
    EXPECT_EQ(first.cursor, 502);
    EXPECT_EQ(first.maxSchemaVersion, 1);
    const SnapshotPage last = snapshot(first.nextAfter);
    ASSERT_EQ(last.state.size(), 1u);
    EXPECT_FALSE(last.hasMore);
    EXPECT_EQ(last.nextAfter, std::nullopt);

    const QList<CapturedRequest> sent = server.requestsTo(QStringLiteral("/v1/sync/orvanta/snapshot"));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].request.rawQuery, QByteArray("limit=500"));
    // The token is compared in its decoded form and the raw query only at its ends, so the test
    // does not depend on how the token is escaped in the URL.
    EXPECT_EQ(sent[1].request.queryValue(QStringLiteral("after")), first.nextAfter);
    EXPECT_TRUE(sent[1].request.rawQuery.endsWith("&limit=500"));
    EXPECT_TRUE(sent[1].request.rawQuery.startsWith("after="));
}

TEST_F(SyncPullApiTest, ErrorStatusesAndUnreadablePagesReachTheCaller) {
    // With the floor at 5 a pull from 2 asks for history that is no longer kept and gets a 410.
    // The pull from 5 further down is not below the floor.
    server.service().setRetentionFloor(QStringLiteral("ana"), QStringLiteral("orvanta"), 5);
    try {
        pull(2);
        FAIL() << "a 410 was expected";
    } catch (const SyncApiException& e) {
        EXPECT_EQ(e.status(), 410);
        EXPECT_EQ(e.message(), QStringLiteral("cursor_too_old"));
    }
    // The status is 200, so nothing is wrong at the HTTP level; the fractional next_cursor alone
    // makes the page unreadable. Callers thus see two exception types, one for a refused request
    // and one for a bad body.
    server.addFault(CloudFault::answer(QStringLiteral("GET"), QStringLiteral("/v1/sync/orvanta/pull"), 200,
                                       R"({"changes":[],"next_cursor":5.5,"has_more":false,"max_schema_version":1})"));
    EXPECT_THROW(pull(5), SyncFormatError);
}

// ---- strict reading ----

Json pulledChange() {
    // Adds the two keys that a pull page has on top of a snapshot record; validSnapshot() uses
    // change() as it is.
    Json json = change("c1");
    json["seq"] = 7;
    json["device_id"] = kOther.toStdString();
    return json;
}

Json validPull() {
    return Json{{"changes", Json::array({pulledChange()})}, {"next_cursor", 7}, {"has_more", true}, {"max_schema_version", 1}};
}

Json validSnapshot() {
    return Json{{"state", Json::array({change("c1")})},
                {"next_after", "tok"},
                {"has_more", true},
                {"cursor", 12},
                {"max_schema_version", 1}};
}

// One way to alter a valid page. The name is printed when the expectation fails, since the loop
// would not otherwise show which case it was.
struct Mutation {
    const char* name;
    std::function<void(Json&)> apply;
};

TEST(ReadPullPage, ReadsAValidPage) {
    const PullPage page = readPullPage(validPull());
    ASSERT_EQ(page.changes.size(), 1u);
    EXPECT_EQ(page.changes[0].uid, QStringLiteral("c1"));
    EXPECT_EQ(page.changes[0].deviceId, kOther);
    EXPECT_EQ(page.nextCursor, 7);
    EXPECT_TRUE(page.hasMore);
    EXPECT_EQ(page.maxSchemaVersion, 1);

    // The widest values that fit are read as they are; a parser hands large counts over unsigned.
    Json widest = validPull();
    // Stored as an unsigned JSON number on purpose: the reader must accept that kind as long as
    // the value fits, here up to 2^63 - 1. The next test has 2^63, one more, refused.
    widest["next_cursor"] = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    widest["max_schema_version"] = std::numeric_limits<int>::max();
    widest["changes"][0]["schema_version"] = std::numeric_limits<int>::min();
    const PullPage wide = readPullPage(widest);
    EXPECT_EQ(wide.nextCursor, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(wide.maxSchemaVersion, std::numeric_limits<int>::max());
    EXPECT_EQ(wide.changes.at(0).schemaVersion, std::numeric_limits<int>::min());
}

TEST(ReadPullPage, EveryRequiredKeyMustBeThereWithItsType) {
    // Types are strict, with no conversion: 7.0 is refused although it is whole, and 1 is not a
    // boolean. The range cases lie one step outside: 2^31 and -2^31 - 1 for int. In the case that
    // appends a 3, the valid change before it does not save the page.
    const Mutation broken[] = {
        {"not an object", [](Json& j) { j = Json::array(); }},
        {"no changes", [](Json& j) { j.erase("changes"); }},
        {"changes not an array", [](Json& j) { j["changes"] = Json::object(); }},
        {"a change that is not an object", [](Json& j) { j["changes"].push_back(3); }},
        {"no next_cursor", [](Json& j) { j.erase("next_cursor"); }},
        {"next_cursor with a fraction", [](Json& j) { j["next_cursor"] = 7.0; }},
        {"next_cursor as text", [](Json& j) { j["next_cursor"] = "7"; }},
        {"next_cursor beyond 64 bits", [](Json& j) { j["next_cursor"] = std::uint64_t(1) << 63; }},
        {"has_more as a number", [](Json& j) { j["has_more"] = 1; }},
        {"no has_more", [](Json& j) { j.erase("has_more"); }},
        {"no max_schema_version", [](Json& j) { j.erase("max_schema_version"); }},
        {"max_schema_version as text", [](Json& j) { j["max_schema_version"] = "1"; }},
        {"max_schema_version beyond int", [](Json& j) { j["max_schema_version"] = std::int64_t(1) << 31; }},
        {"schema_version below int", [](Json& j) { j["changes"][0]["schema_version"] = -(std::int64_t(1) << 31) - 1; }},
        {"no entity", [](Json& j) { j["changes"][0].erase("entity"); }},
        {"uid as a number", [](Json& j) { j["changes"][0]["uid"] = 5; }},
        {"hlc null", [](Json& j) { j["changes"][0]["hlc"] = nullptr; }},
        {"deleted as text", [](Json& j) { j["changes"][0]["deleted"] = "false"; }},
        {"no schema_version", [](Json& j) { j["changes"][0].erase("schema_version"); }},
        {"schema_version with a fraction", [](Json& j) { j["changes"][0]["schema_version"] = 1.5; }},
        {"no seq", [](Json& j) { j["changes"][0].erase("seq"); }},
        {"seq as text", [](Json& j) { j["changes"][0]["seq"] = "7"; }},
        {"no device_id", [](Json& j) { j["changes"][0].erase("device_id"); }},
        {"device_id null", [](Json& j) { j["changes"][0]["device_id"] = nullptr; }},
    };
    // Each case starts from a new valid page, so the exception can only come from that one
    // mutation.
    for (const Mutation& m : broken) {
        Json json = validPull();
        m.apply(json);
        EXPECT_THROW(readPullPage(json), SyncFormatError) << m.name;
    }
}

// The payload is the one lenient key of a change: a wrong type reads as absent and the page is
// still accepted, even for a record that is not deleted. The text "{}" is not parsed into an
// object.
TEST(ReadPullPage, APayloadThatIsNotAnObjectIsAbsent) {
    const Mutation absent[] = {
        {"missing", [](Json& j) { j["changes"][0].erase("payload"); }},
        {"null", [](Json& j) { j["changes"][0]["payload"] = nullptr; }},
        {"an array", [](Json& j) { j["changes"][0]["payload"] = Json::array({1}); }},
        {"text", [](Json& j) { j["changes"][0]["payload"] = "{}"; }},
    };
    for (const Mutation& m : absent) {
        Json json = validPull();
        m.apply(json);
        EXPECT_EQ(readPullPage(json).changes.at(0).payload, std::nullopt) << m.name;
    }
}

TEST(ReadSnapshotPage, ReadsAValidPageAndAnAbsentToken) {
    SnapshotPage page = readSnapshotPage(validSnapshot());
    ASSERT_EQ(page.state.size(), 1u);
    EXPECT_EQ(page.state[0].payload, std::optional<nlohmann::json>(nlohmann::json{{"title", "T c1"}}));
    EXPECT_EQ(page.nextAfter, std::optional<QString>("tok"));
    EXPECT_TRUE(page.hasMore);
    EXPECT_EQ(page.cursor, 12);

    // has_more stays true while the token is null or missing, and the page is still read. The
    // reader does not check the two against each other; the receiver has to cope with a page that
    // promises more but gives no token.
    Json noToken = validSnapshot();
    noToken["next_after"] = nullptr;
    EXPECT_EQ(readSnapshotPage(noToken).nextAfter, std::nullopt);
    noToken.erase("next_after");
    EXPECT_EQ(readSnapshotPage(noToken).nextAfter, std::nullopt);
}

// The token may be null or missing, but a number in its place is an error, unlike a payload of the
// wrong type. One bad record again fails the whole page, even after a valid one.
TEST(ReadSnapshotPage, EveryRequiredKeyMustBeThereWithItsType) {
    const Mutation broken[] = {
        {"no state", [](Json& j) { j.erase("state"); }},
        {"a record that is not an object", [](Json& j) { j["state"].push_back("x"); }},
        {"next_after as a number", [](Json& j) { j["next_after"] = 3; }},
        {"no has_more", [](Json& j) { j.erase("has_more"); }},
        {"no cursor", [](Json& j) { j.erase("cursor"); }},
        {"cursor with a fraction", [](Json& j) { j["cursor"] = 12.5; }},
        {"no max_schema_version", [](Json& j) { j.erase("max_schema_version"); }},
        {"a record without hlc", [](Json& j) { j["state"][0].erase("hlc"); }},
        {"a record whose deleted is null", [](Json& j) { j["state"][0]["deleted"] = nullptr; }},
    };
    for (const Mutation& m : broken) {
        Json json = validSnapshot();
        m.apply(json);
        EXPECT_THROW(readSnapshotPage(json), SyncFormatError) << m.name;
    }
}

} // namespace
