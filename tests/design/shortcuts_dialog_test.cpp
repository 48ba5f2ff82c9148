// The shortcuts dialog: the filter (spaces, capitals, nothing found), the rows with their key
// caps and one node each, Escape that first clears the filter and then closes the dialog, and
// its pictures.
#include "design/controls/ov_text.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/fields/qv_search_field.h"
#include "design/lists/qv_section_header.h"
#include "design/overlays/qv_shortcuts_dialog.h"
#include "tests/design/kit_pictures.h"
#include "tests/design/kit_test_support.h"
#include "tests/design/test_printers.h"

#include <QAccessible>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace orvanta::testing;

// Runs the event loop until a dialog that was opened, filtered or closed has reached its final
// state, and the tests call it after each such step. They first check the pure filter on a fixed
// set of sections, then drive the real dialog through the keyboard in a themed window. The fixture
// opens it as a coroutine task and finds it through the window's overlay layer. The same sections
// feed all of these, so the expected row counts come from one list.
void settle()
{
    // One round can post new events or deletions, so several are run.
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        // processEvents does not by itself carry out deleteLater calls made at this level, so
        // deferred deletions are sent explicitly. Without this a closed dialog could still be
        // found.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Two sections with five entries, the numbers the dialog tests count on. "New event" and "Delete
// Event" differ in case on purpose, so a filter that compared case would lose one of them.
QList<ShortcutSection> sections()
{
    return {
        {QStringLiteral("Navigation"),
         {{QStringLiteral("Go to today"), shortcutPair(Qt::Key_T)},
          {QStringLiteral("Next period"), shortcutPair(Qt::Key_Right)},
          {QStringLiteral("Previous period"), shortcutPair(Qt::Key_Left)}}},
        {QStringLiteral("Events"),
         {{QStringLiteral("New event"), shortcutPair(Qt::Key_N)},
          {QStringLiteral("Delete Event"), shortcutPair(Qt::Key_Backspace)}}},
    };
}

// Flattens sections into one list, each title marked with a colon, so a single comparison covers
// order, grouping and any section left without entries.
QStringList labels(const QList<ShortcutSection>& shown)
{
    QStringList out;
    for (const ShortcutSection& s : shown) {
        out << s.title + QLatin1Char(':');
        for (const ShortcutEntry& e : s.entries)
            out << e.label;
    }
    return out;
}

TEST(ShortcutsFilterTest, TrimmedAnyCaseSectionsKeepTheirOrder)
{
    const QStringList all = labels(sections());
    EXPECT_EQ(labels(filterShortcutSections(sections(), QString())), all);
    EXPECT_EQ(labels(filterShortcutSections(sections(), QStringLiteral("   "))), all) << "only spaces: everything";
    EXPECT_EQ(labels(filterShortcutSections(sections(), QStringLiteral("EVENT"))),
              (QStringList{QStringLiteral("Events:"), QStringLiteral("New event"), QStringLiteral("Delete Event")}));
    // The outer spaces are trimmed before matching; kept, they would rule out both labels, as
    // "period" ends each of them.
    EXPECT_EQ(labels(filterShortcutSections(sections(), QStringLiteral(" period "))),
              (QStringList{QStringLiteral("Navigation:"), QStringLiteral("Next period"), QStringLiteral("Previous period")}));
    EXPECT_EQ(labels(filterShortcutSections(sections(), QStringLiteral("o"))),
              (QStringList{QStringLiteral("Navigation:"), QStringLiteral("Go to today"), QStringLiteral("Next period"),
                           QStringLiteral("Previous period")}))
        << "a section without a match is left out";
    // No match gives an empty list, not sections without entries.
    EXPECT_TRUE(filterShortcutSections(sections(), QStringLiteral("zzz")).isEmpty());
}

class ShortcutsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = themedWindow(kitThemes()[0], {1000, 700});
        behind = new QLineEdit(window.get());
        behind->setGeometry(10, 10, 200, 30);
        behind->show();
        // Focus starts on a field outside the dialog, so the tests can see it return there after
        // closing.
        behind->setFocus();
        settle();
    }
    // Presents the dialog and returns it, or null if no overlay entry appeared, which is why
    // callers assert on the result first. The task stays in the fixture so a test can ask whether
    // it has finished; a second call replaces it.
    QvShortcutsDialog* open()
    {
        task.emplace(showShortcutsDialog(window.get(), sections()));
        settle();
        QvOverlayLayer* layer = QvOverlayLayer::existing(window.get());
        if (!layer || layer->entries().isEmpty())
            return nullptr;
        return layer->entries().last()->findChild<QvShortcutsDialog*>();
    }
    // A layer may outlive its last entry, so an empty layer counts as closed just like a missing
    // one.
    bool isOpen() const
    {
        QvOverlayLayer* layer = QvOverlayLayer::existing(window.get());
        return layer && !layer->entries().isEmpty();
    }

    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt parenting.
    QLineEdit* behind = nullptr;
    std::optional<QCoro::Task<void>> task;
};

TEST_F(ShortcutsDialogTest, OpensMediumWithAFocusedEmptyFilterAndEveryEntry)
{
    QvShortcutsDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Keyboard Shortcuts"));
    EXPECT_EQ(dialog->dialogSize(), QvDialogSize::medium);
    EXPECT_NE(dialog->closeButton(), nullptr);
    EXPECT_TRUE(dialog->actionButtons().isEmpty());
    EXPECT_EQ(dialog->filterText(), QString());
    EXPECT_TRUE(dialog->filterField()->textField()->hasEditorFocus()) << "the filter has the focus";
    EXPECT_EQ(dialog->filterField()->editor()->accessibleName(), QStringLiteral("Filter shortcuts"));
    const auto rows = dialog->shownRows();
    // Asserted, not just expected, because the lines below index into the rows.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(dialog->findChildren<QvSectionHeader*>().size(), 2);
    EXPECT_EQ(rows[0]->height(), 28);
    // The row shows the non-Apple activator here, so this text holds where the dialog picks that
    // side.
    EXPECT_EQ(rows[0]->keysText(), QStringLiteral("Ctrl+T"));
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(rows[0]);
    // The name joins label and keys, so a screen reader gets both from one node.
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Go to today, Ctrl+T"));
    EXPECT_EQ(node->childCount(), 0) << "one node for the whole row";
    // The key cap ends 8 px from the row's end.
    EXPECT_NEAR(rows[0]->keyCapRect().right(), rows[0]->width() - 8, 0.01);
    EXPECT_EQ(dialog->nothingFound(), nullptr);
}

TEST_F(ShortcutsDialogTest, TypingFiltersAndNothingFoundKeepsTheSize)
{
    QvShortcutsDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // Taken before any filtering, to compare once the list has become empty.
    const int width = dialog->width();
    QWidget* editor = dialog->filterField()->editor();
    QTest::keyClicks(editor, QStringLiteral("EVENT"));
    settle();
    ASSERT_EQ(dialog->shownRows().size(), 2);
    EXPECT_EQ(dialog->shownRows()[1]->entry().label, QStringLiteral("Delete Event"));
    // Typed after the first word, so the filter is now "EVENTxyz", which no label contains.
    QTest::keyClicks(editor, QStringLiteral("xyz"));
    settle();
    EXPECT_TRUE(dialog->shownRows().isEmpty());
    ASSERT_NE(dialog->nothingFound(), nullptr);
    EXPECT_EQ(dialog->nothingFound()->text(), QStringLiteral("Nothing found"));
    EXPECT_TRUE(dialog->filterField()->isVisible()) << "the filter stays";
    EXPECT_EQ(dialog->width(), width) << "the dialog keeps its size class";
}

TEST_F(ShortcutsDialogTest, EscapeClearsAFilterFirstAndClosesOnTheSecond)
{
    QvShortcutsDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    QWidget* editor = dialog->filterField()->editor();
    // Matches "Next period" alone, leaving one of the five rows.
    QTest::keyClicks(editor, QStringLiteral("next"));
    settle();
    EXPECT_EQ(dialog->shownRows().size(), 1);
    // Sent to the editor because it holds the focus; the key must be used up there and not reach
    // the dialog as a request to close.
    QTest::keyClick(editor, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(isOpen()) << "the first Escape only clears the filter";
    EXPECT_EQ(dialog->filterText(), QString());
    EXPECT_EQ(dialog->shownRows().size(), 5);
    QTest::keyClick(editor, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(isOpen());
    // The coroutine ends with the dialog, so code awaiting it resumes after a close by Escape.
    EXPECT_TRUE(task->isReady());
    EXPECT_TRUE(behind->hasFocus()) << "the focus goes back";

    // Opened again, the filter starts empty.
    QvShortcutsDialog* again = open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->filterText(), QString());
    EXPECT_EQ(again->shownRows().size(), 5);
    // Closing from code must empty the layer as Escape does.
    again->closeDialog();
    settle();
    EXPECT_FALSE(isOpen());
}

TEST(ShortcutsDialogPictures, DialogInEveryTheme)
{
    // The dialog is presented directly, without the task, since the pictures need only its look.
    writeScenes(QStringLiteral("shortcuts-dialog"), {760, 560}, [](QWidget* window) {
        auto* dialog = new QvShortcutsDialog(sections(), window);
        presentQvDialog(window, dialog);
        settle();
    });
    writeScenes(QStringLiteral("shortcuts-dialog-nothing-found"), {760, 360}, [](QWidget* window) {
        auto* dialog = new QvShortcutsDialog(sections(), window);
        presentQvDialog(window, dialog);
        // The dialog is settled before typing so that the keys reach a filter field that is
        // already in place.
        settle();
        QTest::keyClicks(dialog->filterField()->editor(), QStringLiteral("zzz"));
        settle();
    });
}

} // namespace
} // namespace orvanta
