// Dialogs: sizes in wide and narrow windows, the Enter and Escape rules, the focus, and the
// results of the confirm, discard-changes and progress dialogs through their awaitable API, also
// when the window goes away while they are open.
#include "design/controls/ov_progress_bar.h"
#include "design/controls/ov_text.h"
#include "design/overlays/qv_about_dialog.h"
#include "design/overlays/qv_confirm_dialog.h"
#include "design/icons/ov_icon.h"
#include "design/overlays/qv_dialog.h"
#include "design/controls/qv_icon_button.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/overlays/qv_progress_dialog.h"
#include "tests/design/kit_pictures.h"
#include "tests/design/kit_test_support.h"
#include "tests/design/test_printers.h"
#include "tests/support/test_support.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::themedWindow;

// Three rounds are run because handling one event may post others, as when a resize asks for a new
// layout. Deferred deletes are sent by hand since processEvents() called outside a running event
// loop leaves widgets closed with deleteLater() alive.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Runs `task` to its end in the background, leaving its value in `out`.
template <class T>
QCoro::Task<> into(QCoro::Task<T> task, std::optional<T>* out)
{
    // The task was moved into this coroutine's frame, so it lives as long as the wait does. `out`
    // is a plain pointer and must outlive the wait. It stays empty until the task has finished,
    // which lets a test tell a dialog that is still open from one that gave false or no value.
    const T value = co_await task;
    *out = value;
}

// A themed window with a line edit in it that has the focus before a dialog opens, so that a test
// can check where the focus returns. `window` must stay declared before `behind`: members are
// initialised in that order, and the line edit is built as a child of the window, which also
// deletes it.
struct Window {
    std::unique_ptr<QWidget> window;
    QLineEdit* behind;

    // `theme` is an index into kitThemes() and is not range-checked here.
    explicit Window(QSize size = {1000, 700}, int theme = 0)
        : window(themedWindow(testing::kitThemes()[theme], size)), behind(new QLineEdit(window.get()))
    {
        behind->setGeometry(10, 10, 200, 30);
        behind->show();
        behind->setFocus();
        settle();
    }
    // The dialog of the topmost open entry (closing ones may still be fading out).
    QvDialog* dialog() const
    {
        // Null when nothing is open, and also when the topmost entry holds no QvDialog, so tests
        // assert on the result before they use it.
        const QList<QvOverlayEntry*> open = entries();
        return open.isEmpty() ? nullptr : open.last()->findChild<QvDialog*>();
    }
    // The layer is only looked up, and a window without one gives an empty list. Tests can
    // therefore check isEmpty() whether or not an overlay was ever opened.
    QList<QvOverlayEntry*> entries() const
    {
        QvOverlayLayer* layer = QvOverlayLayer::existing(window.get());
        return layer ? layer->entries() : QList<QvOverlayEntry*>{};
    }
};

// The key goes straight to `w`, whether or not it has the focus. Events are settled afterwards, so
// callers can check the outcome at once.
void press(QWidget* w, int key)
{
    QTest::keyClick(w, Qt::Key(key));
    settle();
}

// A failed ASSERT leaves only this helper, as it is a function of its own: the calling test
// records the failure and goes on. The focus is looked up on each call, so repeated Tabs start
// from wherever the last one led.
void pressOnFocus(int key)
{
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    press(QApplication::focusWidget(), key);
}

// `lines` counts repetitions of one sentence, not lines on the screen: they are joined with spaces
// into a single paragraph, so the dialog's width decides the number of lines. The one action is
// the default, and its empty callback closes nothing, so tests end the dialog through the route,
// Escape or the close button.
QvDialogParams longParams(int lines)
{
    QvDialogParams p;
    p.title = QStringLiteral("Title");
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text << QStringLiteral("A line of the message that wraps when the dialog is narrow enough.");
    p.message = text.join(QLatin1Char(' '));
    p.actions = {{QStringLiteral("OK"), [] {}, QvButtonKind::primary, true}};
    return p;
}

TEST(QvDialog, BodyShowsAScrollBarOnlyWhileItsContentDoesNotFit)
{
    // Messages whose wrapped height at the body's full width differs from the height beside a
    // scroll bar: the bar must go once the window is tall enough again.
    for (int lines : {2, 5, 9, 14}) {
        // With 24 px kept free above and below, a 160-px window leaves 160 - 48 = 112 px for the
        // dialog, too little even for the shortest message here.
        Window w({1000, 160});
        QvRoute<int> route;
        auto task = showQvDialog(w.window.get(), route, longParams(lines));
        settle();
        QvDialog* dialog = w.dialog();
        ASSERT_NE(dialog, nullptr);
        QScrollBar* bar = dialog->body()->verticalScrollBar();
        EXPECT_TRUE(bar->isVisible()) << lines << " lines: too tall for a 160-px window";
        EXPECT_GT(bar->maximum(), 0) << lines;

        // The dialog stays open through the resize. The case under test is a layout that had a
        // scroll bar and must give it up, which a freshly opened dialog would not show.
        w.window->resize(1000, 900);
        settle();
        // This is the ground for the checks that follow: only when the dialog has the full height
        // it asks for at 400 px may a visible bar count as an error.
        ASSERT_EQ(dialog->height(), dialog->heightForWidth(400)) << lines << " lines fit the taller window";
        EXPECT_FALSE(bar->isVisible()) << lines << " lines: the content fits, no scroll bar";
        EXPECT_EQ(bar->maximum(), 0) << lines;
        auto* message = dialog->findChild<OvText*>(QStringLiteral("qv-dialog-message"));
        // The message has 24 px free on each side, 400 - 48 = 352. If room were still kept for the
        // bar, the message would be narrower and could wrap to more lines than the dialog's height
        // allows for.
        EXPECT_EQ(message->width(), 400 - 48) << lines << ": the message has the whole width";
        EXPECT_EQ(message->height(), message->heightForWidth(400 - 48)) << lines << ": and is not cut";

        // Content that grows while the dialog is open: the dialog grows, still without a bar.
        QvDialogParams grown = longParams(lines + 1);
        // The new message is one sentence longer and goes into the open dialog, so the height has
        // to be worked out again without a resize of the window to set it off.
        dialog->setMessage(grown.message);
        settle();
        EXPECT_EQ(dialog->height(), dialog->heightForWidth(400)) << lines;
        EXPECT_FALSE(bar->isVisible()) << lines << " lines and one more";

        // Back in a short window the bar comes back and reaches the end of the message.
        w.window->resize(1000, 160);
        settle();
        EXPECT_TRUE(bar->isVisible()) << lines;
        EXPECT_GT(bar->maximum(), 0) << lines;
        // Closing through the route ends the dialog while its window still exists; the next round
        // starts with a new window and a new route.
        route.pop(1);
        settle();
    }
}

// The dialog is 400 px wide in the first window and 400 - 48 = 352 px in the second. Both are too
// narrow for the title on one line.
TEST(QvDialog, ALongTitleAndWrappedActionsAreShownWhole)
{
    // A title over two lines and actions over two runs, in a wide and a narrow window.
    for (const QSize window : {QSize(1000, 700), QSize(400, 700)}) {
        SCOPED_TRACE(window.width());
        Window w(window);
        QvDialogParams p = longParams(1);
        p.title = QStringLiteral("The provider rejected your key and the title goes on over two lines");
        p.actions = {{QStringLiteral("Reset to the default configuration"), [] {}},
                     {QStringLiteral("Leave without saving"), [] {}},
                     {QStringLiteral("Review the providers"), [] {}, QvButtonKind::primary, true}};
        QvRoute<int> route;
        auto task = showQvDialog(w.window.get(), route, std::move(p));
        settle();
        QvDialog* dialog = w.dialog();
        ASSERT_NE(dialog, nullptr);
        auto* title = dialog->findChild<OvText*>(QStringLiteral("qv-dialog-title"));
        ASSERT_NE(title, nullptr);
        const QFontMetricsF metrics(title->font());
        // One line is about one font height and two lines about two, so 1.5 tells them apart
        // whatever the rounding or the leading. Without a wrapped title the checks below would
        // prove nothing.
        ASSERT_GT(title->heightForWidth(title->width()), 1.5 * metrics.height()) << "the title wraps";
        EXPECT_GE(title->height(), title->heightForWidth(title->width())) << "every line of the title shows";
        const QRect titleInDialog(title->mapTo(dialog, QPoint()), title->size());
        auto* message = dialog->findChild<OvText*>(QStringLiteral("qv-dialog-message"));
        // QRect::bottom() is the last row inside the rectangle: a title at y 20 that is 40 px high
        // has its bottom at 59, and a message starting at 60 passes.
        EXPECT_LE(titleInDialog.bottom(), message->mapTo(dialog, QPoint()).y()) << "the message starts below it";

        const QList<QvButton*> buttons = dialog->actionButtons();
        ASSERT_EQ(buttons.size(), 3);
        // Collects the different top edges of the buttons. Buttons in one run share a top, so the
        // size of the set is the number of runs.
        QSet<int> rows;
        for (QvButton* b : buttons) {
            const QRect at(b->mapTo(dialog, QPoint()), b->size());
            EXPECT_TRUE(dialog->rect().contains(at)) << b->label().toStdString() << " lies inside the dialog";
            // A layout short of room may press buttons below their preferred height while they
            // still lie inside the dialog, so the height is checked on its own.
            EXPECT_EQ(b->height(), b->sizeHint().height()) << b->label().toStdString() << " is not squeezed";
            rows.insert(at.top());
        }
        // Three labels of this length do not fit side by side in a 352-px dialog. For the wide
        // window the number of runs is left open.
        if (window.width() < 500) {
            EXPECT_GT(rows.size(), 1) << "the actions wrap in the narrow window";
        }
        EXPECT_EQ(dialog->height(), dialog->heightForWidth(dialog->width()));
        route.pop(1);
        settle();
    }
}

// The width is the smaller of the size's own width (400, 560 or 880) and the window's width less
// 48, but not below 0. A small dialog is 400 wide in a 448-px window and 399 in a 447-px one, the
// two sides of the limit. A 30-px window would give -18 and gets 0.
TEST(QvDialog, WidthFollowsTheSizeAndTheWindow)
{
    struct Case {
        QvDialogSize size;
        QSize window;
        int width;
    } const cases[] = {
        {QvDialogSize::small, {1000, 700}, 400},  {QvDialogSize::medium, {1000, 700}, 560},
        {QvDialogSize::large, {1000, 700}, 880},  {QvDialogSize::small, {400, 700}, 352},
        {QvDialogSize::small, {448, 700}, 400},   {QvDialogSize::small, {447, 700}, 399},
        {QvDialogSize::large, {700, 700}, 652},   {QvDialogSize::medium, {30, 700}, 0},
    };
    for (const Case& c : cases) {
        QvDialogParams p = longParams(1);
        p.size = c.size;
        QvDialog dialog(std::move(p));
        // placement() works from the window size it is given, so the dialog needs neither a parent
        // nor to be shown.
        const QRect at = dialog.placement(c.window);
        EXPECT_EQ(at.width(), c.width) << int(c.size) << " in " << c.window.width();
        // Half of the free width lies to the left, in whole pixels: (447 - 399) / 2 = 24, and for
        // the window of 30 px with a dialog of width 0 it is 15.
        EXPECT_EQ(at.x(), (c.window.width() - c.width) / 2) << "centred";
    }
}

TEST(QvDialog, OpensCentredWithItsContentHeightAndScrollsAtTheWindowLimit)
{
    Window w({1000, 700});
    QvRoute<int> route;
    auto task = showQvDialog(w.window.get(), route, longParams(1));
    settle();
    QvDialog* dialog = w.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->width(), 400);
    EXPECT_EQ(dialog->height(), dialog->heightForWidth(400));
    // The window would allow 700 - 48 = 652 px, so this bound shows that a short message does not
    // stretch the dialog to the limit.
    EXPECT_LT(dialog->height(), 300);
    // Comparing the centres checks the position without fixing the height, which depends on the
    // font.
    EXPECT_EQ(dialog->geometry().center(), QRect(0, 0, 1000, 700).center());
    // The message sits 24 px in from the sides, the actions end 24 px from the right.
    const QRect message(dialog->findChild<OvText*>(QStringLiteral("qv-dialog-message"))->mapTo(dialog, QPoint()),
                        dialog->findChild<OvText*>(QStringLiteral("qv-dialog-message"))->size());
    EXPECT_EQ(message.left(), 24);
    // QRect::right() is left + width - 1: a message 352 px wide that starts at 24 ends at 375,
    // hence the extra 1.
    EXPECT_EQ(message.right(), 400 - 24 - 1);
    QvButton* ok = dialog->actionButtons().value(0);
    ASSERT_NE(ok, nullptr);
    // The mapped point is one past the button's last pixel in both directions, so unlike right()
    // it needs no correction by 1. It lies 24 px from the dialog's right edge and 16 px above its
    // bottom.
    EXPECT_EQ(ok->mapTo(dialog, QPoint(ok->width(), ok->height())), QPoint(400 - 24, dialog->height() - 16));
    route.pop(1);
    settle();

    // A message far taller than the window: 24 px free above and below, the body scrolls.
    QvRoute<int> tall;
    auto tallTask = showQvDialog(w.window.get(), tall, longParams(200));
    settle();
    dialog = w.dialog();
    ASSERT_NE(dialog, nullptr);
    // The x is (1000 - 400) / 2 = 300. The height is capped at 652 although the message asks for
    // far more, and the dialog starts right at the 24-px inset.
    EXPECT_EQ(dialog->geometry(), QRect(300, 24, 400, 700 - 48));
    EXPECT_GT(dialog->body()->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(dialog->actionButtons().value(0)->isVisible()) << "the actions stay below the scrolling body";
    tall.pop(0);
    settle();
}

// The body takes no focus; Page Down and Page Up scroll a message taller than the dialog while a
// button has the focus, and are left alone when there is nothing to scroll.
TEST(QvDialog, PageKeysScrollABodyTallerThanTheDialog)
{
    // 200 sentences make the body several pages long, so two Page Downs in a row both have room to
    // move.
    Window w({1000, 700});
    QvRoute<int> tall;
    auto task = showQvDialog(w.window.get(), tall, longParams(200));
    settle();
    QvDialog* dialog = w.dialog();
    ASSERT_NE(dialog, nullptr);
    QScrollBar* bar = dialog->body()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QvButton* ok = dialog->actionButtons().value(0);
    ok->setFocus(Qt::TabFocusReason);
    press(ok, Qt::Key_PageDown);
    EXPECT_GT(bar->value(), 0);
    const int once = bar->value();
    press(ok, Qt::Key_PageDown);
    // The second press must move the bar further, which shows that the first one went down a page
    // and did not jump to the end.
    EXPECT_GT(bar->value(), once);
    press(ok, Qt::Key_PageUp);
    // Two presses up undo the two presses down and bring the bar back to its start.
    press(ok, Qt::Key_PageUp);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(ok->hasFocus()) << "the focus stays where it was";
    tall.pop(0);
    settle();

    // A body that fits leaves the keys to the elements around.
    struct Around : QWidget {
        using QWidget::QWidget;
        // Counts the Page Down keys that reach the element around the dialog. Qt hands a key event
        // to the parent widget when the child ignores it, so a count of 1 shows that the dialog
        // let the key through.
        int pages = 0;
        // The comparison gives 0 or 1, so other keys add nothing. The base class is not called,
        // and the event stays accepted and ends here.
        void keyPressEvent(QKeyEvent* event) override { pages += event->key() == Qt::Key_PageDown; }
    };
    QvDialogParams shortOne = longParams(1);
    auto* around = new Around(w.window.get());
    // This dialog is placed as an ordinary child widget and not opened through the overlay layer,
    // because the test needs a parent of its own directly around it.
    auto* small = new QvDialog(std::move(shortOne), around);
    around->setGeometry(0, 0, 600, 400);
    // The height is taken from heightForWidth() at the same width, so the body fits exactly and
    // there is nothing to scroll.
    small->setGeometry(0, 0, 400, small->heightForWidth(400));
    around->show();
    settle();
    ASSERT_EQ(small->body()->verticalScrollBar()->maximum(), 0);
    QvButton* button = small->actionButtons().value(0);
    press(button, Qt::Key_PageDown);
    EXPECT_EQ(around->pages, 1);
}

// Two dialogs with the same title and message, one without actions, are measured at the same
// width. What differs in height is the action row alone.
TEST(QvDialog, WithoutActionsItEndsSixteenPixelsBelowItsBody)
{
    QvDialogParams p = longParams(1);
    p.actions.clear();
    QvDialog with(longParams(1));
    QvDialog without(std::move(p));
    // Neither dialog is shown, so nothing sets their sizes; they are resized by hand to the height
    // they ask for at 400 px.
    without.resize(400, without.heightForWidth(400));
    with.resize(400, with.heightForWidth(400));
    EXPECT_TRUE(without.actionRow()->isHidden());
    // 352 is the 400-px dialog less 24 px on each side, the width the message really gets.
    const int messageHeight = without.findChild<OvText*>(QStringLiteral("qv-dialog-message"))->heightForWidth(352);
    // What is left after the message and the 16 px below it is the part above the message, title
    // included. It must come out the same for both dialogs.
    const int header = without.height() - messageHeight - 16;
    // The dialog with actions is 8 + 32 + 16 = 56 px taller, so those are taken off too before the
    // two remainders are compared.
    EXPECT_EQ(header, with.height() - messageHeight - 16 - (8 + 32 + 16)) << "the action row is 8 + 32 + 16 px";
    EXPECT_GT(header, 0);
}

// Enter: the default action unless a multi-line field or a focused control keeps the key.
TEST(QvDialog, EnterRules)
{
    // Where the focus is put before the keys are pressed. This, together with whether a default
    // action exists and is enabled, decides who gets Enter.
    enum class Focus { dialog, lineEdit, multiLine, button };
    struct Case {
        const char* name;
        Focus focus;
        bool hasDefault;
        bool defaultEnabled;
        // Runs expected for one key press. Each case presses both Return and the keypad's Enter,
        // so an expected 1 is compared with a count of 2 below.
        int defaultRuns;
        int otherRuns;
    } const cases[] = {
        {"on the dialog", Focus::dialog, true, true, 1, 0},
        {"in a single-line field", Focus::lineEdit, true, true, 1, 0},
        {"in a multi-line field", Focus::multiLine, true, true, 0, 0},
        {"on another button", Focus::button, true, true, 0, 1},
        {"default disabled", Focus::dialog, true, false, 0, 0},
        {"no default", Focus::dialog, false, true, 0, 0},
    };
    for (const Case& c : cases) {
        Window w;
        // The action callbacks hold these counters by reference, and the counters go out of scope
        // before the window does. The dialog is therefore closed through the route at the end of
        // each round.
        int defaultRuns = 0;
        int otherRuns = 0;
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* line = new QLineEdit(content);
        auto* multi = new QPlainTextEdit(content);
        column->addWidget(line);
        column->addWidget(multi);
        QvDialogParams p;
        p.title = QStringLiteral("Enter");
        p.content = content;
        // An action with an empty function is a disabled one; that is how the "default disabled"
        // case is made. The lambda is wrapped in std::function by hand because a lambda and
        // nullptr have no common type for the conditional operator.
        p.actions = {{QStringLiteral("Other"), [&] { ++otherRuns; }, QvButtonKind::secondary, false},
                     {QStringLiteral("Default"), c.defaultEnabled ? std::function<void()>([&] { ++defaultRuns; }) : nullptr,
                      QvButtonKind::primary, c.hasDefault}};
        QvRoute<int> route;
        auto task = showQvDialog(w.window.get(), route, std::move(p));
        settle();
        QvDialog* dialog = w.dialog();
        ASSERT_NE(dialog, nullptr);
        // A default button that can be pressed takes the focus at opening, else the dialog node.
        QWidget* opening = c.hasDefault && c.defaultEnabled ? static_cast<QWidget*>(dialog->actionButtons().value(1))
                                                            : static_cast<QWidget*>(dialog);
        // Checked before the switch moves the focus. With a disabled default, or none, the dialog
        // itself holds the focus, so there is still a widget to receive keys.
        EXPECT_EQ(QApplication::focusWidget(), opening) << c.name << ": the focus after opening";
        switch (c.focus) {
        case Focus::dialog:
            dialog->setFocus(Qt::OtherFocusReason);
            break;
        case Focus::lineEdit:
            line->setFocus();
            break;
        case Focus::multiLine:
            multi->setFocus();
            break;
        case Focus::button:
            testing::setKeyboardNavigation(true);
            dialog->actionButtons().value(0)->setFocus(Qt::TabFocusReason);
            break;
        }
        settle();
        pressOnFocus(Qt::Key_Return);
        pressOnFocus(Qt::Key_Enter);
        EXPECT_EQ(defaultRuns, 2 * c.defaultRuns) << c.name;
        EXPECT_EQ(otherRuns, 2 * c.otherRuns) << c.name;
        if (c.focus == Focus::multiLine) {
            // One line break for Return and one for Enter: the field got both keys, and the
            // default action, expected to run 0 times here, got neither.
            EXPECT_EQ(multi->toPlainText(), QStringLiteral("\n\n")) << "the field took its line breaks";
        }
        // Only the button case turns keyboard navigation on, but it is reset after each case so
        // that the next one starts the same way.
        testing::setKeyboardNavigation(false);
        // Running an action does not close the dialog by itself. Closing is up to the callback,
        // and the ones here only count.
        EXPECT_FALSE(route.isCompleted()) << c.name;
        route.pop();
        settle();
    }
}

TEST(QvDialog, EscapeAndTheCloseButtonCloseWithoutAValueAndTheFocusGoesBack)
{
    Window w;
    // Both rounds use the same window, so the second also shows that a dialog can be opened again
    // after the first one closed.
    for (bool escape : {true, false}) {
        QvRoute<int> route;
        // The outer optional says whether the task has finished, the inner one whether the dialog
        // was closed with a value. Escape leaves the outer one set and the inner one empty; a
        // dialog still open leaves the outer one empty.
        std::optional<std::optional<int>> result;
        auto task = into(showQvDialog(w.window.get(), route, longParams(1)), &result);
        settle();
        ASSERT_NE(w.dialog(), nullptr);
        // The focus may be on a child or on the dialog itself. isAncestorOf() is false for the
        // widget itself, hence the second half.
        EXPECT_TRUE(w.dialog()->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == w.dialog());
        EXPECT_EQ(w.dialog()->closeButton()->tooltip(), QStringLiteral("Close"));
        if (escape)
            pressOnFocus(Qt::Key_Escape);
        else
            w.dialog()->closeButton()->activate();
        settle();
        ASSERT_TRUE(result.has_value()) << (escape ? "Escape" : "close button");
        EXPECT_FALSE(result->has_value()) << "closed without a value";
        EXPECT_TRUE(w.entries().isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), w.behind) << "the focus is back where it was";
    }
}

TEST(QvDialog, TabGoesRoundTheActionsAndSkipsTheCloseButtonAndTheDialogNode)
{
    Window w;
    QvRoute<int> route;
    QvDialogParams p = longParams(1);
    // Cancel goes in front, which leaves the default OK as the last button.
    p.actions.insert(p.actions.begin(), {QStringLiteral("Cancel"), [] {}, QvButtonKind::secondary, false});
    auto task = showQvDialog(w.window.get(), route, std::move(p));
    settle();
    QvDialog* dialog = w.dialog();
    std::vector<QWidget*> visited;
    for (int i = 0; i < 4; ++i) {
        pressOnFocus(Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    const QList<QvButton*> b = dialog->actionButtons();
    // The default button, b[1], has the focus after opening, so the first Tab already goes round
    // to b[0]. Four Tabs make two full rounds, and a stop at the close button or at the dialog
    // would show up among them.
    EXPECT_EQ(visited, (std::vector<QWidget*>{b[0], b[1], b[0], b[1]}));
    route.pop();
    settle();
}

// An element around the dialog that handles Escape itself gets the key (the settings frame).
TEST(QvDialog, EscapeGoesToAnEnclosingElementThatHandlesIt)
{
    class Frame : public QWidget {
    public:
        // Counts the Escape keys that the dialog inside passed up to this frame.
        int escapes = 0;

    protected:
        void keyPressEvent(QKeyEvent* e) override
        {
            if (e->key() == Qt::Key_Escape) {
                ++escapes;
                // Accepting the event and returning ends its way here. If it went on to the base
                // class, Qt would offer it to the parents further up, and the overlay could close
                // on it.
                e->accept();
                return;
            }
            QWidget::keyPressEvent(e);
        }
    };
    Window w;
    auto* frame = new Frame;
    auto* column = new QVBoxLayout(frame);
    auto* dialog = new QvDialog(longParams(1), frame);
    column->addWidget(dialog);
    QvOverlayOptions o;
    o.modal = true;
    // The frame is opened as the overlay's content directly, since showQvDialog() would put the
    // dialog in the overlay with no element between them.
    QvOverlayEntry* entry = QvOverlayLayer::of(w.window.get())->open(w.window.get(), frame, o);
    // The focus goes to the dialog itself, so that Escape starts inside the frame and has to come
    // up through it.
    dialog->setFocus();
    settle();
    pressOnFocus(Qt::Key_Escape);
    EXPECT_EQ(frame->escapes, 1);
    EXPECT_FALSE(entry->isClosing()) << "the frame decided; the dialog stayed";
    // There is no route in this test, so the overlay is closed through its entry.
    entry->pop();
    settle();
}

// The shadow follows the theme: dark under a light theme, a light glow under a dark one.
TEST(QvDialog, TheShadowFollowsAThemeChange)
{
    // With animations on, the picture could be taken while the dialog is still fading in, and the
    // grey values would depend on timing.
    setPlatformAnimationsDisabled(true);
    Window w({800, 600});
    QvRoute<int> route;
    auto task = showQvDialog(w.window.get(), route, longParams(1));
    settle();
    const QRect box = w.dialog()->geometry();
    const auto luminance = [](QRgb c) { return qGray(c); };
    // Compares a pixel 6 px below the dialog with one near the bottom of the 600-px window, both
    // in the dialog's middle column. The two lie over the same dimmed background, so the
    // difference is what the shadow adds: negative for a dark shadow, positive for a glow.
    const auto shadowMinusBarrier = [&] {
        const QImage image = testing::grabControl(w.window.get());
        return luminance(testing::pixelAt(image, QPointF(box.center().x(), box.bottom() + 6))) -
            luminance(testing::pixelAt(image, QPointF(box.center().x(), 590)));
    };
    // The margin of 3 grey levels keeps rounding from passing as a shadow. The high-contrast check
    // further down asks for exactly 0 instead.
    EXPECT_LT(shadowMinusBarrier(), -3) << "darker under the dialog in light";
    // The theme is replaced while the dialog is open, so the shadow has to be drawn anew from the
    // new tokens and not kept from the opening.
    OvTheme::install(w.window.get(), {OvBrightness::dark, OvThemeTokens::defaultDark()});
    settle();
    EXPECT_GT(shadowMinusBarrier(), 3) << "lighter under the dialog in dark";
    OvTheme::install(w.window.get(), {OvBrightness::light, OvThemeTokens::highContrastSet()});
    settle();
    EXPECT_EQ(shadowMinusBarrier(), 0) << "no shadow in high contrast";
    route.pop();
    settle();
    // The setting outlives this test's window, so it is put back for the tests that run after it.
    setPlatformAnimationsDisabled(false);
}

TEST(QvDialog, TheDialogIsADialogToAssistiveTechnologyWithAHeading)
{
    Window w;
    QvRoute<int> route;
    auto task = showQvDialog(w.window.get(), route, longParams(1));
    settle();
    // Assistive technology sees the dialog through this interface. Its name is the title text, and
    // the title is reported as a heading of its own.
    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(w.dialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("Title"));
    QAccessibleInterface* title = QAccessible::queryAccessibleInterface(w.dialog()->findChild<OvText*>(QStringLiteral("qv-dialog-title")));
    EXPECT_EQ(title->role(), QAccessible::Heading);
    route.pop();
    settle();
}

// ---- confirm and discard ------------------------------------------------------------------

TEST(ConfirmDialog, ActionsInOrderAndEveryWayOfClosingGivesABool)
{
    // The ways to close the question. Only the confirm button and Enter, which runs it as the
    // default, give true.
    enum class Close { confirm, cancel, enter, escape, closeButton, barrier };
    struct Case {
        const char* name;
        Close how;
        bool expected;
    } const cases[] = {
        {"confirm", Close::confirm, true},       {"cancel", Close::cancel, false},
        {"Enter runs the default", Close::enter, true}, {"Escape", Close::escape, false},
        {"close button", Close::closeButton, false}, {"a press outside", Close::barrier, false},
    };
    for (const Case& c : cases) {
        Window w;
        std::optional<bool> result;
        // The task gives a plain bool, so closing without an answer arrives as false. The optional
        // around it only tells whether the task has finished.
        auto task = into(showConfirmDialog(w.window.get(), QStringLiteral("Delete?"), QStringLiteral("It goes."),
                                           QStringLiteral("Delete")),
                         &result);
        settle();
        QvDialog* dialog = w.dialog();
        ASSERT_NE(dialog, nullptr);
        const QList<QvButton*> buttons = dialog->actionButtons();
        ASSERT_EQ(buttons.size(), 2);
        EXPECT_EQ(buttons[0]->label(), QStringLiteral("Cancel"));
        EXPECT_EQ(buttons[0]->kind(), QvButtonKind::secondary);
        EXPECT_FALSE(buttons[0]->isDefault());
        EXPECT_EQ(buttons[1]->label(), QStringLiteral("Delete"));
        EXPECT_TRUE(buttons[1]->isDefault());
        EXPECT_EQ(dialog->width(), 400);
        switch (c.how) {
        case Close::confirm:
            buttons[1]->activate();
            break;
        case Close::cancel:
            buttons[0]->activate();
            break;
        case Close::enter:
            pressOnFocus(Qt::Key_Return);
            break;
        case Close::escape:
            pressOnFocus(Qt::Key_Escape);
            break;
        case Close::closeButton:
            dialog->closeButton()->activate();
            break;
        case Close::barrier:
            // The click is sent to the native window and not to a widget, so Qt itself finds what
            // lies under the point. The dialog is 400 px wide and centred in 1000 px, so (5, 5) is
            // well outside it and on the barrier.
            QTest::mouseClick(w.window->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
            break;
        }
        // mouseClick() and activate() do not settle events as pressOnFocus() does, so it is done
        // here for all the cases.
        settle();
        ASSERT_TRUE(result.has_value()) << c.name;
        EXPECT_EQ(*result, c.expected) << c.name;
        EXPECT_TRUE(w.entries().isEmpty()) << c.name;
    }
}

TEST(ConfirmDialog, AGivenCancelLabelReplacesTheCatalogueText)
{
    Window w;
    std::optional<bool> result;
    auto task = into(showConfirmDialog(w.window.get(), QStringLiteral("Sign out?"), QStringLiteral("m"),
                                       QStringLiteral("Sign Out"), QStringLiteral("Stay")),
                     &result);
    settle();
    EXPECT_EQ(w.dialog()->actionButtons()[0]->label(), QStringLiteral("Stay"));
    w.dialog()->actionButtons()[0]->activate();
    settle();
    // An optional equals false only when it holds a value and that value is false. A dialog that
    // has not finished fails this check too.
    EXPECT_EQ(result, false);
}

// A question whose confirming answer loses something (deleting an event) makes keeping the
// default: Enter from the dialog node keeps, a Tab to the confirm button and Enter or Space confirms.
TEST(ConfirmDialog, KeepingAsTheDefaultIsTheHighlightedButtonAndWhatEnterRuns)
{
    enum class Close { confirmButton, keepButton, enter, keypadEnter, tabEnter, tabSpace, escape };
    struct Case {
        const char* name;
        Close how;
        bool expected;
    } const cases[] = {
        {"the confirm button", Close::confirmButton, true}, {"the keep button", Close::keepButton, false},
        {"Enter keeps", Close::enter, false},              {"keypad Enter keeps", Close::keypadEnter, false},
        {"Tab, Enter confirms", Close::tabEnter, true},    {"Tab, Space confirms", Close::tabSpace, true},
        {"Escape keeps", Close::escape, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        std::optional<bool> result;
        // With cancel as the default the two buttons change places: the confirming one comes first
        // and the keeping one last. The index 0 used below is therefore "Delete", while it is the
        // cancel button in a question with the usual default.
        auto task = into(showConfirmDialog(w.window.get(), QStringLiteral("Delete the event?"), QStringLiteral("It goes."),
                                           QStringLiteral("Delete"), QStringLiteral("Keep"), QvConfirmDefault::cancel),
                         &result);
        settle();
        QvDialog* dialog = w.dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->width(), 400);
        EXPECT_NE(dialog->closeButton(), nullptr);
        const QList<QvButton*> buttons = dialog->actionButtons();
        ASSERT_EQ(buttons.size(), 2);
        // The destructive answer first, the kept one at the end of the row, drawn as primary.
        EXPECT_EQ(buttons[0]->label(), QStringLiteral("Delete"));
        EXPECT_EQ(buttons[0]->kind(), QvButtonKind::secondary);
        EXPECT_FALSE(buttons[0]->isDefault());
        EXPECT_EQ(buttons[1]->label(), QStringLiteral("Keep"));
        EXPECT_TRUE(buttons[1]->isDefault());
        const OvThemeTokens& tokens = *OvThemeTokens::of(dialog);
        // The drawn surface is compared with the one the theme gives for each kind, since the
        // highlight is what the user sees.
        EXPECT_EQ(buttons[1]->surface(), qvButtonSurface(tokens, QvButtonKind::primary, false, {}));
        EXPECT_EQ(buttons[0]->surface(), qvButtonSurface(tokens, QvButtonKind::secondary, false, {}));
        // Guards the two checks above: in a theme where both kinds looked alike they would pass
        // without any highlight.
        EXPECT_NE(buttons[0]->surface(), buttons[1]->surface());
        EXPECT_EQ(QApplication::focusWidget(), buttons[1]) << "the default button has the focus after opening";
        switch (c.how) {
        case Close::confirmButton:
            QTest::mouseClick(buttons[0], Qt::LeftButton);
            break;
        case Close::keepButton:
            QTest::mouseClick(buttons[1], Qt::LeftButton);
            break;
        case Close::enter:
            pressOnFocus(Qt::Key_Return);
            break;
        case Close::keypadEnter:
            pressOnFocus(Qt::Key_Enter);
            break;
        case Close::tabEnter:
        case Close::tabSpace:
            testing::setKeyboardNavigation(true);
            pressOnFocus(Qt::Key_Tab);
            // The focus starts on the last button, so one Tab goes round to the first.
            EXPECT_EQ(QApplication::focusWidget(), buttons[0]) << "the first Tab reaches the confirm button";
            // Both keys must run the button that has the focus. Enter in particular must not fall
            // through to the default button, which would keep the event and give false.
            pressOnFocus(c.how == Close::tabEnter ? Qt::Key_Return : Qt::Key_Space);
            testing::setKeyboardNavigation(false);
            break;
        case Close::escape:
            pressOnFocus(Qt::Key_Escape);
            break;
        }
        settle();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, c.expected);
        EXPECT_TRUE(w.entries().isEmpty());
    }
}

// Enter runs the default button from the moment the question opens, so that button shows the
// focus ring then (when the keyboard is in use), as any focused button does, and Tab moves the
// ring on to the next button. Opened from the pointer, the button has the focus without a ring.
class DefaultButtonRing : public ::testing::TestWithParam<int> {};

// No picture is compared with a stored one. Each button is grabbed once with the focus elsewhere
// and once with the focus on it, and the two grabs are compared, which works the same way in each
// theme.
TEST_P(DefaultButtonRing, TheDefaultButtonShowsTheFocusFromTheOpening)
{
    for (const bool keyboard : {true, false}) {
        SCOPED_TRACE(keyboard ? "opened from the keyboard" : "opened from the pointer");
        Window w({1000, 700}, GetParam());
        // Set before the dialog opens, because whether the focused button shows a ring is settled
        // by how the user got here.
        testing::setKeyboardNavigation(keyboard);
        std::optional<bool> result;
        auto task = into(showConfirmDialog(w.window.get(), QStringLiteral("Delete the event?"), QStringLiteral("It goes."),
                                           QStringLiteral("Delete"), QStringLiteral("Keep"), QvConfirmDefault::cancel),
                         &result);
        settle();
        QvDialog* dialog = w.dialog();
        ASSERT_NE(dialog, nullptr);
        const QList<QvButton*> buttons = dialog->actionButtons();
        ASSERT_EQ(buttons.size(), 2);
        QvButton* keep = buttons[1];
        QvButton* remove = buttons[0];
        ASSERT_TRUE(keep->isDefault());
        EXPECT_EQ(QApplication::focusWidget(), keep);
        const QImage keepAtOpening = testing::grabControl(keep);
        const QImage removeAtOpening = testing::grabControl(remove);

        // Turned on in both rounds: a Tab is a key in use, so from here on the ring is expected
        // even if the dialog was opened from the pointer.
        testing::setKeyboardNavigation(true);
        pressOnFocus(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), remove);
        // The focus has moved to the other button, so this is the default button without a ring,
        // the picture its opening state is measured against.
        const QImage keepAfterTab = testing::grabControl(keep);
        const QImage removeAfterTab = testing::grabControl(remove);
        // Width plus height is half of the button's outline. For a button of 80 by 32 px it is
        // 112, so a ring has to change more than half of the edge to count, and a few stray pixels
        // do not pass.
        const int edge = keep->width() + keep->height();
        if (keyboard)
            EXPECT_GT(testing::clearlyChangedEdgePixels(keepAfterTab, keepAtOpening), edge)
                << "the default button's ring at the opening";
        else
            EXPECT_EQ(testing::clearlyChangedEdgePixels(keepAfterTab, keepAtOpening), 0) << "no ring before a key";
        EXPECT_GT(testing::clearlyChangedEdgePixels(removeAtOpening, removeAfterTab), remove->width() + remove->height())
            << "the other button shows no ring until Tab brings the focus";

        // With two buttons the second Tab comes back to the default one, so the Return that
        // follows is pressed with the focus on it.
        pressOnFocus(Qt::Key_Tab);
        pressOnFocus(Qt::Key_Return);
        // No extra settle() is needed, as pressOnFocus() has already run one.
        ASSERT_TRUE(result.has_value());
        EXPECT_FALSE(*result) << "Enter on the default button keeps the event";
        testing::setKeyboardNavigation(false);
    }
}

// The values are indices into kitThemes(). The theme's name becomes part of the test's name, so it
// may hold only characters that GoogleTest accepts there and must differ between the themes.
INSTANTIATE_TEST_SUITE_P(Themes, DefaultButtonRing, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return std::string(testing::kitThemes()[info.param].name); });

TEST(DiscardChangesDialog, OnlyLeaveWithoutSavingGivesTrue)
{
    struct Case {
        const char* name;
        int button; // -1: Enter, -2: Escape
        bool expected;
    } const cases[] = {{"leave", 0, true}, {"keep editing", 1, false}, {"Enter keeps editing", -1, false}, {"Escape", -2, false}};
    // A `button` of 0 or more is an index into the action buttons and is activated directly; the
    // negative values send a key to whatever has the focus after opening.
    for (const Case& c : cases) {
        Window w;
        std::optional<bool> result;
        auto task = into(showDiscardChangesDialog(w.window.get()), &result);
        settle();
        QvDialog* dialog = w.dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), QStringLiteral("Leave without saving?"));
        EXPECT_EQ(dialog->message(), QStringLiteral("Your changes haven’t been saved yet. To save them, click Update."));
        const QList<QvButton*> buttons = dialog->actionButtons();
        ASSERT_EQ(buttons.size(), 2);
        EXPECT_EQ(buttons[0]->label(), QStringLiteral("Leave Without Saving"));
        EXPECT_EQ(buttons[1]->label(), QStringLiteral("Keep Editing"));
        EXPECT_TRUE(buttons[1]->isDefault()) << "the highlighted button keeps editing";
        if (c.button >= 0)
            buttons[c.button]->activate();
        else
            pressOnFocus(c.button == -1 ? Qt::Key_Return : Qt::Key_Escape);
        settle();
        EXPECT_EQ(result, c.expected) << c.name;
    }
}

// The caller resumes after the window went away and can tell; nothing touches the gone window.
TEST(ConfirmDialog, AWindowThatClosesMeanwhileGivesFalseToACallerThatChecksItsWindow)
{
    auto window = themedWindow(testing::kitThemes()[1], {800, 600});
    std::vector<std::string> log;
    // The lambda is a coroutine and captures nothing. Parameters are copied into the coroutine's
    // frame and stay valid across co_await, while captures would live in the lambda object and
    // depend on its lifetime.
    auto caller = [](QWidget* w, std::vector<std::string>* log) -> QCoro::Task<> {
        // QPointer turns null when the widget is destroyed. `w` itself would be left dangling
        // after the wait, so only `self` may be asked.
        QPointer<QWidget> self(w);
        auto task = showConfirmDialog(w, QStringLiteral("Replace?"), QStringLiteral("m"), QStringLiteral("Replace"));
        const bool answer = co_await task;
        log->push_back(answer ? "true" : "false");
        log->push_back(self ? "window alive" : "window gone");
    };
    auto task = caller(window.get(), &log);
    settle();
    ASSERT_NE(window->findChild<QvDialog*>(), nullptr);
    // The dialog is still open here and is destroyed along with its window. The wait has to end
    // all the same, or the caller would hang and the log would stay empty.
    window.reset();
    settle();
    // The exact list also shows that the caller resumed once, and that by then the window could be
    // seen to be gone.
    EXPECT_EQ(log, (std::vector<std::string>{"false", "window gone"}));
}

// ---- about ----------------------------------------------------------------------------------

QvAboutDialogParams aboutParams()
{
    QvAboutDialogParams p;
    // Each call makes a new icon, so dialogs opened one after another do not share a logo.
    p.logo = new OvIcon(OvIcons::calendar, 64);
    p.productName = QStringLiteral("Orvanta");
    p.version = QStringLiteral("Version 1.4.0 (212)");
    p.description = QStringLiteral("Your calendar on the computer.");
    p.detailLines = {QStringLiteral("Qt 6.4.2"), QStringLiteral("Linux x86-64")};
    p.footnote = QStringLiteral("© 2026 The makers of Orvanta");
    return p;
}

TEST(QvAboutDialog, SizeCloseButtonAndKeys)
{
    for (const char* how : {"enter", "escape", "button"}) {
        Window w({400, 700});
        std::optional<bool> closed;
        // into() needs a value to store, and here only the end of the wait matters, so this small
        // coroutine awaits the dialog and sets the flag itself.
        auto waiter = [](QWidget* window, std::optional<bool>* closed) -> QCoro::Task<> {
            auto task = showQvAboutDialog(window, aboutParams());
            co_await task;
            *closed = true;
        };
        auto task = waiter(w.window.get(), &closed);
        settle();
        auto* about = w.window->findChild<QvAboutDialog*>();
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->width(), 352) << "the 24-px insets limit it in a 400-px window";
        EXPECT_EQ(about->closeButton()->label(), QStringLiteral("Close"));
        EXPECT_TRUE(about->closeButton()->isDefault());
        // Being the default and being drawn as primary are separate things: this button runs on
        // Enter and has the focus at opening, yet has the secondary look.
        EXPECT_EQ(about->closeButton()->kind(), QvButtonKind::secondary);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(about)->text(QAccessible::Name), QStringLiteral("Orvanta"));
        EXPECT_EQ(QApplication::focusWidget(), about->closeButton()) << "the default button has the focus";
        // `how` is a C string, and comparing it with == would compare addresses, so it is made a
        // std::string first.
        if (std::string(how) == "enter")
            pressOnFocus(Qt::Key_Return);
        else if (std::string(how) == "escape")
            pressOnFocus(Qt::Key_Escape);
        else
            about->closeButton()->activate();
        settle();
        EXPECT_EQ(closed, true) << how;
        EXPECT_TRUE(w.entries().isEmpty()) << how;
    }
    Window wide({1000, 700});
    auto task = showQvAboutDialog(wide.window.get(), aboutParams());
    settle();
    // Here the window leaves 1000 - 48 = 952 px, more than the dialog wants, so its own width of
    // 400 applies.
    EXPECT_EQ(wide.window->findChild<QvAboutDialog*>()->width(), 400);
    EXPECT_EQ(wide.window->findChild<QvAboutDialog*>()->body()->verticalScrollBar()->maximum(), 0)
        << "as tall as its content: nothing to scroll";
    wide.entries().value(0)->pop();
    settle();
}

// ---- progress -------------------------------------------------------------------------------

TEST(ProgressDialog, CancelOnceByButtonOrEscapeAndOnlyTheOwnerCloses)
{
    Window w;
    // The test and the dialog share the model. The owner changes the message and closes the dialog
    // through it, and reads from it whether the user cancelled.
    auto model = std::make_shared<ProgressDialogModel>(QStringLiteral("Preparing the backup…"));
    int cancels = 0;
    // Unlike the other dialogs this one gives no task to await; the entry is returned at once, and
    // the callback reports a cancel.
    QvOverlayEntry* entry = showQvProgressDialog(w.window.get(), model, QStringLiteral("Exporting"), [&] { ++cancels; });
    settle();
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(model->isOpen());
    auto* dialog = w.window->findChild<QvProgressDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->closeButton(), nullptr) << "no close button";
    EXPECT_EQ(dialog->message(), QStringLiteral("Preparing the backup…"));
    EXPECT_EQ(dialog->progressBar()->label(), QStringLiteral("Exporting"));
    EXPECT_FALSE(dialog->progressBar()->isDeterminate());
    ASSERT_EQ(dialog->actionButtons().size(), 1);
    EXPECT_EQ(dialog->actionButtons()[0]->label(), QStringLiteral("Cancel"));
    EXPECT_FALSE(dialog->actionButtons()[0]->isDefault());

    // A new message shows at once.
    model->setMessage(QStringLiteral("Writing the file…"));
    // Checked without settling first, so the dialog must take over the text during the
    // setMessage() call itself.
    EXPECT_EQ(dialog->message(), QStringLiteral("Writing the file…"));

    pressOnFocus(Qt::Key_Escape);
    pressOnFocus(Qt::Key_Escape);
    // Two Escapes, one call: the first marks the model as cancelled, and later requests are
    // dropped.
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(model->isCancelled());
    EXPECT_TRUE(model->isOpen()) << "cancelling does not close";
    ASSERT_EQ(dialog->actionButtons().size(), 1);
    // The button is fetched again and not kept from above, since the dialog may have put a new one
    // in its place. It stays visible with a new label but has no handler.
    EXPECT_EQ(dialog->actionButtons()[0]->label(), QStringLiteral("Cancelling…"));
    EXPECT_FALSE(dialog->actionButtons()[0]->hasOnPressed()) << "disabled";
    dialog->cancel();
    EXPECT_EQ(cancels, 1);

    // Neither the barrier nor a pop request closes it.
    QTest::mouseClick(w.window->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    // maybePop() is a polite request that an entry may refuse, and false means refused. An export
    // that is still running must not lose its dialog this way.
    EXPECT_FALSE(entry->maybePop());
    settle();
    EXPECT_TRUE(model->isOpen());

    int changes = 0;
    // Connected only now, so the message change and the cancel from earlier are not counted and
    // the 1 below stands for close() alone.
    QObject::connect(model.get(), &ProgressDialogModel::changed, [&] { ++changes; });
    model->close();
    settle();
    EXPECT_FALSE(model->isOpen());
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(w.entries().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), w.behind);
}

TEST(ProgressDialog, WithoutCancelThereIsNoButtonAndEscapeDoesNothing)
{
    Window w;
    auto model = std::make_shared<ProgressDialogModel>(QStringLiteral("Importing…"));
    // The cancel callback is left out, and that alone takes away the button and makes Escape do
    // nothing.
    showQvProgressDialog(w.window.get(), model, QStringLiteral("Import"));
    settle();
    auto* dialog = w.window->findChild<QvProgressDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->actionButtons().isEmpty());
    EXPECT_TRUE(dialog->actionRow()->isHidden());
    // pressOnFocus() fails when no widget has the focus, so this also checks that the focus has a
    // place to go in a dialog without buttons.
    pressOnFocus(Qt::Key_Escape);
    pressOnFocus(Qt::Key_Return);
    EXPECT_TRUE(model->isOpen());
    // Without a callback Escape must not mark the model either, or the owner would read a cancel
    // that the user was not offered.
    EXPECT_FALSE(model->isCancelled());
    model->close();
    settle();
    EXPECT_FALSE(model->isOpen());
}

TEST(ProgressDialog, TheModelTurnsCancelledOnceAndHearsTheWindowGoing)
{
    ProgressDialogModel bare;
    int changes = 0;
    QObject::connect(&bare, &ProgressDialogModel::changed, [&] { ++changes; });
    bare.markCancelled();
    bare.markCancelled();
    bare.setMessage(QStringLiteral("x"));
    bare.setMessage(QStringLiteral("x"));
    // One signal for the first markCancelled() and one for the first setMessage(). The repeated
    // calls change nothing and stay silent.
    EXPECT_EQ(changes, 2);
    bare.close(); // nothing open: nothing happens

    auto window = themedWindow(testing::kitThemes()[2], {600, 400});
    auto model = std::make_shared<ProgressDialogModel>(QStringLiteral("m"));
    showQvProgressDialog(window.get(), model, QStringLiteral("t"));
    // There is no settle() before this check: the model counts as open as soon as the show call
    // returns.
    EXPECT_TRUE(model->isOpen());
    window.reset();
    // Also without settling: destroying the window has to update the model directly, since an
    // owner may ask it right afterwards.
    EXPECT_FALSE(model->isOpen());
    // The model outlives the dialog, so an owner that finishes its work late still calls close().
    // With nothing left to close, the call must have no effect.
    model->close();
}

} // namespace
} // namespace orvanta

namespace orvanta {
namespace {

// Pictures of a confirm dialog and a progress dialog over a window, in the three themes.
TEST(DialogPictures, ConfirmAndProgress)
{
    // The lambda fills one scene: it opens the dialog over the given window and runs the events
    // once, so that the dialog is laid out before the picture is taken. Nothing awaits the answer.
    testing::writeScenes(QStringLiteral("dialog-confirm"), {720, 420}, [](QWidget* window) {
        auto task = showConfirmDialog(window, QStringLiteral("Replace the calendar’s events?"),
                                      QStringLiteral("12 events of the backup are newer than yours and will replace them. "
                                                     "Nothing is deleted."),
                                      QStringLiteral("Replace"));
        Q_UNUSED(task);
        QApplication::processEvents();
    });
    testing::writeScenes(QStringLiteral("dialog-progress"), {720, 420}, [](QWidget* window) {
        // The local pointer ends with the lambda, before the scene is finished with, so the dialog
        // gets the model as a shared pointer and not as a reference.
        auto model = std::make_shared<ProgressDialogModel>(QStringLiteral("Writing 1,204 events to the file…"));
        // The callback does nothing but has to be given: without one the dialog would have no
        // Cancel button in the picture.
        showQvProgressDialog(window, model, QStringLiteral("Exporting the backup"), [] {});
        QApplication::processEvents();
    });
    testing::writeScenes(QStringLiteral("dialog-about"), {640, 520}, [](QWidget* window) {
        auto task = showQvAboutDialog(window, aboutParams());
        Q_UNUSED(task);
        QApplication::processEvents();
    });
    // Shows the swapped order with the keeping button highlighted at the end, and a message with a
    // line break of its own.
    testing::writeScenes(QStringLiteral("dialog-confirm-keep-default"), {560, 360}, [](QWidget* window) {
        auto task = showConfirmDialog(window, QStringLiteral("Delete the event?"),
                                      QStringLiteral("Dentist — Fri, May 24, 15:00–16:00\nThis can’t be undone."),
                                      QStringLiteral("Delete"), QStringLiteral("Keep"), QvConfirmDefault::cancel);
        Q_UNUSED(task);
        QApplication::processEvents();
    });
    testing::writeScenes(QStringLiteral("dialog-discard"), {520, 360}, [](QWidget* window) {
        auto task = showDiscardChangesDialog(window);
        Q_UNUSED(task);
        QApplication::processEvents();
    });
}

} // namespace
} // namespace orvanta
