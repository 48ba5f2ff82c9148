// Toasts: at most three (the oldest drops out at once), the 5-second timer that waits under the
// pointer and starts over when it leaves, the action and dismiss buttons, the insets, the one
// overlay entry that exists while toasts are listed and moves to the window asked for.
#include "design/icons/ov_icon.h"
#include "design/theme/ov_scope.h"
#include "design/controls/ov_text.h"
#include "design/controls/qv_button.h"
#include "design/controls/qv_icon_button.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/overlays/qv_toast.h"
#include "design/overlays/toast_center.h"
#include "tests/design/kit_pictures.h"
#include "tests/design/kit_test_support.h"
#include "tests/support/fake_timers.h"
#include "tests/support/test_support.h"

#include <QAccessible>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using testing::FakeTimers;
using testing::themedWindow;

// Each round handles posted events and then deletes what deleteLater() queued. One round may post
// new layout work or deletions for the next, so there are three.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        // processEvents() leaves deferred deletions posted at this loop level alone, so without
        // this line removed cards and hosts would still be found by findChild().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Members are destroyed in reverse order: the window with its host and cards first, then the
// center, then this reference to the timers. Keep the declaration order, since the center is built
// from the timers.
struct Scene {
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    ToastCenter center{timers};
    std::unique_ptr<QWidget> window = themedWindow(testing::kitThemes()[0], {1000, 700});

    // Searches the whole widget tree below the window. Null means that no toast host stands in
    // this window, which the tests use as a sign that the entry is gone or has moved.
    QvToastHost* host() const { return window->findChild<QvToastHost*>(); }
    // Reads the texts from the cards on screen, in card order, where ids() reads the center's own
    // list. Without a host it gives an empty list instead of failing.
    QList<QString> shown() const
    {
        QList<QString> out;
        if (QvToastHost* h = host())
            for (QvToastCard* card : h->cards())
                out.append(card->messageText()->text());
        return out;
    }
    // Dereferences the host unchecked, so call it only while a toast is listed in this window. An
    // index past the end gives null.
    QvToastCard* card(int index) const { return host()->cards().value(index); }
    std::size_t liveTimers() const { return timers->live().size(); }
};

// Returns a copy of the ids, so a caller may dismiss toasts while looping over the result.
QList<int> ids(const ToastCenter& center)
{
    QList<int> out;
    for (const QvToast& t : center.toasts())
        out.append(t.id);
    return out;
}

TEST(ToastCenter, FourToastsLeaveTheLastThreeAndTheFirstGoesAtOnce)
{
    Scene s;
    for (const char* text : {"one", "two", "three"})
        s.center.show(s.window.get(), QString::fromLatin1(text));
    settle();
    EXPECT_EQ(s.shown(), (QList<QString>{"one", "two", "three"})) << "oldest first, the newest at the bottom";
    EXPECT_EQ(s.liveTimers(), 3u);
    s.center.show(s.window.get(), QStringLiteral("four"));
    // Checked before settle(): show() itself drops id 0 from the list, while the card on screen
    // only has to be gone after events have run. Ids start at 0, so the four toasts are 0 to 3.
    EXPECT_EQ(ids(s.center), (QList<int>{1, 2, 3}));
    settle();
    EXPECT_EQ(s.shown(), (QList<QString>{"two", "three", "four"}));
    EXPECT_EQ(s.liveTimers(), 3u) << "the dropped card's timer went with it";
    // The cards stack upwards from the bottom edge, newest at the bottom, 8 px apart.
    const QList<QvToastCard*> cards = s.host()->cards();
    // A card's own geometry is relative to its parent, so it is mapped to the window before it is
    // compared with the window's edges.
    const auto windowRect = [&](QWidget* w) { return QRect(w->mapTo(s.window.get(), QPoint()), w->size()); };
    // The window is 700 px high with a 16 px margin. QRect::bottom() is the last row inside the
    // rectangle, hence the extra 1: row 683.
    EXPECT_EQ(windowRect(cards[2]).bottom(), 700 - 16 - 1);
    // bottom() + 1 is the first row below the upper card, and 8 px further the next card starts.
    EXPECT_EQ(windowRect(cards[1]).bottom() + 1 + 8, windowRect(cards[2]).top());
    EXPECT_EQ(windowRect(cards[0]).bottom() + 1 + 8, windowRect(cards[1]).top());
}

TEST(ToastCenter, ACardUnderThePointerStaysAndGetsAFullPeriodWhenItLeaves)
{
    Scene s;
    s.center.show(s.window.get(), QStringLiteral("stays"));
    s.center.show(s.window.get(), QStringLiteral("goes"));
    settle();
    QvToastCard* hovered = s.card(0);
    ASSERT_NE(hovered, nullptr);
    ASSERT_EQ(s.timers->live().size(), 2u);
    EXPECT_EQ(s.timers->live()[0]->delay, std::chrono::microseconds(5s));

    testing::hoverOver(hovered);
    EXPECT_FALSE(hovered->isTimerRunning());
    // Every running timer ends: only the other toast goes.
    while (s.timers->fire(5s)) {
    }
    settle();
    EXPECT_EQ(s.shown(), (QList<QString>{"stays"}));

    // The pointer is still valid here, because the hovered card's toast was not removed by the
    // loop above.
    testing::hoverAway(hovered);
    ASSERT_EQ(s.timers->live().size(), 1u);
    EXPECT_EQ(s.timers->live()[0]->delay, std::chrono::microseconds(5s)) << "a full 5 s, not the rest";
    ASSERT_TRUE(s.timers->fire(5s));
    settle();
    EXPECT_TRUE(s.center.toasts().isEmpty());
    EXPECT_EQ(s.host(), nullptr) << "the last dismissal removed the overlay entry";
}

TEST(ToastCenter, TheActionRunsOnceAndRemovesOnlyItsToast)
{
    Scene s;
    int undos = 0;
    s.center.show(s.window.get(), QStringLiteral("plain"));
    // No label but a callback: the card gets an action button with the default label. The first
    // toast passes neither and gets no button.
    s.center.show(s.window.get(), QStringLiteral("moved"), std::nullopt, [&] { ++undos; });
    s.center.show(s.window.get(), QStringLiteral("labelled"), QStringLiteral("Open"), [] {}, QvToastKind::success);
    settle();
    QvToastCard* moved = s.card(1);
    ASSERT_NE(moved->actionButton(), nullptr);
    EXPECT_EQ(moved->actionButton()->label(), QStringLiteral("Undo")) << "the default action label";
    EXPECT_EQ(moved->actionButton()->kind(), QvButtonKind::text);
    EXPECT_EQ(s.card(2)->actionButton()->label(), QStringLiteral("Open"));
    EXPECT_EQ(s.card(0)->actionButton(), nullptr);
    // The pointer is fetched once and used twice. The second press relies on the card being
    // deleted later, in settle(), and not inside activate().
    QvButton* button = moved->actionButton();
    button->activate();
    button->activate(); // the card is on its way out; a second press runs nothing
    settle();
    EXPECT_EQ(undos, 1);
    EXPECT_EQ(s.shown(), (QList<QString>{"plain", "labelled"}));

    // The dismiss button removes its toast only.
    EXPECT_EQ(s.card(0)->dismissButton()->tooltip(), QStringLiteral("Dismiss"));
    s.card(0)->dismissButton()->activate();
    settle();
    EXPECT_EQ(s.shown(), (QList<QString>{"labelled"}));
    // The ids handed out here are 0 to 2, so this one matches nothing.
    s.center.dismiss(12345); // not listed: nothing changes
    EXPECT_EQ(s.center.toasts().size(), 1);
}

TEST(ToastCenter, KindsShowTheirIconsAndLongMessagesStopAfterThreeLines)
{
    struct Case {
        QvToastKind kind;
        OvIcons icon;
    } const cases[] = {{QvToastKind::info, OvIcons::info}, {QvToastKind::success, OvIcons::success}, {QvToastKind::error, OvIcons::warning}};
    Scene s;
    // The three kinds just fill the limit of three, so no card drops out in this loop and last()
    // is the card just shown.
    for (const Case& c : cases) {
        s.center.show(s.window.get(), QStringLiteral("kind"), c.kind);
        settle();
        QvToastCard* card = s.host()->cards().last();
        EXPECT_EQ(card->findChild<OvIcon*>()->icon(), c.icon);
        // An info toast without an action: icon, message, close button and nothing else.
        EXPECT_EQ(card->findChildren<QvInteractive*>().size(), 1);
    }
    QStringList words;
    // 200 words of four letters with spaces between them make 999 characters, far more than three
    // lines of a 360 px card can hold.
    for (int i = 0; i < 200; ++i)
        words << QStringLiteral("word");
    s.center.show(s.window.get(), words.join(QLatin1Char(' ')));
    settle();
    OvText* message = s.host()->cards().last()->messageText();
    // Measured from the message's own font, so the check follows the text style. The 1 px on
    // either side allows for rounding.
    const int line = QFontMetrics(message->textStyle().font).height();
    EXPECT_EQ(message->maxLines(), 3);
    EXPECT_LE(message->height(), 3 * line + 1);
    // The lower bound matters as well: a message cut to a single line would pass the upper one.
    EXPECT_GE(message->height(), 3 * line - 1);
    EXPECT_EQ(s.host()->cards().last()->width(), 360);

    // Every card is announced: a live region to assistive technology.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(s.host()->cards().last());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::AlertMessage);
    // The announced name is the whole message, although the card shows only three lines of it.
    EXPECT_EQ(node->text(QAccessible::Name), words.join(QLatin1Char(' ')));
}

TEST(ToastCenter, NewCardsFadeInUnlessMotionIsReduced)
{
    Scene s;
    s.center.show(s.window.get(), QStringLiteral("fading"));
    // Read without settle(), so the card and its fade must already exist when show() returns.
    EXPECT_NE(s.card(0)->graphicsEffect(), nullptr);
    // The fade runs in real time, not on the fake timers, and its end is seen by the effect being
    // taken off the card.
    ASSERT_TRUE(testing::waitUntil([&] { return s.card(0)->graphicsEffect() == nullptr; }, 2000));
    // This switch outlives the test unless it is set back. It is turned on after the last ASSERT,
    // so a fatal failure above cannot leave it on for later tests.
    setPlatformAnimationsDisabled(true);
    s.center.show(s.window.get(), QStringLiteral("there at once"));
    // Index 1, because the first toast is still listed: its fake timer has not been fired.
    EXPECT_EQ(s.card(1)->graphicsEffect(), nullptr);
    setPlatformAnimationsDisabled(false);
}

TEST(ToastCenter, InsetsMoveTheToastsAndNarrowWindowsNarrowTheCards)
{
    Scene s;
    s.center.setInsets(QMargins(0, 0, 300, 0));
    s.center.show(s.window.get(), QStringLiteral("clear of the panel"));
    settle();
    QvToastCard* card = s.card(0);
    const QRect at(card->mapTo(s.window.get(), QPoint()), card->size());
    // The 300 px inset and the usual 16 px margin add up to 316. right() is the last column
    // inside, hence the + 1.
    EXPECT_EQ(1000 - (at.right() + 1), 316);
    EXPECT_EQ(700 - (at.bottom() + 1), 16);
    EXPECT_EQ(at.width(), 360);

    s.center.setInsets(QMargins());
    settle();
    // Measures the same card object again: new insets move the existing card and need no new
    // toast.
    const QRect moved(card->mapTo(s.window.get(), QPoint()), card->size());
    EXPECT_EQ(1000 - (moved.right() + 1), 16) << "the insets apply at once";

    s.window->resize(300, 500);
    settle();
    // 16 px stay free on both sides, so a 300 px window leaves 268 px, less than the usual 360.
    EXPECT_EQ(card->width(), 300 - 32);
    // A press next to the toasts still reaches the window's content.
    EXPECT_EQ(s.window->childAt(10, 10), nullptr);
}

TEST(ToastCenter, OneEntryWhileListedMovingToTheWindowAskedFor)
{
    Scene s;
    EXPECT_EQ(s.center.entry(), nullptr);
    s.center.show(s.window.get(), QStringLiteral("a"));
    QvOverlayEntry* first = s.center.entry();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isModal());
    s.center.show(s.window.get(), QStringLiteral("b"));
    EXPECT_EQ(s.center.entry(), first) << "one entry for the list";
    EXPECT_EQ(s.window->findChildren<QvToastHost*>().size(), 1);

    // Another window: the entry moves there with the whole list.
    auto other = themedWindow(testing::kitThemes()[1], {800, 600});
    // The third toast, so nothing drops out and all three must turn up in the other window.
    s.center.show(other.get(), QStringLiteral("c"));
    settle();
    EXPECT_EQ(s.window->findChild<QvToastHost*>(), nullptr);
    QvToastHost* host = other->findChild<QvToastHost*>();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->cards().size(), 3);
    EXPECT_TRUE(OvThemeTokens::of(host)->isDark()) << "it looks like the asking window";

    // That window goes away: the next toast builds a new entry where it is asked for.
    other.reset();
    s.center.show(s.window.get(), QStringLiteral("d"));
    settle();
    ASSERT_NE(s.host(), nullptr);
    EXPECT_EQ(s.shown(), (QList<QString>{"b", "c", "d"}));

    // The toasts never take the focus from where the user types.
    EXPECT_FALSE(s.host()->isAncestorOf(QApplication::focusWidget()));
    // Dismissing all removes the entry; the next show inserts a new one.
    for (int id : ids(s.center))
        s.center.dismiss(id);
    EXPECT_EQ(s.center.entry(), nullptr);
    s.center.show(s.window.get(), QStringLiteral("e"));
    EXPECT_NE(s.center.entry(), nullptr);
    // The toasts "a" to "d" took ids 0 to 3. Emptying the list does not start the count again, so
    // an old id cannot hit a newer toast.
    EXPECT_EQ(ids(s.center), (QList<int>{4})) << "ids only grow";
    // Without a window the call lists nothing and leaves the current toast as it is.
    s.center.show(nullptr, QStringLiteral("nowhere"));
    EXPECT_EQ(ids(s.center), (QList<int>{4}));
}

} // namespace
} // namespace orvanta

namespace orvanta {
namespace {

TEST(ToastPictures, ThreeKindsWithAndWithoutAction)
{
    // Nobody fires these timers, so no toast runs out while the pictures are made.
    auto timers = std::make_shared<testing::FakeTimers>();
    ToastCenter toasts(timers);
    ToastCenter* center = &toasts; // each scene's three toasts replace the last scene's
    testing::writeScenes(QStringLiteral("toasts"), {720, 420}, [&](QWidget* window) {
        center->show(window, QStringLiteral("Backup saved to orvanta-backup-2026-12-17.json"), QvToastKind::success);
        center->show(window, QStringLiteral("“Dentist” moved to Friday, 15:00"), std::nullopt, [] {});
        center->show(window,
                     QStringLiteral("Couldn’t sign out: the server did not answer. Your events stay on this computer "
                                    "and will be sent when the connection is back, so nothing is lost meanwhile."),
                     QvToastKind::error);
        QApplication::processEvents();
    });
}

} // namespace
} // namespace orvanta
