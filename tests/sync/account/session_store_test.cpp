// The stored session's JSON, the keychain and file session stores, the device id and what the
// cloud service is told about this installation.
#include "sync/account/device_json.h"
#include "sync/account/file_session_store.h"
#include "sync/account/keychain_session_store.h"

#include "app/host/client_identity.h"
#include "settings/keychain_backend.h"

#include "tests/support/isolated_environment.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"
#include "tests/sync/account/account_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoro/QCoroTimer>
#include <QTimer>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using nlohmann::ordered_json;
using testing::RecordingKeychain;
using testing::waitForTask;
using namespace std::chrono_literals;

AccountSession sampleSession()
{
    AccountSession session;
    session.accessToken = QStringLiteral("at-1");
    // Midnight UTC at the start of 2027.
    session.accessExpiresAt = AccountSession::Instant(std::chrono::sys_days(std::chrono::year(2027) / 1 / 1));
    session.refreshToken = QStringLiteral("rt-1");
    session.user = AccountUser{QStringLiteral("u-1"), QStringLiteral("Ana"), std::nullopt};
    session.provider = QStringLiteral("google");
    session.photoUrl = QStringLiteral("https://photos.example.org/ana.png");
    session.photoResolved = true;
    session.photoHidden = false;
    return session;
}

TEST(AccountSessionJson, WritesEveryKeyInOrderWithMillisecondsAsAnInteger)
{
    EXPECT_EQ(sampleSession().toJsonText(),
              R"({"access_token":"at-1","access_expires_at":1798761600000,"refresh_token":"rt-1",)"
              R"("user":{"id":"u-1","display_name":"Ana","email":null},"provider":"google",)"
              R"("photo_url":"https://photos.example.org/ana.png","photo_resolved":true,"photo_hidden":false})");
    AccountSession bare = sampleSession();
    bare.photoUrl.reset();
    EXPECT_TRUE(bare.toJson()["photo_url"].is_null());

    const AccountSession back = AccountSession::fromJson(sampleSession().toJson());
    EXPECT_EQ(back, sampleSession());
    EXPECT_EQ(back.accessExpiresAt.time_since_epoch(), 1798761600000ms);
}

TEST(AccountSessionJson, RejectsEveryWrongRequiredValue)
{
    struct Case {
        const char* name;
        std::function<void(ordered_json&)> damage;
    };
    const Case cases[] = {
        {"no user", [](ordered_json& j) { j.erase("user"); }},
        {"user not an object", [](ordered_json& j) { j["user"] = "u-1"; }},
        {"user id a number", [](ordered_json& j) { j["user"]["id"] = 7; }},
        {"user id missing", [](ordered_json& j) { j["user"].erase("id"); }},
        {"e-mail a number", [](ordered_json& j) { j["user"]["email"] = 1; }},
        {"display name a list", [](ordered_json& j) { j["user"]["display_name"] = ordered_json::array(); }},
        {"expiry as text", [](ordered_json& j) { j["access_expires_at"] = "1798761600000"; }},
        {"expiry a fraction", [](ordered_json& j) { j["access_expires_at"] = 1.5; }},
        {"expiry missing", [](ordered_json& j) { j.erase("access_expires_at"); }},
        {"expiry beyond any date", [](ordered_json& j) { j["access_expires_at"] = std::numeric_limits<std::int64_t>::max(); }},
        {"access token a number", [](ordered_json& j) { j["access_token"] = 1; }},
        {"refresh token missing", [](ordered_json& j) { j.erase("refresh_token"); }},
        {"provider null", [](ordered_json& j) { j["provider"] = nullptr; }},
    };
    for (const Case& c : cases) {
        ordered_json json = sampleSession().toJson();
        c.damage(json);
        EXPECT_THROW(AccountSession::fromJson(json), SessionFormatError) << c.name;
    }
    EXPECT_THROW(AccountSession::fromJson(ordered_json::array()), SessionFormatError);
}

TEST(AccountSessionJson, ReadsThePictureFieldsLeniently)
{
    struct Case {
        const char* name;
        const char* key;
        ordered_json value;
        std::optional<QString> photoUrl;
        bool resolved;
        bool hidden;
    };
    const std::optional<QString> url = QStringLiteral("https://photos.example.org/ana.png");
    const Case cases[] = {
        {"empty picture address", "photo_url", "", std::nullopt, true, false},
        {"picture address a number", "photo_url", 5, std::nullopt, true, false},
        {"resolved as text", "photo_resolved", "true", url, false, false},
        {"resolved as 1", "photo_resolved", 1, url, false, false},
        {"resolved null", "photo_resolved", nullptr, url, false, false},
        {"hidden true", "photo_hidden", true, url, true, true},
        {"hidden as text", "photo_hidden", "true", url, true, false},
    };
    for (const Case& c : cases) {
        ordered_json json = sampleSession().toJson();
        json[c.key] = c.value;
        const AccountSession session = AccountSession::fromJson(json);
        EXPECT_EQ(session.photoUrl, c.photoUrl) << c.name;
        EXPECT_EQ(session.photoResolved, c.resolved) << c.name;
        EXPECT_EQ(session.photoHidden, c.hidden) << c.name;
    }
    ordered_json withoutFlags = sampleSession().toJson();
    withoutFlags.erase("photo_resolved");
    withoutFlags.erase("photo_url");
    withoutFlags["user"].erase("display_name"); // a missing name reads as none
    const AccountSession session = AccountSession::fromJson(withoutFlags);
    EXPECT_FALSE(session.photoResolved);
    EXPECT_FALSE(session.photoUrl.has_value());
    EXPECT_FALSE(session.user.displayName.has_value());
}

const QString sessionKey = QString::fromLatin1(sessionEntryKey);
const QString deviceKey = QString::fromLatin1(deviceIdEntryKey);

class KeychainSessionStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<RecordingKeychain> keychain = std::make_shared<RecordingKeychain>();
    KeychainSessionStore store{keychain};
};

TEST_F(KeychainSessionStoreTest, WritesReplaceTheEntryInPlaceAndReadBack)
{
    EXPECT_EQ(waitForTask(store.read()), std::nullopt);
    waitForTask(store.write(sampleSession()));
    AccountSession renewed = sampleSession();
    renewed.accessToken = QStringLiteral("at-2");
    keychain->calls.clear();
    waitForTask(store.write(renewed));
    EXPECT_EQ(keychain->calls, QStringList{QStringLiteral("write ") + sessionKey}); // never deleted first
    EXPECT_EQ(keychain->entries.value(sessionKey), renewed.toJsonText());
    EXPECT_EQ(waitForTask(store.read()), renewed);

    waitForTask(store.remove());
    EXPECT_FALSE(keychain->entries.contains(sessionKey));
    EXPECT_EQ(waitForTask(store.read()), std::nullopt);
}

TEST_F(KeychainSessionStoreTest, AnUnreadableStoredSessionIsDeletedAndReadsAsNone)
{
    ordered_json textExpiry = sampleSession().toJson();
    textExpiry["access_expires_at"] = "soon";
    ordered_json noUser = sampleSession().toJson();
    noUser.erase("user");
    // A whole session, but with a member nested deeper than any stored value.
    QString deep = QString::fromStdString(sampleSession().toJson().dump());
    deep.chop(1);
    deep += QStringLiteral(R"(,"x":%1%2})").arg(QString(100, QLatin1Char('[')), QString(100, QLatin1Char(']')));
    const QString stored[] = {QStringLiteral("not json"), QStringLiteral("[1,2]"), QStringLiteral("\"text\""),
                              QString::fromStdString(textExpiry.dump()), QString::fromStdString(noUser.dump()), deep};
    for (const QString& text : stored) {
        keychain->entries.insert(sessionKey, text);
        keychain->entries.insert(deviceKey, QStringLiteral("0123456789abcdef0123456789abcdef"));
        EXPECT_EQ(waitForTask(store.read()), std::nullopt) << text.toStdString();
        EXPECT_FALSE(keychain->entries.contains(sessionKey)) << text.toStdString();
        EXPECT_TRUE(keychain->entries.contains(deviceKey)); // the device id stays
    }
}

TEST_F(KeychainSessionStoreTest, KeyringFailuresReachTheCaller)
{
    keychain->entries.insert(sessionKey, sampleSession().toJsonText());
    keychain->failing = true;
    EXPECT_THROW(waitForTask(store.read()), KeychainError);
    EXPECT_THROW(waitForTask(store.write(sampleSession())), KeychainError);
    EXPECT_THROW(waitForTask(store.remove()), KeychainError);
    EXPECT_THROW(waitForTask(store.deviceId()), KeychainError);
    keychain->failing = false;
    EXPECT_EQ(waitForTask(store.read()), sampleSession()); // nothing was lost
}

TEST_F(KeychainSessionStoreTest, TheDeviceIdIsKeptWhenValidAndReplacedOtherwise)
{
    const QString valid = QStringLiteral("0123456789abcdef0123456789abcdef");
    keychain->entries.insert(deviceKey, valid);
    EXPECT_EQ(waitForTask(store.deviceId()), valid);

    const QString replaced[] = {valid.toUpper(), valid.left(31), valid + QLatin1Char('0'), QStringLiteral(" ") + valid.left(31),
                                QString()};
    for (const QString& stored : replaced) {
        keychain->entries.insert(deviceKey, stored);
        const QString id = waitForTask(store.deviceId());
        EXPECT_TRUE(isValidDeviceId(id)) << id.toStdString();
        EXPECT_NE(id.toLower(), stored.toLower()) << stored.toStdString();
        EXPECT_EQ(keychain->entries.value(deviceKey), id);
    }
    keychain->entries.remove(deviceKey);
    const QString made = waitForTask(store.deviceId());
    EXPECT_TRUE(isValidDeviceId(made));
    EXPECT_EQ(waitForTask(store.deviceId()), made);
}

TEST_F(KeychainSessionStoreTest, TwoOverlappingFirstCallsGetOneDeviceId)
{
    keychain->slow = true;
    QString first;
    QString second;
    auto a = [&]() -> QCoro::Task<> { first = co_await store.deviceId(); };
    auto b = [&]() -> QCoro::Task<> { second = co_await store.deviceId(); };
    auto both = [&]() -> QCoro::Task<> {
        QCoro::Task<> ta = a();
        QCoro::Task<> tb = b();
        co_await ta;
        co_await tb;
    };
    waitForTask(both());
    EXPECT_TRUE(isValidDeviceId(first));
    EXPECT_EQ(first, second);
    EXPECT_EQ(keychain->entries.value(deviceKey), first);
    EXPECT_EQ(keychain->calls.count(QStringLiteral("write ") + deviceKey), 1);
}

class FileSessionStoreTest : public ::testing::Test {
protected:
    QString path = QDir(testing::testHome()).filePath(QStringLiteral("data/test-doubles/session.json"));
    FileSessionStore store{path};

    ordered_json onDisk() const
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return ordered_json::parse(file.readAll().toStdString(), nullptr, false);
    }
    void putOnDisk(const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

TEST_F(FileSessionStoreTest, KeepsSessionAndDeviceIdInOnePrivateFile)
{
    EXPECT_EQ(waitForTask(store.read()), std::nullopt);
    const QString id = waitForTask(store.deviceId());
    waitForTask(store.write(sampleSession()));
    EXPECT_EQ(QFileInfo(path).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(onDisk(), (ordered_json{{"device_id", id.toStdString()}, {"session", sampleSession().toJson()}}));
    EXPECT_EQ(waitForTask(store.read()), sampleSession());
    EXPECT_EQ(waitForTask(store.deviceId()), id);

    waitForTask(store.remove());
    EXPECT_EQ(onDisk(), (ordered_json{{"device_id", id.toStdString()}}));
    EXPECT_EQ(waitForTask(store.read()), std::nullopt);
}

TEST_F(FileSessionStoreTest, UnreadableContentsReadAsEmptyAndAreNotDeleted)
{
    putOnDisk("{not json");
    EXPECT_EQ(waitForTask(store.read()), std::nullopt);
    ordered_json damaged = sampleSession().toJson();
    damaged.erase("user");
    putOnDisk(QByteArray::fromStdString(ordered_json{{"session", damaged}}.dump()));
    EXPECT_EQ(waitForTask(store.read()), std::nullopt);
    EXPECT_EQ(onDisk()["session"], damaged); // reading deletes nothing
    putOnDisk(R"({"device_id":"ABCDEF0123456789ABCDEF0123456789"})");
    const QString id = waitForTask(store.deviceId());
    EXPECT_TRUE(isValidDeviceId(id));
    EXPECT_EQ(onDisk()["device_id"], id.toStdString());
}

TEST_F(FileSessionStoreTest, WriteFailuresAreReported)
{
    // A folder where the file should be: nothing can be written.
    const QString blocked = QDir(testing::testHome()).filePath(QStringLiteral("blocked.json"));
    QDir().mkpath(blocked);
    FileSessionStore unwritable(blocked);
    EXPECT_THROW(waitForTask(unwritable.write(sampleSession())), std::runtime_error);
}

TEST(DeviceName, FollowsTheCleaningAndCuttingRules)
{
    struct Case {
        const char* name;
        std::optional<QString> computer;
        QString host;
        QString expected;
    };
    const QString hundred(100, QLatin1Char('x'));
    // 79 letters and an emoji of two code units: the emoji would end at 81, so it goes whole.
    const QString emojiAtCut = QString(79, QLatin1Char('a')) + QStringLiteral("\U0001F600") + QStringLiteral("zz");
    // A flag (two regional indicators, four code units) straddling the limit.
    const QString flagAtCut = QString(78, QLatin1Char('b')) + QStringLiteral("\U0001F1E7\U0001F1F7") + QStringLiteral("c");
    const Case cases[] = {
        {"spaces around and a run inside", QStringLiteral("  Ana   Lima  "), QStringLiteral("h"), QStringLiteral("Ana Lima")},
        {"host name with separators and .local", std::nullopt, QStringLiteral("ana-pc_work.local"),
         QStringLiteral("ana pc work")},
        {"both empty", QString(), QString(), QStringLiteral("Linux")},
        {"100 letters", hundred, QString(), QString(80, QLatin1Char('x'))},
        {"emoji at the cut", emojiAtCut, QString(), QString(79, QLatin1Char('a'))},
        {"flag across the cut", flagAtCut, QString(), QString(78, QLatin1Char('b'))},
        {"emoji that fits", QString(78, QLatin1Char('a')) + QStringLiteral("\U0001F600"), QString(),
         QString(78, QLatin1Char('a')) + QStringLiteral("\U0001F600")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(deviceNameFrom(c.computer, c.host), c.expected) << c.name;
}

TEST(DeviceJson, DescribesThisInstallation)
{
    const ClientIdentity identity = makeClientIdentity(QStringLiteral("Ana's Laptop"), QStringLiteral("x"));
    const QString id = QStringLiteral("0123456789abcdef0123456789abcdef");
    EXPECT_EQ(toDeviceJson(identity, id).dump(),
              R"({"id":"0123456789abcdef0123456789abcdef","app_id":"orvanta","platform":"linux",)"
              R"("name":"Ana's Laptop","app_version":"0.1.0"})");

    // A name that was never cut is cut on a character boundary, never inside a surrogate pair.
    ClientIdentity raw = identity;
    raw.deviceName = QString(79, QLatin1Char('a')) + QStringLiteral("\U0001F600");
    EXPECT_EQ(toDeviceJson(raw, id)["name"], std::string(79, 'a'));
}

} // namespace
} // namespace orvanta
