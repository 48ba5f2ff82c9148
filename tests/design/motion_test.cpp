// The three animation patterns under reduced motion.
#include "design/theme/ov_motion.h"
#include "design/theme/ov_scope.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <QEasingCurve>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

namespace orvanta {
namespace {

// Widgets made under root take their reduce-motion setting from the scope installed on it, so a
// test can switch motion for its whole tree with one call to reduce().
class Motion : public ::testing::Test {
protected:
    // The platform flag is not part of the fixture and would outlive it. Clearing it here also
    // covers a test that stops at a failed ASSERT, so the next one starts with animations on.
    void TearDown() override { setPlatformAnimationsDisabled(false); }

    // Installing the scope again on the same root is how a running test changes the setting.
    // Animations that already exist have to notice it by themselves; the loop test calls nothing
    // else in between.
    void reduce(bool on)
    {
        OvScope scope;
        scope.reduceMotion = on;
        OvScope::install(&root, scope);
    }

    QWidget root;
};

TEST(MotionConstants, DurationsOfTheInterface)
{
    struct Row {
        const char* what;
        std::chrono::milliseconds actual;
        long expectedMs;
    };
    const Row rows[] = {
        {"state change", ovmotion::stateChange, 120}, {"side panel", ovmotion::sidePanel, 180},
        {"theme change", ovmotion::themeChange, 200}, {"menu reveal", ovmotion::menuReveal, 250},
        {"tag sweep", ovmotion::tagSweep, 360},       {"loop cycle", ovmotion::loopCycle, 1500},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.actual.count(), r.expectedMs) << r.what;
}

TEST(MotionConstants, SidePanelCurve)
{
    // Cubic (0.645, 0.045) (0.355, 1.0): slow start, fast middle, long settle.
    const QEasingCurve curve = ovmotion::sidePanelCurve();
    struct Row {
        double progress;
        double value;
    };
    // The middle row can be worked by hand: at t = 0.5 the curve's x is 0.375 * (0.645 + 0.355) +
    // 0.125 = 0.5 and its y is 0.375 * (0.045 + 1.0) + 0.125 = 0.5169.
    for (const Row& r : {Row{0.0, 0.0}, Row{0.25, 0.0872}, Row{0.5, 0.5169}, Row{0.75, 0.9313}, Row{1.0, 1.0}})
        EXPECT_NEAR(curve.valueForProgress(r.progress), r.value, 0.002) << r.progress;
}

TEST_F(Motion, LoopExistsOnlyWhileAnimationsAreEnabled)
{
    auto* bar = new QWidget(&root);
    OvLoopAnimation loop(bar);
    EXPECT_TRUE(loop.hasLoop());
    ASSERT_TRUE(loop.value().has_value());

    // Switching reduce motion on disposes the loop at the scope change; off starts a new one.
    reduce(true);
    EXPECT_FALSE(loop.hasLoop());
    EXPECT_FALSE(loop.value().has_value());
    reduce(false);
    EXPECT_TRUE(loop.hasLoop());

    // The platform flag does the same.
    setPlatformAnimationsDisabled(true);
    EXPECT_FALSE(loop.hasLoop());
    setPlatformAnimationsDisabled(false);
    EXPECT_TRUE(loop.hasLoop());

    // The loop moves once its control is on screen.
    root.show();
    // Read after the loop has been ended and started twice, so the comparison is with the present
    // loop and not with an earlier one.
    const double first = *loop.value();
    ASSERT_TRUE(testing::waitUntil([&] { return loop.value() && *loop.value() != first; }, 2000));
}

// A loop ticks only while its control is seen: a hidden placeholder, one under a hidden parent or
// in a minimised window costs nothing.
TEST_F(Motion, LoopTicksOnlyWhileItsControlIsSeen)
{
    // Three levels, root over panel over skeleton, let the steps below hide the window, the parent
    // and the control one at a time.
    auto* panel = new QWidget(&root);
    auto* skeleton = new QWidget(panel);
    OvLoopAnimation loop(skeleton);
    ASSERT_TRUE(loop.hasLoop());
    int repaints = 0;
    // The counter hangs on the animation object found now. The later steps expect it to grow
    // again, so hiding and showing must pause and resume this same object and not replace it.
    QObject::connect(loop.findChild<QVariantAnimation*>(), &QVariantAnimation::valueChanged, [&] { ++repaints; });
    const auto ticksOver = [&](int ms) {
        const int before = repaints;
        testing::waitPastTimers(std::chrono::milliseconds{ms});
        return repaints - before;
    };

    EXPECT_FALSE(loop.isTicking()) << "never shown";
    EXPECT_EQ(ticksOver(60), 0);

    root.show();
    EXPECT_TRUE(loop.isTicking());
    EXPECT_GT(ticksOver(60), 0);

    struct Step {
        const char* what;
        std::function<void()> apply;
        bool ticking;
    };
    // The steps build on each other: each hidden state is undone by the step after it, so a single
    // cause is at work at a time. The last one leaves the window hidden.
    const std::vector<Step> steps = {
        {"its parent hidden", [&] { panel->hide(); }, false},
        {"its parent shown again", [&] { panel->show(); }, true},
        {"the control hidden", [&] { skeleton->hide(); }, false},
        {"the control shown", [&] { skeleton->show(); }, true},
        {"the window minimised", [&] { root.setWindowState(Qt::WindowMinimized); }, false},
        {"the window restored", [&] { root.setWindowState(Qt::WindowNoState); }, true},
        {"the window hidden", [&] { root.hide(); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.apply();
        // Asked before events are processed, so the loop has to follow the change within the call
        // that makes it.
        EXPECT_EQ(loop.isTicking(), step.ticking);
        if (step.ticking)
            EXPECT_GT(ticksOver(60), 0);
        else
            EXPECT_EQ(ticksOver(60), 0);
    }
}

TEST_F(Motion, LoopIsNotCreatedUnderReducedMotion)
{
    reduce(true);
    auto* skeleton = new QWidget(&root);
    OvLoopAnimation loop(skeleton);
    EXPECT_FALSE(loop.hasLoop());
    // An explicit sync() has to look at the setting again and must not create a loop regardless.
    loop.sync();
    EXPECT_FALSE(loop.hasLoop());
}

TEST_F(Motion, RevealPlaysOnceAndJumpsWhenReduced)
{
    auto* menu = new QWidget(&root);
    // With false the reveal rests at its end value from the start, and start() has nothing to
    // play.
    OvRevealAnimation still(menu, false);
    EXPECT_EQ(still.value(), 1.0);
    still.start();
    EXPECT_FALSE(still.isRunning());

    OvRevealAnimation reveal(menu, true);
    EXPECT_EQ(reveal.value(), 0.0);
    reveal.start();
    EXPECT_TRUE(reveal.isRunning());
    ASSERT_TRUE(testing::waitUntil([&] { return !reveal.isRunning(); }, 2000));
    EXPECT_EQ(reveal.value(), 1.0);
    reveal.start(); // only the first request plays
    EXPECT_FALSE(reveal.isRunning());
    reveal.replay();
    EXPECT_TRUE(reveal.isRunning());

    reduce(true);
    OvRevealAnimation reduced(menu, true);
    reduced.start();
    EXPECT_FALSE(reduced.isRunning());
    EXPECT_EQ(reduced.value(), 1.0);
}

TEST_F(Motion, SweepAnimatesOrJumps)
{
    auto* tag = new QWidget(&root);
    OvSweepAnimation sweep(tag, false);
    int recomputed = 0;
    // Counts how often the sweep picks a direction: once when it leaves rest, not when it turns
    // round under way.
    sweep.onDirectionRecompute = [&] { ++recomputed; };
    EXPECT_EQ(sweep.value(), 0.0);
    sweep.setActive(true);
    EXPECT_TRUE(sweep.isRunning());
    EXPECT_EQ(recomputed, 1);
    // Reversed mid-way: no new direction while running.
    sweep.setActive(false);
    EXPECT_EQ(recomputed, 1);
    // Waits for rest, so that the next activation counts as a new start and raises the count to 2,
    // even though it jumps.
    ASSERT_TRUE(testing::waitUntil([&] { return !sweep.isRunning(); }, 2000));
    EXPECT_EQ(sweep.value(), 0.0);

    reduce(true);
    sweep.setActive(true);
    EXPECT_FALSE(sweep.isRunning());
    EXPECT_EQ(sweep.value(), 1.0);
    EXPECT_EQ(recomputed, 2);
    sweep.setActive(false);
    EXPECT_EQ(sweep.value(), 0.0);
}

} // namespace
} // namespace orvanta
