// The settings layout and the settings dialog frame: the frame's size in small and large
// windows, the section list's keyboard navigation and Tab entry, selection reports, the empty
// main title, the close guard on Escape and the close button; pictures of the frame.
#include "design/controls/ov_text.h"
#include "design/controls/qv_button.h"
#include "design/controls/qv_icon_button.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/overlays/qv_settings_dialog.h"
#include "design/lists/qv_settings_layout.h"
#include "tests/design/kit_pictures.h"
#include "tests/design/kit_test_support.h"

#include <QAccessible>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::kitThemes;
using testing::themedWindow;

// The disabled section sits between enabled ones, so a step from the first to the third shows that
// it is passed over. Tests change entries by index: 2 is the clock and 3 is the data section.
std::vector<QvSettingsSection> fourSections()
{
    return {{QStringLiteral("a"), QStringLiteral("Appearance"), OvIcons::colorDesignProfile},
            {QStringLiteral("b"), QStringLiteral("Blocked"), OvIcons::calendar, false, QStringLiteral("Not now")},
            {QStringLiteral("c"), QStringLiteral("Clock"), OvIcons::timeFormatFull},
            {QStringLiteral("d"), QStringLiteral("Data"), OvIcons::archive}};
}

// The widget inside the scroll area that holds the rows. It receives the keys when no row has the
// focus.
QWidget* sectionList(QvSettingsLayout* layout)
{
    return layout->sectionScrollArea()->widget();
}

// Returns the id of the row with the focus, or an empty string when no row has it, which matches
// none of the ids used here.
QString focusedId(QvSettingsLayout* layout)
{
    for (const QvSettingsSection& s : layout->sections())
        if (layout->row(s.id)->hasFocus())
            return s.id;
    return {};
}

TEST(SettingsDialogFrameTest, SizeIsTheRequestLimitedByTheWindow)
{
    struct Case {
        QSize window;
        QSize frame;
    };
    // Each axis is limited on its own to the window less 48, and never below 0. A width of 928
    // leaves exactly 880, and 927 leaves 879. In a window of 48 by 900 the width falls to 0 while
    // the height keeps its full 600.
    const QSize request(880, 600);
    for (const Case& c : {Case{{700, 500}, {652, 452}}, Case{{1400, 900}, {880, 600}}, Case{{928, 648}, {880, 600}},
                          Case{{927, 647}, {879, 599}}, Case{{40, 30}, {0, 0}}, Case{{48, 900}, {0, 600}}}) {
        EXPECT_EQ(QvSettingsDialog::frameSize(request, c.window), c.frame) << c.window.width() << "x" << c.window.height();
    }
}

TEST(SettingsDialogFrameTest, OpensCentredInTheWindowAndEscapeAsksTheGuard)
{
    setPlatformAnimationsDisabled(true);
    auto window = themedWindow(kitThemes()[0], {700, 500});
    auto* frame = new QvSettingsDialog(QStringLiteral("Settings"));
    auto* layout = new QvSettingsLayout;
    layout->setSections(fourSections());
    layout->setCurrentId(QStringLiteral("a"));
    frame->setContent(layout);
    bool mayClose = false;
    int refused = 0;
    // The first callback answers whether closing is allowed, the second runs when it was refused.
    // Both read locals by reference, so changing mayClose later changes the guard's answer without
    // setting it again.
    frame->setCloseGuard([&] { return mayClose; }, [&] { ++refused; });
    // The layout's close button only calls this callback. Sending it through requestClose is what
    // puts the button under the same guard as Escape.
    layout->setOnClose([frame] { frame->requestClose(); });
    // A QPointer, because a closed entry may be deleted while the test still holds it; it then
    // reads as null instead of dangling.
    QPointer<QvOverlayEntry> entry = showQvSettingsDialog(window.get(), frame);
    ASSERT_TRUE(entry);
    QApplication::processEvents();
    // 700 - 48 = 652 and 500 - 48 = 452, which leaves 24 px on every side.
    EXPECT_EQ(entry->contentGeometry(), QRect(24, 24, 652, 452));
    EXPECT_TRUE(entry->isModal());

    // Focus lands inside the dialog after its first frame.
    QApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && (focus == frame || frame->isAncestorOf(focus)));

    // Escape with changes held: the guard refuses and its handler runs; the dialog stays.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(entry && !entry->isClosing());
    // The close button asks the same way.
    layout->closeButton()->activate();
    EXPECT_EQ(refused, 2);
    EXPECT_TRUE(entry && !entry->isClosing());

    // Nothing held: Escape closes at once, without the handler.
    mayClose = true;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(refused, 2);
    // Both outcomes count as closed: the entry may already be deleted or still be on its way out.
    EXPECT_TRUE(!entry || entry->isClosing());
    setPlatformAnimationsDisabled(false);
}

TEST(SettingsDialogFrameTest, NamesTheDialogForAssistiveTechnology)
{
    QvSettingsDialog frame(QStringLiteral("Settings"));
    // The accessible interface can be queried without showing the widget, so this test needs no
    // window.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&frame);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->role(), QAccessible::Dialog);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Settings"));

    // Both titles of the layout are headings.
    QvSettingsLayout layout;
    layout.setTitle(QStringLiteral("Settings"));
    layout.setSections(fourSections());
    layout.setCurrentId(QStringLiteral("a"));
    // These are object names, and the lookup depends on them: renaming either title in the layout
    // breaks this test.
    for (const char* key : {"qv-settings-title", "qv-settings-section-title"}) {
        auto* title = layout.findChild<OvText*>(QLatin1String(key));
        ASSERT_TRUE(title) << key;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(title)->role(), QAccessible::Heading) << key;
    }
    EXPECT_EQ(layout.mainTitle(), QStringLiteral("Appearance"));
}

// Puts the layout alone in a window of 880 by 600, without the dialog frame, and collects each
// reported selection in selected. No current section is set, so a test that depends on one sets it
// first. The window is the layout's parent and deletes it, which is why layout is a plain pointer.
class SettingsLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setPlatformAnimationsDisabled(true);
        window = themedWindow(kitThemes()[0], {880, 600});
        layout = new QvSettingsLayout(window.get());
        layout->setTitle(QStringLiteral("Settings"));
        layout->setSections(fourSections());
        layout->setOnSelect([this](const QString& id) { selected << id; });
        layout->setGeometry(window->rect());
        layout->show();
        QApplication::processEvents();
    }
    void TearDown() override { setPlatformAnimationsDisabled(false); }

    // Sends a key to the focused row, or to the list itself when the focus is outside it. The
    // second path lets a test press arrows before any row has the focus, and keeps keys from
    // reaching, say, the close button.
    void key(int k, Qt::KeyboardModifiers mods = {})
    {
        QWidget* target = QApplication::focusWidget();
        if (!target || !sectionList(layout)->isAncestorOf(target))
            target = sectionList(layout);
        QTest::keyClick(target, Qt::Key(k), mods);
    }

    std::unique_ptr<QWidget> window;
    QvSettingsLayout* layout = nullptr;
    QStringList selected;
};

TEST_F(SettingsLayoutTest, ArrowsMoveAmongEnabledSectionsWithoutWrapping)
{
    // The current section is deliberately not the first one: the first Down must land on the first
    // enabled row, which shows that entry by arrow does not start from the current section.
    layout->setCurrentId(QStringLiteral("c"));
    key(Qt::Key_Down); // no focus yet: the first enabled section
    EXPECT_EQ(focusedId(layout), QStringLiteral("a"));
    key(Qt::Key_Down); // the disabled section is passed over
    EXPECT_EQ(focusedId(layout), QStringLiteral("c"));
    key(Qt::Key_Down);
    EXPECT_EQ(focusedId(layout), QStringLiteral("d"));
    key(Qt::Key_Down); // no wrap-around at the end
    EXPECT_EQ(focusedId(layout), QStringLiteral("d"));
    key(Qt::Key_Home);
    EXPECT_EQ(focusedId(layout), QStringLiteral("a"));
    key(Qt::Key_Up); // nor at the start
    EXPECT_EQ(focusedId(layout), QStringLiteral("a"));
    key(Qt::Key_End);
    EXPECT_EQ(focusedId(layout), QStringLiteral("d"));
    key(Qt::Key_Up);
    EXPECT_EQ(focusedId(layout), QStringLiteral("c"));
    key(Qt::Key_Down, Qt::ShiftModifier); // Shift does not stop the keys
    EXPECT_EQ(focusedId(layout), QStringLiteral("d"));
    // Moving the focus never selects.
    EXPECT_TRUE(selected.isEmpty());
    // Arrows move the focus only, so the current section is still the one set at the start
    // although the focus has visited others.
    EXPECT_EQ(layout->currentId(), QStringLiteral("c"));
}

TEST_F(SettingsLayoutTest, ArrowUpWithoutFocusGoesToTheLastEnabledSection)
{
    std::vector<QvSettingsSection> sections = fourSections();
    // With the data section disabled too, the last row and the last enabled row differ, so Up must
    // land on the clock.
    sections[3].enabled = false;
    layout->setSections(sections);
    key(Qt::Key_Up);
    EXPECT_EQ(focusedId(layout), QStringLiteral("c"));
}

TEST_F(SettingsLayoutTest, ModifiedArrowsAreLeftToOtherHandlers)
{
    layout->row(QStringLiteral("a"))->setFocus();
    for (Qt::KeyboardModifier mod : {Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, mod);
        // Called directly to see the return value: false leaves the event to other handlers. The
        // key press that follows goes through normal delivery and shows that the focus stays put
        // as well.
        EXPECT_FALSE(layout->handleSectionKey(&press)) << mod;
        key(Qt::Key_Down, mod);
        EXPECT_EQ(focusedId(layout), QStringLiteral("a")) << mod;
    }
    // A list without an enabled section handles nothing.
    std::vector<QvSettingsSection> none = fourSections();
    for (QvSettingsSection& s : none)
        s.enabled = false;
    layout->setSections(none);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    EXPECT_FALSE(layout->handleSectionKey(&press));
    // With no enabled row there is nowhere for Tab to enter, and the anchor is the empty string.
    EXPECT_EQ(layout->navigationAnchor(), QString());
}

TEST_F(SettingsLayoutTest, TabEntersTheListAtTheAnchorOnly)
{
    struct Case {
        QString current;
        QString anchor;
        QString mainTitle;
    };
    // The anchor is the current section if that is enabled, otherwise the first enabled one. A
    // disabled current section still gives the main title, so "b" shows Blocked while Tab enters
    // at "a". An unknown id has no label, and the title is empty.
    for (const Case& c : {Case{QStringLiteral("c"), QStringLiteral("c"), QStringLiteral("Clock")},
                          Case{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("Blocked")},
                          Case{QStringLiteral("zz"), QStringLiteral("a"), QString()}}) {
        layout->setCurrentId(c.current);
        EXPECT_EQ(layout->navigationAnchor(), c.anchor) << c.current.toStdString();
        EXPECT_EQ(layout->mainTitle(), c.mainTitle) << c.current.toStdString();
        for (const QvSettingsSection& s : layout->sections()) {
            // The policy is a set of bits, so the Tab bit is tested alone; a row that is not the
            // anchor may still take focus in other ways. Exactly one row may have the bit, or Tab
            // would stop at several rows on its way through the list.
            const bool tabbable = layout->row(s.id)->focusPolicy() & Qt::TabFocus;
            EXPECT_EQ(tabbable, s.id == c.anchor) << c.current.toStdString() << " row " << s.id.toStdString();
        }
    }
    // Tab from the title area reaches the anchor row first.
    layout->setCurrentId(QStringLiteral("b"));
    // Focus on the window itself makes the next Tab start ahead of the layout's own controls.
    window->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Tab);

    EXPECT_EQ(focusedId(layout), QStringLiteral("a"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), layout->closeButton()) << "Tab leaves the list after one row";
}

TEST_F(SettingsLayoutTest, ClickingReportsOtherSectionsOnly)
{
    layout->setCurrentId(QStringLiteral("a"));
    QvNavRow* current = layout->row(QStringLiteral("a"));
    QTest::mouseClick(current, Qt::LeftButton, {}, current->rect().center());
    EXPECT_TRUE(selected.isEmpty()) << "the current section reports nothing";
    QvNavRow* blocked = layout->row(QStringLiteral("b"));
    QTest::mouseClick(blocked, Qt::LeftButton, {}, blocked->rect().center());
    EXPECT_TRUE(selected.isEmpty()) << "a disabled section reports nothing";
    QvNavRow* data = layout->row(QStringLiteral("d"));
    QTest::mouseClick(data, Qt::LeftButton, {}, data->rect().center());
    EXPECT_EQ(selected, QStringList{QStringLiteral("d")});
    // A click is only a request: the layout reports the id and changes nothing itself. The owner
    // has to answer with setCurrentId, so until then the old row stays selected.
    EXPECT_EQ(layout->currentId(), QStringLiteral("a")) << "the owner decides the current section";
    EXPECT_TRUE(layout->row(QStringLiteral("a"))->isSelected());
    EXPECT_FALSE(layout->row(QStringLiteral("d"))->isSelected());
}

TEST_F(SettingsLayoutTest, EveryContentStartsAtTheTop)
{
    auto tallPage = [] {
        auto* page = new QWidget;
        page->setMinimumHeight(3000);
        return page;
    };
    layout->setContent(tallPage());
    QApplication::processEvents();
    QScrollBar* bar = layout->contentScrollArea()->verticalScrollBar();
    // Without a scroll range the value would be 0 whatever the layout did, and the final check
    // would prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    // Follows the order of a real change of section: the current id first, then its page. The same
    // scroll bar serves both pages, so the old offset would carry over if it were not reset.
    layout->setCurrentId(QStringLiteral("c"));
    layout->setContent(tallPage());
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(SettingsLayoutTest, TabIntoTheContentBringsTheFocusedControlIntoView)
{
    // A long page: a control at the top, a tall block, a control at the bottom.
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* top = new QvButton(QStringLiteral("Top"), [] {}, QvButtonKind::secondary, page);
    auto* filler = new QWidget(page);
    // Taller than the whole window, so the two buttons cannot be in view together and reaching
    // either from the other needs scrolling. A plain QWidget takes no focus, so Tab goes straight
    // from one button to the other.
    filler->setMinimumHeight(2000);
    auto* bottom = new QvButton(QStringLiteral("Bottom"), [] {}, QvButtonKind::secondary, page);
    column->addWidget(top);
    column->addWidget(filler);
    column->addWidget(bottom);
    layout->setContent(page);
    QApplication::processEvents();
    QScrollArea* area = layout->contentScrollArea();
    // True only when the whole control lies inside the viewport; one that is partly cut off does
    // not count.
    auto shown = [area](QWidget* w) {
        const QRect inViewport(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
        return area->viewport()->rect().contains(inViewport);
    };
    testing::setKeyboardNavigation(true);
    // From the close button Tab enters the page at its first control; on to the one far below.
    layout->closeButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(layout->closeButton(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), top);
    EXPECT_TRUE(shown(top));
    QTest::keyClick(top, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), bottom);
    EXPECT_TRUE(shown(bottom)) << "scrolled down to the bottom control";
    // Round again from the list to the close button and on to the top control, scrolled far away.
    layout->closeButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(layout->closeButton(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), top);
    EXPECT_TRUE(shown(top)) << "scrolled back up";
    testing::setKeyboardNavigation(false);
}

TEST_F(SettingsLayoutTest, KeptRowsKeepTheirFocusAndGoneRowsGo)
{
    layout->row(QStringLiteral("c"))->setFocus();
    QPointer<QvNavRow> c = layout->row(QStringLiteral("c"));
    QPointer<QvNavRow> d = layout->row(QStringLiteral("d"));
    std::vector<QvSettingsSection> fewer = fourSections();
    fewer.pop_back();
    fewer[2].label = QStringLiteral("Clock and time");
    ASSERT_TRUE(c->hasFocus());
    // Rows are matched by id: the clock keeps its widget and focus and takes the new label, while
    // the row of the data section is dropped. Building all rows anew would lose the keyboard
    // position on every update.
    layout->setSections(fewer);
    QApplication::processEvents();
    EXPECT_EQ(layout->row(QStringLiteral("c")), c.data());
    EXPECT_TRUE(c->hasFocus());
    // The dropped row is released through deferred deletion, which processEvents alone does not
    // carry out here; without this flush the pointer to it would not be null yet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(c->section().label, QStringLiteral("Clock and time"));
    EXPECT_EQ(layout->row(QStringLiteral("d")), nullptr);
    EXPECT_TRUE(d.isNull()) << "the row of a section no longer listed is released";
}

TEST_F(SettingsLayoutTest, SectionRowsScrollIntoView)
{
    std::vector<QvSettingsSection> many;
    for (int i = 0; i < 40; ++i)
        many.push_back({QStringLiteral("s%1").arg(i), QStringLiteral("Section %1").arg(i), OvIcons::calendar});
    layout->setSections(many);
    layout->setCurrentId(QStringLiteral("s0"));
    QApplication::processEvents();
    QScrollBar* bar = layout->sectionScrollArea()->verticalScrollBar();
    // Forty rows must overflow the list, or each row would be in view from the start.
    ASSERT_GT(bar->maximum(), 0);
    auto visible = [&](const QString& id) {
        QWidget* viewport = layout->sectionScrollArea()->viewport();
        const QRect box(layout->row(id)->mapTo(viewport, QPoint(0, 0)), layout->row(id)->size());
        return viewport->rect().contains(box);
    };
    EXPECT_FALSE(visible(QStringLiteral("s39")));
    key(Qt::Key_End);
    QApplication::processEvents();
    EXPECT_TRUE(visible(QStringLiteral("s39")));
    EXPECT_GT(bar->value(), 0);
    key(Qt::Key_Up);
    QApplication::processEvents();
    // The row above the last is already in view after End, so Up should leave the offset alone.
    // The value is kept because Home then takes it back to 0.
    const int afterUp = bar->value();
    EXPECT_TRUE(visible(QStringLiteral("s38")));
    key(Qt::Key_Home);
    QApplication::processEvents();
    EXPECT_TRUE(visible(QStringLiteral("s0")));
    EXPECT_EQ(bar->value(), 0);
    EXPECT_GT(afterUp, 0) << "a row already in view does not scroll";
}

TEST(SettingsFramePictures, FrameWithLayout)
{
    testing::writeScenes(QStringLiteral("settings-frame"), {760, 560}, [](QWidget* window) {
        auto* frame = new QvSettingsDialog(QStringLiteral("Settings"), {880, 600}, window);
        // There is no overlay layer here to place the frame, so the scene does it by hand: 760 -
        // 48 = 712 by 560 - 48 = 512, starting at 24, 24.
        frame->setGeometry(QRect(QPoint(24, 24), QvSettingsDialog::frameSize({880, 600}, window->size())));
        auto* layout = new QvSettingsLayout;
        // The layout fills the frame up to its edges, so it is given the frame's radius to keep
        // both sets of corners alike.
        layout->setCornerRadius(QvSettingsDialog::style().radius);
        layout->setTitle(QStringLiteral("Settings"));
        layout->setSections(fourSections());
        layout->setCurrentId(QStringLiteral("c"));
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new OvText(QStringLiteral("Choose how Orvanta shows times and where the week starts."),
                                     textStyle12Muted, OvTextOverflow::wrap));
        layout->setContent(page);
        auto* footer = new QLabel(QStringLiteral("Footer"));
        layout->setFooter(footer);
        frame->setContent(layout);
        frame->show();
    });
}

} // namespace
} // namespace orvanta
