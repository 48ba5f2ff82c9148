// The footer bar with its status lines and items (the 60 % rule, shrinking with an ellipsis,
// plain and pressable entries, live entries) and the sidebar (the window strip only while the
// system title bar is hidden, scrolling sections, the footer under a divider); pictures of both.
#include "design/window/qv_footer_bar.h"
#include "design/lists/qv_list_rows.h"
#include "design/interaction/qv_live_region.h"
#include "design/controls/qv_scrollbar.h"
#include "design/interaction/qv_shortcut_hint.h"
#include "design/window/qv_sidebar.h"
#include "design/window/qv_title_bar.h"
#include "tests/design/kit_pictures.h"
#include "tests/design/kit_test_support.h"
#include "tests/design/test_printers.h"
#include "tests/support/fake_timers.h"

#include <QAccessible>
#include <QScrollArea>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace orvanta::testing;

// Stands in for the real window so that a test can set whether the title bar is hidden and count
// the moves asked for. Both fields are public, and changing `hidden` notifies nobody; the sidebar
// has to be told through updateStrip().
struct FakeWindow final : QvWindowHandle {
    int moves = 0;
    bool hidden = true;
    bool startMove() override
    {
        ++moves;
        return true;
    }
    bool performTitleBarDoubleClick() override { return true; }
    bool titleBarHidden() const override { return hidden; }
};

// Sets only the text, which leaves the entry without an action and not live: the plain kind that
// the layout tests need.
QvStatusEntry text(const QString& t)
{
    return QvStatusEntry{.text = t};
}

// Works through the row arithmetic at a bar width of 500. Padding of 8 on both sides leaves 484;
// trailing entries may take 290 of that, and a gap of 16 leaves 178 for the leading ones. The same
// lines are then checked with short and with no trailing entries.
TEST(FooterBarTest, LongTrailingEntriesStopAt60PercentAndEndInAnEllipsis)
{
    auto window = themedWindow(kitThemes()[0], {800, 200});
    const QString longText = QStringLiteral("Synchronised with the account of someone with a very long name a minute ago");
    auto* bar = new QvFooterBar({text(QStringLiteral("3 events")), text(QStringLiteral("Week 12"))},
                                {text(longText), text(QStringLiteral("Reminders on"))}, window.get());
    bar->setGeometry(0, 0, 500, bar->sizeHint().height());
    bar->show();
    // Lets the pending layout run; geometry read before this would be out of date.
    QApplication::processEvents();
    const int row = 500 - 16;
    QvStatusLine* trailing = bar->trailingLine();
    QvStatusLine* leading = bar->leadingLine();
    // 484 * 0.6 is 290.4, cut to 290.
    EXPECT_EQ(trailing->width(), int(row * 0.6));
    // QRect::right() is the last column inside the rectangle, so 1 is added to get the edge
    // itself.
    EXPECT_EQ(trailing->geometry().right() + 1, 500 - 8) << "at the end of the bar";
    EXPECT_EQ(leading->x(), 8);
    EXPECT_EQ(leading->width(), row - trailing->width() - 16) << "the leading line gets the rest";
    // The long entry is cut; the short one beside it keeps its whole text.
    const auto items = trailing->items();
    EXPECT_TRUE(items[0]->shownText().endsWith(QStringLiteral("…"))) << items[0]->shownText().toStdString();
    EXPECT_EQ(items[1]->shownText(), QStringLiteral("Reminders on"));
    EXPECT_EQ(items[1]->geometry().right() + 1, trailing->width());
    EXPECT_GE(bar->height(), 24);

    // Short trailing entries take only what they need.
    bar->setTrailing({text(QStringLiteral("Synced"))});
    // The two line pointers taken earlier stay in use: setTrailing() changes the contents of the
    // line, not the line object.
    QApplication::processEvents();
    EXPECT_EQ(trailing->width(), trailing->sizeHint().width());
    EXPECT_EQ(leading->width(), row - trailing->width() - 16);
    // Without trailing entries the leading line has the whole row.
    bar->setTrailing({});
    QApplication::processEvents();
    EXPECT_FALSE(trailing->isVisible());
    // The gap of 16 goes together with the hidden line, so all 484 are available.
    EXPECT_EQ(leading->width(), row);
}

// Asks itemWidths() directly, with no layout pass. At its full hint every item gets the width it
// wants; with only 200 an item below its share keeps its width, and what remains is divided among
// the longer ones.
TEST(FooterBarTest, ItemsShareTheWidthNarrowOnesKeepTheirs)
{
    auto window = themedWindow(kitThemes()[0], {800, 200});
    // The line lives on the stack although it has a parent. It is declared after the window, so it
    // is destroyed first and is no longer a child when the window goes.
    QvStatusLine line({text(QStringLiteral("A")), text(QStringLiteral("A much longer status text than the first")),
                       text(QStringLiteral("Another long status text in the line"))},
                      Qt::AlignLeft, false, window.get());
    const auto items = line.items();
    const int a = items[0]->sizeHint().width();
    const int total = line.sizeHint().width();
    EXPECT_EQ(line.itemWidths(total), (QList<int>{a, items[1]->sizeHint().width(), items[2]->sizeHint().width()}));
    const QList<int> squeezed = line.itemWidths(200);
    EXPECT_EQ(squeezed[0], a) << "a narrow entry keeps its width";
    // One pixel of difference is allowed because widths are whole numbers and the rest may be odd.
    EXPECT_NEAR(squeezed[1], squeezed[2], 1) << "the long ones share the rest";
    EXPECT_LE(squeezed[0] + squeezed[1] + squeezed[2], 200);
}

// Builds both kinds side by side: the action in onPressed is what turns an entry into a button.
// The key becomes the object name and the tooltip the message of the hint.
TEST(FooterBarTest, PlainEntriesAreTextPressableOnesAreFocusableButtons)
{
    // With motion off, the hovered look can be grabbed in its final state.
    setPlatformAnimationsDisabled(true);
    auto window = themedWindow(kitThemes()[0], {600, 200});
    int pressed = 0;
    auto* bar = new QvFooterBar({text(QStringLiteral("Offline")),
                                 QvStatusEntry{.text = QStringLiteral("Sync now"), .icon = OvIcons::reset,
                                               .onPressed = [&] { ++pressed; }, .tooltip = QStringLiteral("Synchronise"),
                                               .elementKey = QStringLiteral("status-sync")}},
                                {}, window.get());
    bar->setGeometry(0, 0, 600, bar->sizeHint().height());
    bar->show();
    QApplication::processEvents();
    QvStatusItem* plain = bar->leadingLine()->items()[0];
    QvStatusItem* button = bar->leadingLine()->items()[1];
    EXPECT_EQ(plain->focusPolicy(), Qt::NoFocus);
    QAccessibleInterface* plainNode = QAccessible::queryAccessibleInterface(plain);
    EXPECT_EQ(plainNode->role(), QAccessible::StaticText);
    // Plain text must not be reported as disabled, which would make it sound like a button that
    // cannot be used.
    EXPECT_FALSE(plainNode->state().disabled);
    hoverOver(plain);
    EXPECT_EQ(plain->fill(*kitThemes()[0].tokens, plain->interactionState()), ovcolors::transparent);

    EXPECT_EQ(button->objectName(), QStringLiteral("status-sync"));
    // Qt::TabFocus accepts focus from the keyboard only; a click on the entry leaves the focus
    // where it was.
    EXPECT_EQ(button->focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->role(), QAccessible::Button);
    ASSERT_NE(button->hint(), nullptr);
    EXPECT_EQ(button->hint()->message(), QStringLiteral("Synchronise"));
    // The same text and icon without an action, so the two size hints differ by the button's
    // padding alone: 2 * 4 in width and 2 * 2 in height.
    QvStatusItem samePlain(QvStatusEntry{.text = QStringLiteral("Sync now"), .icon = OvIcons::reset});
    EXPECT_EQ(button->sizeHint(), samePlain.sizeHint() + QSize(8, 4)) << "padded 4 left and right, 2 above and below";
    hoverOver(button);
    EXPECT_EQ(button->fill(*kitThemes()[0].tokens, button->interactionState()),
              hoverOverlayColor(*kitThemes()[0].tokens));
    const QImage hovered = grabControl(button);
    // The point (2, 2) lies in the padding, clear of icon and text. The overlay is flattened over
    // the background because the grab shows the blended result.
    EXPECT_TRUE(sameColor(pixelAt(hovered, {2, 2}),
                          blendOver(hoverOverlayColor(*kitThemes()[0].tokens), kitThemes()[0].tokens->background)
                              .toQColor()
                              .rgb()));
    button->setFocus(Qt::TabFocusReason);
    // The focused look is expected once the item has focus and keyboard navigation is on.
    setKeyboardNavigation(true);
    EXPECT_TRUE(button->interactionState().testFlag(QvInteractionState::focused));
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(pressed, 1);
    // Both settings outlive this window, so they are put back for the tests that follow.
    setKeyboardNavigation(false);
    setPlatformAnimationsDisabled(false);
}

// Replaces the entries twice while keeping pointers to the first items. Both texts change in the
// first round, so the silence of the second item comes from its not being live and not from an
// unchanged text.
TEST(FooterBarTest, ALiveEntryIsAnnouncedWhenItsTextChanges)
{
    auto window = themedWindow(kitThemes()[0], {600, 200});
    auto* bar = new QvFooterBar({QvStatusEntry{.text = QStringLiteral("Syncing…"), .live = true}, text(QStringLiteral("Quiet"))},
                                {}, window.get());
    bar->setGeometry(0, 0, 600, 24);
    bar->show();
    QApplication::processEvents();
    QvStatusItem* live = bar->leadingLine()->items()[0];
    QvStatusItem* quiet = bar->leadingLine()->items()[1];
    // Created after the bar has its first contents, so only later changes are counted.
    LiveAnnouncementLog announced;
    bar->setLeading({QvStatusEntry{.text = QStringLiteral("Synced"), .live = true}, text(QStringLiteral("Loud"))});
    EXPECT_EQ(bar->leadingLine()->items()[0], live) << "the item stays, so its focus would too";
    EXPECT_EQ(announced.count(live), 1);
    EXPECT_EQ(announced.count(quiet), 0) << "only live entries are announced";
    bar->setLeading({QvStatusEntry{.text = QStringLiteral("Synced"), .live = true}, text(QStringLiteral("Loud"))});
    EXPECT_EQ(announced.count(live), 1) << "an unchanged text is not said again";
}

// The fakes are members, so they outlive any sidebar created in a test body, which keeps pointers
// to them.
class SidebarTest : public ::testing::Test {
protected:
    FakeWindow window;
    FakeTimers timers;
};

// Goes from a hidden to a shown title bar on one sidebar. With the strip, its 28 px push the
// scroll area down; without it the scroll area starts at the top.
TEST_F(SidebarTest, TheStripMovesTheWindowOnlyWhileTheTitleBarIsHidden)
{
    auto host = themedWindow(kitThemes()[0], {300, 500});
    auto* card = new QvAccountCard(QStringLiteral("Ana"), QStringLiteral("ana@example.org"));
    auto* sidebar = new QvSidebar(&window, {new QvListRow(QStringLiteral("Today"))}, card, QStringLiteral("Sidebar"),
                                  host.get(), &timers);
    sidebar->setGeometry(0, 0, 260, 500);
    sidebar->show();
    QApplication::processEvents();
    // Fatal, because the strip is used through its pointer in the lines below.
    ASSERT_NE(sidebar->strip(), nullptr);
    EXPECT_EQ(sidebar->strip()->geometry(), QRect(0, 0, 260, 28));
    EXPECT_EQ(sidebar->scrollArea()->y(), 28);
    // A press, a drag of 40 px and a release together must ask for a single window move.
    QTest::mousePress(sidebar->strip(), Qt::LeftButton, {}, QPoint(100, 14));
    QTest::mouseMove(sidebar->strip(), QPoint(140, 14));
    QTest::mouseRelease(sidebar->strip(), Qt::LeftButton, {}, QPoint(140, 14));
    EXPECT_EQ(window.moves, 1);

    // The footer sits at the bottom under a divider, padded 4.
    EXPECT_EQ(card->geometry().bottom() + 1 + 4, card->parentWidget()->height());
    EXPECT_EQ(card->parentWidget()->geometry().bottom() + 1, 500);
    EXPECT_EQ(sidebar->accessibleName(), QStringLiteral("Sidebar"));
    EXPECT_NE(QvScrollbar::of(sidebar->scrollArea()), nullptr) << "the sections scroll under the thin scrollbar";

    window.hidden = false;
    // Fetch strip() again after this call, as the next check does; a pointer kept from before must
    // not be used.
    sidebar->updateStrip();
    QApplication::processEvents();
    EXPECT_EQ(sidebar->strip(), nullptr);
    EXPECT_EQ(sidebar->scrollArea()->y(), 0) << "no strip with the system title bar";
}

// Covers construction with the title bar already shown, and also with no sections, no footer and
// no parent.
TEST_F(SidebarTest, WithTheTitleBarShownThereIsNoStripFromTheStart)
{
    window.hidden = false;
    QvSidebar sidebar(&window, {}, nullptr, QStringLiteral("Sidebar"), nullptr, &timers);
    EXPECT_EQ(sidebar.strip(), nullptr);
}

TEST(PanelsAndBarsPictures, FooterAndSidebarInEveryTheme)
{
    // Static, so the builder can use it without capturing it and it outlives each scene's sidebar,
    // which holds its address.
    static FakeWindow window;
    writeScenes(QStringLiteral("footer-and-sidebar"), {640, 360}, [](QWidget* host) {
        QList<QWidget*> sections;
        sections.append(new QvListRow(QStringLiteral("Today")));
        auto* selected = new QvListRow(QStringLiteral("Dentist"), QStringLiteral("15:00 – 16:00"), [] {});
        selected->setSelected(true);
        sections.append(selected);
        sections.append(new QvListRow(QStringLiteral("Team meeting"), QStringLiteral("Tomorrow 09:30"), [] {}));
        auto* sidebar = new QvSidebar(&window, sections,
                                      new QvAccountCard(QStringLiteral("Ana Lima"), QStringLiteral("ana@example.org")),
                                      QStringLiteral("Sidebar"), host);
        // The sidebar's 240 and the bar's 400 fill the scene's width of 640; the bar is 28 high
        // and sits on the bottom edge.
        sidebar->setGeometry(0, 0, 240, 360);
        auto* bar = new QvFooterBar(
            {QvStatusEntry{.text = QStringLiteral("3 events this week"), .icon = OvIcons::calendar},
             QvStatusEntry{.text = QStringLiteral("Sync now"), .icon = OvIcons::reset, .onPressed = [] {}}},
            {text(QStringLiteral("Synchronised with the account of Ana Lima a minute ago")),
             text(QStringLiteral("Reminders on"))},
            host);
        bar->setGeometry(240, 360 - 28, 400, 28);
        // The second leading entry is the one with an action, so it is the one that can show a
        // hover fill.
        auto* hovered = bar->leadingLine()->items()[1];
        // Lays the bar out first, so that the item has its final place before the hover.
        QApplication::processEvents();
        hoverOver(hovered);
    });
}

} // namespace
} // namespace orvanta
