// Two running copies of the real program (the orvanta host with the application library built
// with its test doubles), each in a private home and signed in to the same account of one local
// cloud server that this test starts. What one saves reaches the other through the server's
// realtime "changed" announcement: a new event, its edit, its deletion, and the theme.
#include "tests/support/app_control/running_program.h"
#include "tests/support/test_support.h"

#include <QDate>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using Json = nlohmann::json;
using testing::LocalCloudServer;
using testing::RunningProgram;
using testing::waitUntil;

// Generous: the test proves the path; how fast it is, bench/app/cloud_sync_follow_bench measures.
constexpr int kFollowLimitMs = 15000;

class CloudSyncEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.errorString().toStdString(); }

    // Pulls that `instance` sent since `from` (its requests carry its token).
    int pullsBy(const RunningProgram& instance, qsizetype from = 0) const
    {
        const auto requests = server.requestsTo(QStringLiteral("/v1/sync/orvanta/pull"));
        int count = 0;
        for (qsizetype i = 0; i < requests.size(); ++i)
            if (i >= from && requests[i].request.bearerToken() == instance.token())
                ++count;
        return count;
    }
    // Waits until `check` holds, reporting how long it took; -1 when it never did.
    qint64 followed(const std::function<bool()>& check)
    {
        QElapsedTimer timer;
        timer.start();
        if (!waitUntil(check, kFollowLimitMs))
            return -1;
        return timer.elapsed();
    }

    LocalCloudServer server;
};

TEST_F(CloudSyncEndToEnd, AnEventItsEditItsDeletionAndTheThemeFollowFromOneRunningProgramToTheOther)
{
    RunningProgram a(QStringLiteral("a"), server, QStringLiteral(ORVANTA_EXECUTABLE), QStringLiteral(ORVANTA_E2E_APP));
    RunningProgram b(QStringLiteral("b"), server, QStringLiteral(ORVANTA_EXECUTABLE), QStringLiteral(ORVANTA_E2E_APP));
    a.signIn(QStringLiteral("ana"));
    b.signIn(QStringLiteral("ana"));
    ASSERT_TRUE(a.start()) << a.diagnostics().toStdString();
    ASSERT_TRUE(b.start()) << b.diagnostics().toStdString();

    // Both sign in from their stored sessions, sync once and keep a realtime socket open.
    ASSERT_TRUE(waitUntil([&] { return server.openSocketCount(QStringLiteral("ana")) == 2; }, 30000))
        << a.diagnostics().toStdString() << b.diagnostics().toStdString();
    const auto idleAndUp = [](RunningProgram& i) {
        const std::string s = i.status();
        return s.find("SyncState.idle") != std::string::npos && s.find("realtime=true") != std::string::npos;
    };
    ASSERT_TRUE(waitUntil([&] { return idleAndUp(a) && idleAndUp(b); }, 30000))
        << a.diagnostics().toStdString() << b.diagnostics().toStdString();

    // A new event in A appears in B, fetched by a pull that B's realtime announcement started.
    const QDate day = QDate::currentDate().addDays(1);
    const std::string start = day.toString(Qt::ISODate).toStdString() + "T12:30:00";
    const std::string end = day.toString(Qt::ISODate).toStdString() + "T13:30:00";
    const qsizetype pullsBefore = server.requestsTo(QStringLiteral("/v1/sync/orvanta/pull")).size();
    const Json created = a.call({{"op", "create"}, {"title", "Lunch with Rui"}, {"start", start}, {"end", end}});
    ASSERT_TRUE(created.value("ok", false)) << created.dump();
    const qint64 createdMs = followed([&] {
        const auto events = b.events();
        return std::any_of(events.begin(), events.end(), [](const auto& e) { return e.second == "Lunch with Rui"; });
    });
    ASSERT_GE(createdMs, 0) << b.diagnostics().toStdString();
    EXPECT_GE(pullsBy(b, pullsBefore), 1);
    const auto inA = a.events();
    ASSERT_EQ(inA.size(), 1u);
    const std::string uid = inA.begin()->first;
    EXPECT_EQ(b.events(), inA); // the same uid and title

    // The edit follows under the same uid.
    const Json edited = a.call({{"op", "update"}, {"id", created["id"]}, {"title", "Lunch with Rui and Eva"}});
    ASSERT_TRUE(edited.value("ok", false)) << edited.dump();
    const qint64 editedMs = followed([&] { return b.events()[uid] == "Lunch with Rui and Eva"; });
    ASSERT_GE(editedMs, 0) << b.diagnostics().toStdString();

    // And the deletion.
    ASSERT_TRUE(a.call({{"op", "delete"}, {"id", created["id"]}}).value("ok", false));
    const qint64 deletedMs = followed([&] { return b.events().empty(); });
    ASSERT_GE(deletedMs, 0) << b.diagnostics().toStdString();

    // A theme chosen in A becomes B's.
    ASSERT_NE(b.theme(), "dark");
    ASSERT_TRUE(a.call({{"op", "setTheme"}, {"mode", "dark"}}).value("ok", false));
    const qint64 themeMs = followed([&] { return b.theme() == "dark"; });
    ASSERT_GE(themeMs, 0) << b.diagnostics().toStdString();

    std::printf("followed after: create %lld ms, edit %lld ms, delete %lld ms, theme %lld ms\n",
                static_cast<long long>(createdMs), static_cast<long long>(editedMs),
                static_cast<long long>(deletedMs), static_cast<long long>(themeMs));
}

} // namespace
} // namespace orvanta
