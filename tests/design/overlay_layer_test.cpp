// The overlay layer: stacking over the window's content, the modal barrier (pointer, focus and
// shortcuts kept away from what lies behind), focus hand-over and return, Tab inside the entry,
// Escape and outside presses, the reopen guard, placement and clamping, and routes that
// complete exactly once, also when their window goes away.
#include "design/controls/qv_button.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/overlays/qv_route.h"
#include "tests/design/kit_test_support.h"
#include "tests/design/test_printers.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QShortcut>
#include <QTimer>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::themedWindow;

// Presses and releases through the window, so the press finds its widget as a real one does.
void clickAt(QWidget* window, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(window->windowHandle(), button, {}, at);
    QApplication::processEvents();
}

// Finishes what a close has begun. A plain processEvents() does not carry out deleteLater() here,
// so the deferred deletes are sent by name; the last call handles what those deletions posted.
// Checks that a QPointer became null depend on this.
void settle()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// Made without a parent, because open() puts the panel under its entry. Its size is what the
// placing code has to work with.
QWidget* panel(QSize size)
{
    auto* w = new QWidget;
    w->resize(size);
    return w;
}

// The raw pointers belong to the window through their parents and die with it. The button's lambda
// holds this, so a Scene must stay where it was built; a test that needs to end it early keeps it
// on the heap.
struct Scene {
    // Stays the first member: the initialisers below run in declaration order and use the window,
    // then the content.
    std::unique_ptr<QWidget> window = themedWindow(testing::kitThemes()[0], {600, 400});
    QWidget* content = new QWidget(window.get());
    QLineEdit* field = new QLineEdit(content);
    int behindClicks = 0;
    QvButton* behind = new QvButton(QStringLiteral("Behind"), [this] { ++behindClicks; }, QvButtonKind::secondary, content);

    Scene()
    {
        // The content fills the window from (0, 0), so the geometry of a child of content can be
        // used directly as window coordinates in clickAt().
        content->setGeometry(window->rect());
        field->setGeometry(20, 60, 200, 30);
        behind->setGeometry(20, 100, 120, 32);
        content->show();
        // Gives the focus a known place before an entry opens, which the tests then expect it to
        // return to.
        field->setFocus();
        QApplication::processEvents();
    }
    QvOverlayLayer* layer() { return QvOverlayLayer::of(window.get()); }
};

// Places the entry at exactly the given rectangle, whatever size the panel has. The dismissible
// flag concerns presses on the barrier; Escape closes the entry even when it is false.
QvOverlayOptions modalAt(QRect where, bool dismissible = false)
{
    QvOverlayOptions o;
    o.modal = true;
    // The top byte is the alpha: 0x4D is 77 of 255, a black of about 30 percent.
    o.barrierColor = OvColor::fromArgb32(0x4D000000);
    o.barrierDismissible = dismissible;
    o.place = [where](QSize, QWidget*) { return where; };
    return o;
}

TEST(OverlayLayer, EntriesStackAboveTheContentInOpeningOrder)
{
    Scene s;
    // A window caption raises itself whenever the window gets a child, as the shell's does.
    auto* caption = new QWidget(s.window.get());
    caption->setGeometry(0, 0, 600, 28);
    caption->show();
    // The zero timer raises the caption on a later turn, after open() has returned. Stacking the
    // entries once while opening is therefore not enough; the layer has to put them back on top
    // afterwards.
    QObject::connect(s.layer(), &QvOverlayLayer::entriesChanged, caption, [caption] {
        QTimer::singleShot(0, caption, [caption] { caption->raise(); });
    });
    QvOverlayOptions first;
    first.place = [](QSize, QWidget*) { return QRect(10, 10, 200, 100); };
    first.takesFocus = false;
    QvOverlayEntry* a = s.layer()->open(s.window.get(), panel({200, 100}), first);
    QvOverlayOptions second = first;
    second.place = [](QSize, QWidget*) { return QRect(100, 20, 200, 100); };
    QvOverlayEntry* b = s.layer()->open(s.window.get(), panel({200, 100}), second);
    settle();

    // The first entry covers x 10 to 209 and y 10 to 109, the second x 100 to 299 and y 20 to 119.
    // So (15, 15) lies in the first and under the caption's strip, while (150, 50) lies in both
    // entries.
    EXPECT_TRUE(a->isAncestorOf(s.window->childAt(15, 15)) || s.window->childAt(15, 15) == a->content());
    EXPECT_EQ(s.window->childAt(150, 50), b->content()) << "the later entry lies over the earlier";
    EXPECT_EQ(s.window->childAt(15, 15), a->content()) << "the caption raised itself, the entries went back on top";
    EXPECT_EQ(s.layer()->entries(), (QList<QvOverlayEntry*>{a, b}));

    // A pointer-transparent decoration (a tool tip) shown later stays above the entries.
    auto* tip = new QWidget(s.window.get());
    tip->setAttribute(Qt::WA_TransparentForMouseEvents);
    tip->setGeometry(120, 30, 40, 20);
    tip->show();
    tip->raise();
    settle();
    // Qt keeps sibling widgets in stacking order and raise() moves one to the end of the list, so
    // the last child is the topmost.
    EXPECT_EQ(s.window->children().last(), tip);
}

TEST(OverlayLayer, ModalBarrierKeepsPointerFocusAndShortcutsFromWhatLiesBehind)
{
    Scene s;
    int shortcuts = 0;
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), s.content);
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++shortcuts; });
    // A trial run: the count staying at 1 later proves something only if the shortcut is known to
    // fire without an entry.
    QTest::keyClick(s.field, Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(shortcuts, 1) << "without an entry the window's shortcut works";

    auto* dialog = panel({300, 200});
    auto* one = new QvButton(QStringLiteral("One"), [] {}, QvButtonKind::secondary, dialog);
    auto* two = new QvButton(QStringLiteral("Two"), [] {}, QvButtonKind::secondary, dialog);
    one->setGeometry(10, 10, 100, 32);
    two->setGeometry(10, 50, 100, 32);
    QvOverlayEntry* entry = s.layer()->open(s.window.get(), dialog, modalAt({250, 100, 300, 200}));
    settle();

    EXPECT_TRUE(entry->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == dialog)
        << "the focus moved into the entry";
    // The button's centre is near (79, 115), left of the dialog that begins at x = 250, so the
    // click meets the barrier and not the panel.
    clickAt(s.window.get(), s.behind->geometry().center());
    EXPECT_EQ(s.behindClicks, 0) << "the barrier took the click";
    EXPECT_TRUE(QvOverlayLayer::isBehindModal(s.field));
    EXPECT_FALSE(QvOverlayLayer::isBehindModal(one));

    // No events are processed before the check, so the focus has to be sent back before setFocus()
    // returns.
    s.field->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(entry->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == dialog)
        << "focus sent behind the barrier comes back into the entry";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(shortcuts, 1) << "the window's shortcut does not fire behind the barrier";

    // Tab goes round the entry's controls and never leaves it.
    std::vector<QWidget*> visited;
    // Four Tabs over two buttons make two full rounds, which shows the wrap from the last control
    // to the first.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(visited, (std::vector<QWidget*>{one, two, one, two}));
    // The fourth Tab ended on the second button, so one step back is the first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), one);

    entry->pop();
    settle();
    EXPECT_EQ(QApplication::focusWidget(), s.field) << "the focus went back where it was";
    EXPECT_FALSE(QvOverlayLayer::isBehindModal(s.field));
    // The same click as before now counts, which also shows that the earlier one was aimed at the
    // button.
    clickAt(s.window.get(), s.behind->geometry().center());
    EXPECT_EQ(s.behindClicks, 1);
}

TEST(OverlayLayer, AFocusThatVanishesInsideAModalEntryComesBackToIt)
{
    Scene s;
    auto* dialog = panel({300, 200});
    auto* one = new QvButton(QStringLiteral("One"), [] {}, QvButtonKind::secondary, dialog);
    auto* two = new QvButton(QStringLiteral("Two"), [] {}, QvButtonKind::secondary, dialog);
    one->setGeometry(10, 10, 100, 32);
    two->setGeometry(10, 50, 100, 32);
    // Held by a QPointer because the second round of the loop closes the entry, and the test then
    // asks whether it is gone.
    QPointer<QvOverlayEntry> entry = s.layer()->open(s.window.get(), dialog, modalAt({250, 100, 300, 200}));
    settle();
    // The order matters: the second round deletes a button and then closes the entry with Escape,
    // so the clearing round has to come first.
    for (const char* how : {"cleared", "deleted"}) {
        SCOPED_TRACE(how);
        QWidget* focused = QString::fromLatin1(how) == QStringLiteral("cleared") ? one : two;
        focused->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), focused);
        if (focused == one)
            one->clearFocus();
        else
            delete two;
        // At this moment nothing has the focus. The layer gives it back on a later turn, which
        // settle() runs.
        ASSERT_EQ(QApplication::focusWidget(), nullptr);
        settle();
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr) << "the keys have a place again";
        EXPECT_TRUE(now == dialog || dialog->isAncestorOf(now));
        // Escape works again: it closes the entry.
        if (focused != one) {
            // The barrier is not dismissible, yet Escape closes the entry, provided the key
            // reaches a widget inside it.
            QTest::keyClick(now, Qt::Key_Escape);
            settle();
            EXPECT_TRUE(entry.isNull());
        }
    }
    // Without a modal entry nothing is forced: the window's own code decides.
    s.field->setFocus(Qt::TabFocusReason);
    s.field->clearFocus();
    settle();
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

// An entry deleted directly (not closed) while a control inside it has the focus: the focus
// leaving it is heard while the entry is half destroyed, and whatever asks the layer then finds
// only whole entries. The entry below takes the focus back and listeners hear the change.
TEST(OverlayLayer, AnEntryDeletedWithTheFocusInsideLeavesTheLayerFirst)
{
    Scene s;
    auto* below = panel({300, 200});
    auto* belowButton = new QvButton(QStringLiteral("Below"), [] {}, QvButtonKind::secondary, below);
    belowButton->setGeometry(10, 10, 100, 32);
    QvOverlayEntry* bottom = s.layer()->open(s.window.get(), below, modalAt({20, 20, 300, 200}));
    auto* above = panel({300, 200});
    auto* aboveField = new QLineEdit(above);
    aboveField->setGeometry(10, 10, 200, 30);
    QvOverlayEntry* top = s.layer()->open(s.window.get(), above, modalAt({250, 100, 300, 200}));
    settle();
    aboveField->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), aboveField);

    // What the layer answers while the focus leaves the dying entry.
    QStringList seen;
    const QMetaObject::Connection watch =
        QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
            // Looks at the moment when the focus has left the old widget and no other has it yet,
            // which falls inside the delete.
            if (now)
                return;
            // The cast asks the object for its meta object at run time. Once an entry's own
            // destructor has finished, the object answers as its base class and the cast gives
            // null, which marks it as half destroyed.
            for (QvOverlayEntry* entry : s.layer()->entries())
                seen << (qobject_cast<QvOverlayEntry*>(static_cast<QObject*>(entry)) ? QStringLiteral("whole")
                                                                                     : QStringLiteral("half destroyed"));
            QvOverlayEntry* modal = s.layer()->topModal();
            seen << (modal == bottom ? QStringLiteral("top modal: the one below") : QStringLiteral("top modal: another"));
        });
    int changes = 0;
    // Connected after both entries are open, so the count covers the deletion and not the two
    // openings.
    QObject::connect(s.layer(), &QvOverlayLayer::entriesChanged, s.window.get(), [&] { ++changes; });
    delete top;
    // The watched signal belongs to qApp, which outlives this test, and the lambda refers to
    // locals. It also has to go before settle() moves the focus again and adds to the list.
    QObject::disconnect(watch);
    // One entry and one answer about the top modal: the dying entry had already left the list when
    // the focus change was heard, and it was heard once.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("whole"), QStringLiteral("top modal: the one below")}));
    EXPECT_EQ(s.layer()->entries(), QList<QvOverlayEntry*>{bottom});
    EXPECT_EQ(changes, 1) << "the layer's listeners hear that the entry left";
    settle();
    QWidget* now = QApplication::focusWidget();
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(bottom->isAncestorOf(now)) << "the entry below has the keys";
}

// The window goes away with an entry open and the focus inside it: the layer and the entry go in
// whatever order the window deletes them, and the entry's route still completes.
TEST(OverlayLayer, AWindowDeletedWithTheFocusInAnEntryTakesLayerAndEntryAlong)
{
    // On the heap, so that the test can destroy the whole scene while its own pointers and flags
    // live on.
    auto s = std::make_unique<Scene>();
    auto* dialog = panel({300, 200});
    auto* field = new QLineEdit(dialog);
    field->setGeometry(10, 10, 200, 30);
    QPointer<QvOverlayEntry> entry = s->layer()->open(s->window.get(), dialog, modalAt({250, 100, 300, 200}));
    settle();
    field->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), field);
    bool closed = false;
    entry->addCloseHook([&] { closed = true; });
    // Nothing runs between this and the checks, so both the deletion of the entry and its close
    // hook have to happen within the window's destructor.
    s.reset();
    EXPECT_TRUE(entry.isNull());
    EXPECT_TRUE(closed);
    settle();
}

TEST(OverlayLayer, BarrierPressesEscapeAndRefusedPops)
{
    // The flag dismissible decides about barrier presses alone, while refused stops presses and
    // Escape alike. The last field is the expected outcome after one of the two actions.
    struct Case {
        const char* name;
        bool dismissible;
        bool refused;
        bool pressBarrier;
        bool escape;
        bool closes;
    };
    for (const Case& c : std::vector<Case>{
             {"press on a dismissible barrier", true, false, true, false, true},
             {"press on a blocking barrier", false, false, true, false, false},
             {"escape", false, false, false, true, true},
             {"escape while popping is refused", true, true, false, true, false},
             {"press while popping is refused", true, true, true, false, false},
         }) {
        SCOPED_TRACE(c.name);
        Scene s;
        auto* dialog = panel({200, 100});
        QvOverlayEntry* entry = s.layer()->open(s.window.get(), dialog, modalAt({200, 150, 200, 100}, c.dismissible));
        entry->setPopRefused(c.refused);
        QPointer<QvOverlayEntry> alive(entry);
        settle();
        // The panel covers x 200 to 399 and y 150 to 249, so (50, 300) is on the barrier.
        if (c.pressBarrier)
            clickAt(s.window.get(), {50, 300});
        if (c.escape)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
        EXPECT_EQ(alive.isNull(), c.closes);
        EXPECT_EQ(s.behindClicks, 0);
        if (alive) {
            alive->pop(); // the owner can always close it
            settle();
            EXPECT_TRUE(alive.isNull());
        }
    }
}

TEST(OverlayLayer, EscapeHandledInsideTheContentStaysThere)
{
    Scene s;
    // An accepted key event does not travel on to the parent widgets, so the entry around this one
    // never sees the Escape. Other keys stop here too, since a key event starts out accepted and
    // this override does not ignore it.
    struct Own : QWidget {
        int escapes = 0;
        void keyPressEvent(QKeyEvent* e) override
        {
            if (e->key() == Qt::Key_Escape) {
                ++escapes;
                e->accept();
            }
        }
    };
    auto* own = new Own;
    own->resize(100, 100);
    QPointer<QvOverlayEntry> entry = s.layer()->open(s.window.get(), own, modalAt({10, 10, 100, 100}));
    settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(own->escapes, 1);
    EXPECT_FALSE(entry.isNull());
}

TEST(OverlayLayer, OutsidePressClosesAMenuAndReachesWhatItLandsOn)
{
    Scene s;
    int opened = 0;
    QPointer<QvOverlayEntry> menu;
    QvButton* opener = nullptr;
    // Captures by reference, because opener is still null here and is set only when the button
    // that runs this lambda exists. The lambda first runs on a click, after that.
    auto open = [&] {
        // Taking the guard uses it up: it answers true once after the press that closed the menu,
        // and the following click opens the menu again.
        if (QvOverlayLayer::takeReopenGuard(opener))
            return; // the press that closed this control's menu
        ++opened;
        QvOverlayOptions o;
        o.dismissOnOutsidePress = true;
        o.anchor = opener;
        // The menu covers x 300 to 449 and y 50 to 169, just below its opener, so (320, 80) is
        // inside it and both buttons are outside.
        o.place = qvPlaceAt({300, 50});
        menu = s.layer()->open(opener, panel({150, 120}), o);
    };
    opener = new QvButton(QStringLiteral("Open"), open, QvButtonKind::secondary, s.content);
    opener->setGeometry(300, 10, 100, 32);
    opener->show();
    settle();

    clickAt(s.window.get(), opener->geometry().center());
    ASSERT_EQ(opened, 1);
    ASSERT_FALSE(menu.isNull());
    clickAt(s.window.get(), {320, 80}); // inside the menu
    settle();
    EXPECT_FALSE(menu.isNull());

    // One click does two things: its press closes the menu, and the button's action then runs,
    // finds the guard and returns before counting.
    clickAt(s.window.get(), opener->geometry().center());
    settle();
    EXPECT_TRUE(menu.isNull()) << "the press on the opener closed the menu";
    EXPECT_EQ(opened, 1) << "and did not open it again";

    clickAt(s.window.get(), opener->geometry().center());
    settle();
    EXPECT_EQ(opened, 2) << "the next press opens it";

    // This entry has no modal barrier, so the press is not swallowed: it closes the menu and still
    // goes to the button.
    clickAt(s.window.get(), s.behind->geometry().center());
    settle();
    EXPECT_TRUE(menu.isNull());
    EXPECT_EQ(s.behindClicks, 1) << "the press that closed the menu still reached the button under it";
}

TEST(OverlayLayer, TapGroupsKeepSubmenusOpenTogether)
{
    Scene s;
    QvOverlayOptions o;
    o.dismissOnOutsidePress = true;
    o.takesFocus = false;
    // The two menus lie side by side, x 100 to 199 and 200 to 299 with y 100 to 199 for both; the
    // presses below hit the first, the second and neither.
    o.place = [](QSize, QWidget*) { return QRect(100, 100, 100, 100); };
    QPointer<QvOverlayEntry> menu = s.layer()->open(s.window.get(), panel({100, 100}), o);
    // The submenu names its parent menu as its group, which is possible only once that entry
    // exists. The parent names none, yet a press in the submenu leaves it open, so the group works
    // in both directions.
    o.tapGroup = menu;
    o.place = [](QSize, QWidget*) { return QRect(200, 100, 100, 100); };
    QPointer<QvOverlayEntry> submenu = s.layer()->open(s.window.get(), panel({100, 100}), o);
    settle();
    clickAt(s.window.get(), {150, 150});
    EXPECT_FALSE(submenu.isNull()) << "a press in the parent menu is inside the submenu's group";
    clickAt(s.window.get(), {250, 150});
    EXPECT_FALSE(menu.isNull());
    clickAt(s.window.get(), {500, 350});
    settle();
    EXPECT_TRUE(menu.isNull());
    EXPECT_TRUE(submenu.isNull());
}

TEST(OverlayLayer, PassThroughWidgetsTakeThePointerThroughModalBarriers)
{
    Scene s;
    auto* caption = new QWidget(s.window.get());
    // Marks the caption so that a modal barrier lets the pointer through to it, although it is a
    // plain child of the window and lies outside the entry.
    caption->setProperty(QvOverlayLayer::passThroughProperty, true);
    caption->setGeometry(0, 0, 600, 28);
    caption->show();
    auto* dialog = panel({200, 100});
    QvOverlayEntry* entry = s.layer()->open(s.window.get(), dialog, modalAt({10, 10, 200, 100}));
    settle();
    EXPECT_EQ(s.window->childAt(400, 10), caption) << "the caption still takes the pointer";
    // The caption covers y 0 to 27 and the dialog starts at (10, 10), so (50, 20) is in both and
    // the dialog wins. Passing through applies to the barrier, not to the entry's content.
    EXPECT_EQ(s.window->childAt(50, 20), dialog) << "but not where the dialog lies over it";
    EXPECT_NE(s.window->childAt(400, 60), caption);
    EXPECT_FALSE(QvOverlayLayer::isBehindModal(caption));
    entry->pop();
}

TEST(OverlayLayer, PlacementClampsIntoTheWindowAndFollowsItsSize)
{
    struct Case {
        QRect rect;
        QSize window;
        QRect expected;
    };
    // A margin of 8 is kept: x 580 becomes 600 - 50 - 8 = 542 and y 390 becomes 400 - 50 - 8 =
    // 342. For the width of 700 the right limit would be -108, so the left limit of 8 wins and the
    // size stays as it was.
    for (const Case& c : std::vector<Case>{
             {{100, 100, 50, 50}, {600, 400}, {100, 100, 50, 50}},
             {{580, 100, 50, 50}, {600, 400}, {542, 100, 50, 50}},
             {{-20, 390, 50, 50}, {600, 400}, {8, 342, 50, 50}},
             {{0, 0, 700, 50}, {600, 400}, {8, 8, 700, 50}}, // too wide: kept 8 from the left
         })
        EXPECT_EQ(qvClampIntoWindow(c.rect, c.window), c.expected) << c.rect.x() << "," << c.rect.y();

    Scene s;
    QvOverlayOptions o;
    o.takesFocus = false;
    o.place = qvPlaceAt({500, 300});
    auto* content = panel({80, 60});
    QvOverlayEntry* entry = s.layer()->open(s.window.get(), content, o);
    settle();
    EXPECT_EQ(entry->contentGeometry(), QRect(500, 300, 80, 60));
    // The placement is worked out again for the new size: 450 - 80 - 8 = 362 and 320 - 60 - 8 =
    // 252.
    s.window->resize(450, 320);
    settle();
    EXPECT_EQ(entry->contentGeometry(), QRect(362, 252, 80, 60)) << "placed again against the smaller window";
}

TEST(OverlayLayer, EntriesTakeTheThemeOfWhereTheyWereAskedFor)
{
    Scene s;
    auto* preview = new QWidget(s.content);
    OvTheme::install(preview, {OvBrightness::dark, OvThemeTokens::defaultDark()});
    QvOverlayOptions o;
    o.takesFocus = false;
    auto* fromPreview = panel({10, 10});
    auto* fromWindow = panel({10, 10});
    // Both entries live in the same window, so the theme has to come from the widget passed first:
    // the dark one installed on the preview, or the window's own, found through the parents of
    // content.
    s.layer()->open(preview, fromPreview, o);
    s.layer()->open(s.content, fromWindow, o);
    EXPECT_TRUE(OvThemeTokens::of(fromPreview)->isDark());
    EXPECT_FALSE(OvThemeTokens::of(fromWindow)->isDark());
}

// ---- routes ---------------------------------------------------------------------------------

template <class T>
QCoro::Task<> awaitRoute(QvRoute<T> route, QPointer<QWidget> window, std::vector<std::string>* log)
{
    // The route and the QPointer are parameters by value, so they live in the coroutine across the
    // wait. The log is a plain pointer and has to outlive it.
    const std::optional<T> value = co_await route;
    log->push_back(value ? "value" : "empty");
    log->push_back(window ? "window alive" : "window gone");
}

QvOverlayEntry* openRoute(QWidget* window, const auto& route)
{
    QvOverlayOptions o;
    o.modal = true;
    QvOverlayEntry* entry = QvOverlayLayer::of(window)->open(window, panel({100, 100}), o);
    // Ties the entry to the route's core, so that closing the entry by whatever way completes the
    // route. Copies of a route share that core, which is why the tests can pop theirs while a copy
    // is being awaited.
    route.core()->attach(entry);
    return entry;
}

TEST(OverlayRoute, CompletesOnceWithTheFirstValueOnALaterTurn)
{
    Scene s;
    QvRoute<int> route;
    openRoute(s.window.get(), route);
    std::vector<std::string> log;
    // The coroutine runs at once up to its co_await, so it is already waiting when the pops come.
    auto task = awaitRoute(route, s.window.get(), &log);
    route.pop(7);
    // The first pop has completed the route with 7, so this 8 is dropped without an error.
    route.pop(8);
    EXPECT_TRUE(log.empty()) << "the waiter does not run inside the code that closed the route";
    EXPECT_FALSE(route.isOpen());
    settle();
    EXPECT_EQ(log, (std::vector<std::string>{"value", "window alive"}));
    EXPECT_EQ(route.value(), 7);
}

TEST(OverlayRoute, DismissedRoutesCompleteEmpty)
{
    Scene s;
    QvRoute<int> route;
    QvOverlayEntry* entry = openRoute(s.window.get(), route);
    std::vector<std::string> log;
    auto task = awaitRoute(route, s.window.get(), &log);
    entry->maybePop();
    // The entry was already asked to close on the line before. The second call must not complete
    // the route again, so the log holds one pair.
    entry->pop();
    settle();
    EXPECT_EQ(log, (std::vector<std::string>{"empty", "window alive"}));
}

// When the program quits no later turn of the event loop comes: the entries of every window
// close at once and their callers go on to their end while the windows still exist.
TEST(OverlayRoute, AtQuitEveryEntryClosesAndItsCallersGoOnAtOnce)
{
    Scene first;
    Scene second;
    QvRoute<int> one;
    // A second value type shows that closing works on the entries and does not depend on what a
    // route carries.
    QvRoute<bool> two;
    QvRoute<int> three;
    openRoute(first.window.get(), one);
    openRoute(first.window.get(), two);
    openRoute(second.window.get(), three);
    std::vector<std::string> log;
    auto a = awaitRoute(one, first.window.get(), &log);
    auto b = awaitRoute(two, first.window.get(), &log);
    auto c = awaitRoute(three, second.window.get(), &log);
    // Takes in the entries of both windows and resumes the waiting callers before it returns,
    // unlike a normal pop, which leaves them to a later turn.
    QvOverlayLayer::closeAllForQuit();
    EXPECT_EQ(log, (std::vector<std::string>{"empty", "window alive", "empty", "window alive", "empty", "window alive"}))
        << "no turn of the event loop in between";
    EXPECT_TRUE(first.layer()->entries().isEmpty());
    EXPECT_TRUE(second.layer()->entries().isEmpty());
    // Runs a turn afterwards to show that no resumption was still queued for a caller that has
    // already gone on.
    settle();
    EXPECT_EQ(log.size(), 6u) << "each caller once";
}

TEST(OverlayRoute, AWindowThatGoesAwayCompletesItsRoutesWithoutBeingTouched)
{
    auto window = themedWindow(testing::kitThemes()[1], {400, 300});
    QvRoute<bool> route;
    openRoute(window.get(), route);
    std::vector<std::string> log;
    auto task = awaitRoute(route, window.get(), &log);
    window.reset();
    // The route is complete as soon as the window is destroyed, but its caller resumes later, in
    // settle(), when the window no longer exists. Code after a co_await therefore has to check its
    // pointer to the window first.
    EXPECT_TRUE(route.isCompleted());
    settle();
    EXPECT_EQ(log, (std::vector<std::string>{"empty", "window gone"}));
    route.pop(true); // a late pop of a gone route changes nothing
    EXPECT_FALSE(route.value().has_value());
}

} // namespace
} // namespace orvanta
