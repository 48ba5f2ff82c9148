// Keys, typing and clicks made by the harness, delivered through Qt's own input handling to
// real widgets (offscreen): names and modifiers, shortcuts and the focus chain, typing that
// replaces, clicks found by key or text (also inside the dialog on top), double clicks and the
// secondary button.
#include "design/controls/qv_button.h"
#include "design/overlays/qv_dialog.h"
#include "design/overlays/qv_overlay_layer.h"
#include "devtools/dev_harness.h"
#include "devtools/input_simulation.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QPointer>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::waitForTask;
using testing::waitUntil;

// Records the keys and mouse events it gets; accepts keys only when told.
class Recorder : public QWidget {
public:
    explicit Recorder(QWidget* parent) : QWidget(parent)
    {
        // A plain QWidget takes no focus from Tab or a click; this policy allows both.
        setFocusPolicy(Qt::StrongFocus);
        // The minimum keeps a click 10 pixels right of the centre well inside the widget.
        setMinimumSize(120, 40);
    }
    // When false, key presses are recorded but ignored, and Qt then offers them to the parent
    // widget.
    bool acceptKeys = true;
    QList<std::pair<int, Qt::KeyboardModifiers>> pressed;
    QList<int> released;
    QList<QEvent::Type> mouse;
    QList<Qt::MouseButton> buttons;
    QList<QPoint> at;

protected:
    // The press is recorded before its acceptance is decided, so a refused key still shows up in
    // the list.
    void keyPressEvent(QKeyEvent* event) override
    {
        pressed.append({event->key(), event->modifiers()});
        event->setAccepted(acceptKeys);
    }
    void keyReleaseEvent(QKeyEvent* event) override { released.append(event->key()); }
    void mousePressEvent(QMouseEvent* event) override { record(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { record(event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { record(event); }

private:
    // The three lists grow together, so one index describes one event across `mouse`, `buttons`
    // and `at`. Positions are in the widget's own coordinates, rounded to whole pixels.
    void record(QMouseEvent* event)
    {
        mouse.append(event->type());
        buttons.append(event->button());
        at.append(event->position().toPoint());
    }
};

class InputSimulationTest : public ::testing::Test {
protected:
    // Builds one window holding a text field, the recorder, a label and a button. The window owns
    // them all, so the raw pointers stay valid for as long as `window` does.
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        auto* layout = new QVBoxLayout(window.get());
        field = new QLineEdit(window.get());
        layout->addWidget(field);
        recorder = new Recorder(window.get());
        // The object name is what the click tests pass as `key` to find this widget.
        recorder->setObjectName(QStringLiteral("recorder"));
        layout->addWidget(recorder);
        label = new QLabel(QStringLiteral("Week view"), window.get());
        layout->addWidget(label);
        button = new QvButton(QStringLiteral("Save event"), [this] { ++saved; }, QvButtonKind::secondary, window.get());
        layout->addWidget(button);
        window->show();
        QApplication::setActiveWindow(window.get());
        // Keyboard focus needs an active window. Activation can arrive late, so the tests start
        // after it has happened.
        ASSERT_TRUE(waitUntil([this] { return window->isActiveWindow(); }));
        registerInputDevExtensions(registry);
    }

    // Waits until the focus has really moved and passes the result on, so a test can assert it
    // before sending keys that would otherwise go elsewhere.
    bool focusOn(QWidget* widget)
    {
        widget->setFocus(Qt::OtherFocusReason);
        return waitUntil([widget] { return QApplication::focusWidget() == widget; });
    }

    // Goes through the registry by the extension's full name, as a caller from outside would, and
    // blocks until the asynchronous answer is there. Callers give just the last part, such as
    // "click".
    DevAnswer call(const QString& name, DevParams params)
    {
        return waitForTask(registry.call(QStringLiteral("ext.orvanta.dev.") + name, std::move(params)));
    }

    std::unique_ptr<QWidget> window;
    QLineEdit* field = nullptr;
    Recorder* recorder = nullptr;
    QLabel* label = nullptr;
    QvButton* button = nullptr;
    int saved = 0;
    DevExtensionRegistry registry;
};

TEST(DevKeyNames, NamesMatchExactlyAndCarryTheirPhysicalKeys)
{
    struct Case {
        const char* name;
        Qt::Key key;
        int hid;
    };
    // Several names may share one key: "esc" and "escape" both give Key_Escape with usage 0x29.
    // "enter" means Key_Return, the main key, not Key_Enter, which Qt keeps for the keypad.
    const std::vector<Case> cases = {
        {"esc", Qt::Key_Escape, 0x29},  {"escape", Qt::Key_Escape, 0x29}, {"up", Qt::Key_Up, 0x52},
        {"arrowup", Qt::Key_Up, 0x52},  {"arrowright", Qt::Key_Right, 0x4F}, {"enter", Qt::Key_Return, 0x28},
        {"delete", Qt::Key_Delete, 0x4C}, {"d", Qt::Key_D, 0x07},         {"3", Qt::Key_3, 0x20},
        {"\\", Qt::Key_Backslash, 0x31}, {"r", Qt::Key_R, 0x15},          {"tab", Qt::Key_Tab, 0x2B},
    };
    for (const Case& c : cases) {
        const std::optional<DevKey> key = devKeyNamed(QString::fromLatin1(c.name));
        ASSERT_TRUE(key.has_value()) << c.name;
        EXPECT_EQ(key->key, c.key) << c.name;
        EXPECT_EQ(key->hidUsage, c.hid) << c.name;
    }
    // Case counts and inner spaces are not forgiven. The table does not cover the whole keyboard
    // either: "d" and "3" are known, "a" and "4" are not.
    for (const char* unknown : {"Esc", "ESCAPE", "a", "arrow up", "", "4"})
        EXPECT_FALSE(devKeyNamed(QString::fromLatin1(unknown)).has_value()) << unknown;
}

TEST(DevKeyNames, ModifiersAreTrimmedAndUnknownNamesSkipped)
{
    QList<DevModifierKey> both = devModifiersFrom(QStringLiteral("meta, shift"));
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both.at(0).modifier, Qt::MetaModifier);
    EXPECT_EQ(both.at(0).hidUsage, 0xE3);
    EXPECT_EQ(both.at(1).modifier, Qt::ShiftModifier);
    // The unknown "hyper" is dropped without an error and the known name beside it survives.
    const QList<DevModifierKey> one = devModifiersFrom(QStringLiteral("meta,hyper"));
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.first().key, Qt::Key_Meta);
    // Spaces may stand before a name as well as after the comma; both names are still recognised.
    EXPECT_EQ(devModifiersFrom(QStringLiteral(" control ,alt")).size(), 2);
    EXPECT_TRUE(devModifiersFrom(QString()).isEmpty());
}

TEST_F(InputSimulationTest, AKeyPressReachesTheFocusWithItsModifiersHeld)
{
    ASSERT_TRUE(focusOn(recorder));
    const DevAnswer answer =
        call(QStringLiteral("key"), {{QStringLiteral("key"), QStringLiteral("n")}, {QStringLiteral("mods"), QStringLiteral("control, shift")}});
    ASSERT_TRUE(answer.ok) << answer.detail.toStdString();
    // The recorder accepts keys by default, and that acceptance is what makes the press count as
    // handled.
    EXPECT_TRUE(answer.result.value(QStringLiteral("handled")).toBool());
    EXPECT_TRUE(answer.result.value(QStringLiteral("focus")).isNull());
    EXPECT_FALSE(answer.result.value(QStringLiteral("textFieldFocused")).toBool());
    // The modifiers go down first, in order, each with the ones before it held.
    ASSERT_EQ(recorder->pressed.size(), 3);
    EXPECT_EQ(recorder->pressed.at(0).first, Qt::Key_Control);
    EXPECT_EQ(recorder->pressed.at(1).first, Qt::Key_Shift);
    EXPECT_EQ(recorder->pressed.at(2).first, Qt::Key_N);
    // By the time N goes down both modifiers are held, so its event carries the two flags
    // together.
    EXPECT_EQ(recorder->pressed.at(2).second, Qt::ControlModifier | Qt::ShiftModifier);
    // Everything comes up again, the modifiers in reverse.
    EXPECT_EQ(recorder->released, (QList<int>{Qt::Key_N, Qt::Key_Shift, Qt::Key_Control}));
}

TEST_F(InputSimulationTest, AKeyNobodyTakesIsNotHandledAndAnUnknownNameIsRefused)
{
    ASSERT_TRUE(focusOn(recorder));
    recorder->acceptKeys = false;
    const DevAnswer ignored = call(QStringLiteral("key"), {{QStringLiteral("key"), QStringLiteral("f")}});
    ASSERT_TRUE(ignored.ok);
    // The default of true makes a missing "handled" value fail the check instead of passing for
    // false.
    EXPECT_FALSE(ignored.result.value(QStringLiteral("handled")).toBool(true));

    const DevAnswer unknown = call(QStringLiteral("key"), {{QStringLiteral("key"), QStringLiteral("Esc")}});
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.code, devExtensionErrorCode);
    // The single press is the "f" sent before; a press for "Esc" would have made it two.
    EXPECT_EQ(recorder->pressed.size(), 1); // nothing was sent for the unknown name
}

TEST_F(InputSimulationTest, AKeyAnApplicationFilterTakesGoesNoFurther)
{
    // As a grid drag takes Escape: the filter answers true and leaves the event as it came.
    class Taker : public QObject {
    public:
        explicit Taker(QWidget* from) : from_(from) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // Takes just the Escape press aimed at the recorder. An application filter sees the
            // events of all objects, so without the check on `watched` it would also swallow
            // presses meant for others, and the release is left to go its way.
            return watched == from_ && event->type() == QEvent::KeyPress
                && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
        }
        QWidget* from_;
    } taker(recorder);
    // Counts key presses arriving at the window, the recorder's parent, where Qt sends a key the
    // focused widget leaves ignored. It answers false, so it observes without stopping anything.
    class Counter : public QObject {
    public:
        bool eventFilter(QObject*, QEvent* event) override
        {
            presses += event->type() == QEvent::KeyPress ? 1 : 0;
            return false;
        }
        int presses = 0;
    } parent;
    ASSERT_TRUE(focusOn(recorder));
    // This filter sits on the application, so it runs before the recorder gets the event; the
    // counting one sits on the window alone.
    qApp->installEventFilter(&taker);
    window->installEventFilter(&parent);
    const DevAnswer answer = call(QStringLiteral("key"), {{QStringLiteral("key"), QStringLiteral("escape")}});
    // Both filters go as soon as the answer is there, so what was recorded belongs to this one
    // call.
    window->removeEventFilter(&parent);
    qApp->removeEventFilter(&taker);
    ASSERT_TRUE(answer.ok) << answer.detail.toStdString();
    EXPECT_TRUE(answer.result.value(QStringLiteral("handled")).toBool());
    // The press was handled and yet the recorder has nothing, so the filter alone accounts for
    // "handled".
    EXPECT_TRUE(recorder->pressed.isEmpty());
    EXPECT_EQ(parent.presses, 0); // the window behind the focus never saw it
}

TEST_F(InputSimulationTest, AShortcutTakesItsKeyBeforeTheFocusedWidget)
{
    ASSERT_TRUE(focusOn(recorder));
    int fired = 0;
    // The sequence is Ctrl+D on the window that holds the recorder, so the shortcut applies while
    // the recorder has the focus.
    QShortcut shortcut(QKeySequence(Qt::CTRL | Qt::Key_D), window.get());
    QObject::connect(&shortcut, &QShortcut::activated, [&fired] { ++fired; });
    EXPECT_TRUE(simulateDevKeyPress(*devKeyNamed(QStringLiteral("d")), devModifiersFrom(QStringLiteral("control"))));
    EXPECT_EQ(fired, 1);
    // The press of Control itself may reach the recorder, so the list need not be empty; what must
    // be absent is the D, which the shortcut used up.
    for (const auto& [key, modifiers] : recorder->pressed)
        EXPECT_NE(key, Qt::Key_D);
}

TEST_F(InputSimulationTest, WithNothingFocusedTheWindowGetsItsFocusBack)
{
    ASSERT_TRUE(focusOn(recorder));
    // Deactivating the window takes the focus away from the application, but the window still
    // remembers the recorder as its own focus widget. The key press below relies on that memory.
    QApplication::setActiveWindow(nullptr);
    ASSERT_TRUE(waitUntil([] { return QApplication::focusWidget() == nullptr; }));
    EXPECT_TRUE(simulateDevKeyPress(*devKeyNamed(QStringLiteral("s")), {}));
    // The press first gives the focus back, then delivers the key: the recorder has both the focus
    // and the S.
    EXPECT_EQ(QApplication::focusWidget(), recorder);
    ASSERT_FALSE(recorder->pressed.isEmpty());
    EXPECT_EQ(recorder->pressed.last().first, Qt::Key_S);
}

TEST_F(InputSimulationTest, TypingReplacesTheFieldsContentAsAnEdit)
{
    ASSERT_TRUE(focusOn(field));
    QStringList edits;
    // QLineEdit emits textEdited for changes made by the user and not for setText, so an entry
    // here shows that the text arrived as typing.
    QObject::connect(field, &QLineEdit::textEdited, [&edits](const QString& text) { edits.append(text); });
    // A plus sign in the parameter stands for a space, so "Team+lunch" is typed as "Team lunch",
    // 10 characters.
    const DevAnswer first = call(QStringLiteral("type"), {{QStringLiteral("text"), QStringLiteral("Team+lunch")}});
    ASSERT_TRUE(first.ok) << first.detail.toStdString();
    EXPECT_EQ(field->text(), QStringLiteral("Team lunch"));
    EXPECT_EQ(first.result.value(QStringLiteral("typed")).toInt(), 10);
    // The field still holds the first text. The new one must replace it, not be appended, and the
    // accented letter counts as one character, giving 4 typed.
    const DevAnswer second = call(QStringLiteral("type"), {{QStringLiteral("text"), QStringLiteral("Café")}});
    EXPECT_EQ(field->text(), QStringLiteral("Café"));
    EXPECT_EQ(second.result.value(QStringLiteral("typed")).toInt(), 4);
    EXPECT_EQ(field->cursorPosition(), 4);
    EXPECT_EQ(edits.last(), QStringLiteral("Café"));
    // An empty text is a valid request that clears the field, not a missing parameter.
    const DevAnswer emptied = call(QStringLiteral("type"), {{QStringLiteral("text"), QString()}});
    EXPECT_TRUE(emptied.ok);
    EXPECT_TRUE(field->text().isEmpty());
}

TEST_F(InputSimulationTest, TypingWithoutAFocusedFieldIsRefused)
{
    // The recorder has the focus but is no text field, so the text has nowhere to go. The line
    // edit next to it must stay empty too.
    ASSERT_TRUE(focusOn(recorder));
    const DevAnswer answer = call(QStringLiteral("type"), {{QStringLiteral("text"), QStringLiteral("x")}});
    EXPECT_FALSE(answer.ok);
    EXPECT_TRUE(field->text().isEmpty());
}

TEST_F(InputSimulationTest, AClickByKeyLandsAtTheCentreMovedByDx)
{
    const DevAnswer answer =
        call(QStringLiteral("click"), {{QStringLiteral("key"), QStringLiteral("recorder")}, {QStringLiteral("dx"), QStringLiteral("10")}});
    ASSERT_TRUE(answer.ok) << answer.detail.toStdString();
    EXPECT_EQ(recorder->mouse, (QList<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease}));
    EXPECT_EQ(recorder->buttons.first(), Qt::LeftButton);
    const QPoint expected(recorder->width() / 2 + 10, recorder->height() / 2);
    // The recorder rounds while the integer halves above cut: with a height of 41 the centre 20.5
    // becomes 21 against 20, hence the pixel of tolerance.
    EXPECT_LE((recorder->at.first() - expected).manhattanLength(), 1);
    // The answer reports the exact point in global coordinates, so this one uses halves with their
    // fraction and is compared without tolerance.
    const QPointF global = recorder->mapToGlobal(QPointF(recorder->width() / 2.0 + 10, recorder->height() / 2.0));
    const QJsonArray at = answer.result.value(QStringLiteral("at")).toArray();
    EXPECT_DOUBLE_EQ(at.at(0).toDouble(), global.x());
    EXPECT_DOUBLE_EQ(at.at(1).toDouble(), global.y());
}

TEST_F(InputSimulationTest, ADoubleSecondaryClickSendsTwoStrokesOfTheRightButton)
{
    const DevAnswer answer = call(QStringLiteral("click"), {{QStringLiteral("key"), QStringLiteral("recorder")},
                                                           {QStringLiteral("double"), QStringLiteral("true")},
                                                           {QStringLiteral("button"), QStringLiteral("secondary")}});
    ASSERT_TRUE(answer.ok);
    // As with a real double click in Qt, the second press arrives as MouseButtonDblClick and not
    // as another MouseButtonPress, which makes four events for two strokes.
    EXPECT_EQ(recorder->mouse, (QList<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}));
    for (Qt::MouseButton b : recorder->buttons)
        EXPECT_EQ(b, Qt::RightButton);
}

TEST_F(InputSimulationTest, AClickByTextFindsAButtonOrALabel)
{
    // The button is found by its text, with the plus read as a space, and the click runs its
    // callback once.
    const DevAnswer onButton = call(QStringLiteral("click"), {{QStringLiteral("text"), QStringLiteral("Save+event")}});
    ASSERT_TRUE(onButton.ok) << onButton.detail.toStdString();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(findDevElementWithText(QStringLiteral("Week view")), label);
    // A scope limits the search to what lies inside it. The label carries the text itself but has
    // no child with it, so nothing is found.
    EXPECT_EQ(findDevElementWithText(QStringLiteral("Week view"), label), nullptr); // not the scope itself
    EXPECT_EQ(findDevElementWithText(QStringLiteral("Week")), nullptr);             // exact text only
    EXPECT_EQ(findDevElementByKey(QStringLiteral("recorder")), recorder);
}

TEST_F(InputSimulationTest, AClickWithoutItsTargetOrDialogIsRefusedAndSendsNothing)
{
    struct Case {
        DevParams params;
    };
    // The third case names a text that does exist, on the window's button. It must be refused
    // because no dialog is open, not fall back to the window.
    const std::vector<Case> cases = {
        {{{QStringLiteral("key"), QStringLiteral("missing")}}},
        {{{QStringLiteral("text"), QStringLiteral("No+such+text")}}},
        {{{QStringLiteral("in"), QStringLiteral("dialog")}, {QStringLiteral("text"), QStringLiteral("Save+event")}}},
    };
    for (const Case& c : cases) {
        const DevAnswer answer = call(QStringLiteral("click"), c.params);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.code, devExtensionErrorCode);
    }
    // Had the dialog case clicked the window's button after all, this count would be 1.
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(recorder->mouse.isEmpty());
}


// Closes the entries and waits until they are gone (`finishExit` ends an exit transition held open).
bool closeAndForget(const QList<QPointer<QvOverlayEntry>>& entries, const std::function<void()>& finishExit = {})
{
    // A QPointer becomes null when its entry is deleted, so entries already gone are skipped.
    for (const QPointer<QvOverlayEntry>& entry : entries) {
        if (entry)
            entry->pop();
    }
    // This runs after the pops because a held transition hands over its callback when the entry is
    // popped. An empty function means nothing is held, and calling it would throw.
    if (finishExit)
        finishExit();
    return waitUntil([&entries] {
        // deleteLater posts a DeferredDelete event that ordinary event processing can leave
        // waiting. Sending that type directly runs such deletions, so the guarded pointers can
        // become null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return std::all_of(entries.begin(), entries.end(), [](const auto& entry) { return entry.isNull(); });
    });
}

// Two dialogs over the window: the click goes into the upper one whatever the lower one does (still
// open, fading out after its close, hidden). The lower one has its "Import" first, so a click
// aimed at it would land elsewhere in the upper one.
TEST_F(InputSimulationTest, AClickInADialogUsesTheOpenDialogOnTop)
{
    enum class Lower { open, closing, hidden };
    for (const Lower lower : {Lower::open, Lower::closing, Lower::hidden}) {
        // Names the failing case by its number: 0 for open, 1 for closing, 2 for hidden.
        SCOPED_TRACE(int(lower));
        int lowerImports = 0;
        int upperImports = 0;
        QvDialogParams lowerParams;
        lowerParams.title = QStringLiteral("Lower");
        lowerParams.actions = {QvDialogAction{QStringLiteral("Import"), [&lowerImports] { ++lowerImports; }},
                               QvDialogAction{QStringLiteral("Keep"), [] {}}};
        auto* lowerDialog = new QvDialog(lowerParams);
        const QPointer<QvOverlayEntry> lowerEntry = presentQvDialog(window.get(), lowerDialog);
        QvDialogParams upperParams;
        upperParams.title = QStringLiteral("Upper");
        upperParams.actions = {QvDialogAction{QStringLiteral("Import"), [&upperImports] { ++upperImports; },
                                              QvButtonKind::primary, true}};
        const QPointer<QvOverlayEntry> upperEntry = presentQvDialog(window.get(), new QvDialog(upperParams));
        ASSERT_TRUE(lowerEntry && upperEntry);
        std::function<void()> finishLowerExit;
        if (lower == Lower::closing) {
            // It stays on screen, closing, until told.
            lowerEntry->setExitTransition([&finishLowerExit](std::function<void()> done) { finishLowerExit = done; });
            lowerEntry->pop();
        } else if (lower == Lower::hidden) {
            // Hides the dialog alone: its entry is not closed, so this case differs from the
            // closing one in both checks below.
            lowerDialog->hide();
        }
        ASSERT_TRUE(waitUntil([&] { return upperEntry->isVisible(); }));
        // The lower dialog is still there, as the case has it.
        EXPECT_EQ(lowerDialog->isVisible(), lower != Lower::hidden);
        EXPECT_EQ(lowerEntry->isClosing(), lower == Lower::closing);
        // Compares the object itself, so a lower dialog with the same action text cannot pass for
        // the upper one.
        EXPECT_EQ(topmostOpenDevDialog(), upperEntry->content());

        const DevAnswer answer = call(QStringLiteral("click"), {{QStringLiteral("in"), QStringLiteral("dialog")},
                                                               {QStringLiteral("text"), QStringLiteral("Import")}});
        EXPECT_TRUE(answer.ok) << answer.detail.toStdString();
        EXPECT_EQ(upperImports, 1);
        EXPECT_EQ(lowerImports, 0);
        // The dialogs' actions refer to this round's local counters, so both dialogs must be gone
        // before the round ends. It also leaves the next round without an old dialog in the
        // window.
        ASSERT_TRUE(closeAndForget({upperEntry, lowerEntry}, finishLowerExit));
    }
}

// A dialog that is closing takes no click: with nothing else open the click is refused.
TEST_F(InputSimulationTest, AClickInADialogIgnoresOneThatIsClosing)
{
    int imports = 0;
    QvDialogParams params;
    params.title = QStringLiteral("Closing");
    params.actions = {QvDialogAction{QStringLiteral("Import"), [&imports] { ++imports; }}};
    const QPointer<QvOverlayEntry> entry = presentQvDialog(window.get(), new QvDialog(params));
    ASSERT_TRUE(entry);
    std::function<void()> finishExit;
    entry->setExitTransition([&finishExit](std::function<void()> done) { finishExit = done; });
    entry->pop();
    // The dialog is still on screen, so visibility alone would let it be picked; its closing state
    // is what must rule it out.
    ASSERT_TRUE(entry->isVisible());
    EXPECT_EQ(topmostOpenDevDialog(), nullptr);
    const DevAnswer answer = call(QStringLiteral("click"), {{QStringLiteral("in"), QStringLiteral("dialog")},
                                                           {QStringLiteral("text"), QStringLiteral("Import")}});
    EXPECT_FALSE(answer.ok);
    // The exact text tells this refusal apart from one for a text that was not found.
    EXPECT_EQ(answer.detail, QStringLiteral("no dialog is open"));
    EXPECT_EQ(imports, 0);
    // The held exit has to be finished here, or the entry would stay closing and the wait would
    // fail.
    EXPECT_TRUE(closeAndForget({entry}, finishExit));
}

} // namespace
} // namespace orvanta
