// Two devices of one account (two database files, one local cloud server): edits made on either
// side, and versions that tie on the clock, end as the same rows on both after they synced.
#include "tests/sync/engine/engine_harness.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

// Every event row as "uid|title|hlc|deleted", sorted.
QStringList rowsOf(Device& d)
{
    QStringList rows;
    for (const auto& row : waitForTask(d.db->select(QStringLiteral(
             "SELECT uid, title, hlc, deleted_at IS NOT NULL FROM event_model ORDER BY uid")))) {
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(std::get<QString>(row[0]), std::get<QString>(row[1]), std::get<QString>(row[2]))
                    .arg(std::get<std::int64_t>(row[3]));
    }
    return rows;
}

class TwoDevicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        a = std::make_unique<Device>(server, QStringLiteral("a"));
        b = std::make_unique<Device>(server, QStringLiteral("b"));
        a->signIn(QStringLiteral("ana"));
        a->start();
        b->signIn(QStringLiteral("ana"));
        b->start();
    }
    void TearDown() override
    {
        for (Device* d : {a.get(), b.get()})
            if (d)
                d->settle();
        b.reset();
        a.reset();
    }
    // Both devices sync in turn until neither has anything left to send.
    void syncBoth()
    {
        for (int round = 0; round < 4; ++round) {
            a->sync();
            b->sync();
        }
        a->sync();
        ASSERT_EQ(a->outboxCount(), 0);
        ASSERT_EQ(b->outboxCount(), 0);
    }

    LocalCloudServer server;
    std::unique_ptr<Device> a;
    std::unique_ptr<Device> b;
};

TEST_F(TwoDevicesTest, EditsOnEachSideEndAsTheSameRows)
{
    const int onA = a->createEvent(QStringLiteral("Criado em A"));
    const int onB = b->createEvent(QStringLiteral("Criado em B"), 11);
    syncBoth();
    EXPECT_EQ(a->titles(), (QStringList{"Criado em A", "Criado em B"}));
    EXPECT_EQ(rowsOf(*a), rowsOf(*b));

    // Each side edits one event; both edit a third; B deletes A's.
    const QString sharedUid = a->uidOf(onA);
    const int bCopyOfA = waitForTask(b->dao.findByUid(sharedUid))->id;
    const QString uidOnB = b->uidOf(onB);
    const int aCopyOfB = waitForTask(a->dao.findByUid(uidOnB))->id;
    const int third = a->createEvent(QStringLiteral("Terceiro"), 14);
    syncBoth();
    const int thirdOnB = waitForTask(b->dao.findByUid(a->uidOf(third)))->id;

    waitForTask(a->events.update(aCopyOfB, eventDraft(QStringLiteral("B editado em A"), 11), false,
                                 a->time->nowInstant()));
    waitForTask(a->events.update(third, eventDraft(QStringLiteral("Terceiro por A"), 14), false, a->time->nowInstant()));
    waitForTask(b->events.update(thirdOnB, eventDraft(QStringLiteral("Terceiro por B"), 14), false,
                                 b->time->nowInstant()));
    waitForTask(b->events.deleteEvent(bCopyOfA, b->time->nowInstant()));
    syncBoth();

    EXPECT_EQ(rowsOf(*a), rowsOf(*b));
    const QStringList titles = a->titles();
    EXPECT_TRUE(titles.contains(QStringLiteral("B editado em A")));
    EXPECT_FALSE(titles.contains(QStringLiteral("Criado em A"))) << "deleted on B";
    // The later edit of the shared event wins on both.
    EXPECT_TRUE(titles.contains(QStringLiteral("Terceiro por B")));
    EXPECT_EQ(titles.size(), 2);
}

TEST_F(TwoDevicesTest, VersionsThatTieOnTheClockEndTheSameOnBothSides)
{
    // The same legacy event back-filled on both devices with different content and no clock
    // value of its own: both derive the same zero-node value from the update time.
    const QString uid = QStringLiteral("0123456789abcdef0123456789abcdef");
    const Instant updated = Instant(std::chrono::seconds(1773000000));
    waitForTask(a->events.importEvent(eventDraft(QStringLiteral("Alfa")), updated, uid, updated));
    waitForTask(b->events.importEvent(eventDraft(QStringLiteral("Beta")), updated, uid, updated));
    for (Device* d : {a.get(), b.get()})
        waitForTask(d->db->execute(QStringLiteral("UPDATE event_model SET hlc = '' WHERE uid = ?"), {uid}));
    // And a second pair where one side deleted it.
    const QString gone = QStringLiteral("fedcba9876543210fedcba9876543210");
    const int aGone = waitForTask(a->events.importEvent(eventDraft(QStringLiteral("Gama")), updated, gone, updated));
    waitForTask(b->events.importEvent(eventDraft(QStringLiteral("Gama")), updated, gone, updated));
    waitForTask(a->events.deleteEvent(aGone, updated));
    for (Device* d : {a.get(), b.get()})
        waitForTask(d->db->execute(QStringLiteral("UPDATE event_model SET hlc = '', updated_at = 1773000000 WHERE uid = ?"),
                                   {gone}));

    syncBoth();
    EXPECT_EQ(rowsOf(*a), rowsOf(*b));
    EXPECT_EQ(a->titles(), QStringList{"Beta"}) << "the higher canonical text wins; the deletion beats the live copy";
    const auto row = waitForTask(a->dao.findByUid(uid));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->hlc.endsWith(QString(32, QLatin1Char('0')))) << "the winner was stamped anew";
}

TEST_F(TwoDevicesTest, ASettingChangedOnOneDeviceReachesTheOther)
{
    const QString theme = QStringLiteral("theme_mode");
    waitForTask(a->prefs->write(theme, QStringLiteral("dark")));
    syncBoth();
    EXPECT_EQ(waitForTask(b->backend->read(theme)), QStringLiteral("dark"));
    waitForTask(b->prefs->write(theme, QStringLiteral("light")));
    syncBoth();
    EXPECT_EQ(waitForTask(a->backend->read(theme)), QStringLiteral("light"));
}

} // namespace
