// One-shot timers for delays of any length: what a server may ask the sync engine to wait (a
// retry-after of years) must neither wrap round to an early shot nor be dropped by Qt's timers,
// whose interval is an int of milliseconds.
#include "engine/one_shot_timer.h"

#include "tests/support/fake_timers.h"
#include "tests/support/test_support.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using testing::FakeTimers;

// Every warning Qt logs while it lives.
class WarningCapture {
public:
    WarningCapture() { previous_ = qInstallMessageHandler(&WarningCapture::handle); }
    ~WarningCapture() { qInstallMessageHandler(previous_); }
    static QStringList& lines()
    {
        static QStringList stored;
        return stored;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            lines().append(message);
    }
    QtMessageHandler previous_;
};

TEST(OneShotTimer, ADelayLongerThanOnePieceIsWaitedPieceByPieceAndFiresOnceAtItsEnd)
{
    // In virtual time: the pieces' timers fire only when the test says so.
    struct Case {
        const char* name;
        microseconds delay;
    };
    const Case cases[] = {
        {"25 days", hours(24 * 25)},
        {"a retry-after that wraps Qt's int to 0.7 s", seconds(4294968)},
        {"a retry-after that Qt's int makes negative", seconds(2147484)},
        {"999,999,999 s, the longest retry-after read", seconds(999999999)},
        {"one microsecond past a piece", longestQtTimerPiece + 1us},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTimers pieces;
        int fired = 0;
        const std::unique_ptr<OneShotTimer> timer =
            startInPieces(pieces, longestQtTimerPiece, c.delay, [&fired] { ++fired; });
        microseconds waited{0};
        int armed = 0;
        for (;;) {
            const auto live = pieces.live();
            if (live.empty())
                break;
            ASSERT_EQ(live.size(), 1u) << "one piece at a time";
            const microseconds piece = live.front()->delay;
            ASSERT_GT(piece, 0us);
            ASSERT_LE(piece, longestQtTimerPiece) << "a piece longer than a Qt timer holds";
            EXPECT_EQ(fired, 0) << "fired before the whole delay passed";
            waited += piece;
            ++armed;
            ASSERT_TRUE(pieces.fire(piece));
            ASSERT_LT(armed, 100000);
        }
        EXPECT_EQ(fired, 1);
        EXPECT_EQ(waited, c.delay);
        EXPECT_GE(armed, 2);
    }
}

TEST(OneShotTimer, ShortAndNegativeDelaysAreOnePieceAndCancellingStopsAnyPiece)
{
    FakeTimers pieces;
    int fired = 0;
    auto count = [&fired] { ++fired; };
    const auto shortOne = startInPieces(pieces, longestQtTimerPiece, 2s, count);
    const auto negative = startInPieces(pieces, longestQtTimerPiece, -5s, count);
    EXPECT_TRUE(pieces.fire(2s));
    EXPECT_TRUE(pieces.fire(0us)); // a negative delay waits nothing
    EXPECT_EQ(fired, 2);

    // Cancelled after its first piece: nothing stays armed and nothing fires.
    auto longOne = startInPieces(pieces, longestQtTimerPiece, hours(24 * 60), count);
    ASSERT_TRUE(pieces.fire(longestQtTimerPiece));
    EXPECT_EQ(pieces.live().size(), 1u);
    longOne.reset();
    EXPECT_TRUE(pieces.live().empty());
    EXPECT_EQ(fired, 2);
}

TEST(OneShotTimer, QtTimersOfHugeDelaysNeitherFireEarlyNorAreRefused)
{
    WarningCapture warnings;
    WarningCapture::lines().clear();
    QtTimerFactory timers;
    QStringList fired;
    std::vector<std::unique_ptr<OneShotTimer>> armed;
    const std::pair<const char*, microseconds> huge[] = {
        {"4294968 s", seconds(4294968)},
        {"2147484 s", seconds(2147484)},
        {"one year", hours(24 * 365)},
        {"the longest delay", microseconds::max()},
    };
    for (const auto& [name, delay] : huge) {
        const QString label = QString::fromLatin1(name);
        armed.push_back(timers.start(delay, [&fired, label] { fired << label; }));
    }
    bool shortFired = false;
    bool negativeFired = false;
    armed.push_back(timers.start(20ms, [&shortFired] { shortFired = true; }));
    armed.push_back(timers.start(-1s, [&negativeFired] { negativeFired = true; }));
    // Every Qt timer of up to 1.5 s armed above has fired by now: a wrapped interval would have.
    testing::waitPastTimers(1500ms);
    EXPECT_TRUE(shortFired);
    EXPECT_TRUE(negativeFired);
    EXPECT_TRUE(fired.isEmpty()) << fired.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(WarningCapture::lines().isEmpty()) << WarningCapture::lines().join(QStringLiteral("\n")).toStdString();
}

} // namespace
} // namespace orvanta
