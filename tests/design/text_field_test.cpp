// The kit text field and number field: coalesced change reports, Enter after typing, the number
// rule, the eye toggle, the outline in high contrast, a press outside, and the selection toolbar.
#include "design/controls/ov_selection_toolbar.h"
#include "design/fields/ov_text_field.h"
#include "design/controls/qv_icon_button.h"
#include "design/overlays/qv_overlay_layer.h"
#include "tests/design/kit_pictures.h"
#include "tests/design/kit_test_support.h"
#include "tests/design/test_printers.h"

#include <QClipboard>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace orvanta::testing;

// Drives real text and number fields with simulated keys and clicks inside a small themed window,
// and checks what they report, accept and draw. The fixture's handlers write each callback into
// one shared log, so the order of change and submit can be compared as a list. Typed changes are
// held back until the next event loop turn, which is why the tests call processEvents between
// typing and checking. The later tests cover the outline, focus loss and the selection toolbar,
// and the last one writes pictures.
class TextFieldTest : public ::testing::Test {
protected:
    void SetUp() override { window = themedWindow(kitThemes()[0], {400, 300}); }

    // Gives the field a fixed width and its own preferred height. A child added to a window
    // already on screen stays hidden until shown, and a hidden field cannot take the focus the
    // tests need. The parent window owns it.
    template <class F>
    F* place(F* field)
    {
        field->setGeometry(20, 20, 300, field->sizeHint().height());
        field->show();
        return field;
    }

    // Builds a field that logs its callbacks. The change handler is replaced in every case; a
    // submit handler passed in by the caller is kept.
    OvTextField* field(OvTextFieldOptions options = {})
    {
        options.onChanged = [this](const QString& t) { log.push_back("changed " + t.toStdString()); };
        if (!options.onSubmitted)
            options.onSubmitted = [this](const QString& t) { log.push_back("submitted " + t.toStdString()); };
        return place(new OvTextField(options, window.get()));
    }

    std::unique_ptr<QWidget> window;
    std::vector<std::string> log;
};

TEST_F(TextFieldTest, EditsOfOneTurnReportOnceOnTheNextTurn)
{
    OvTextField* f = field();
    f->lineEdit()->setFocus();
    // The three keys are sent without an event loop turn between them, so they share one pending
    // report that carries the final text.
    QTest::keyClicks(f->lineEdit(), QStringLiteral("abc"));
    EXPECT_TRUE(log.empty()) << "never from inside the edit";
    EXPECT_TRUE(f->hasPendingReport());
    QApplication::processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"changed abc"}));
    log.clear();
    // A turn after each key gives each edit its own report, with the whole text so far.
    for (const char* key : {"d", "e", "f"}) {
        QTest::keyClicks(f->lineEdit(), QString::fromLatin1(key));
        QApplication::processEvents();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"changed abcd", "changed abcde", "changed abcdef"}));
    // What the owner writes is not reported.
    log.clear();
    // QLineEdit emits textEdited only for the user's edits, not for setText, so a field can tell
    // the two apart.
    f->lineEdit()->setText(QStringLiteral("owner"));
    QApplication::processEvents();
    EXPECT_TRUE(log.empty());
}

TEST_F(TextFieldTest, EnterReportsTheChangeThenTheSubmitOnce)
{
    OvTextField* f = field();
    f->lineEdit()->setFocus();
    QTest::keyClicks(f->lineEdit(), QStringLiteral("xy"));
    // Enter comes while the change is still pending. The report has to be delivered ahead of the
    // submit and not again on the next turn, or the log would hold a third entry.
    QTest::keyClick(f->lineEdit(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"changed xy", "submitted xy"}));
    EXPECT_FALSE(f->lineEdit()->hasFocus());
    // Without a submit handler Enter only gives up the focus; the change still comes.
    log.clear();
    OvTextFieldOptions quiet;
    quiet.onChanged = [this](const QString& t) { log.push_back("changed " + t.toStdString()); };
    // Built directly, because field() would fill in the missing submit handler.
    auto* plain = place(new OvTextField(quiet, window.get()));
    plain->lineEdit()->setFocus();
    QTest::keyClicks(plain->lineEdit(), QStringLiteral("z"));
    QTest::keyClick(plain->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(plain->lineEdit()->hasFocus());
    QApplication::processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"changed z"}));
}

TEST_F(TextFieldTest, NumberFieldAcceptsUpToItsMaximumAndFourDigits)
{
    std::vector<QString> reported;
    auto* f = place(new OvNumberField(255, QString(), [&](const QString& t) { reported.push_back(t); }, window.get()));
    QLineEdit* edit = f->lineEdit();
    edit->setFocus();
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("0"));
    QTest::keyClicks(edit, QStringLiteral("255"));
    EXPECT_EQ(edit->text(), QStringLiteral("255"));
    // Set from code to put the field one digit below its limit: a 6 typed at the end would make
    // 256, above 255.
    edit->setText(QStringLiteral("25"));
    edit->setCursorPosition(2);
    QTest::keyClicks(edit, QStringLiteral("6")); // 256: refused, text and cursor as they were
    EXPECT_EQ(edit->text(), QStringLiteral("25"));
    EXPECT_EQ(edit->cursorPosition(), 2);
    // Letters, signs and the decimal point are refused too, so only digits get in.
    QTest::keyClicks(edit, QStringLiteral("a-."));
    EXPECT_EQ(edit->text(), QStringLiteral("25"));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace); // clearing is fine
    EXPECT_EQ(edit->text(), QString());
    // A fifth digit is refused whatever the maximum.
    auto* wide = place(new OvNumberField(99999, QString(), {}, window.get()));
    wide->lineEdit()->setFocus();
    QTest::keyClicks(wide->lineEdit(), QStringLiteral("12345"));
    EXPECT_EQ(wide->lineEdit()->text(), QStringLiteral("1234"));
    // A lower maximum applies to the next edit.
    wide->setMaximum(100);
    wide->lineEdit()->clear();
    QTest::keyClicks(wide->lineEdit(), QStringLiteral("150"));
    EXPECT_EQ(wide->lineEdit()->text(), QStringLiteral("15"));
}

TEST_F(TextFieldTest, PasswordStartsHiddenAndTheEyeShowsIt)
{
    OvTextFieldOptions o;
    // This keyboard type is what gives the field its eye toggle and hidden text; a field with
    // default options has no toggle, as the last line checks.
    o.keyboardType = OvKeyboardType::visiblePassword;
    auto* f = place(new OvTextField(o, window.get()));
    ASSERT_NE(f->eyeToggle(), nullptr);
    EXPECT_FALSE(f->isRevealed());
    EXPECT_EQ(f->lineEdit()->echoMode(), QLineEdit::Password);
    // The icon shows the current state: crossed while the text is hidden, open while it is shown.
    EXPECT_EQ(f->eyeToggle()->icon(), OvIcons::eyeCross);
    QTest::mouseClick(f->eyeToggle(), Qt::LeftButton);
    EXPECT_TRUE(f->isRevealed());
    EXPECT_EQ(f->lineEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(f->eyeToggle()->icon(), OvIcons::eyeOpen);
    EXPECT_EQ(field()->eyeToggle(), nullptr);
}

TEST_F(TextFieldTest, OutlinedOnlyInHighContrast)
{
    for (const KitTheme& theme : kitThemes()) {
        // Each theme needs its own window, so the fixture's window is not used here.
        auto themed = themedWindow(theme, {400, 200});
        auto* f = new OvTextField({}, themed.get());
        f->setGeometry(20, 20, 300, f->sizeHint().height());
        f->show();
        const OvThemeTokens& t = *theme.tokens;
        f->lineEdit()->setFocus();
        QApplication::processEvents();
        const QImage focused = grabControl(f);
        const QRgb fill = t.inputFill.toQColor().rgb();
        if (t.highContrast) {
            // x = 150 is the middle of the 300 px wide field, away from the corners; y = 0 and y =
            // 1 are its two top pixel rows. A 2 px outline fills both with black.
            EXPECT_TRUE(sameColor(pixelAt(focused, {150, 0}), qRgb(0, 0, 0), 30));
            EXPECT_TRUE(sameColor(pixelAt(focused, {150, 1}), qRgb(0, 0, 0), 30)) << "2 px while focused";
            f->lineEdit()->clearFocus();
            QApplication::processEvents();
            const QImage rest = grabControl(f);
            EXPECT_TRUE(sameColor(pixelAt(rest, {150, 0}), qRgb(0, 0, 0), 30));
            // At 1.5 px the outline covers only half of the second row, which blends with what
            // lies under it and falls outside the tolerance of 30.
            EXPECT_FALSE(sameColor(pixelAt(rest, {150, 1}), qRgb(0, 0, 0), 30)) << "1.5 px at rest";
        } else {
            // Without high contrast both rows show the plain fill, even while focused.
            EXPECT_TRUE(sameColor(pixelAt(focused, {150, 0}), fill, 3)) << theme.name;
            EXPECT_TRUE(sameColor(pixelAt(focused, {150, 1}), fill, 3)) << theme.name;
        }
    }
}

TEST_F(TextFieldTest, APressOutsideTakesTheFocusAway)
{
    OvTextField* f = field();
    // A plain QWidget takes no focus when clicked, so Qt would leave it in the field; the field
    // has to react to the press itself.
    auto* other = new QWidget(window.get());
    other->setGeometry(20, 200, 100, 40);
    other->show();
    f->lineEdit()->setFocus();
    ASSERT_TRUE(f->lineEdit()->hasFocus());
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_FALSE(f->lineEdit()->hasFocus());
}

TEST_F(TextFieldTest, SelectionToolbarOffersWhatTheTextAllows)
{
    OvTextField* f = field();
    QLineEdit* edit = f->lineEdit();
    // The clipboard decides whether paste is offered and is shared by the whole process, so it is
    // set explicitly before each check that depends on it.
    QApplication::clipboard()->clear();
    EXPECT_TRUE(lineEditSelectionItems(edit).isEmpty()) << "empty text, empty clipboard: nothing";
    // Without items no bar is created, and the single layer entry counted further down relies on
    // that.
    EXPECT_EQ(OvSelectionToolbar::show(edit, {}, QPoint(100, 100)), nullptr);

    edit->setText(QStringLiteral("hello world"));
    edit->setSelection(0, 5);
    QList<OvSelectionActionType> types;
    for (const OvSelectionToolbarItem& item : lineEditSelectionItems(edit))
        types << item.type;
    // Paste is missing because the clipboard is empty; select all is there because only 5 of the
    // 11 characters are selected.
    EXPECT_EQ(types, (QList<OvSelectionActionType>{OvSelectionActionType::cut, OvSelectionActionType::copy,
                                                  OvSelectionActionType::selectAll}));
    QApplication::clipboard()->setText(QStringLiteral("x"));
    // Read-only removes cut, and paste stays away although the clipboard now has text.
    edit->setReadOnly(true);
    types.clear();
    for (const OvSelectionToolbarItem& item : lineEditSelectionItems(edit))
        types << item.type;
    EXPECT_EQ(types, (QList<OvSelectionActionType>{OvSelectionActionType::copy, OvSelectionActionType::selectAll}));
    edit->setReadOnly(false);

    // The labels: the item's own, else the editing text; a custom one without a label is empty.
    EXPECT_EQ(selectionItemLabel({OvSelectionActionType::cut, std::nullopt, {}}, edit), QStringLiteral("Cut"));
    EXPECT_EQ(selectionItemLabel({OvSelectionActionType::selectAll, std::nullopt, {}}, edit), QStringLiteral("Select All"));
    EXPECT_EQ(selectionItemLabel({OvSelectionActionType::delete_, std::nullopt, {}}, edit), QStringLiteral("DELETE"));
    EXPECT_EQ(selectionItemLabel({OvSelectionActionType::copy, QStringLiteral("Duplicate"), {}}, edit), QStringLiteral("Duplicate"));
    EXPECT_EQ(selectionItemLabel({OvSelectionActionType::custom, std::nullopt, {}}, edit), QString());

    // Above the anchor, or below the secondary one when there is no room above.
    const QSize bar(200, 44);
    // The bar is centred on the anchor: x = 200 - 200/2 = 100. Above it, y = 100 - 44 - 8 = 48,
    // with a gap of 8.
    EXPECT_EQ(OvSelectionToolbar::placement(bar, {400, 300}, {200, 100}, QPoint(200, 130)), QRect(100, 48, 200, 44));
    // Above would be 30 - 44 - 8 = -22, outside the window, so the bar goes below the secondary
    // anchor: 60 + 8 = 68. With no secondary anchor, as in the next check, it goes below the main
    // one: 30 + 8 = 38.
    EXPECT_EQ(OvSelectionToolbar::placement(bar, {400, 300}, {200, 30}, QPoint(200, 60)), QRect(100, 68, 200, 44));
    EXPECT_EQ(OvSelectionToolbar::placement(bar, {400, 300}, {200, 30}, std::nullopt), QRect(100, 38, 200, 44));

    // Shown from the context menu; a button runs its action and closes the bar.
    edit->setSelection(0, 5);
    // Emits the signal that a context menu request raises under Qt's custom menu policy, so no
    // real right click is needed.
    emit edit->customContextMenuRequested(QPoint(20, 10));
    QvOverlayLayer* layer = QvOverlayLayer::existing(window.get());
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->entries().size(), 1);
    QvOverlayEntry* entry = layer->entries().first();
    QWidget* copy = nullptr;
    // Buttons are found by their accessible text, so this also relies on the Copy label being
    // exposed there.
    for (QvInteractive* button : entry->findChildren<QvInteractive*>())
        if (button->accessibleText() == QStringLiteral("Copy"))
            copy = button;
    ASSERT_NE(copy, nullptr);
    // Removes the "x" from before, so "hello" can come only from the button's action.
    QApplication::clipboard()->clear();
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hello"));
    // The entry may leave the layer some turns after the click, so the check is retried.
    QTRY_VERIFY(layer->entries().isEmpty());
}

TEST(TextFieldPictures, States)
{
    writeScenes(QStringLiteral("text-fields"), {360, 300}, [](QWidget* window) {
        OvTextFieldOptions empty;
        empty.placeholder = QStringLiteral("#RRGGBB");
        auto* a = new OvTextField(empty, window);
        a->setGeometry(16, 16, 328, a->sizeHint().height());
        auto* b = new OvTextField({}, window);
        b->lineEdit()->setText(QStringLiteral("A text that was typed"));
        b->setGeometry(16, 84, 328, b->sizeHint().height());
        int x = 16;
        // The suffixes are UTF-8 because the degree sign takes two bytes there. Three fields of
        // 106 px at a step of 111 end at 16 + 2 * 111 + 106 = 344, in line with the full-width
        // fields: 16 + 328.
        for (const char* suffix : {"°", "%", ""}) {
            auto* n = new OvNumberField(359, QString::fromUtf8(suffix), {}, window);
            n->lineEdit()->setText(QStringLiteral("42"));
            n->setGeometry(x, 152, 106, n->sizeHint().height());
            x += 111;
        }
        OvTextFieldOptions secret;
        secret.keyboardType = OvKeyboardType::visiblePassword;
        auto* c = new OvTextField(secret, window);
        c->lineEdit()->setText(QStringLiteral("hunter2"));
        c->setGeometry(16, 220, 328, c->sizeHint().height());
    });
}

} // namespace
} // namespace orvanta
