// The window's frame pieces: the title bar's drag and double-click timing (with hand-fired
// timers), the drop area's records and highlight, the resize handle's deltas, the side panel
// slot that hides its panel from Tab, the toolbar and the overlay scrollbar.
#include "design/controls/ov_text.h"
#include "design/window/qv_drop_area.h"
#include "design/controls/qv_button.h"
#include "design/window/qv_resize_handle.h"
#include "design/controls/qv_scrollbar.h"
#include "design/window/qv_side_panel_slot.h"
#include "design/window/qv_title_bar.h"
#include "design/window/qv_toolbar.h"
#include "tests/design/kit_pictures.h"
#include "tests/design/kit_test_support.h"
#include "tests/support/fake_timers.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using testing::kitThemes;
using testing::themedWindow;

// Counts what a bar asks of its window and answers each request with success. It also reports the
// system title bar as hidden, and no test here changes that.
struct FakeWindow final : QvWindowHandle {
    int moves = 0;
    int doubleClicks = 0;
    bool hidden = true;
    bool startMove() override
    {
        ++moves;
        return true;
    }
    bool performTitleBarDoubleClick() override
    {
        ++doubleClicks;
        return true;
    }
    bool titleBarHidden() const override { return hidden; }
};

// The bars keep plain pointers to both members. Each test's bar, or the host that owns it, is a
// local and so is gone before they are.
class TitleBarTest : public ::testing::Test {
protected:
    FakeWindow window;
    testing::FakeTimers timers;
};

TEST_F(TitleBarTest, TwoReleasesCloseInTimeAndPlacePerformTheDoubleClick)
{
    // No content and no parent: the timing tests call tapUp() directly and need no mouse events or
    // layout.
    QvTitleBar bar(&window, nullptr, nullptr, &timers);
    // 250 ms apart (the 300-ms timer has not fired) and 30 px apart.
    bar.tapUp({100, 10});
    bar.tapUp({130, 10});
    EXPECT_EQ(window.doubleClicks, 1);
    EXPECT_FALSE(bar.lastReleasePosition()) << "the pair is used up";
    // A third release starts a new window instead of pairing with the second.
    bar.tapUp({130, 10});
    EXPECT_EQ(window.doubleClicks, 1);
    bar.tapUp({130, 10});
    EXPECT_EQ(window.doubleClicks, 2);
}

TEST_F(TitleBarTest, LateOrDistantReleasesDoNothing)
{
    QvTitleBar bar(&window, nullptr, nullptr, &timers);
    // 350 ms apart: the timer fired in between.
    bar.tapUp({100, 10});
    // Firing the timer stands for the 300 ms passing. The remembered release is forgotten, so the
    // next one begins a new pair.
    ASSERT_TRUE(timers.fire(300ms));
    EXPECT_FALSE(bar.lastReleasePosition());
    bar.tapUp({100, 10});
    EXPECT_EQ(window.doubleClicks, 0);
    // 250 ms apart but 150 px apart: the second release starts a new window of its own.
    bar.tapUp({250, 10});
    EXPECT_EQ(window.doubleClicks, 0);
    // Exactly 100 px counts as near.
    bar.tapUp({250, 110});
    EXPECT_EQ(window.doubleClicks, 1);
    // 100.5 px does not.
    bar.tapUp({0, 0});
    bar.tapUp({100.5, 0});
    EXPECT_EQ(window.doubleClicks, 1);
}

TEST_F(TitleBarTest, MouseDragMovesTheWindowAndClicksOnControlsStayTheirs)
{
    auto host = themedWindow(kitThemes()[0], {400, 100});
    auto* content = new QWidget;
    auto* layout = new QHBoxLayout(content);
    int pressed = 0;
    auto* button = new QvButton(QStringLiteral("Today"), [&] { ++pressed; });
    // The stretch puts the label at the left and the button at the right, which leaves the middle,
    // where the points from x = 150 to 190 lie, empty.
    layout->addWidget(new QLabel(QStringLiteral("Title")));
    layout->addStretch();
    layout->addWidget(button);
    // The host owns the bar, and the bar holds the content, so all of it goes away with the host
    // at the end of the test.
    auto* bar = new QvTitleBar(&window, content, host.get(), &timers);
    bar->setGeometry(0, 0, 400, 44);
    bar->show();
    QApplication::processEvents();

    // A drag on an empty part moves the window once; its release is no tap.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(150, 20));
    QTest::mouseMove(bar, QPoint(170, 25));
    QTest::mouseMove(bar, QPoint(190, 25));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(190, 25));
    EXPECT_EQ(window.moves, 1);
    EXPECT_FALSE(bar->lastReleasePosition());

    // A click on the button is the button's.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(bar->lastReleasePosition());

    // Two clicks on an empty part toggle the window.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(150, 20));
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(160, 20));
    EXPECT_EQ(window.doubleClicks, 1);

    // A trackpad's two-finger scroll is no drag.
    QWheelEvent wheel(QPointF(150, 20), bar->mapToGlobal(QPointF(150, 20)), QPoint(0, 30), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::ScrollBegin, false);
    QApplication::sendEvent(bar, &wheel);
    EXPECT_EQ(window.moves, 1);
}

TEST(ToolbarTest, BarArrangesItsItemsAndMovesTheWindow)
{
    FakeWindow window;
    testing::FakeTimers timers;
    // Window and timers are shared by all themes, so the check after the loop covers every toolbar
    // that was built.
    for (const auto& theme : kitThemes()) {
        auto host = themedWindow(theme, {480, 100});
        auto* lead = new QvButton(QStringLiteral("L"), [] {});
        auto* title = new QLabel(QStringLiteral("March 2026"));
        auto* trail = new QvButton(QStringLiteral("T"), [] {});
        auto* toolbar = new QvToolbar(&window, title, {lead}, {trail}, host.get(), &timers);
        toolbar->setGeometry(0, 0, 480, toolbar->sizeHint().height());
        toolbar->show();
        QApplication::processEvents();
        EXPECT_EQ(toolbar->height(), 44);
        EXPECT_EQ(lead->geometry().left(), 8);
        // Both positions are mapped to the toolbar, so the check holds whether or not the two
        // widgets have the same direct parent.
        EXPECT_EQ(title->mapTo(toolbar, QPoint(0, 0)).x(), lead->mapTo(toolbar, QPoint(0, 0)).x() + lead->width() + 4)
            << "4 px between the leading controls and the title";
        // Maps the button's right edge: 480 px of width less the 8 px margin is 472.
        EXPECT_EQ(trail->mapTo(toolbar, QPoint(trail->width(), 0)).x(), 480 - 8);
        EXPECT_GT(title->width(), 300) << "the title takes the remaining width";

        const OvThemeTokens& t = *theme.tokens;
        const QImage image = testing::grabControl(toolbar);
        // At a height of 44 px, row 43 is the last one and carries the dividing line. High
        // contrast themes use the stronger colour, and a difference of 3 is allowed.
        EXPECT_TRUE(testing::sameColor(testing::pixelAt(image, {200, 43}),
                                       (t.highContrast ? t.dividerStrong : t.divider).toQColor().rgb(), 3))
            << theme.name;
        // Two rows higher the plain background must show, so the line cannot have grown upwards.
        EXPECT_TRUE(testing::sameColor(testing::pixelAt(image, {200, 41}), t.background.toQColor().rgb())) << theme.name;
    }
    EXPECT_EQ(window.moves, 0);
}

TEST(DropAreaTest, RecordsOfDroppedItems)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("Backups"));
    // Folder and file are really created, because the records have to tell one from the other.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = dir.filePath(QStringLiteral("orvanta-backup.json"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    // Three addresses give two records: the web address in the middle is left out, and the others
    // keep their order.
    const auto records = qvDroppedFiles({QUrl::fromLocalFile(folder), QUrl(QStringLiteral("https://example.com/a.json")),
                                         QUrl::fromLocalFile(file)});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], (QvDroppedFile{folder, true}));
    EXPECT_EQ(records[1], (QvDroppedFile{file, false}));
    EXPECT_EQ(records[1].toString(), QStringLiteral("QvDroppedFile(") + file + u')');
    // The same path with the other folder flag is a different record, so comparing looks at both
    // fields.
    EXPECT_NE(records[0], (QvDroppedFile{folder, false}));
}

TEST(DropAreaTest, HighlightWhileFilesHoverAndReportOnDrop)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    auto host = themedWindow(kitThemes()[0], {400, 300});
    std::vector<std::pair<std::vector<QvDroppedFile>, QPointF>> drops;
    auto* area = new QvDropArea(new QLabel(QStringLiteral("content")), QStringLiteral("Drop a backup to import it"),
                                [&](const std::vector<QvDroppedFile>& files, QPointF at) { drops.emplace_back(files, at); },
                                host.get());
    area->setGeometry(0, 0, 400, 300);
    area->show();
    QApplication::processEvents();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(area)->text(QAccessible::Name), QStringLiteral("Area to drop files"));
    EXPECT_FALSE(area->isDragOver());

    // The drag events only point to this data, so it has to live until the last of them has been
    // sent.
    QMimeData files;
    // The file a.json is not created. A path that does not exist is still reported, as something
    // that is no folder.
    files.setUrls({QUrl::fromLocalFile(folder), QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.json")))});
    QDragEnterEvent enter(QPoint(50, 60), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(area->isDragOver());
    EXPECT_TRUE(area->overlay()->isVisible());
    // The overlay lies above the content, so it has to let mouse events through to what is below
    // it.
    EXPECT_TRUE(area->overlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
    QDragLeaveEvent leave;
    QApplication::sendEvent(area, &leave);
    EXPECT_FALSE(area->isDragOver());
    EXPECT_FALSE(area->overlay()->isVisible());

    // The leave event ended the first hover, so the area is entered again. This time the drop
    // itself must take the highlight away.
    QApplication::sendEvent(area, &enter);
    QDropEvent drop(QPointF(120, 80), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &drop);
    EXPECT_FALSE(area->isDragOver());
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].first, (std::vector<QvDroppedFile>{{folder, true}, {dir.filePath(QStringLiteral("a.json")), false}}));
    // The position is handed on just as the event gave it, in the area's own coordinates.
    EXPECT_EQ(drops[0].second, QPointF(120, 80));

    // A drop with no local item calls nothing.
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.com/"))});
    QDropEvent webDrop(QPointF(10, 10), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &webDrop);
    // Still the one drop from before: the callback is not even called with an empty list.
    EXPECT_EQ(drops.size(), 1u);
}

TEST(DropAreaTest, Pictures)
{
    testing::writeScenes(QStringLiteral("drop-area"), {420, 240}, [](QWidget* window) {
        // An empty callback is enough, since nothing is dropped in the pictures.
        auto* area = new QvDropArea(new QWidget, QStringLiteral("Drop a backup file to import it"), {}, window);
        area->setGeometry(window->rect());
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.json"))});
        QDragEnterEvent enter(QPoint(50, 60), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        // Only entering is sent, with no leave or drop after it, so the highlight is still up when
        // the callback returns.
        QApplication::sendEvent(area, &enter);
    });
}

TEST(ResizeHandleTest, DragReportsDeltasThenTheEnd)
{
    auto host = themedWindow(kitThemes()[0], {200, 200});
    // The names are recorded in the order of the calls, so the test can check the sequence as well
    // as the sum.
    std::vector<std::string> calls;
    double total = 0;
    auto* handle = new QvResizeHandle([&] { calls.push_back("start"); },
                                      [&](double dx) {
                                          calls.push_back("update");
                                          total += dx;
                                      },
                                      [&] { calls.push_back("end"); }, host.get());
    handle->setGeometry(96, 0, 8, 200);
    handle->show();
    QApplication::processEvents();
    EXPECT_EQ(handle->cursor().shape(), Qt::SplitHCursor);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(handle)->text(QAccessible::Name), QStringLiteral("Resize panel"));

    // The pointer leaves the 8 px wide handle at once, so the positions turn negative. From x = 4
    // to x = -8 makes -12 in total, however it is split between the updates.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(4, 50));
    QTest::mouseMove(handle, QPoint(-3, 52));
    QTest::mouseMove(handle, QPoint(-8, 55));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(-8, 55));
    EXPECT_DOUBLE_EQ(total, -12);
    // How many updates arrive is left open. There must be one at least, between the start and the
    // end.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), "start");
    EXPECT_EQ(calls.back(), "end");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "start"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "end"), 1);

    // A press without movement is no drag; a drag cut short by hiding still ends.
    calls.clear();
    // Pressing alone must not report a start, or a plain click would leave the owner with a resize
    // that did not happen.
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(4, 50));
    EXPECT_TRUE(calls.empty());
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(4, 50));
    QTest::mouseMove(handle, QPoint(10, 50));
    // No release follows. The handle has to report the end itself when it is hidden, or the owner
    // would wait for it in vain.
    handle->hide();
    // The single move gives both the start and the first update, so the distance covered before
    // the start is not lost.
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "update", "end"}));
}

TEST(SidePanelSlotTest, PanelSlidesAtItsFullWidthAndAClosedOneIsOutOfReach)
{
    auto host = themedWindow(kitThemes()[0], {600, 300});
    // New widgets join the Tab order as they are made, so the fields are created in the order in
    // which Tab should visit them.
    auto* before = new QLineEdit(host.get());
    auto* panel = new QWidget;
    auto* field = new QLineEdit(panel);
    auto* slot = new QvSidePanelSlot(panel, Qt::AlignLeft, host.get());
    auto* after = new QLineEdit(host.get());
    auto* layout = new QHBoxLayout(host.get());
    layout->addWidget(before);
    layout->addWidget(slot);
    layout->addWidget(after);
    slot->setFullWidth(300);
    slot->setVisibleWidth(0);
    // A width of 0 does not keep Tab away, since Tab skips hidden widgets and not narrow ones. The
    // panel has to be hidden as well.
    slot->setPanelVisible(false);
    QApplication::processEvents();
    EXPECT_EQ(slot->width(), 0);
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after) << "a closed panel's field is not reached with Tab";

    // Half open: the panel keeps its full width, its left part shows (a panel on the right).
    slot->setPanelVisible(true);
    slot->setVisibleWidth(120);
    QApplication::processEvents();
    EXPECT_EQ(slot->width(), 120);
    // Only the slot is 120 px wide. The panel inside stays at 300 and is cut off, so its contents
    // are not laid out anew while it slides.
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 300, slot->height()));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), field);

    // A panel on the left shows its right part first.
    auto* leftSlot = new QvSidePanelSlot(new QWidget, Qt::AlignRight, host.get());
    leftSlot->setFullWidth(300);
    leftSlot->setVisibleWidth(120);
    leftSlot->setPanelVisible(true);
    // This slot is in no layout, so the test gives it its size by hand.
    leftSlot->resize(120, 200);
    leftSlot->show();
    // The panel is held at the slot's right edge, so it starts at 120 - 300 = -180.
    EXPECT_EQ(leftSlot->panel()->geometry(), QRect(-180, 0, 300, 200));
}

TEST(ScrollbarTest, OverlayThumbNeverShiftsContentAndFades)
{
    testing::FakeTimers timers;
    // Opacity jumps between 0 and 1 this way, so it can be checked right after each step.
    setPlatformAnimationsDisabled(true);
    auto host = themedWindow(kitThemes()[0], {300, 300});
    auto* area = new QScrollArea(host.get());
    area->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setMinimumSize(100, 3000);
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setGeometry(0, 0, 300, 300);
    QvScrollbar* bar = QvScrollbar::attach(area, &timers);
    // Attaching again finds the bar that is already there, so an area does not end up with two.
    EXPECT_EQ(QvScrollbar::attach(area, &timers), bar);
    area->show();
    QApplication::processEvents();

    EXPECT_EQ(area->viewport()->width(), 300) << "the content keeps its whole width";
    // The bar lies over the last 12 px of the area and takes no width away from the viewport.
    EXPECT_EQ(bar->geometry(), QRect(300 - 12, 0, 12, 300));
    EXPECT_EQ(bar->opacity(), 0);
    // While it is invisible the bar lets clicks through to the content below it.
    EXPECT_TRUE(bar->testAttribute(Qt::WA_TransparentForMouseEvents));

    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    EXPECT_EQ(bar->opacity(), 1);
    const QRectF thumb = bar->thumbRect();
    EXPECT_DOUBLE_EQ(thumb.width(), 8);
    // The 8 px thumb leaves 2 px free on either side of the 12 px strip.
    EXPECT_DOUBLE_EQ(thumb.left(), 2);
    EXPECT_NEAR(thumb.bottom(), 300, 0.01);
    // The thumb's share of the track is the share of content in view: 300 × 300 / 3000 = 30 px.
    EXPECT_NEAR(thumb.height(), 30, 0.5) << "300 of 3000 px in view";

    // A long list keeps a thumb of at least 18 px.
    content->setMinimumSize(100, 100000);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(bar->thumbRect().height(), 18);

    // Two seconds after the last scroll it fades out; a scroll in between starts the wait again.
    area->verticalScrollBar()->setValue(10);
    EXPECT_EQ(timers.live().size(), 1u);
    EXPECT_EQ(timers.live().front()->delay, std::chrono::microseconds(2000ms));
    area->verticalScrollBar()->setValue(20);
    // The second scroll replaces the waiting timer and does not add one. With two, the older would
    // fade the bar too early.
    EXPECT_EQ(timers.live().size(), 1u);
    ASSERT_TRUE(timers.fire(2000ms));
    EXPECT_EQ(bar->opacity(), 0);

    // Nothing to scroll: no thumb.
    content->setMinimumSize(100, 100);
    // The smaller content reaches the scroll range only through the layout event, which has to run
    // before the thumb is read.
    QApplication::processEvents();
    EXPECT_TRUE(bar->thumbRect().isEmpty());
    setPlatformAnimationsDisabled(false);
}

TEST(ScrollbarTest, DraggingTheThumbScrolls)
{
    testing::FakeTimers timers;
    setPlatformAnimationsDisabled(true);
    auto host = themedWindow(kitThemes()[0], {300, 300});
    auto* area = new QScrollArea(host.get());
    area->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setMinimumSize(100, 3000);
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setGeometry(0, 0, 300, 300);
    QvScrollbar* bar = QvScrollbar::attach(area, &timers);
    area->show();
    QApplication::processEvents();
    // Shows the thumb without scrolling, so the value is still 0 and the grip lies near the top of
    // the track.
    bar->flash();
    const QPoint grip = bar->thumbRect().center().toPoint();
    QTest::mousePress(bar, Qt::LeftButton, {}, grip);
    EXPECT_TRUE(timers.live().empty()) << "a held thumb does not fade";
    // The thumb is 30 px of a 300 px track, which leaves 270 px to travel. Moving it 135 px is
    // half of that and should give about 1350 of 2700.
    QTest::mouseMove(bar, grip + QPoint(0, 135));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, grip + QPoint(0, 135));
    const QScrollBar* model = area->verticalScrollBar();
    EXPECT_NEAR(model->value(), model->maximum() / 2, model->maximum() * 0.02);
    // Letting go starts the wait for the fade that holding the thumb had stopped.
    EXPECT_EQ(timers.live().size(), 1u);
    // A press on the track below the thumb pages down.
    const int before = model->value();
    // The thumb now covers roughly y = 135 to 165, so y = 295 is well below it, and x = 6 is the
    // middle of the strip.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(6, 295));
    // One page of 300 px from about 1350 stays under the maximum of 2700, so the sum is not cut
    // off.
    EXPECT_EQ(model->value(), before + model->pageStep());
    setPlatformAnimationsDisabled(false);
}

TEST(ToolbarTest, Pictures)
{
    // Being static, the window can be used in the lambda without a capture, and it outlives every
    // toolbar that points to it.
    static FakeWindow window;
    testing::writeScenes(QStringLiteral("toolbar"), {520, 200}, [](QWidget* host) {
        auto* column = new QVBoxLayout(host);
        column->setContentsMargins(0, 0, 0, 0);
        auto* title = new OvText(QStringLiteral("March 2026"), textStyle16Semibold);
        column->addWidget(new QvToolbar(&window, title, {new QvButton(QStringLiteral("Today"), [] {})},
                                        {new QvButton(QStringLiteral("New event"), [] {}, QvButtonKind::primary)}));
        auto* area = new QScrollArea;
        area->setFrameShape(QFrame::NoFrame);
        auto* content = new QWidget;
        content->setMinimumSize(100, 1200);
        area->setWidget(content);
        area->setWidgetResizable(true);
        column->addWidget(area);
        QvScrollbar* bar = QvScrollbar::attach(area);
        // Scrolled away from the top, so that the thumb is drawn part of the way down the track.
        area->verticalScrollBar()->setValue(300);
        // Brings the thumb up without waiting for a scroll, so it can be seen in the picture.
        bar->flash();
    });
}

} // namespace
} // namespace orvanta
