// The account group of the developer variant signed in to the local cloud service: the account
// state, a sync run and the account's devices of this app, driven through orvanta-devctl.
#include "sync/account/account_session.h"
#include "tests/devtools/running_program.h"
#include "tests/support/cloud_server/local_cloud_server.h"

#include <QDateTime>
#include <QJsonArray>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using orvanta::testing::DevctlOutcome;
using orvanta::testing::RunningProgram;

// Gives the whole answer as one line of JSON. It serves the failure messages and is also the text
// searched for the tokens, so a token in a nested value is found as well.
QString dump(const QJsonObject& answer)
{
    return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

// Creates the missing parent folders first, since opening a QFile does not create them. A failed
// ASSERT here returns from this helper only, not from the test that called it. The file is flushed
// and closed when the local QFile goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A signed-in account against the local cloud service: a sync run and the account's devices.
TEST(DeveloperAccount, ASignedInAccountSyncsAndListsItsDevicesOfThisApp)
{
    // Declared before the program, so it is destroyed after it: the server is still there for as
    // long as the program runs.
    orvanta::testing::LocalCloudServer cloud;
    ASSERT_TRUE(cloud.start()) << cloud.errorString().toStdString();
    // One id ties three places together: the sign-in, the first registered device and the stored
    // "device_id". That match is what "current" is checked against below.
    const QString deviceId = QStringLiteral("0123456789abcdef0123456789abcdef");
    const orvanta::testing::CloudGrant grant =
        cloud.service().signIn(QStringLiteral("ana-user-0001"), QStringLiteral("ana@example.org"), QStringLiteral("Ana"),
                               deviceId);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    cloud.service().putDevice(grant.userId, {deviceId, QStringLiteral("orvanta"), QStringLiteral("linux"),
                                             QStringLiteral("Ana's laptop"), QStringLiteral("0.1.0"), now, now});
    cloud.service().putDevice(grant.userId, {QStringLiteral("fedcba9876543210fedcba9876543210"), QStringLiteral("orvanta"),
                                             QStringLiteral("macos"), QStringLiteral("Ana's Mac"), QStringLiteral("0.1.0"),
                                             now, now - 3600000});
    // The same account on a device of another app. The exact key list checked later fails if this
    // one is listed too.
    cloud.service().putDevice(grant.userId, {QStringLiteral("99999999999999999999999999999999"), QStringLiteral("veradyne"),
                                             QStringLiteral("linux"), QStringLiteral("Other app"), QStringLiteral("1.0"),
                                             now, now});

    orvanta::AccountSession session;
    session.accessToken = grant.accessToken;
    session.refreshToken = grant.refreshToken;
    // The grant gives its lifetime in seconds while the clock counts milliseconds, hence the
    // factor: 3600 seconds become now + 3,600,000.
    session.accessExpiresAt = orvanta::AccountSession::Instant(std::chrono::milliseconds(now + grant.expiresInSeconds * 1000));
    session.user.id = grant.userId;
    session.user.email = QStringLiteral("ana@example.org");
    session.provider = QStringLiteral("google");
    // The program finds its session in a file instead of signing in itself. This object has to be
    // complete before the program is built, because the callback below captures it by reference
    // and writes it out.
    nlohmann::ordered_json stored;
    stored["session"] = session.toJson();
    stored["device_id"] = deviceId.toStdString();
    RunningProgram program({QStringLiteral("ORVANTA_TEST_CLOUD_URL=") + cloud.baseUrl().toString()},
                           [&stored](const QString& home) {
                               writeFile(home + QStringLiteral("/out/session.json"), QByteArray::fromStdString(stored.dump()));
                           });
    ASSERT_TRUE(program.ready()) << program.output().constData();
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
    // command the answer is still returned, and the checks that follow run on it.
    const auto call = [&program](const QStringList& words) {
        const DevctlOutcome outcome = program.devctl(words);
        EXPECT_EQ(outcome.exitCode, 0) << words.join(QLatin1Char(' ')).toStdString() << ": "
                                       << dump(outcome.answer).toStdString();
        return outcome.answer;
    };

    const QJsonObject state = call({QStringLiteral("account")});
    EXPECT_EQ(state.value(QStringLiteral("signedIn")), QJsonValue(true)) << dump(state).toStdString();
    // The expected text is the first eight characters of "ana-user-0001", so an answer with the
    // full id fails.
    EXPECT_EQ(state.value(QStringLiteral("user")).toString(), QStringLiteral("ana-user"));
    EXPECT_EQ(state.value(QStringLiteral("provider")).toString(), QStringLiteral("google"));
    EXPECT_FALSE(dump(state).contains(grant.accessToken));
    EXPECT_FALSE(dump(state).contains(grant.refreshToken));

    const QJsonObject synced = call({QStringLiteral("account"), QStringLiteral("do=syncNow")});
    EXPECT_EQ(synced.value(QStringLiteral("state")).toString(), QStringLiteral("idle")) << dump(synced).toStdString();
    EXPECT_TRUE(synced.value(QStringLiteral("lastSyncAt")).isString()) << dump(synced).toStdString();
    // A missing key reads as undefined, for which isNull() is false: "error" has to be present and
    // null.
    EXPECT_TRUE(synced.value(QStringLiteral("error")).isNull());
    // Passes when at least one of the three endpoints was called. With no push, one snapshot and
    // no pull the condition is true && false && true, which is false, as expected. Which of them a
    // run uses is left open.
    EXPECT_FALSE(cloud.requestsTo(QStringLiteral("/v1/sync/orvanta/push")).isEmpty()
                 && cloud.requestsTo(QStringLiteral("/v1/sync/orvanta/snapshot")).isEmpty()
                 && cloud.requestsTo(QStringLiteral("/v1/sync/orvanta/pull")).isEmpty())
        << "the run reached the cloud";

    // Any flag text but "true" leaves the names out.
    const QJsonObject plain = call({QStringLiteral("account"), QStringLiteral("do=devices"), QStringLiteral("names=yes")});
    // Devices are keyed by the first eight characters of their ids. QJsonObject returns its keys
    // sorted, so the order here does not depend on the order of registration.
    EXPECT_EQ(plain.keys(), (QStringList{QStringLiteral("01234567"), QStringLiteral("fedcba98")})) << dump(plain).toStdString();
    const QJsonObject mine = plain.value(QStringLiteral("01234567")).toObject();
    EXPECT_EQ(mine.value(QStringLiteral("platform")).toString(), QStringLiteral("linux"));
    EXPECT_EQ(mine.value(QStringLiteral("current")), QJsonValue(true));
    EXPECT_FALSE(mine.contains(QStringLiteral("name")));
    EXPECT_TRUE(QDateTime::fromString(mine.value(QStringLiteral("lastSeenAt")).toString(), Qt::ISODateWithMs).isValid());
    // Compared with a JSON false instead of read through toBool(), which would also give false for
    // a missing key.
    EXPECT_EQ(plain.value(QStringLiteral("fedcba98")).toObject().value(QStringLiteral("current")), QJsonValue(false));
    const QJsonObject named = call({QStringLiteral("account"), QStringLiteral("do=devices"), QStringLiteral("names=true")});
    EXPECT_EQ(named.value(QStringLiteral("fedcba98")).toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("Ana's Mac"));
}

} // namespace
