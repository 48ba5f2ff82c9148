// The window service over a real widget under the offscreen platform, and its window channel
// driven from the host's end of the engine's messenger.
#include "app/window/qv_window.h"
#include "app/window/qv_window_caption.h"
#include "design/overlays/qv_overlay_layer.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "tests/support/channel_call.h"
#include "tests/support/test_support.h"
#include "category_log_capture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoro/QCoroTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using namespace orvanta;
using orvanta::testing::waitUntil;

class QvWindowTest : public ::testing::Test {
protected:
    // The service asks for its widget through the lambda, so a test may replace the member.
    // Members are destroyed in reverse order, so service, declared last, goes while the widget,
    // the screen list and the messenger it was given still exist.
    QvWindowTest() : service([this] { return widget.get(); }, &messenger.app())
    {
        // Replaces the real screens with one of 1600 by 1000, so whether a saved frame counts as
        // on screen does not depend on the machine.
        service.setScreenSource([this] { return screens; });
    }

    // Sends a call on "quorvel/window" from the host's side and waits for the answer.
    MethodResponse hostCalls(const std::string& method)
    {
        return orvanta::testing::callAndWait(messenger.host(), "quorvel/window", method);
    }

    EngineMessenger messenger;
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    std::vector<WindowRect> screens = {WindowRect::fromXywh(0, 0, 1600, 1000)};
    QvWindow service;
};

TEST_F(QvWindowTest, SetUpRestoresAUsableSavedFrame)
{
    service.setUp(QvWindowBounds{WindowRect::fromXywh(100, 60, 1100, 700), false});
    EXPECT_EQ(widget->windowTitle(), QStringLiteral("Orvanta"));
    EXPECT_EQ(widget->minimumSize(), QSize(960, 640));
    EXPECT_EQ(widget->geometry(), QRect(100, 60, 1100, 700));
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(service.currentState(), (QvWindowBounds{WindowRect::fromXywh(100, 60, 1100, 700), false}));
}

TEST_F(QvWindowTest, SetUpUsesTheDefaultSizeCentredWhenTheSavedFrameIsOffEveryScreen)
{
    // Nothing saved and a frame starting at x 5000, beyond the 1600 wide screen, must end the same
    // way.
    for (const std::optional<QvWindowBounds>& saved :
         {std::optional<QvWindowBounds>{}, std::optional(QvWindowBounds{WindowRect::fromXywh(5000, 60, 1100, 700), false})}) {
        // A new widget and service for each round, so the second cannot inherit the size and
        // position set by the first.
        widget = std::make_unique<QWidget>();
        QvWindow fresh([this] { return widget.get(); }, nullptr);
        fresh.setScreenSource([this] { return screens; });
        fresh.setUp(saved);
        EXPECT_EQ(widget->size(), QSize(1280, 820));
        // Centred on the screen the window is on.
        const QRect area = widget->screen()->availableGeometry();
        // The centring uses the screen Qt reports for the widget, not the list handed to the
        // service. On an area 1600 wide starting at x 0 the window would land at x (1600 - 1280) /
        // 2 = 160.
        EXPECT_EQ(widget->pos(), QPoint(area.x() + (area.width() - 1280) / 2, area.y() + (area.height() - 820) / 2));
    }
}

TEST_F(QvWindowTest, SetUpMaximisesWhenSavedSoAndHidesTheTitleBar)
{
    service.setUp(QvWindowBounds{WindowRect::fromXywh(100, 60, 1100, 700), true});
    EXPECT_TRUE(widget->windowState().testFlag(Qt::WindowMaximized));
    EXPECT_TRUE(widget->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(service.titleBarHidden());
    auto* caption = widget->findChild<QvWindowCaption*>(QStringLiteral("window-caption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->height(), 28);
}

TEST_F(QvWindowTest, AScreenListingFailureCoversEverything)
{
    orvanta::testing::WindowLogCapture log;
    // A throwing source must not stop the window from opening: one huge frame is used instead of
    // the list, so the saved position at 7000, outside the fixture's 1600 by 1000 screen, is
    // accepted as it is.
    service.setScreenSource([]() -> std::vector<WindowRect> { throw std::runtime_error("no display"); });
    const auto frames = service.screenFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], (WindowRect{-1e9, -1e9, 1e9, 1e9}));
    service.setUp(QvWindowBounds{WindowRect::fromXywh(7000, 7000, 1000, 700), false});
    EXPECT_EQ(widget->geometry(), QRect(7000, 7000, 1000, 700));
    // One line from the direct call and one from setUp, which asks for the screens again. It gives
    // the exception's type without its namespace, and not the message.
    const QString line = QStringLiteral("QvWindow: telas indisponíveis (runtime_error)");
    EXPECT_EQ(log.taken(), (QStringList{line, line}));
}

TEST(QvWindowWithoutWindow, EveryOperationIsANoOp)
{
    QvWindow service([] { return nullptr; }, nullptr);
    service.setUp(std::nullopt);
    EXPECT_FALSE(service.hasWindow());
    EXPECT_FALSE(service.isVisible());
    EXPECT_EQ(service.currentState(), std::nullopt);
    int published = 0;
    QObject::connect(&service, &QvWindow::visibilityChanges, [&] { ++published; });
    service.show();
    service.hide();
    service.close();
    service.toggleFullScreen();
    // Visibility signals arrive through the event loop, so without this the count would be 0 even
    // if one had been queued.
    QCoreApplication::processEvents();
    EXPECT_EQ(published, 0);
}

TEST_F(QvWindowTest, ShowAndHidePublishOnlyRealChanges)
{
    service.setUp(std::nullopt);
    std::vector<bool> published;
    QObject::connect(&service, &QvWindow::visibilityChanges, [&](bool v) { published.push_back(v); });
    service.show(); // already visible
    service.hide();
    service.hide(); // already hidden
    EXPECT_FALSE(widget->isVisible());
    service.show();
    EXPECT_TRUE(widget->isVisible());
    EXPECT_TRUE(published.empty()) << "delivered through the event loop, not inside the call";
    // The second hide() adds nothing, and the hide and show are delivered one by one, not merged
    // into their net result of no change.
    ASSERT_TRUE(waitUntil([&] { return published.size() == 2; }));
    EXPECT_EQ(published, (std::vector<bool>{false, true}));
}

TEST_F(QvWindowTest, MovesResizesAndMaximisingPublishTheFrame)
{
    service.setUp(std::nullopt);
    std::vector<QvWindowBounds> states;
    QObject::connect(&service, &QvWindow::states, [&](const QvWindowBounds& b) { states.push_back(b); });
    widget->setGeometry(200, 150, 1000, 700);
    ASSERT_TRUE(waitUntil([&] { return !states.empty() && states.back().frame == WindowRect::fromXywh(200, 150, 1000, 700); }));
    widget->setWindowState(Qt::WindowMaximized);
    ASSERT_TRUE(waitUntil([&] { return states.back().maximized; }));
}

TEST_F(QvWindowTest, FullScreenTogglesWithoutPublishingTheScreenAsTheFrame)
{
    service.setUp(QvWindowBounds{WindowRect::fromXywh(100, 60, 1100, 700), false});
    // Drains what setUp left in the event queue before the recording starts, so a late frame from
    // it is not taken for one from the switch to full screen.
    QCoreApplication::processEvents();
    std::vector<QvWindowBounds> states;
    QObject::connect(&service, &QvWindow::states, [&](const QvWindowBounds& b) { states.push_back(b); });
    const QRect before = widget->geometry();
    service.toggleFullScreen();
    EXPECT_TRUE(service.isFullScreen());
    // The platform resizes the window to its screen; the service publishes (or not) from the
    // event loop after that, ahead of anything posted later.
    ASSERT_TRUE(waitUntil([&] { return widget->geometry() != before; }));
    // An empty list proves nothing until the queue has moved on. Once this marker has run, a state
    // the service had posted before it would already have been recorded.
    bool delivered = false;
    QMetaObject::invokeMethod(qApp, [&] { delivered = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return delivered; }));
    EXPECT_TRUE(states.empty());
    service.toggleFullScreen();
    EXPECT_FALSE(service.isFullScreen());
    widget->setGeometry(100, 60, 1100, 700);
    ASSERT_TRUE(waitUntil([&] { return !states.empty() && states.back().frame == WindowRect::fromXywh(100, 60, 1100, 700); }));
}

TEST_F(QvWindowTest, ACloseRequestAsksTheCloseHandlerAndStaysUnlessItAllows)
{
    service.setUp(std::nullopt);
    int asked = 0;
    bool allow = false;
    // A coroutine lambda keeps its captures in the lambda object, not in the coroutine frame, and
    // here they are references, so asked and allow must outlive each request. allow is read when
    // the handler runs, so setting it later changes the next answer.
    service.setCloseHandler([&]() -> QCoro::Task<bool> {
        ++asked;
        co_return allow;
    });
    widget->close();
    ASSERT_TRUE(waitUntil([&] { return asked == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget->isVisible());

    allow = true;
    widget->close();
    ASSERT_TRUE(waitUntil([&] { return !widget->isVisible(); }));
    EXPECT_EQ(asked, 2);
}

TEST_F(QvWindowTest, ASecondCloseRequestWhileTheFirstIsDecidedIsHandledOnItsOwn)
{
    service.setUp(std::nullopt);
    // Pending until the test restarts it at 0 ms. Awaited as a timer: QCoro's queued wait for a
    // signal with a private tag (QTimer::timeout) binds that tag to a null reference.
    QTimer decision;
    decision.setSingleShot(true);
    decision.start(std::chrono::hours(1));
    int asked = 0;
    int answered = 0;
    service.setCloseHandler([&]() -> QCoro::Task<bool> {
        ++asked;
        co_await decision;
        ++answered;
        co_return false;
    });
    widget->close();
    widget->close();
    // The second request calls the handler again instead of waiting or being dropped, so two
    // coroutines are suspended on the one timer. Restarting it at 0 ms lets both finish, and with
    // two refusals the window stays.
    ASSERT_TRUE(waitUntil([&] { return asked == 2; }));
    EXPECT_EQ(answered, 0) << "both wait for the same pending decision";
    decision.start(0);
    ASSERT_TRUE(waitUntil([&] { return answered == 2; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget->isVisible());
}

TEST_F(QvWindowTest, WithoutACloseHandlerTheCloseProceeds)
{
    service.setUp(std::nullopt);
    widget->close();
    ASSERT_TRUE(waitUntil([&] { return !widget->isVisible(); }));
}

TEST_F(QvWindowTest, WindowChannelAnswers)
{
    service.setUp(std::nullopt);
    EXPECT_EQ(hostCalls("exitRequested"), MethodResponse::success("exit")) << "no exit handler: exit";

    struct Case {
        const char* name;
        QvWindow::Hook hook;
        const char* answer;
    };
    const std::vector<Case> cases = {
        {"allows", []() -> QCoro::Task<bool> { co_return true; }, "exit"},
        {"refuses", []() -> QCoro::Task<bool> { co_return false; }, "cancel"},
        {"fails", []() -> QCoro::Task<bool> {
             // The unreachable co_return below makes this lambda a coroutine, so the exception is
             // kept in the task and thrown where it is awaited, not from the call itself. The
             // expected answer is "exit", so a failing handler does not block leaving.
             throw std::runtime_error("broken");
             co_return true;
         },
         "exit"},
    };
    orvanta::testing::WindowLogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.setExitHandler(c.hook);
        EXPECT_EQ(hostCalls("exitRequested"), MethodResponse::success(c.answer));
    }
    EXPECT_EQ(log.taken(), QStringList{QStringLiteral("QvWindow: pedido de sair (runtime_error)")})
        << "only the failing handler is logged";
    // An unknown method gets an empty success, not an error.
    EXPECT_EQ(hostCalls("somethingElse"), MethodResponse::success());
}

TEST_F(QvWindowTest, ReopenIsPublishedAndAnsweredWithNull)
{
    service.setUp(std::nullopt);
    int reopens = 0;
    QObject::connect(&service, &QvWindow::reopenRequests, [&] { ++reopens; });
    EXPECT_EQ(hostCalls("reopen"), MethodResponse::success());
    ASSERT_TRUE(waitUntil([&] { return reopens == 1; }));
}

TEST_F(QvWindowTest, TheCaptionButtonsMinimiseMaximiseAndClose)
{
    service.setUp(std::nullopt);
    auto* caption = widget->findChild<QvWindowCaption*>(QStringLiteral("window-caption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->width(), widget->width());
    const auto click = [&](QvWindowCaption::Button button) {
        QTest::mouseClick(caption, Qt::LeftButton, {}, caption->buttonRect(button).center());
    };
    click(QvWindowCaption::Button::maximize);
    EXPECT_TRUE(widget->isMaximized());
    click(QvWindowCaption::Button::maximize);
    EXPECT_FALSE(widget->isMaximized());
    QTest::mouseDClick(caption, Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_TRUE(widget->isMaximized());

    int asked = 0;
    service.setCloseHandler([&]() -> QCoro::Task<bool> {
        ++asked;
        co_return false;
    });
    click(QvWindowCaption::Button::close);
    ASSERT_TRUE(waitUntil([&] { return asked == 1; }));
}

TEST_F(QvWindowTest, TheCaptionStaysUsableWhileADialogCoversTheWindow)
{
    service.setUp(std::nullopt);
    auto* caption = widget->findChild<QvWindowCaption*>(QStringLiteral("window-caption"));
    ASSERT_NE(caption, nullptr);
    auto* dialog = new QWidget;
    QvOverlayOptions options;
    options.modal = true;
    // Centred across and 10 pixels down, so it overlaps the 28 pixel caption. In a window 1280
    // wide it covers x 540 to 739, and the point probed below, (640, 20), lies in both.
    options.place = [](QSize window, QWidget*) { return QRect(window.width() / 2 - 100, 10, 200, 100); };
    QvOverlayLayer::of(widget.get())->open(widget.get(), dialog, options);
    // The caption raises itself when the window gets a child; the dialog goes back on top.
    EXPECT_TRUE(waitUntil([&] { return widget->childAt(widget->width() / 2, 20) == dialog; }))
        << "the dialog lies over the caption strip";
    // The dialog hides just the middle of the strip. A layer that took the pointer over the whole
    // window would be found here instead of the caption.
    const QPoint close = caption->buttonRect(QvWindowCaption::Button::close).center();
    EXPECT_EQ(widget->childAt(close), caption) << "the close button still takes the pointer";
    // Raising the caption must not let it catch the pointer below its own strip.
    EXPECT_NE(widget->childAt(widget->width() / 2, 300), caption);
}

} // namespace

#include "app/window/window_edge_resizer.h"

namespace {

TEST(WindowEdgeResizer, EdgesNearTheBorderAndNoneWhileMaximised)
{
    QWidget window;
    window.resize(1000, 700);
    orvanta::WindowEdgeResizer resizer(&window);
    // Points and the edges expected in a 1000 by 700 window. (997, 350) is 3 pixels from the right
    // and counts, while (6, 6) is 6 from two borders and counts for neither. Near a corner both
    // edges are set, which makes a diagonal resize.
    const std::vector<std::pair<QPointF, Qt::Edges>> cases = {
        {{500, 350}, {}},
        {{2, 350}, Qt::LeftEdge},
        {{997, 350}, Qt::RightEdge},
        {{500, 1}, Qt::TopEdge},
        {{500, 699}, Qt::BottomEdge},
        {{1, 1}, Qt::LeftEdge | Qt::TopEdge},
        {{999, 699}, Qt::RightEdge | Qt::BottomEdge},
        {{6, 6}, {}},
    };
    for (const auto& [point, edges] : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(point.x()).arg(point.y()).toStdString());
        EXPECT_EQ(resizer.edgesAt(point), edges);
    }
    // The point (1, 1) gave left and top above and now gives none, so the answer follows the
    // window's current state, not the one at construction.
    window.setWindowState(Qt::WindowMaximized);
    EXPECT_EQ(resizer.edgesAt({1, 1}), Qt::Edges());
}

} // namespace
