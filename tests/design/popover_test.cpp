// Popover: the placement table (below, flipped above, pushed inside, narrowed, limited in
// height), the reveal, the result through the awaitable API, dismissal by a press outside or
// Escape without reopening from the opener, and placement again when the window changes size.
#include "design/theme/ov_scope.h"
#include "design/controls/ov_text.h"
#include "design/controls/qv_button.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/overlays/qv_popover.h"
#include "tests/design/kit_pictures.h"
#include "tests/design/kit_test_support.h"
#include "tests/design/test_printers.h"
#include "tests/support/test_support.h"

#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::themedWindow;

// Gives queued work three rounds to run. Qt does not deliver deferred deletions from a plain
// processEvents call outside a running event loop, so each round flushes them by hand; otherwise
// widgets released with deleteLater would stay alive and still be found. Whatever one round's
// handlers and deletions post is picked up by the next.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Awaits the popover's task and stores its answer where a test can read it. The outer optional
// tells whether the task has finished, the inner one whether it finished with a value: an empty
// outer means still pending, an engaged outer around an empty inner means dismissed. The write
// happens after the suspension, so the target of out must outlive the coroutine.
template <class T>
QCoro::Task<> into(QCoro::Task<std::optional<T>> task, std::optional<std::optional<T>>* out)
{
    const std::optional<T> value = co_await task;
    *out = value;
}

TEST(QvPopoverLayout, PlacementTable)
{
    // The box keeps 8 px from the overlay's edges, so in a height of 700 it may reach down to 692.
    // An anchor at 458 gives a top of 458 + 30 + 4 = 492 and a bottom of exactly 692, which fits;
    // at 459 it would be 693, so the box goes above, to 459 - 4 - 200 = 255. In a height of 300
    // with the anchor at 150, above would start at -54, so it stays below and is pushed up to 292
    // - 200 = 92.
    struct Case {
        const char* name;
        QSize overlay;
        QRect anchor;
        int width;
        int contentHeight;
        QRect expected;
    } const cases[] = {
        {"below, left edges aligned, 4 px gap", {1000, 700}, {100, 50, 80, 30}, 300, 200, {100, 84, 300, 200}},
        {"near the bottom with room above: above, 4 px over the anchor", {1000, 700}, {100, 600, 80, 30}, 300, 200,
         {100, 396, 300, 200}},
        {"exactly fits below", {1000, 700}, {100, 458, 80, 30}, 300, 200, {100, 492, 300, 200}},
        {"one pixel short below, room above", {1000, 700}, {100, 459, 80, 30}, 300, 200, {100, 255, 300, 200}},
        {"no room either side: below, pushed up to 8 px from the bottom", {1000, 300}, {100, 150, 80, 30}, 300, 200,
         {100, 92, 300, 200}},
        {"exactly room above", {1000, 300}, {100, 212, 80, 30}, 300, 200, {100, 8, 300, 200}},
        {"anchor near the right edge: moved left to keep 8 px", {1000, 700}, {900, 50, 80, 30}, 300, 200,
         {692, 84, 300, 200}},
        {"anchor left of the window: 8 px from the left", {1000, 700}, {-40, 50, 80, 30}, 300, 200, {8, 84, 300, 200}},
        {"300 wide in a 250 window is 234 wide at x 8", {250, 700}, {100, 50, 80, 30}, 300, 200, {8, 84, 234, 200}},
        {"taller than 480 is limited to 480", {1000, 1200}, {100, 50, 80, 30}, 280, 900, {100, 84, 280, 480}},
        {"taller than the window less 16", {1000, 300}, {100, 50, 80, 30}, 280, 900, {100, 8, 280, 284}},
        {"a window smaller than the margins", {10, 10}, {0, 0, 5, 5}, 300, 50, {8, 8, 0, 0}},
    };
    // The last row covers margins larger than the overlay: 10 - 16 is negative, and the size must
    // stop at 0 by 0 instead of turning invalid.
    for (const Case& c : cases) {
        QvPopoverLayout layout;
        layout.anchor = c.anchor;
        layout.width = c.width;
        EXPECT_EQ(layout.geometry(c.overlay, c.contentHeight), c.expected) << c.name;
    }
}

TEST(QvFixedHeightLayout, GivesItsChildExactlyItsHeight)
{
    QWidget parent;
    auto* layout = new QvFixedHeightLayout(120, &parent);
    auto* child = new QLabel(QStringLiteral("child"));
    layout->addWidget(child);
    parent.resize(200, 300);
    // The parent is not shown, so the test runs the layout pass itself. The child takes the full
    // width of 200 but only 120 of the 300 px offered.
    layout->setGeometry(QRect(0, 0, 200, 300));
    EXPECT_EQ(child->geometry(), QRect(0, 0, 200, 120));
    EXPECT_EQ(layout->sizeHint().height(), 120);
    EXPECT_EQ(layout->maximumSize().height(), 120);
    layout->setFixedHeight(40);
    layout->setGeometry(QRect(0, 0, 200, 300));
    EXPECT_EQ(child->height(), 40);
}

// A fixed-size piece of content with a button that pops the route.
QWidget* content(QSize size, std::function<void()> onPick = {})
{
    auto* w = new QWidget;
    w->setFixedSize(size);
    // An empty std::function tests false, so callers that pass no callback get a plain box without
    // a button. The test has to come before the callback is moved into the button.
    if (onPick) {
        auto* pick = new QvButton(QStringLiteral("Pick"), std::move(onPick), QvButtonKind::primary, w);
        pick->setObjectName(QStringLiteral("pick"));
        pick->setGeometry(10, 10, 80, 32);
    }
    return w;
}

// A window with an opener that shows one popover at a time and records its outcome. The button
// callbacks hold this and the coroutine holds the address of result, so a Scene must stay where it
// was built and result must live until the task has finished.
struct Scene {
    std::unique_ptr<QWidget> window = themedWindow(testing::kitThemes()[0], {800, 600});
    int opens = 0;
    QvButton* opener;
    QvRoute<int> route;
    std::optional<std::optional<int>> result;
    QCoro::Task<> task;

    Scene()
    {
        opener = new QvButton(QStringLiteral("Open"), [this] { open(); }, QvButtonKind::secondary, window.get());
        opener->setGeometry(100, 100, 120, 32);
        opener->show();
        settle();
    }
    void open()
    {
        // An opener that acts on its press is told when that press just closed its popover.
        if (QvOverlayLayer::takeReopenGuard(opener))
            return;
        // Counted after the guard, so a press that the guard swallows leaves the count alone.
        ++opens;
        // Each opening gets a fresh route. The pick callback reads the member when it is pressed,
        // so it pops the route of the current opening.
        route = QvRoute<int>();
        task = into(showQvPopover(opener, route, content({300, 200}, [this] { route.pop(42); }), 300,
                                  QStringLiteral("Go to date")),
                    &result);
    }
    // Looks the surface up anew on each call, because closing destroys it. Null means that there
    // is no layer or that it has no entries; surfaceRect does not check for this, so it may be
    // called only while a popover is open.
    QvPopoverSurface* surface() const
    {
        QvOverlayLayer* layer = QvOverlayLayer::existing(window.get());
        if (!layer || layer->entries().isEmpty())
            return nullptr;
        return layer->entries().last()->findChild<QvPopoverSurface*>();
    }
    QRect surfaceRect() const { return QRect(surface()->mapTo(window.get(), QPoint()), surface()->size()); }
};

TEST(QvPopover, OpensBelowItsOpenerAndCompletesWithTheContentsValue)
{
    setPlatformAnimationsDisabled(true);
    Scene s;
    s.opener->activate();
    settle();
    ASSERT_NE(s.surface(), nullptr);
    // The opener spans 100 to 132 vertically, and 4 px of gap put the top at 136.
    EXPECT_EQ(s.surfaceRect(), QRect(100, 136, 300, 200));
    EXPECT_EQ(s.surface()->reveal(), 1.0) << "no animation: open at once";
    EXPECT_TRUE(s.surface()->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == s.surface());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(s.surface())->text(QAccessible::Name), QStringLiteral("Go to date"));
    s.surface()->findChild<QvButton*>(QStringLiteral("pick"))->activate();
    settle();
    // Holds only if the task has finished and carries 42; a pending or dismissed popover compares
    // unequal.
    EXPECT_EQ(s.result, std::optional<int>(42));
    EXPECT_EQ(s.surface(), nullptr);
    setPlatformAnimationsDisabled(false);
}

TEST(QvPopover, APressOutsideOrEscapeDismissesAndAPressOnTheOpenerDoesNotReopen)
{
    setPlatformAnimationsDisabled(true);
    for (const char* how : {"outside", "opener", "escape"}) {
        // A new Scene for each way of closing, so that the count of openings starts at zero.
        Scene s;
        s.opener->activate();
        settle();
        ASSERT_NE(s.surface(), nullptr) << how;
        if (std::string(how) == "escape") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            const QPoint at = std::string(how) == "outside" ? QPoint(700, 50) : s.opener->geometry().center();
            // Sent to the native window and not to a widget, so Qt finds the receiver by position.
            // A click sent straight to the opener would bypass the overlay that lies over it.
            QTest::mouseClick(s.window->windowHandle(), Qt::LeftButton, {}, at);
        }
        settle();
        ASSERT_TRUE(s.result.has_value()) << how;
        EXPECT_FALSE(s.result->has_value()) << how << ": dismissed without a result";
        EXPECT_EQ(s.surface(), nullptr) << how;
        EXPECT_EQ(s.opens, 1) << how << ": the press that closed it did not open it again";
        // Focus may return to the opener or be nowhere; if it is elsewhere, that widget must not
        // be behind a modal entry.
        EXPECT_EQ(QApplication::focusWidget() == s.opener || QApplication::focusWidget() == nullptr ||
                      !QvOverlayLayer::isBehindModal(QApplication::focusWidget()),
                  true);
    }
    setPlatformAnimationsDisabled(false);
}

TEST(QvPopover, TheWindowChangingSizeClampsItAgainAroundTheSameAnchor)
{
    setPlatformAnimationsDisabled(true);
    Scene s;
    s.opener->setGeometry(450, 100, 120, 32);
    s.opener->activate();
    settle();
    EXPECT_EQ(s.surfaceRect(), QRect(450, 136, 300, 200));
    s.window->resize(700, 300);
    settle();
    // The right limit gives 700 - 8 - 300 = 392. Below, the box would end at 336, past 292, and
    // above it would start at -104, so it is pushed up to 92.
    EXPECT_EQ(s.surfaceRect(), QRect(392, 92, 300, 200)) << "8 px from the right edge, pushed up from the bottom";
    s.opener->move(10, 10); // the anchor is the box taken when it opened
    s.window->resize(800, 600);
    settle();
    // Placement starts from the stored anchor and not from the last clamped box, so the first
    // position comes back in full. Following the moved opener would have given 10, 46.
    EXPECT_EQ(s.surfaceRect(), QRect(450, 136, 300, 200));
    // Completes the task while result is still alive to be written.
    s.route.pop();
    settle();
    setPlatformAnimationsDisabled(false);
}

TEST(QvPopover, RevealUnrollsDownwardsAndIsOpaqueAfterSixtyPercent)
{
    EXPECT_EQ(QvPopoverSurface::revealHeightFactor(0), 0.0);
    EXPECT_EQ(QvPopoverSurface::revealHeightFactor(1), 1.0);
    EXPECT_GT(QvPopoverSurface::revealHeightFactor(0.3), 0.7) << "a fast start";
    EXPECT_LT(QvPopoverSurface::revealHeightFactor(0.3), 1.0);
    EXPECT_EQ(QvPopoverSurface::revealOpacity(0), 0.0);
    EXPECT_LT(QvPopoverSurface::revealOpacity(0.3), 1.0);
    EXPECT_DOUBLE_EQ(QvPopoverSurface::revealOpacity(0.6), 1.0);
    EXPECT_DOUBLE_EQ(QvPopoverSurface::revealOpacity(0.8), 1.0);

    // With animations on, it opens over 250 ms and its top stays put while it grows.
    Scene s;
    s.opener->activate();
    settle();
    ASSERT_NE(s.surface(), nullptr);
    // Settling takes far less than the 250 ms of the animation, so the box is caught while it is
    // still growing.
    EXPECT_LT(s.surface()->reveal(), 1.0);
    EXPECT_EQ(s.surfaceRect().top(), 136);
    EXPECT_LT(s.surfaceRect().height(), 200);
    ASSERT_TRUE(testing::waitUntil([&] { return s.surface()->reveal() >= 1.0; }, 2000));
    EXPECT_EQ(s.surfaceRect(), QRect(100, 136, 300, 200));
    // Closing plays it backwards; the result is there at once.
    s.route.pop(7);
    settle();
    // The awaiting caller gets its value before the closing animation ends; only the surface stays
    // on until then.
    EXPECT_EQ(s.result, std::optional<int>(7));
    ASSERT_TRUE(testing::waitUntil([&] { return s.surface() == nullptr; }, 2000));
}

TEST(QvPopover, AWindowThatGoesAwayCompletesItEmpty)
{
    auto window = themedWindow(testing::kitThemes()[1], {600, 400});
    QvRoute<int> route;
    std::optional<std::optional<int>> result;
    auto task = into(showQvPopover(window.get(), route, content({200, 100}), 280, std::nullopt, QRect(20, 20, 10, 10)), &result);
    settle();
    // Destroys the window with the popover open. The task must still finish, with an empty value,
    // or a caller awaiting it would never resume.
    window.reset();
    settle();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->has_value());
}

TEST(QvPopoverPictures, BelowAndAbove)
{
    testing::writeScenes(QStringLiteral("popover"), {640, 420}, [](QWidget* window) {
        auto* opener = new QvButton(QStringLiteral("17 December"), [] {}, QvButtonKind::secondary, window);
        opener->setGeometry(40, 40, 140, 32);
        opener->show();
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(12, 12, 12, 12);
        for (const char* text : {"09:00 Stand-up", "12:30 Lunch with Ana", "15:00 Dentist", "18:00 Choir"})
            column->addWidget(new OvText(QString::fromUtf8(text), [](const QWidget* c) { return textStyle14(c); }));
        presentQvPopover(opener, list, 280, QStringLiteral("Events of the day"));
        auto* low = new QvButton(QStringLiteral("Near the bottom"), [] {}, QvButtonKind::secondary, window);
        low->setGeometry(360, 360, 160, 32);
        low->show();
        // Below, this box would end at 360 + 32 + 4 + 120 = 516 in a window 420 high, so it opens
        // above, at 360 - 4 - 120 = 236.
        presentQvPopover(low, content({240, 120}), 240);
        QApplication::processEvents();
    });
}

} // namespace
} // namespace orvanta
