// Empty states, notices, settings rows, the switch row, section headers and the skeleton list:
// their breakpoints and widths, what screen readers hear, and pictures in every theme.
#include "design/controls/ov_skeleton.h"
#include "design/controls/ov_switch.h"
#include "design/controls/ov_text.h"
#include "design/controls/qv_button.h"
#include "design/lists/qv_empty_state.h"
#include "design/interaction/qv_live_region.h"
#include "design/lists/qv_notice_banner.h"
#include "design/lists/qv_section_header.h"
#include "design/overlays/qv_menu_surface.h"
#include "design/controls/qv_select.h"
#include "design/lists/qv_settings_row.h"
#include "design/lists/qv_skeleton_list.h"
#include "design/controls/qv_switch.h"
#include "design/icons/qv_token_icon.h"
#include "tests/design/kit_pictures.h"
#include "tests/design/kit_test_support.h"
#include "tests/design/test_printers.h"

#include <QAccessible>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace orvanta::testing;

// Puts real widgets in a themed window at chosen widths and compares their geometry, accessible
// nodes and callbacks with exact figures. The geometry tests build a piece, size it through
// layOutAt or setGeometry, let the events run and only then read positions, which are stale until
// the layout has been done. QRect gives the last pixel inside as its right and bottom, hence the +
// 1 wherever a true edge is meant. The actions made here write to a log the caller may pass, which
// has to outlive any press. The last test stacks the pieces in one column for the pictures.
QList<QvNoticeAction> twoActions(std::vector<std::string>* log = nullptr)
{
    // Each callback copies the pointer, not the log. With the default null a press does nothing,
    // which is enough for the pictures.
    return {{QStringLiteral("Keep mine"), [log] { if (log) log->push_back("keep"); }, QStringLiteral("notice-keep")},
            {QStringLiteral("Load theirs"), [log] { if (log) log->push_back("load"); }, QStringLiteral("notice-load")}};
}

// Places `w` at `width` and its height for that width.
void layOutAt(QWidget* w, int width)
{
    // The height depends on the width, because text wraps and actions may move to a line of their
    // own, so it is asked for this very width.
    w->resize(width, w->heightForWidth(width));
    w->show();
    // Showing only queues part of the layout work; geometry read before the events have run could
    // still be that of the previous width.
    QApplication::processEvents();
}

// One notice goes from 500 to 520, so the test also shows that a stacked layout is undone when the
// space grows.
TEST(NoticeBannerTest, ActionsStackUnder520AndStandAtTheEndFrom520)
{
    auto window = themedWindow(kitThemes()[0], {700, 400});
    std::vector<std::string> log;
    auto* notice = new QvNoticeBanner(QStringLiteral("event-panel-notice"),
                                      QStringLiteral("This event was changed on another device."), OvIcons::warning,
                                      twoActions(&log), window.get());
    EXPECT_EQ(notice->objectName(), QStringLiteral("event-panel-notice"));
    const auto buttons = notice->actionButtons();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->kind(), QvButtonKind::text);
    EXPECT_EQ(buttons[1]->objectName(), QStringLiteral("notice-load"));

    layOutAt(notice, 500);
    EXPECT_TRUE(notice->isStackedAt(500));
    const QRect message = notice->messageText()->geometry();
    // The first free pixel under the message is bottom() + 1, and at least 4 px of gap follow it.
    EXPECT_GE(buttons[0]->y(), message.bottom() + 1 + 4) << "the actions get a line of their own";
    // 12 px of padding plus the inset put the first button at x = 28.
    EXPECT_EQ(buttons[0]->x(), 12 + 16) << "inset 16 px from the left";
    EXPECT_EQ(buttons[0]->y(), buttons[1]->y());
    EXPECT_EQ(buttons[1]->x(), buttons[0]->geometry().right() + 1 + 4);
    // The message starts at y = 10: the 8 px of padding, which also closes the notice under the
    // buttons, and 2 px more.
    EXPECT_EQ(message.top(), 8 + 2);
    EXPECT_EQ(notice->height(), buttons[0]->geometry().bottom() + 1 + 8);

    layOutAt(notice, 520);
    EXPECT_FALSE(notice->isStackedAt(520));
    const QRect wideMessage = notice->messageText()->geometry();
    // The end of the last button is 508 here. Anchoring at the end means a longer label grows
    // towards the message, not out of the notice.
    EXPECT_EQ(buttons[1]->geometry().right() + 1, 520 - 12) << "the last action ends at the padding";
    EXPECT_GE(buttons[0]->x(), wideMessage.right() + 1 + 4);
    EXPECT_NEAR(buttons[0]->geometry().center().y(), notice->height() / 2, 1) << "one row, centred";
    // The wider notice is lower because message and actions share one row instead of standing on
    // two.
    EXPECT_LT(notice->heightForWidth(520), notice->heightForWidth(500));

    // Pressing the second button must log "load" alone, which proves that each label kept its own
    // callback.
    buttons[1]->activate();
    EXPECT_EQ(log, (std::vector<std::string>{"load"}));
}

TEST(NoticeBannerTest, WithoutActionsItIsOneRowAtAnyWidthAndItsMessageIsLive)
{
    auto window = themedWindow(kitThemes()[0], {700, 400});
    auto* notice = new QvNoticeBanner(QStringLiteral("sidebar-permission-notice"),
                                      QStringLiteral("Reminders are off for this computer."), OvIcons::warning, {},
                                      window.get());
    // 519 lies just under the width at which actions would stack, so it shows that the breakpoint
    // has no effect when there are none.
    for (int width : {200, 300, 519, 700}) {
        EXPECT_FALSE(notice->isStackedAt(width)) << width;
        layOutAt(notice, width);
        EXPECT_EQ(notice->messageText()->x(), 12 + 16 + 8) << width;
        // At 300 the message gets 300 - 24 - 16 - 8 = 252 px: both paddings, the icon and the gap
        // after it are taken off.
        EXPECT_EQ(notice->messageText()->width(), width - 24 - 16 - 8) << "the message takes the rest";
    }
    EXPECT_TRUE(qvIsLiveRegion(notice->messageText()));
    // Made after the notice was first shown, so the counts below start with the change of message.
    LiveAnnouncementLog announced;
    notice->setMessage(QStringLiteral("Reminders are on."));
    EXPECT_EQ(announced.count(notice->messageText()), 1);
    notice->setMessage(QStringLiteral("Reminders are on."));
    EXPECT_EQ(announced.count(notice->messageText()), 1) << "the same text is not said twice";
    // The text stays the same here; it is the new showing that raises the count from 1 to 2.
    notice->hide();
    notice->show();
    EXPECT_EQ(announced.count(notice->messageText()), 2) << "said again when shown again";
    EXPECT_EQ(notice->iconWidget()->color(), kitThemes()[0].tokens->textPrimary);
}

TEST(SettingsRowTest, StacksBelow440AndKeepsTheControlToHalfTheWidthFrom440)
{
    auto window = themedWindow(kitThemes()[0], {700, 400});
    auto* control = new QvSelect(QStringLiteral("monday"), {{QStringLiteral("monday"), QStringLiteral("Monday")}, {QStringLiteral("sunday"), QStringLiteral("Sunday")}}, [](QVariant) {});
    // An expanding control would take all the width it can get, so the widths below measure the
    // row's cap and not the control's own wish.
    control->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QvSettingsRow(QStringLiteral("Theme"), QStringLiteral("How the calendar looks"), control,
                                  window.get());

    // 439 and 440 are neighbours, so the two halves of this test pin the breakpoint to the pixel.
    layOutAt(row, 439);
    EXPECT_TRUE(row->isStackedAt(439));
    EXPECT_EQ(control->x(), 0);
    EXPECT_GE(control->y(), row->label()->geometry().bottom() + 1 + 8) << "under the label";

    layOutAt(row, 440);
    EXPECT_FALSE(row->isStackedAt(440));
    EXPECT_EQ(control->width(), 220) << "never wider than half the row";
    EXPECT_EQ(control->geometry().right() + 1, 440);
    // The label gets what the control and the 16 px gap leave: 440 - 220 - 16 = 204.
    EXPECT_EQ(row->label()->width(), 440 - 220 - 16);
    // One pixel of tolerance, because centring an odd height against an even one cannot come out
    // exact in whole pixels.
    EXPECT_NEAR(control->geometry().center().y(), row->label()->geometry().center().y(), 1);

    layOutAt(row, 600);
    EXPECT_EQ(control->width(), 300);
    EXPECT_GE(row->height(), 36);

    // A control narrower than half keeps its own width.
    auto* toggle = new QvSwitch(true, [](bool) {});
    auto* small = new QvSettingsRow(QStringLiteral("Sounds"), std::nullopt, toggle, window.get());
    layOutAt(small, 600);
    EXPECT_EQ(toggle->width(), toggle->sizeHint().width());
    // The 8 px of padding count only once the control is tall enough: a 20 px control gives 28 and
    // is lifted to 36, a 30 px one gives 38.
    EXPECT_EQ(small->height(), std::max(36, toggle->sizeHint().height() + 8)) << "padded 4 above and below";
    // A 16 px icon with its padding comes to 24, clearly under the minimum, so this row tests the
    // lower bound alone.
    auto* icon = new QvTokenIcon(OvIcons::info, 16, [](const OvThemeTokens& t) { return t.icon; });
    auto* low = new QvSettingsRow(QStringLiteral("Version"), std::nullopt, icon, window.get());
    layOutAt(low, 600);
    EXPECT_EQ(low->height(), 36) << "at least 36 high";
}

TEST(SettingsRowTest, AFixedTitleColumnAndOneAccessibleLabel)
{
    auto window = themedWindow(kitThemes()[0], {700, 400});
    auto* toggle = new QvSwitchRow(QStringLiteral("Remind on this computer"), true, [](bool) {});
    // The settings row already shows the same words, so the switch row's own label would repeat
    // them.
    toggle->setLabelVisible(false);
    auto* row = new QvSettingsRow(QStringLiteral("Remind on this computer"), QStringLiteral("Other devices keep theirs"),
                                  toggle, window.get(), 220.0);
    layOutAt(row, 560);
    EXPECT_EQ(row->label()->width(), 220);
    // The control begins after the fixed 220 px column and the 16 px gap, at x = 236, however
    // short the title is.
    EXPECT_EQ(toggle->x(), 220 + 16);
    QAccessibleInterface* label = QAccessible::queryAccessibleInterface(row->label());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(QAccessible::Name), QStringLiteral("Remind on this computer"));
    EXPECT_EQ(label->text(QAccessible::Description), QStringLiteral("Other devices keep theirs"));
    // With child nodes a screen reader could stop at title and description separately and read
    // them twice.
    EXPECT_EQ(label->childCount(), 0) << "title and description are one node";
    row->setDescription(std::nullopt);
    EXPECT_EQ(row->description(), std::nullopt);
    // The interface fetched before the change is asked again, so the description has to be worked
    // out on each request and not stored when the node is made.
    EXPECT_EQ(label->text(QAccessible::Description), QString());
}

TEST(SwitchRowTest, TheWholeRowTogglesAndWithoutAnActionNothingDoes)
{
    auto window = themedWindow(kitThemes()[0], {400, 200});
    std::vector<bool> changes;
    // The callback only records the wish. It does not call setValue, which is what lets the test
    // see that the row does not change by itself.
    auto* row = new QvSwitchRow(QStringLiteral("All day"), false, [&](bool v) { changes.push_back(v); }, window.get());
    row->setObjectName(QStringLiteral("event-panel-all-day"));
    row->setGeometry(10, 10, 300, row->sizeHint().height());
    row->show();
    QApplication::processEvents();
    EXPECT_GE(row->height(), 28);
    // The click lands 20 px from the left edge of a 300 px row, so it is the row that has to
    // react.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
    EXPECT_EQ(changes, (std::vector<bool>{true}));
    EXPECT_FALSE(row->value()) << "the owner sets the value";
    // Setting the value from outside passes through to the inner switch and adds nothing to
    // changes, as the next comparison of the list shows.
    row->setValue(true);
    EXPECT_EQ(row->switchControl()->value(), true);
    row->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row, Qt::Key_Space);
    // The callback gets the opposite of the current value: the click on false reported true, and
    // Space on true reports false.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(row);
    EXPECT_EQ(node->role(), QAccessible::CheckBox);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("All day"));
    EXPECT_TRUE(node->state().checked);

    // An empty callback is what disables the row; there is no separate flag to set. The size of
    // changes staying at 2 shows the click was dropped.
    row->setOnChanged({});
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_TRUE(row->interactionState().testFlag(QvInteractionState::disabled));
}

TEST(EmptyStateTest, CentredAtMost400WideAndOnlyWhatIsGiven)
{
    auto window = themedWindow(kitThemes()[0], {800, 600});
    auto* bare = new QvEmptyState(QStringLiteral("No event selected"), std::nullopt, std::nullopt, {}, window.get());
    bare->setGeometry(0, 0, 800, 600);
    bare->show();
    QApplication::processEvents();
    // Parts that were not given do not exist at all, so callers must be ready for null from these
    // getters.
    EXPECT_EQ(bare->messageText(), nullptr);
    EXPECT_EQ(bare->iconWidget(), nullptr);
    const QRect column = bare->column()->geometry();
    EXPECT_EQ(column.width(), 400);
    // The column is centred: (800 - 400) / 2 = 200.
    EXPECT_EQ(column.left(), 200);
    EXPECT_NEAR(column.center().y(), 300, 1);
    // With no icon, message or actions their gaps must vanish too, or the height would exceed the
    // title and its 48 px.
    EXPECT_EQ(column.height(), bare->titleText()->height() + 48) << "the title and the padding only";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bare->titleText())->role(), QAccessible::Heading);

    auto* full = new QvEmptyState(QStringLiteral("Nothing found"), QStringLiteral("Try another word."), OvIcons::search,
                                  {new QvButton(QStringLiteral("Clear search")), new QvButton(QStringLiteral("New event"))},
                                  window.get());
    full->setGeometry(0, 0, 300, 600);
    full->show();
    QApplication::processEvents();
    // 300 is under the cap of 400, so no side margin is left.
    EXPECT_EQ(full->column()->width(), 300) << "narrower spaces take the whole width";
    EXPECT_EQ(full->iconWidget()->color(), kitThemes()[0].tokens->textSecondary);
    // The gaps differ: 12 px between icon and title, 8 px between title and message.
    EXPECT_EQ(full->titleText()->y(), full->iconWidget()->geometry().bottom() + 1 + 12);
    EXPECT_EQ(full->messageText()->y(), full->titleText()->geometry().bottom() + 1 + 8);
    const auto actions = full->actions();
    const QRect first = actions[0]->geometry();
    const QRect second = actions[1]->geometry();
    EXPECT_EQ(first.y(), second.y());
    EXPECT_EQ(second.left(), first.right() + 1 + 8);
    const int rowWidth = second.right() + 1 - first.left();
    // Button positions are relative to their parent, so the centring is measured against that
    // parent's width and not the column's.
    const QWidget* actionRow = actions[0]->parentWidget();
    EXPECT_NEAR(first.left(), (actionRow->width() - rowWidth) / 2, 1) << "the actions are centred";
}

TEST(SkeletonListTest, BarsTakeTheirShareOfTheSpaceBesideTheSquares)
{
    auto window = themedWindow(kitThemes()[0], {400, 300});
    auto* list = new QvSkeletonList(4, window.get());
    list->setGeometry(0, 0, 300, list->sizeHint().height());
    list->show();
    QApplication::processEvents();
    // The size hint is 28 px for each row, 112 for four.
    EXPECT_EQ(list->height(), 4 * 28);
    EXPECT_EQ(list->area()->label(), QStringLiteral("Loading"));
    // The padding on both sides, the square and the gap after it leave 260 px, so the bars come to
    // about 187, 130, 224 and 156. The tolerance of 1 covers rounding to whole pixels.
    const double space = 300 - 16 - 16 - 8;
    const double shares[] = {0.72, 0.5, 0.86, 0.6};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(list->bar(i)->width(), space * shares[i], 1) << i;
        EXPECT_EQ(list->bar(i)->height(), 10);
        EXPECT_EQ(list->square(i)->size(), QSize(16, 16));
        EXPECT_EQ(list->bar(i)->x(), 8 + 16 + 8);
    }
    // A list of four rows never reaches these shares, so the function is asked directly. Index 6
    // gives the share of index 0 again, a cycle of six.
    EXPECT_EQ(qvSkeletonBarFraction(4), 0.4);
    EXPECT_EQ(qvSkeletonBarFraction(5), 0.78);
    EXPECT_EQ(qvSkeletonBarFraction(6), 0.72) << "the shares repeat";
}

TEST(SectionHeaderTest, A28PixelHeading)
{
    // The header stands on the stack without a window; only hints, style and role are read, so it
    // need not be shown.
    QvSectionHeader header(QStringLiteral("Navigation"));
    EXPECT_EQ(header.sizeHint().height(), 28);
    EXPECT_EQ(header.titleText()->textStyle().weight, 600);
    EXPECT_EQ(header.titleText()->textStyle().color, OvThemeTokens::of(&header)->textSecondary);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(header.titleText())->role(), QAccessible::Heading);
}

TEST(ContentPiecesPictures, EveryPieceInEveryTheme)
{
    // The column is 600 - 2 * 16 = 568 px wide, above both breakpoints, so pieces without a fixed
    // width are drawn in their one-row form.
    writeScenes(QStringLiteral("content-pieces"), {600, 860}, [](QWidget* window) {
        auto* column = new QVBoxLayout(window);
        column->setContentsMargins(16, 12, 16, 12);
        column->setSpacing(10);
        column->addWidget(new QvSectionHeader(QStringLiteral("Notices")));
        column->addWidget(new QvNoticeBanner(QStringLiteral("wide"), QStringLiteral("This event was changed on another device."),
                                             OvIcons::warning, twoActions()));
        auto* narrow = new QvNoticeBanner(QStringLiteral("narrow"),
                                          QStringLiteral("This event was changed on another device while you edited it."),
                                          OvIcons::warning, twoActions());
        // 360 is under 520 and forces the stacked form of the notice.
        narrow->setFixedWidth(360);
        column->addWidget(narrow);
        column->addWidget(new QvNoticeBanner(QStringLiteral("plain"), QStringLiteral("Reminders are off for this computer."),
                                             OvIcons::notifications));
        column->addWidget(new QvSectionHeader(QStringLiteral("Settings rows")));
        auto* select = new QvSelect(QStringLiteral("monday"), {{QStringLiteral("monday"), QStringLiteral("Monday")}, {QStringLiteral("sunday"), QStringLiteral("Sunday")}}, [](QVariant) {});
        select->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        column->addWidget(new QvSettingsRow(QStringLiteral("First day of the week"),
                                            QStringLiteral("Used by the month view and the mini calendar"), select));
        auto* stackedControl = new QvSwitch(true, [](bool) {});
        auto* stacked = new QvSettingsRow(QStringLiteral("Remind on this computer"),
                                          QStringLiteral("Narrow rows put the control under the label"), stackedControl);
        // 400 is under 440, so the switch goes below the label.
        stacked->setFixedWidth(400);
        column->addWidget(stacked);
        column->addWidget(new QvSwitchRow(QStringLiteral("All day"), true, [](bool) {}));
        // Without a callback the row is drawn disabled.
        column->addWidget(new QvSwitchRow(QStringLiteral("Disabled switch row"), false));
        column->addWidget(new QvSectionHeader(QStringLiteral("Loading")));
        column->addWidget(new QvSkeletonList(3));
        // The stretch of 1 gives the empty state the height that is left over, in which it centres
        // its column.
        column->addWidget(new QvEmptyState(QStringLiteral("Nothing found"), QStringLiteral("No event matches “dentist”."),
                                           OvIcons::search, {new QvButton(QStringLiteral("Clear search"))}),
                          1);
    });
}

} // namespace
} // namespace orvanta
