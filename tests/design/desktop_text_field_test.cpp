// The desktop text field and the search field: outlines with errors and in high contrast, the
// obscured field's one line, keyboards and Enter, the controller both ways, growing lines, the
// error line as a live region, the search field's suffix, Escape and its controller's lifetime;
// pictures of both in every theme.
#include "design/controls/qv_icon_button.h"
#include "design/interaction/qv_live_region.h"
#include "design/fields/qv_search_field.h"
#include "design/interaction/qv_shortcut_label.h"
#include "design/fields/qv_text_field.h"
#include "tests/design/kit_pictures.h"
#include "tests/design/kit_test_support.h"
#include "tests/design/test_printers.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace orvanta::testing;

// Drives text and search fields with real key events and reads back the text, the editor, the
// outline, the accessible names and the callbacks. The fixture makes a window for each test;
// field() and search() build a control in it, and place() sizes it, shows it and runs the events,
// so a test gets a control ready for typing. Callbacks go as plain strings into one log shared by
// all fields of a test, which keeps their order but not which field spoke; tests therefore compare
// the last entry, or clear the log first. SearchFieldTest reuses all this and adds only its own
// builder.
class DesktopTextFieldTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture for each test, so window and log start fresh. The window has
    // to exist before field() is called, as it becomes the parent.
    void SetUp() override { window = themedWindow(kitThemes()[0], {420, 320}); }

    // Hands back the same pointer it was given; the parent window still owns the field. With the
    // default top several fields lie over each other, which does no harm because these tests send
    // keys to a chosen editor and do not click at positions.
    template <class F>
    F* place(F* field, int top = 20)
    {
        // The height is taken once. A field that grows later, for example by an error line, has to
        // be resized by the test.
        field->setGeometry(20, top, 300, field->sizeHint().height());
        field->show();
        QApplication::processEvents();
        return field;
    }

    QvTextField* field(QvTextFieldOptions options = {})
    {
        // A test's own callback is kept; the logging one only fills the gap.
        if (!options.onChanged)
            options.onChanged = [this](const QString& t) { log.push_back("changed " + t.toStdString()); };
        if (!options.onSubmitted)
            options.onSubmitted = [this](const QString& t) { log.push_back("submitted " + t.toStdString()); };
        return place(new QvTextField(std::move(options), window.get()));
    }

    std::unique_ptr<QWidget> window;
    std::vector<std::string> log;
};

// Checks the plain function without any widget, so each combination of flags can be stated
// directly.
TEST(TextFieldBorderTest, OutlineByErrorFocusContrastAndEnabled)
{
    const OvThemeTokens& light = *OvThemeTokens::defaultLight();
    const OvThemeTokens& contrast = *OvThemeTokens::highContrastSet();
    struct Case {
        const OvThemeTokens* tokens;
        bool error, focused, enabled;
        OvColor color;
        double width;
    };
    // Focus decides first and gives width 2, then an error gives 1.5, otherwise it is 1. A
    // disabled field goes back to 1 even with an error and halves the alpha of the colour it would
    // have had.
    const Case cases[] = {
        {&light, false, false, true, light.controlOutline, 1},
        {&light, true, false, true, light.textPrimary, 1.5},   // an error thickens and darkens the rest
        {&light, true, true, true, light.accent, 2},           // focus wins over the error
        {&light, false, true, true, light.accent, 2},
        {&light, false, false, false, withAlpha(light.controlOutline, light.controlOutline.a * 0.5), 1},
        {&light, true, false, false, withAlpha(light.textPrimary, 0.5), 1},
        {&contrast, false, false, true, contrast.textPrimary, 1},
        {&contrast, false, true, true, contrast.textPrimary, 2}, // no accent ring in high contrast
        {&contrast, true, false, true, contrast.textPrimary, 1.5},
    };
    for (const Case& c : cases) {
        const QvTextFieldBorder b = qvTextFieldBorder(*c.tokens, c.error, c.focused, c.enabled);
        // The flags are printed with a failure because the loop runs one line for all the cases.
        EXPECT_EQ(b.color, c.color) << c.error << c.focused << c.enabled << c.tokens->highContrast;
        EXPECT_EQ(b.width, c.width) << c.error << c.focused << c.enabled << c.tokens->highContrast;
    }
    EXPECT_NE(light.controlOutline, light.textPrimary) << "the table above would not tell the two apart";
}

TEST_F(DesktopTextFieldTest, TheDrawnOutlineFollowsErrorAndFocus)
{
    // Without animations the new outline is there at once; otherwise a grab right after a change
    // could catch a colour between the old and the new.
    setPlatformAnimationsDisabled(true);
    const OvThemeTokens& t = *kitThemes()[0].tokens;
    QvTextField* f = field({.placeholder = QStringLiteral("Title")});
    auto edgeColour = [&] {
        // Taken at double scale in the middle of the top edge, away from the corners. A depth of a
        // quarter pixel lies within even the 1 px outline.
        const QImage image = grabControl(f->box(), 2.0);
        return pixelAt(image, QPointF(f->box()->width() / 2.0, 0.25));
    };
    // The tolerance of 12 allows for the edge being blended with what lies next to it.
    EXPECT_TRUE(sameColor(edgeColour(), t.controlOutline.toQColor().rgb(), 12));
    f->setErrorText(QStringLiteral("Give the event a title"));
    // The reported border and the painted pixel are both checked, since a right value with no
    // repaint would still look wrong.
    EXPECT_EQ(f->border(), (QvTextFieldBorder{t.textPrimary, 1.5}));
    EXPECT_TRUE(sameColor(edgeColour(), t.textPrimary.toQColor().rgb(), 12));
    f->focusEditor();
    // Lets the focus change be handled before the state is read.
    QApplication::processEvents();
    ASSERT_TRUE(f->hasEditorFocus());
    EXPECT_EQ(f->border(), (QvTextFieldBorder{t.accent, 2}));
    EXPECT_TRUE(sameColor(edgeColour(), t.accent.toQColor().rgb(), 12));
    setPlatformAnimationsDisabled(false);
}

TEST_F(DesktopTextFieldTest, AnObscuredFieldHasOneLineOfBulletsWhateverItsMaximum)
{
    // Five lines are asked for on purpose: obscuring has to win, as the maximum of 1 below shows.
    QvTextField* secret = field({.obscure = true, .maxLines = 5, .semanticLabel = QStringLiteral("API key")});
    QvTextField* oneLine = field({});
    EXPECT_TRUE(secret->isSingleLine());
    EXPECT_EQ(secret->maxLines(), 1);
    // The cast yields null for a QPlainTextEdit, the editor of fields with several lines, so it
    // doubles as a check of the editor's type.
    auto* edit = qobject_cast<QLineEdit*>(secret->editor());
    ASSERT_NE(edit, nullptr) << "a one-line editor";
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    // U+2022 is the bullet. The editor's own style is asked, because the character comes from the
    // style and could differ between platforms.
    EXPECT_EQ(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit), 0x2022);
    EXPECT_TRUE(edit->inputMethodHints().testFlag(Qt::ImhSensitiveData));
    // These hints ask input methods not to store the secret or offer it as a suggestion.
    EXPECT_TRUE(edit->inputMethodHints().testFlag(Qt::ImhNoPredictiveText));
    EXPECT_EQ(secret->sizeHint().height(), oneLine->sizeHint().height());
    // Enter submits instead of starting a second line.
    secret->focusEditor();
    QTest::keyClicks(edit, QStringLiteral("sk-1"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), QStringLiteral("sk-1"));
    EXPECT_EQ(log.back(), "submitted sk-1");
}

TEST_F(DesktopTextFieldTest, KeyboardTypeAndEnterByLines)
{
    QvTextField* one = field({});
    // Only the number of lines is given; the multiline keyboard follows from it. The e-mail field
    // shows that an explicit type is kept.
    QvTextField* three = field({.maxLines = 3});
    QvTextField* email = field({.keyboardType = QvKeyboardType::emailAddress});
    EXPECT_EQ(one->keyboardType(), QvKeyboardType::text);
    EXPECT_FALSE(one->editor()->inputMethodHints().testFlag(Qt::ImhMultiLine));
    EXPECT_EQ(three->keyboardType(), QvKeyboardType::multiline);
    EXPECT_TRUE(three->editor()->inputMethodHints().testFlag(Qt::ImhMultiLine));
    EXPECT_EQ(email->keyboardType(), QvKeyboardType::emailAddress);
    EXPECT_TRUE(email->editor()->inputMethodHints().testFlag(Qt::ImhEmailCharactersOnly));

    // A field of several lines takes Enter as a new line; one that asks for "done" submits.
    auto* plain = qobject_cast<QPlainTextEdit*>(three->editor());
    ASSERT_NE(plain, nullptr);
    three->focusEditor();
    QTest::keyClicks(plain, QStringLiteral("a"));
    QTest::keyClick(plain, Qt::Key_Return);
    QTest::keyClicks(plain, QStringLiteral("b"));
    EXPECT_EQ(three->text(), QStringLiteral("a\nb"));
    // The log does hold "changed" entries from the typing, so only the absence of a submit is
    // checked.
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("submitted"); }));
    QvTextField* notes = field({.textInputAction = QvTextInputAction::done, .maxLines = 3});
    notes->focusEditor();
    QTest::keyClicks(notes->editor(), QStringLiteral("x"));
    QTest::keyClick(notes->editor(), Qt::Key_Return);
    // The text is still "x" and not "x" with a line break: Enter was used up by the submit.
    EXPECT_EQ(notes->text(), QStringLiteral("x"));
    EXPECT_EQ(log.back(), "submitted x");

    // "next" submits and moves on to the next control.
    QvTextField* first = field({.textInputAction = QvTextInputAction::next});
    // Created right after the first, because Qt's default tab order follows the order of creation
    // and "next" is expected to land here.
    QvTextField* second = field({});
    first->focusEditor();
    QApplication::processEvents();
    QTest::keyClick(first->editor(), Qt::Key_Return);
    QApplication::processEvents();
    // An empty text is submitted too; nothing follows the prefix.
    EXPECT_EQ(log.back(), "submitted ");
    EXPECT_TRUE(second->hasEditorFocus());
}

TEST_F(DesktopTextFieldTest, TheControllerCarriesTheTextBothWays)
{
    // Belongs to the test, not to the field, and outlives it.
    QvTextController controller(QStringLiteral("Dentist"));
    QvTextField* f = field({.controller = &controller});
    auto* edit = qobject_cast<QLineEdit*>(f->editor());
    EXPECT_EQ(edit->text(), QStringLiteral("Dentist"));
    // What the owner sets is shown and not reported as typed.
    controller.setText(QStringLiteral("Dentist 15:00"));
    EXPECT_EQ(edit->text(), QStringLiteral("Dentist 15:00"));
    // If a text set by the owner came back through onChanged, an owner who writes to the
    // controller from that callback could go round in circles.
    EXPECT_TRUE(log.empty());
    // What the user types reaches the controller and onChanged, at once.
    f->focusEditor();
    // Puts the cursor at the end without selecting, so the typed character is appended and
    // replaces nothing.
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral("!"));
    EXPECT_EQ(controller.text(), QStringLiteral("Dentist 15:00!"));
    // Exactly one entry: the change must not be reported a second time on its way through the
    // controller.
    EXPECT_EQ(log, (std::vector<std::string>{"changed Dentist 15:00!"}));
    // The field is gone; the owner's controller lives on.
    delete f;
    // Would run into freed memory if the field had left a connection behind.
    controller.setText(QStringLiteral("after"));
    EXPECT_EQ(controller.text(), QStringLiteral("after"));
}

TEST_F(DesktopTextFieldTest, LengthLimitAndFormattersHoldInBothEditors)
{
    QvTextField* one = field({.maxLength = 5});
    one->focusEditor();
    QTest::keyClicks(one->editor(), QStringLiteral("abcdefgh"));
    EXPECT_EQ(one->text(), QStringLiteral("abcde"));

    // The line break has to be among the allowed characters, or the filter would take Enter away
    // from a field of several lines.
    QvTextField* many = field({.inputFormatters = {ovAllowCharacters(QStringLiteral("[a-z\\n]"))}, .maxLength = 4,
                               .maxLines = 4});
    many->focusEditor();
    QTest::keyClicks(many->editor(), QStringLiteral("a1b"));
    // The digit is dropped and the letters around it stay.
    EXPECT_EQ(many->text(), QStringLiteral("ab"));
    QTest::keyClicks(many->editor(), QStringLiteral("cdef"));
    // Two characters are there and the limit is 4, so "c" and "d" still fit while "e" and "f" are
    // refused.
    EXPECT_EQ(many->text(), QStringLiteral("abcd"));
    // The editor's document has to agree with the field's text; a limit applied to one alone would
    // let them drift apart.
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(many->editor())->toPlainText(), QStringLiteral("abcd"));

    // A cut never keeps half of a character written with two code units.
    const QString smile = QStringLiteral("😀");
    const OvInputFormatter three = ovLengthLimit(3);
    // The emoji takes two UTF-16 units, so the text has four. A cut at 3 would fall inside the
    // pair and therefore moves back to 2, leaving "ab".
    EXPECT_EQ(three(QString(), QStringLiteral("ab") + smile), std::optional<QString>(QStringLiteral("ab")));
    // One unit plus the pair make exactly 3, so the emoji stays whole and only the "b" goes.
    EXPECT_EQ(three(QString(), QStringLiteral("a") + smile + QStringLiteral("b")),
              std::optional<QString>(QStringLiteral("a") + smile));
}

// Heights are compared with each other and not with fixed numbers, as they depend on the font.
TEST_F(DesktopTextFieldTest, SeveralLinesGrowFromTheMinimumToTheMaximumThenScroll)
{
    QvTextField* notes = field({.maxLines = 4, .minLines = 2});
    // The empty field already has the height of its two minimum lines.
    const int twoLines = notes->box()->height();
    EXPECT_GE(twoLines, 32);
    notes->setText(QStringLiteral("1\n2\n3"));
    QApplication::processEvents();
    const int threeLines = notes->box()->height();
    EXPECT_GT(threeLines, twoLines);
    notes->setText(QStringLiteral("1\n2\n3\n4\n5\n6\n7"));
    QApplication::processEvents();
    // Seven lines are past the maximum of four. The ten lines below must give the same height,
    // which shows growth has stopped.
    const int capped = notes->box()->height();
    EXPECT_GT(capped, threeLines);
    notes->setText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10"));
    QApplication::processEvents();
    EXPECT_EQ(notes->box()->height(), capped) << "four lines at most";
    notes->setText({});
    QApplication::processEvents();
    // The field shrinks as well, back to the minimum and no lower.
    EXPECT_EQ(notes->box()->height(), twoLines);
    // A one-line field is never lower than 32.
    EXPECT_GE(field({})->box()->height(), 32);
}

TEST_F(DesktopTextFieldTest, TheErrorLineComesAndGoesAndIsAnnounced)
{
    // Made before the field so that no announcement is missed; the counts below are totals.
    LiveAnnouncementLog announced;
    QvTextField* f = field({.placeholder = QStringLiteral("Title")});
    EXPECT_EQ(f->errorLine(), nullptr);
    EXPECT_EQ(f->editor()->accessibleName(), QStringLiteral("Title")) << "the placeholder names it without a label";
    f->setSemanticLabel(QStringLiteral("Event title"));
    EXPECT_EQ(f->editor()->accessibleName(), QStringLiteral("Event title"));
    f->focusEditor();
    QTest::keyClicks(f->editor(), QStringLiteral("abc"));
    // Kept as the height without an error, to be compared both when the line appears and after it
    // has gone.
    const int fieldHeight = f->sizeHint().height();

    f->setErrorText(QStringLiteral("The title is too long"));
    f->resize(f->width(), f->sizeHint().height()); // what the owner's layout does
    QApplication::processEvents();
    QWidget* line = f->errorLine();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(qvIsLiveRegion(line));
    // The gap alone adds 4, so anything above that is the line of text itself.
    EXPECT_GT(f->sizeHint().height(), fieldHeight + 4);
    EXPECT_EQ(line->y(), f->box()->geometry().bottom() + 1 + 4);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(line);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::AlertMessage);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("The title is too long"));
    EXPECT_EQ(announced.count(line), 1) << "announced when it shows";
    f->setErrorText(QStringLiteral("Too long by 3 characters"));
    // The same widget is counted again: a change of text reuses the line, and the total rises from
    // 1 to 2.
    EXPECT_EQ(announced.count(line), 2) << "announced when it changes";
    // Assertive messages may interrupt what is being read, which suits an error that appears while
    // the user types.
    EXPECT_EQ(qvLiveness(line), QvLiveness::assertive);
    EXPECT_EQ(f->editor()->accessibleName(), QStringLiteral("Event title")) << "still one label";

    f->setErrorText(std::nullopt);
    QApplication::processEvents();
    // Null means the line no longer exists, so a pointer taken earlier must not be used after
    // this.
    EXPECT_EQ(f->errorLine(), nullptr);
    EXPECT_EQ(f->text(), QStringLiteral("abc"));
    // Text and focus survive, so showing and removing the error must not rebuild the editor under
    // the user's hands.
    EXPECT_TRUE(f->hasEditorFocus());
    // Back to the focus outline, not the 1.5 of an error.
    EXPECT_EQ(f->border().width, 2);
    EXPECT_EQ(f->sizeHint().height(), fieldHeight);
}

TEST_F(DesktopTextFieldTest, AutofocusTakesTheFocusAfterTheFirstFrame)
{
    // Nothing asks for the focus here; the option alone has to bring it once the events have run.
    QvTextField* f = field({.autofocus = true});
    QApplication::processEvents();
    EXPECT_TRUE(f->hasEditorFocus());
}

// ---------------------------------------------------------------------------------------------

class SearchFieldTest : public DesktopTextFieldTest {
protected:
    // Without a parent the field goes into the fixture's window. A different parent is needed to
    // watch the keys the field lets through.
    QvSearchField* search(QvSearchFieldOptions options = {}, QWidget* parent = nullptr)
    {
        // Unlike in field(), a callback passed in the options is replaced here.
        options.onChanged = [this](const QString& t) { log.push_back("changed " + t.toStdString()); };
        return place(new QvSearchField(std::move(options), parent ? parent : window.get()));
    }
};

TEST_F(SearchFieldTest, TheSuffixFollowsTheTextWhoeverChangesIt)
{
    QvTextController controller;
    QvSearchField* s = search({.controller = &controller, .placeholder = QStringLiteral("Search"),
                               .shortcut = shortcutPair(Qt::Key_F)});
    EXPECT_EQ(s->textField()->leadingIcon(), OvIcons::search);
    ASSERT_NE(s->shortcutLabel(), nullptr);
    EXPECT_EQ(s->shortcutLabel()->text(), QStringLiteral("Ctrl+F"));
    // Shortcut label and clear button share one place. The getters are called anew after each
    // change because the widget for the other state is gone.
    EXPECT_EQ(s->clearButton(), nullptr);
    controller.setText(QStringLiteral("dent"));
    // No events are run in between, so the suffix has to change within setText itself.
    ASSERT_NE(s->clearButton(), nullptr) << "an owner's text shows the clear button too";
    EXPECT_EQ(s->shortcutLabel(), nullptr);
    EXPECT_EQ(s->clearButton()->tooltip(), QStringLiteral("Clear"));
    EXPECT_EQ(s->clearButton()->boxSize(), 24);
    s->clearButton()->activate();
    EXPECT_EQ(controller.text(), QString());
    // Clearing by the button counts as a change by the user and is reported, while the owner's
    // "dent" before it was not.
    EXPECT_EQ(log, (std::vector<std::string>{"changed "}));
    EXPECT_NE(s->shortcutLabel(), nullptr);

    // Without a shortcut an empty field shows nothing after the text.
    QvSearchField* plain = search({.placeholder = QStringLiteral("Filter shortcuts")}, nullptr);
    EXPECT_EQ(plain->textField()->trailing(), nullptr);
    plain->textField()->focusEditor();
    QTest::keyClicks(plain->editor(), QStringLiteral("n"));
    EXPECT_NE(plain->clearButton(), nullptr);
    EXPECT_EQ(plain->editor()->accessibleName(), QStringLiteral("Filter shortcuts"));
}

TEST_F(SearchFieldTest, EscapeClearsATextAndLeavesAnEmptyFieldToItsParent)
{
    // Qt passes a key event on to the parent when the child ignores it. This parent counts the
    // Escapes that arrive and, by not calling the base class, stops them here.
    struct EscapeCatcher : QWidget {
        int escapes = 0;
        using QWidget::QWidget;
        void keyPressEvent(QKeyEvent* e) override
        {
            if (e->key() == Qt::Key_Escape)
                ++escapes;
        }
    };
    auto* holder = new EscapeCatcher(window.get());
    holder->setGeometry(window->rect());
    holder->show();
    QvSearchField* s = search({.placeholder = QStringLiteral("Filter")}, holder);
    s->textField()->focusEditor();
    QTest::keyClicks(s->editor(), QStringLiteral("new"));
    // Drops the three entries from typing, so that the list below holds only what Escape did.
    log.clear();
    QTest::keyClick(s->editor(), Qt::Key_Escape);
    EXPECT_EQ(s->text(), QString());
    EXPECT_EQ(holder->escapes, 0) << "the first Escape only clears";
    // Escape reports the empty text just as the clear button does.
    EXPECT_EQ(log, (std::vector<std::string>{"changed "}));
    QTest::keyClick(s->editor(), Qt::Key_Escape);
    EXPECT_EQ(holder->escapes, 1) << "the second reaches the enclosing control";
}

TEST_F(SearchFieldTest, AnOwnControllerGoesWithTheFieldAGivenOneStays)
{
    QvSearchField* own = search({});
    // A QPointer turns null when its object is deleted, so it can be checked safely after the
    // field is gone.
    QPointer<QvTextController> ownController = own->controller();
    // The parent decides the lifetime: as a child of the inner text field the controller is
    // deleted along with it.
    EXPECT_EQ(ownController->parent(), own->textField());
    delete own;
    EXPECT_TRUE(ownController.isNull());

    auto given = std::make_unique<QvTextController>();
    QvSearchField* borrowing = search({.controller = given.get()});
    delete borrowing;
    given->setText(QStringLiteral("still here")); // reaches no deleted field
    EXPECT_EQ(given->text(), QStringLiteral("still here"));

    // An owner's controller that goes first leaves the field working with the text it had.
    auto shortLived = std::make_unique<QvTextController>(QStringLiteral("dentist"));
    QvSearchField* outliving = search({.controller = shortLived.get()});
    // Deletes the controller while the field still shows its text.
    shortLived.reset();
    EXPECT_EQ(outliving->text(), QStringLiteral("dentist"));
    ASSERT_NE(outliving->clearButton(), nullptr);
    // Clearing has to work without the old controller, and the suffix has to follow the text as
    // before.
    outliving->clearButton()->activate();
    EXPECT_EQ(outliving->text(), QString());
    EXPECT_EQ(outliving->clearButton(), nullptr);
}

TEST(DesktopTextFieldPictures, FieldsInEveryTheme)
{
    writeScenes(QStringLiteral("text-fields"), {360, 470}, [](QWidget* window) {
        auto* column = new QVBoxLayout(window);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        column->addWidget(new QvTextField({.placeholder = QStringLiteral("Title")}));
        auto* filled = new QvTextField({.placeholder = QStringLiteral("Location")});
        filled->setText(QStringLiteral("Dentist, Main Street 4"));
        column->addWidget(filled);
        // Only built here; it can take the focus once the window is shown, so that is done at the
        // end.
        auto* focused = new QvTextField({.placeholder = QStringLiteral("Focused")});
        column->addWidget(focused);
        // The error is given at construction, the other way in besides setErrorText.
        auto* error = new QvTextField(
            {.placeholder = QStringLiteral("E-mail"), .errorText = QStringLiteral("This is not the account's e-mail address")});
        error->setText(QStringLiteral("someone@example"));
        column->addWidget(error);
        auto* disabled = new QvTextField({.placeholder = QStringLiteral("Disabled")});
        disabled->setEnabled(false);
        column->addWidget(disabled);
        auto* secret = new QvTextField({.obscure = true});
        secret->setText(QStringLiteral("sk-secret"));
        column->addWidget(secret);
        auto* notes = new QvTextField({.placeholder = QStringLiteral("Notes"), .maxLines = 4, .minLines = 2});
        notes->setText(QStringLiteral("Bring the insurance card\nAsk about the next check-up"));
        column->addWidget(notes);
        // The two search fields show both suffixes: the shortcut while empty, the clear button
        // with text.
        column->addWidget(new QvSearchField({.placeholder = QStringLiteral("Search"), .shortcut = shortcutPair(Qt::Key_F)}));
        auto* typed = new QvSearchField({.placeholder = QStringLiteral("Search")});
        typed->controller()->setText(QStringLiteral("dentist"));
        column->addWidget(typed);
        // The stretch takes up the spare height, so the fields keep their own.
        column->addStretch();
        window->show();
        // The window has to be shown and laid out before a field in it can take the focus.
        QApplication::processEvents();
        setKeyboardNavigation(true);
        focused->focusEditor();
        QApplication::processEvents();
    });
}

} // namespace
} // namespace orvanta
