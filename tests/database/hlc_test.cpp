// The hybrid logical clock, its text form and the sync layer's small shared functions.
#include "database/app_database.h"
#include "sync/hlc/canonical_json.h"
#include "sync/hlc/hlc_clock.h"
#include "sync/hlc/hlc_persistence.h"
#include "sync/hlc/hlc_timestamp.h"
#include "sync/hlc/random_hex_id.h"
#include "sync/store/sync_store.h"
#include "sync/store/sync_store_hlc_state.h"
#include "tests/database/db_test_support.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace orvanta;
using orvanta::testing::awaitTask;
using namespace std::chrono;

namespace {

// Contains letters on purpose: toUpper() then gives a different text, which the parse test uses as
// a malformed node.
const QString kNode = QStringLiteral("0123456789abcdef0123456789abcdef");

// Lets a test set the time by assigning micros. The function from fn() captures this and reads
// micros at each call, so a change shows at the clock's next reading, and the object must stay in
// place for as long as the clock uses the function.
struct ManualWallClock {
    std::int64_t micros = 1'700'000'000'000'000;
    HlcClock::WallClock fn() {
        return [this] { return sys_time<microseconds>(microseconds(micros)); };
    }
};

QString hlcText(std::int64_t millis, int counter) { return HlcTimestamp{millis, counter, kNode}.toString(); }

} // namespace

// Pins the padding: 13 decimal digits for the millis, 4 lower-case hex digits for the counter (255
// becomes 00ff), then the node. A timestamp made from a time alone gets counter 0 and a node of 32
// zeros.
TEST(HlcTimestampTest, TextFormIsFixedWidth) {
    EXPECT_EQ((HlcTimestamp{42, 255, kNode}.toString()), QStringLiteral("0000000000042-00ff-") + kNode);
    EXPECT_EQ(HlcTimestamp::fromTime(sys_time<milliseconds>(milliseconds(1700000000123))).toString(),
              QStringLiteral("1700000000123-0000-00000000000000000000000000000000"));
    // 10^13 millis give 14 digits: a text that is not well formed.
    EXPECT_FALSE(isHlcText(HlcTimestamp{10'000'000'000'000, 0, kNode}.toString()));
}

TEST(HlcTimestampTest, ParseAcceptsOnlyWellFormedTexts) {
    // 0x1a is written as 001a, so this round trip also shows that the counter is read back as hex
    // and not as decimal.
    const HlcTimestamp parsed = HlcTimestamp::parse(hlcText(1700000000000, 0x1a));
    EXPECT_EQ(parsed, (HlcTimestamp{1700000000000, 0x1a, kNode}));
    const QString malformed[] = {
        QStringLiteral("170000000000-0000-") + kNode,    // 12 digits
        QStringLiteral("17000000000000-0000-") + kNode,  // 14 digits
        QStringLiteral("1700000000000-00AF-") + kNode,   // upper-case hex
        QStringLiteral("1700000000000-0000-") + kNode.toUpper(),
        QStringLiteral(" 1700000000000-0000-") + kNode,
        QString(),
    };
    for (const QString& text : malformed) {
        EXPECT_FALSE(isHlcText(text)) << text.toStdString();
        // A try block stands in for EXPECT_THROW because the message is compared too. ADD_FAILURE
        // does not leave the loop, so the remaining texts are still checked.
        try {
            HlcTimestamp::parse(text);
            ADD_FAILURE() << "parsed " << text.toStdString();
        } catch (const HlcFormatError& e) {
            EXPECT_STREQ(e.what(), "carimbo HLC fora da forma");
        }
    }
}

// Comparing the fields and comparing the texts must agree, since callers may hold either form. The
// pair sits on the boundary where the counter is at its highest and the millis step up:
// 0000000001000-ffff sorts before 0000000001001-0000.
TEST(HlcTimestampTest, OrderIsTheTextOrder) {
    const HlcTimestamp lastOfMilli{1000, 0xffff, kNode};
    const HlcTimestamp firstOfNext{1001, 0, kNode};
    EXPECT_LT(lastOfMilli.compareTo(firstOfNext), 0);
    EXPECT_LT(lastOfMilli.toString(), firstOfNext.toString());
    EXPECT_EQ(firstOfNext.compareTo(firstOfNext), 0);
    // With equal millis and counter the node decides, so timestamps of two devices still have a
    // definite order.
    EXPECT_GT((HlcTimestamp{1000, 1, QString(32, u'1')}.compareTo(HlcTimestamp{1000, 1, QString(32, u'0')})), 0);
}

TEST(HlcTimestampTest, MaxTextPrefersThePresentAndTheFirstOfEquals) {
    const QString a = hlcText(5, 0);
    const QString b = hlcText(6, 0);
    EXPECT_EQ(maxHlcText(std::nullopt, b), b);
    EXPECT_EQ(maxHlcText(a, std::nullopt), a);
    EXPECT_EQ(maxHlcText(a, b), b);
    EXPECT_EQ(maxHlcText(b, a), b);
    EXPECT_EQ(maxHlcText(std::nullopt, std::nullopt), std::nullopt);
    // Equal texts give the first one (the same object, not a copy of the second).
    const QString equalCopy = QString(a.constData(), a.size());
    // The pointers show which argument came back. equalCopy was built from raw characters and owns
    // its own buffer, while a copy of a shares the buffer of a through QString's implicit sharing.
    // Comparing the values could not tell the two apart.
    EXPECT_EQ(maxHlcText(a, equalCopy)->constData(), a.constData());
}

// The wall clock stands still between the first two ticks, so only the counter can keep them
// apart: 1'700'000'000'000'000 µs is 1'700'000'000'000 ms, with counters 0 and 1. After the step
// back the old millis are kept and the counter goes on to 2, which keeps the issued values rising.
TEST(HlcClockTest, TicksWithinOneMillisecondCountUpAndBackwardsTimeKeepsLastMillis) {
    ManualWallClock wall;
    HlcClock clock(wall.fn(), kNode);
    const HlcTimestamp first = clock.tick();
    const HlcTimestamp second = clock.tick();
    EXPECT_EQ(first.millis, 1'700'000'000'000);
    EXPECT_EQ(first.counter, 0);
    EXPECT_EQ(second.millis, first.millis);
    EXPECT_EQ(second.counter, 1);
    wall.micros -= 5'000'000;  // the system time went back 5 s
    const HlcTimestamp third = clock.tick();
    EXPECT_EQ(third.millis, first.millis);
    EXPECT_EQ(third.counter, 2);
    EXPECT_GT(third.compareTo(second), 0);
}

// The counter has room for four hex digits, so the tick after 0xffff cannot count on. It moves to
// the next millisecond with counter 0, although the wall clock still shows the previous one.
TEST(HlcClockTest, CounterOverflowBorrowsTheNextMillisecond) {
    ManualWallClock wall;
    HlcClock clock(wall.fn(), kNode);
    clock.restore(1'700'000'000'000, 0xfffe, 0);
    EXPECT_EQ(clock.tick().counter, 0xffff);
    const HlcTimestamp next = clock.tick();
    EXPECT_EQ(next.millis, 1'700'000'000'001);
    EXPECT_EQ(next.counter, 0);
}

// Division that truncates toward zero would turn -1 µs into 0 ms. Flooring gives -1, and the
// offset is added after that: -1 + 250 = 249.
TEST(HlcClockTest, PhysicalTimeFloorsMicrosecondsAndAddsTheOffset) {
    ManualWallClock wall;
    wall.micros = -1;  // just before 1970: floors to -1 ms
    HlcClock clock(wall.fn(), kNode);
    EXPECT_EQ(clock.physicalNow(), -1);
    clock.restore(0, 0, 250);
    EXPECT_EQ(clock.physicalNow(), 249);
}

TEST(HlcClockTest, ObservingTakesOverLaterValuesOnly) {
    ManualWallClock wall;
    HlcClock clock(wall.fn(), kNode);
    int changes = 0;
    clock.setOnChanged([&changes] { ++changes; });
    clock.tick();
    // Reset after the tick, so that the count below covers the observed value alone.
    changes = 0;
    // 10 s ahead: the next tick carries its millis and its counter + 1.
    clock.observe(QStringLiteral("1700000010000-0007-") + QString(32, u'f'));
    EXPECT_EQ(changes, 1);
    // The observed counter 7 is continued with 8. Only time and counter are taken from the other
    // device; the node in the issued value remains the clock's own.
    const HlcTimestamp next = clock.tick();
    EXPECT_EQ(next.millis, 1'700'000'010'000);
    EXPECT_EQ(next.counter, 8);
    EXPECT_EQ(next.node, kNode);
    changes = 0;
    // Equal millis with a smaller counter, and malformed texts, change nothing.
    clock.observe(QStringLiteral("1700000010000-0003-") + kNode);
    // This text and the next one have 12 and 14 digits for the millis. The one after has a counter
    // of 00FF, which would be larger than 8, so it is the upper-case hex alone that keeps it out.
    clock.observe(QStringLiteral("170000001000-0009-") + kNode);
    clock.observe(QStringLiteral("17000000100000-0009-") + kNode);
    clock.observe(QStringLiteral("1700000010000-00FF-") + kNode);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(clock.counter(), 8);
    // Equal millis with a larger counter is taken over.
    clock.observe(QStringLiteral("1700000010000-0010-") + kNode);
    // 0x10 is 16, above the current 8. Observing stores the counter as received; adding 1 is left
    // to the next tick.
    EXPECT_EQ(clock.counter(), 0x10);
    EXPECT_EQ(changes, 1);
}

// Tests both sides of the limit: a lead of exactly 3'600'000 ms is kept together with its counter,
// and one millisecond more is dropped. The offset is set in both cases.
TEST(HlcClockTest, AdjustToServerKeepsALeadOfUpToOneHour) {
    ManualWallClock wall;
    HlcClock clock(wall.fn(), kNode);
    const std::int64_t server = 1'600'000'000'000;
    clock.restore(server + 3'600'000, 5, 0);
    clock.adjustToServer(server);
    EXPECT_EQ(clock.lastMillis(), server + 3'600'000);
    EXPECT_EQ(clock.counter(), 5);
    // The offset is the server time minus the wall time, here -100'000'000'000 ms. It is computed
    // whether or not the last issued value is kept.
    EXPECT_EQ(clock.offsetMs(), server - 1'700'000'000'000);
    clock.restore(server + 3'600'001, 5, 0);
    clock.adjustToServer(server);
    // Past the limit the last value falls back to the server time with counter 0, so this is a
    // case in which the clock does go backwards.
    EXPECT_EQ(clock.lastMillis(), server);
    EXPECT_EQ(clock.counter(), 0);
    // The offset replaces the old one: physical time now follows the server.
    EXPECT_EQ(clock.physicalNow(), server);
}

TEST(HlcSharedFunctions, CanonicalJsonSortsKeysAtEveryLevel) {
    // ordered_json keeps the order of insertion, so the keys really arrive as d, c and b, a. The
    // sorting has to come from canonicalJson, also for an object inside an array, while the
    // array's own elements keep their order.
    nlohmann::ordered_json inner = nlohmann::ordered_json::object();
    inner["d"] = 1;
    inner["c"] = 2;
    nlohmann::ordered_json value = nlohmann::ordered_json::object();
    value["b"] = 1;
    value["a"] = nlohmann::ordered_json::array({inner, "x"});
    EXPECT_EQ(canonicalJson(value), R"({"a":[{"c":2,"d":1},"x"],"b":1})");
    EXPECT_EQ(canonicalJson(std::optional<nlohmann::ordered_json>{}), "null");
    EXPECT_EQ(canonicalJson(nlohmann::ordered_json("é\"")), "\"é\\\"\"");

    // Keys sort by UTF-16 code units: a character above U+FFFF (a surrogate pair, D83D..) comes
    // before U+FF01, although its UTF-8 bytes sort after it.
    nlohmann::ordered_json wide = nlohmann::ordered_json::object();
    wide["\uFF01"] = 1;
    wide["\U0001F600"] = 2;
    wide["Z"] = 3;
    EXPECT_EQ(canonicalJson(wide), "{\"Z\":3,\"\U0001F600\":2,\"\uFF01\":1}");
    // nlohmann::json already keeps its keys sorted, but by UTF-8 bytes: EF BC 81 for U+FF01 comes
    // before F0 9F 98 80 for U+1F600. By UTF-16 units D83D comes before FF01, so canonicalJson has
    // to sort this type again as well.
    nlohmann::json unordered = nlohmann::json::object();
    unordered["\uFF01"] = 1;
    unordered["\U0001F600"] = 2;
    EXPECT_EQ(canonicalJson(unordered), "{\"\U0001F600\":2,\"\uFF01\":1}");
}

TEST(HlcSharedFunctions, RandomHexIdsAre32LowerCaseHexDigits) {
    const QString a = randomHexId();
    const QString b = randomHexId();
    EXPECT_NE(a, b);
    for (const QString& id : {a, b}) {
        EXPECT_EQ(id.size(), 32);
        for (QChar ch : id) EXPECT_TRUE((ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f')) << id.toStdString();
    }
}

// ---- persistence over "sync_meta" ----

namespace {

// Passes reads and writes on to another store and counts the writes. writeValues is a plain
// function that returns the inner task, so the count rises when the call is made and not when the
// data is stored. A test that reads the value afterwards may have to wait for it.
class CountingStore : public HlcStateStore {
public:
    explicit CountingStore(HlcStateStore& inner) : inner_(inner) {}
    QCoro::Task<std::optional<QString>> readValue(QString key) override { return inner_.readValue(key); }
    QCoro::Task<void> writeValues(std::vector<std::pair<QString, QString>> values) override {
        ++writes;
        return inner_.writeValues(std::move(values));
    }
    int writes = 0;

private:
    // Not owned: the inner store has to outlive this object, which the member order of the fixture
    // ensures.
    HlcStateStore& inner_;
};

// The members are built from top to bottom and each refers to ones above it, so their order
// matters. The HlcPersistence is created inside each test, after the clock and the store, and is
// therefore destroyed before them.
class HlcPersistenceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    AppDatabase db{dir.filePath(QStringLiteral("hlc.sqlite"))};
    SyncStore syncStore{db};
    SyncStoreHlcState metaStore{syncStore};
    CountingStore store{metaStore};
    ManualWallClock wall;
    HlcClock clock{wall.fn(), kNode};

    std::optional<QString> meta(const char* key) { return awaitTask(metaStore.readValue(QString::fromLatin1(key))); }
    // The condition is never true, so this waits for the full limit and gives an unwanted late
    // write the chance to appear before the count is checked.
    void settle() { orvanta::testing::waitUntil([] { return false; }, 50); }
};

} // namespace

TEST_F(HlcPersistenceTest, ManyTicksInOneStepWriteOnce) {
    HlcPersistence persistence(clock, store);
    awaitTask(persistence.loadState(kNode));
    // loadState stores the device id, so the count starts again from here.
    store.writes = 0;
    for (int i = 0; i < 300; ++i) clock.tick();
    // The loop does not return to the event loop, so no write can have been made yet: changes mark
    // the state dirty and one later write covers them together.
    EXPECT_EQ(store.writes, 0);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return store.writes == 1 && !persistence.dirty(); }));
    settle();
    EXPECT_EQ(store.writes, 1);
    // The write is counted when it is started, so the stored value is waited for separately. The
    // counters run from 0 to 299, and 299 = 0x12b. The stored text has neither padding nor node.
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return meta("hlc_last").has_value(); }));
    EXPECT_EQ(meta("hlc_last"), QStringLiteral("1700000000000-12b"));  // counter 299 in hex
    EXPECT_EQ(meta("hlc_offset_ms"), QStringLiteral("0"));
}

TEST_F(HlcPersistenceTest, ReceiveBatchesWriteOnceAtTheOutermostEndAlsoWhenTheyFail) {
    HlcPersistence persistence(clock, store);
    awaitTask(persistence.loadState(kNode));
    store.writes = 0;
    // The captures of a coroutine lambda live in the lambda object and not in the coroutine frame.
    // The std::function must therefore outlive the task made from it, which it does as a local of
    // the test.
    std::function<QCoro::Task<void>()> inner = [this]() -> QCoro::Task<void> {
        clock.observe(QStringLiteral("1700000050000-0001-") + kNode);
        clock.tick();
        co_return;
    };
    std::function<QCoro::Task<void>()> outer = [this, &persistence, &inner]() -> QCoro::Task<void> {
        // The coroutine takes what it needs as parameters, which are kept in its frame. This inner
        // lambda is a temporary that is gone once the task is returned, so captures would dangle
        // as soon as the coroutine resumed.
        return [](HlcPersistence& p, HlcClock& c, std::function<QCoro::Task<void>()>& in) -> QCoro::Task<void> {
            c.tick();
            QCoro::Task<void> nested = p.inReceiveBatch<void>(in);
            co_await nested;
            // Thrown after the nested batch has ended but before the outer one has, so the single
            // write must come from the failing outer batch.
            throw std::runtime_error("page failed");
        }(persistence, clock, inner);
    };
    EXPECT_THROW(awaitTask(persistence.inReceiveBatch<void>(outer)), std::runtime_error);
    // Checked without waiting: the write has been made by the time the exception reaches the
    // caller.
    EXPECT_EQ(store.writes, 1);
    EXPECT_EQ(persistence.receiveDepth(), 0);
    settle();
    EXPECT_EQ(store.writes, 1);
    // The observed 1700000050000 with counter 1 was followed by one tick, which gives 2. Both
    // changes came from the nested batch and are covered by the outer write.
    EXPECT_EQ(meta("hlc_last"), QStringLiteral("1700000050000-2"));
}

TEST_F(HlcPersistenceTest, LoadingRestoresTheStoredStateAndWritesTheDevice) {
    // Time and offset are parsed independently, so a broken value in one leaves the other usable.
    // Unreadable parts become 0 and do not throw.
    struct Case {
        std::optional<QString> last;
        std::optional<QString> offset;
        HlcStoredState expected;
    };
    const Case cases[] = {
        {QStringLiteral("1700000000000-1f"), QStringLiteral("-250"), {1700000000000, 0x1f, -250}},
        {QStringLiteral("1700000000000"), QStringLiteral("12"), {0, 0, 12}},       // no hyphen
        {QStringLiteral("1700000000000-zz"), QStringLiteral("x"), {1700000000000, 0, 0}},  // bad counter, bad offset
        // Split at every hyphen: the counter is the piece between the first and the second.
        {QStringLiteral("1700000000000-1f-9"), QStringLiteral("5"), {1700000000000, 0x1f, 5}},
        {QStringLiteral("-1f"), std::nullopt, {0, 0x1f, 0}},
        {std::nullopt, std::nullopt, {0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseHlcState(c.last, c.offset), c.expected);

    // The stored time lies far ahead of the wall clock. The tick at the end therefore has to count
    // on from the stored counter: a is 10, and the next value is 000b.
    std::vector<std::pair<QString, QString>> seed{{QStringLiteral("hlc_last"), QStringLiteral("1800000000000-a")},
                                                  {QStringLiteral("hlc_offset_ms"), QStringLiteral("-7")}};
    awaitTask(metaStore.writeValues(seed));
    HlcPersistence persistence(clock, store);
    const QString device = QString(32, u'd');
    awaitTask(persistence.loadState(device));
    EXPECT_EQ(clock.node(), device);
    EXPECT_EQ(clock.lastMillis(), 1'800'000'000'000);
    EXPECT_EQ(clock.counter(), 10);
    EXPECT_EQ(clock.offsetMs(), -7);
    EXPECT_EQ(meta("hlc_device"), device);
    EXPECT_FALSE(persistence.dirty());  // restoring does not count as a change
    EXPECT_EQ(clock.tick().toString(), QStringLiteral("1800000000000-000b-") + device);
}

// Covers a clock that is used before its state has been read. The later of the issued and the
// stored value must win, while the offset, which only the store knows, is taken from there.
TEST_F(HlcPersistenceTest, ValuesIssuedBeforeLoadingAreNeverUndercutNorWrittenOverTheStoredState) {
    std::vector<std::pair<QString, QString>> seed{{QStringLiteral("hlc_last"), QStringLiteral("1600000000000-5")},
                                                  {QStringLiteral("hlc_offset_ms"), QStringLiteral("40")}};
    awaitTask(metaStore.writeValues(seed));
    store.writes = 0;
    HlcPersistence persistence(clock, store);
    clock.tick();
    const QString issued = clock.tick().toString();  // 1700000000000-0001, above the stored state
    settle();
    EXPECT_EQ(store.writes, 0);  // the stored state is read before anything replaces it
    EXPECT_TRUE(persistence.dirty());

    awaitTask(persistence.loadState(kNode));
    EXPECT_EQ(clock.offsetMs(), 40);
    // The change noted before loading is written as part of loadState, so the new value can be
    // read at once without waiting.
    EXPECT_FALSE(persistence.dirty());
    EXPECT_EQ(meta("hlc_last"), QStringLiteral("1700000000000-1"));
    EXPECT_EQ(meta("hlc_offset_ms"), QStringLiteral("40"));
    // With the offset of 40 the physical time is now 1700000000040, already past the issued
    // millis. Comparing the texts is enough, as their order is the order of the timestamps.
    EXPECT_GT(clock.nextText(), issued);
}

TEST_F(HlcPersistenceTest, AStoredStateAheadOfTheClockIsTakenOver) {
    // The wall clock was set back since the state was stored.
    std::vector<std::pair<QString, QString>> seed{{QStringLiteral("hlc_last"), QStringLiteral("1700000000001-0")}};
    awaitTask(metaStore.writeValues(seed));
    HlcPersistence persistence(clock, store);
    awaitTask(persistence.loadState(kNode));
    // The stored value is only 1 ms ahead of the wall clock, yet the tick continues it with
    // counter 1 and does not start again at the wall time.
    EXPECT_EQ(clock.tick().toString(), hlcText(1700000000001, 1));
}

TEST_F(HlcPersistenceTest, TheDeviceIdOfTheLastStartIsKeptWhenItIsOne) {
    HlcPersistence persistence(clock, store);
    const QString fresh = awaitTask(persistence.lastDeviceId());
    EXPECT_TRUE(isDeviceId(fresh)) << fresh.toStdString();
    EXPECT_FALSE(meta("hlc_device").has_value());  // written by loadState, not by asking
    awaitTask(persistence.loadState(fresh));
    EXPECT_EQ(awaitTask(persistence.lastDeviceId()), fresh);

    // Near misses of a device id: upper case, one digit too few, one too many, and a plain word.
    // Each must be replaced by a new id and not be repaired.
    for (const QString& stored : {fresh.toUpper(), fresh.left(31), fresh + u'0', QStringLiteral("node")}) {
        std::vector<std::pair<QString, QString>> seed{{QStringLiteral("hlc_device"), stored}};
        // The value is changed behind the persistence object, so this passes only if
        // lastDeviceId() reads the store again on each call.
        awaitTask(metaStore.writeValues(seed));
        const QString replaced = awaitTask(persistence.lastDeviceId());
        EXPECT_TRUE(isDeviceId(replaced)) << stored.toStdString();
        EXPECT_NE(replaced, stored);
    }
}
