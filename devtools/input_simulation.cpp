/*
 * Produces key, text and mouse input inside the process and offers it as the "key", "type" and
 * "click" requests. Keys go to the focused widget after the shortcut map has been asked, text goes
 * to the focused field as an input-method commit, and mouse events enter at window level so that
 * Qt does its own hit testing, grabbing and double-click detection. A click first resolves its
 * target by key or text to a widget and a box, then plays a one-point gesture at the box's centre.
 * Each handler lets some frames pass after its input before it answers.
 */
#include "devtools/input_simulation.h"

#include "calendar/views/painted_item_accessible.h"
#include "design/controls/qv_button.h"
#include "design/interaction/qv_interaction.h"
#include "design/overlays/qv_dialog.h"
#include "design/overlays/qv_overlay_layer.h"
#include "devtools/dev_harness.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoroTimer>
#include <QDateTime>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QWindow>
#include <chrono>

// Qt's own entry points for input made inside the process (exported by QtGui; the test library
// declares them the same way): the shortcut map's look-up and the mouse path of the window system.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false, ushort count = 1);
// These declarations have to stay outside the namespace and match QtGui's signatures exactly, or
// the program will not link.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

namespace orvanta {

namespace {

using namespace std::chrono_literals;

// One spelling of a key; a key with two names has two rows.
struct NamedKey {
    const char* name;
    Qt::Key key;
    // Passed on as the native scan code of the key event.
    int hid;
};

// Names are lower case and compared exactly. A new letter or digit needs only a row here, since
// keyText derives its text from the key code; another key that types something also needs a case
// there.
constexpr NamedKey keyTable[] = {
    {"arrowup", Qt::Key_Up, 0x52},       {"up", Qt::Key_Up, 0x52},
    {"arrowdown", Qt::Key_Down, 0x51},   {"down", Qt::Key_Down, 0x51},
    {"arrowleft", Qt::Key_Left, 0x50},   {"left", Qt::Key_Left, 0x50},
    {"arrowright", Qt::Key_Right, 0x4F}, {"right", Qt::Key_Right, 0x4F},
    {"enter", Qt::Key_Return, 0x28},     {"escape", Qt::Key_Escape, 0x29},
    {"esc", Qt::Key_Escape, 0x29},       {"tab", Qt::Key_Tab, 0x2B},
    {"backspace", Qt::Key_Backspace, 0x2A}, {"delete", Qt::Key_Delete, 0x4C},
    {"n", Qt::Key_N, 0x11},              {"s", Qt::Key_S, 0x16},
    {"d", Qt::Key_D, 0x07},              {"i", Qt::Key_I, 0x0C},
    {"z", Qt::Key_Z, 0x1D},              {"q", Qt::Key_Q, 0x14},
    {"w", Qt::Key_W, 0x1A},              {"t", Qt::Key_T, 0x17},
    {"f", Qt::Key_F, 0x09},              {"1", Qt::Key_1, 0x1E},
    {"2", Qt::Key_2, 0x1F},              {"3", Qt::Key_3, 0x20},
    {"\\", Qt::Key_Backslash, 0x31},     {"r", Qt::Key_R, 0x15},
};

// The text a key types (none for keys that type nothing), lower case as without Shift.
QString keyText(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // With one of these held, the key is a command and carries no text, so a field does not insert
    // an "s" for Control+S.
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))
        return QString();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        // Qt's letter key codes are the upper-case character codes: Key_N is "N", and it becomes
        // "n" unless Shift is held.
        const QChar c = QChar(char16_t(key));
        return modifiers & Qt::ShiftModifier ? QString(c) : QString(c.toLower());
    }
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Backslash)
        return QString(QChar(char16_t(key)));
    switch (key) {
    case Qt::Key_Return: return QStringLiteral("\r");
    case Qt::Key_Escape: return QString(QChar(0x1b));
    case Qt::Key_Tab: return QStringLiteral("\t");
    case Qt::Key_Backspace: return QString(QChar(0x08));
    case Qt::Key_Delete: return QString(QChar(0x7f));
    default: return QString();
    }
}

ulong eventTime()
{
    return ulong(QDateTime::currentMSecsSinceEpoch());
}

// The active window stands in when no widget has the focus; with neither, sendKey sends nothing
// and answers false.
QObject* keyTarget()
{
    if (QWidget* focused = QApplication::focusWidget())
        return focused;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return nullptr;
}

// Sends one key event to the focus; the application's event filters see it first, then it
// travels from the focused widget up through its parents until one accepts it. It starts out
// accepted, as the keyboard's own events do: a filter that takes it needs to do nothing more, and
// a widget that does not use it ignores it (so it ends unaccepted when nobody took it).
bool sendKey(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers, int hid)
{
    QObject* target = keyTarget();
    if (!target)
        return false;
    const QString text = keyText(key, modifiers);
    // Only presses are offered to the shortcuts, so a release cannot trigger one again. When a
    // shortcut takes the press, no key event is sent to the widget.
    if (type == QEvent::KeyPress && qt_sendShortcutOverrideEvent(target, eventTime(), key, modifiers, text))
        return true; // a shortcut took it
    QKeyEvent event(type, key, modifiers, quint32(hid), 0, 0, text);
    // Sending is synchronous, so the accepted flag is final on the next line.
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

QWidget* firstWindow()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // Windows with a parent, such as dialogs, are passed over in this fallback; they are
        // chosen only when active.
        if (top->isVisible() && !top->parentWidget())
            return top;
    }
    return nullptr;
}

// The editable text that has the focus: the focused widget or the nearest editable ancestor.
QWidget* focusedEditableText()
{
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        // The attribute is required because typeHandler delivers its text as an input-method
        // event, which the field has to take.
        if (isEditableText(w) && w->testAttribute(Qt::WA_InputMethodEnabled))
            return w;
    }
    return nullptr;
}

QCoro::Task<DevAnswer> keyHandler(DevParams params)
{
    const std::optional<DevKey> key = devKeyNamed(params.value(QStringLiteral("key")));
    if (!key)
        co_return devErrorAnswer(QStringLiteral("unknown key: ") + params.value(QStringLiteral("key")));
    // An unknown key is an error, while unknown modifier names are simply skipped.
    const bool handled = simulateDevKeyPress(*key, devModifiersFrom(params.value(QStringLiteral("mods"))));
    QCoro::Task<> settling = pumpDevFrames(4);
    co_await settling;
    // The focus is read after the frames have passed, so a key that moved it reports the new
    // situation.
    co_return devJsonAnswer({{QStringLiteral("handled"), handled},
                             {QStringLiteral("focus"), QJsonValue()},
                             {QStringLiteral("textFieldFocused"), hasEditableTextFocus()}});
}

QCoro::Task<DevAnswer> typeHandler(DevParams params)
{
    QString text = params.value(QStringLiteral("text"));
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    // The focus is not set here: a field must already have it, for instance from an earlier click.
    // The pointer is used only before the coroutine suspends.
    QWidget* field = focusedEditableText();
    if (!field)
        co_return devErrorAnswer(QStringLiteral("no text field has the focus"));
    // The whole content is replaced as typing over a full selection would, so the field's
    // edit signals run as for the keyboard; the caret ends after the last character.
    QMetaObject::invokeMethod(field, "selectAll");
    // The selection now covers the whole content. An empty text deletes it with the Delete key;
    // any other text replaces it as one single edit, not one per character. "x+y" over "abc"
    // leaves "x y" and answers 3.
    if (text.isEmpty()) {
        QKeyEvent erase(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(field, &erase);
    } else {
        QInputMethodEvent typing;
        typing.setCommitString(text);
        QApplication::sendEvent(field, &typing);
    }
    QCoro::Task<> settling = pumpDevFrames(4);
    co_await settling;
    co_return devJsonAnswer({{QStringLiteral("typed"), int(text.size())}});
}

// Scrolls the scroll areas around `target` so its `box` sits in their middle.
void reveal(QWidget* target, const QRect& box)
{
    // Goes outward through all parents, so nested scroll areas are each scrolled in turn.
    for (QWidget* w = target->parentWidget(); w; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        // The target has to lie inside the scrolled content, otherwise mapTo below has no valid
        // ancestor to map to.
        if (!area || !area->widget() || !area->widget()->isAncestorOf(target))
            continue;
        const QPoint centre = target->mapTo(area->widget(), box.center());
        // Margins of half the viewport leave one position that satisfies them: the centre. In a
        // 400 px wide viewport the point needs 200 px on both sides. Near the content's edges the
        // scroll range limits this.
        area->ensureVisible(centre.x(), centre.y(), area->viewport()->width() / 2, area->viewport()->height() / 2);
    }
}

QCoro::Task<DevAnswer> clickHandler(DevParams params)
{
    QCoro::Task<> settling = pumpDevFrames(12);
    co_await settling;
    // The scope narrows the search by text only; a search by key covers all windows, though
    // "in=dialog" still demands an open dialog.
    QWidget* scope = nullptr;
    if (params.value(QStringLiteral("in")) == QStringLiteral("dialog")) {
        scope = topmostOpenDevDialog();
        if (!scope)
            co_return devErrorAnswer(QStringLiteral("no dialog is open"));
    }
    QString text = params.value(QStringLiteral("text"));
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    const bool byKey = params.contains(QStringLiteral("key"));
    const QString key = params.value(QStringLiteral("key"));
    std::optional<DevKeyedElement> found;
    // "key" wins over "text" when both are given. The box is in the found widget's own
    // coordinates.
    if (byKey)
        found = findDevKeyedElement(key);
    else if (QWidget* withText = findDevElementWithText(text, scope))
        found = DevKeyedElement{withText, withText->rect()};
    if (found && devFlag(params, QStringLiteral("reveal"))) {
        // The widget can be destroyed during the waits below. In that case a text target becomes
        // none and ends in "nothing to click", while a key is looked up afresh.
        const QPointer<QWidget> revealed = found->widget;
        reveal(found->widget, found->box);
        co_await QCoro::sleepFor(100ms);
        QCoro::Task<> revealing = pumpDevFrames(8);
        co_await revealing;
        // A painted item may lie elsewhere once the view has scrolled or rendered again.
        found = revealed ? (byKey ? findDevKeyedElement(key) : DevKeyedElement{revealed, revealed->rect()}) : std::nullopt;
    }
    // The searches can return something hidden or without size, so that is refused here before any
    // event is sent.
    if (!found || !found->widget->isVisible() || found->box.width() <= 0 || found->box.height() <= 0)
        co_return devErrorAnswer(QStringLiteral("nothing to click"));
    QWidget* target = found->widget;
    bool numeric = false;
    // Shifts the click sideways from the centre; a missing or unreadable value counts as 0. For a
    // 100 px wide widget whose left edge is at 300, a dx of 20 clicks at 370.
    double dx = params.value(QStringLiteral("dx")).toDouble(&numeric);
    if (!numeric)
        dx = 0;
    // The floating-point rectangle keeps half pixels: a box 25 px wide has its centre at 12.5,
    // where QRect would give 12.
    const QRectF box(found->box);
    const QPointF point = QPointF(target->mapToGlobal(box.center())) + QPointF(dx, 0);
    ensureDevFocus();
    DevPointerGesture gesture;
    gesture.points = {point};
    // Any value other than "secondary" means the left button.
    gesture.button = params.value(QStringLiteral("button")) == QStringLiteral("secondary") ? Qt::RightButton : Qt::LeftButton;
    gesture.twice = devFlag(params, QStringLiteral("double"));
    QCoro::Task<> clicking = simulateDevPointerGesture(std::move(gesture));
    co_await clicking;
    QCoro::Task<> after = pumpDevFrames(10);
    co_await after;
    co_return devJsonAnswer({{QStringLiteral("at"), QJsonArray{point.x(), point.y()}}});
}

} // namespace

std::optional<DevKey> devKeyNamed(const QString& name)
{
    for (const NamedKey& entry : keyTable) {
        if (name == QLatin1String(entry.name))
            return DevKey{entry.key, entry.hid};
    }
    return std::nullopt;
}

std::optional<DevModifierKey> devModifierNamed(const QString& name)
{
    // The usages are those of the left-hand modifier keys.
    if (name == QStringLiteral("meta"))
        return DevModifierKey{Qt::Key_Meta, Qt::MetaModifier, 0xE3};
    if (name == QStringLiteral("shift"))
        return DevModifierKey{Qt::Key_Shift, Qt::ShiftModifier, 0xE1};
    if (name == QStringLiteral("alt"))
        return DevModifierKey{Qt::Key_Alt, Qt::AltModifier, 0xE2};
    if (name == QStringLiteral("control"))
        return DevModifierKey{Qt::Key_Control, Qt::ControlModifier, 0xE0};
    return std::nullopt;
}

QList<DevModifierKey> devModifiersFrom(const QString& names)
{
    QList<DevModifierKey> modifiers;
    if (names.isEmpty())
        return modifiers;
    // The order of the names is kept, because simulateDevKeyPress presses the modifiers in that
    // order.
    for (const QString& name : names.split(QLatin1Char(','))) {
        if (const std::optional<DevModifierKey> modifier = devModifierNamed(name.trimmed()))
            modifiers.append(*modifier);
    }
    return modifiers;
}

void ensureDevFocus()
{
    QWidget* focused = QApplication::focusWidget();
    // Focus on the window itself counts as none, since no control inside it would get the keys.
    if (focused && !focused->isWindow())
        return;
    if (QWidget* window = firstWindow()) {
        // The window system may act on this request later or refuse it; the call after it makes
        // the window active inside Qt at once, so keyTarget finds it straight away.
        window->activateWindow();
        QApplication::setActiveWindow(window);
    }
}

bool simulateDevKeyPress(const DevKey& key, const QList<DevModifierKey>& modifiers)
{
    ensureDevFocus();
    // Each modifier is part of the state of its own press and is gone from the state of its own
    // release. Control+Shift sends Control with Control held, then Shift with both; afterwards
    // Shift is released with Control held, and Control with nothing held.
    Qt::KeyboardModifiers held;
    for (const DevModifierKey& modifier : modifiers) {
        held |= modifier.modifier;
        sendKey(QEvent::KeyPress, modifier.key, held, modifier.hidUsage);
    }
    // Only this press decides the answer. The release follows even when a shortcut took the press,
    // and since the target is looked up for each event, it goes to wherever the press moved the
    // focus.
    const bool handled = sendKey(QEvent::KeyPress, key.key, held, key.hidUsage);
    sendKey(QEvent::KeyRelease, key.key, held, key.hidUsage);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
        held &= ~Qt::KeyboardModifiers(it->modifier);
        sendKey(QEvent::KeyRelease, it->key, held, it->hidUsage);
    }
    return handled;
}

QCoro::Task<> simulateDevPointerGesture(DevPointerGesture gesture)
{
    if (gesture.points.isEmpty())
        co_return;
    // The window under the first point receives the whole gesture, even where later points lie
    // outside it, as with a grabbed mouse. If nothing of the application is there, the first
    // window is used; without a native window the gesture ends and nothing is sent.
    QWidget* under = QApplication::widgetAt(gesture.points.first().toPoint());
    QWidget* top = under ? under->window() : firstWindow();
    QWindow* window = top ? top->windowHandle() : nullptr;
    if (!window)
        co_return;
    // The window may close as a result of the gesture; the remaining events are then dropped, but
    // the waits and the callback still run.
    const QPointer<QWindow> alive(window);
    // Milliseconds since the epoch do not fit an int. The remainder is below 1000000000, which
    // leaves ample room for the steps added per event.
    int time = int(QDateTime::currentMSecsSinceEpoch() % 1000000000);
    const auto send = [&](const QPointF& global, Qt::MouseButtons buttons, Qt::MouseButton button, QEvent::Type type) {
        if (!alive)
            return;
        // The timestamps advance independently of the real waits. In a double click on one point
        // the presses are 32 ms apart, well within the usual double-click interval.
        time += 16;
        qt_handleMouseEvent(window, window->mapFromGlobal(global), global, buttons, button, type, Qt::NoModifier, time);
    };
    const QPointF first = gesture.points.first();
    const QPointF last = gesture.points.last();
    send(first, Qt::NoButton, Qt::NoButton, QEvent::MouseMove); // the hover that brings the pointer in
    for (int stroke = 0; stroke < (gesture.twice ? 2 : 1); ++stroke) {
        send(first, gesture.button, gesture.button, QEvent::MouseButtonPress);
        QPointF previous = first;
        // With a single point this loop does not run and the stroke is a plain click.
        for (qsizetype i = 1; i < gesture.points.size(); ++i) {
            const QPointF next = gesture.points.at(i);
            for (int step = 1; step <= 12; ++step) {
                // A move names no causing button but reports the held one, which makes it a drag.
                // A 72 px segment goes in steps of 6 px, and the twelfth lands exactly on the next
                // point.
                send(previous + (next - previous) * (step / 12.0), gesture.button, Qt::NoButton, QEvent::MouseMove);
                // Returns to the event loop between moves, so widgets can react and repaint as the
                // pointer travels.
                co_await QCoro::sleepFor(8ms);
            }
            previous = next;
        }
        // Sent to the keyboard focus, not to the widget under the pointer. The release still
        // follows, so Qt does not go on believing the button is down.
        if (gesture.escape)
            simulateDevKeyPress(DevKey{Qt::Key_Escape, 0x29}, {});
        // The last step before the release, so the caller can take a reading the release has not
        // yet affected. It runs once per stroke, hence twice for a double click.
        if (gesture.beforeRelease)
            gesture.beforeRelease();
        send(last, Qt::NoButton, gesture.button, QEvent::MouseButtonRelease);
        co_await QCoro::sleepFor(60ms);
    }
}

QWidget* topmostOpenDevDialog()
{
    // Later entries lie above earlier ones; one still fading out after its close (or hidden)
    // takes no input and is left out.
    const QList<QWidget*> dialogs = collectDevElements([](QWidget* w) {
        if (!qobject_cast<QvDialog*>(w) || !w->isVisible())
            return false;
        const QvOverlayEntry* entry = QvOverlayEntry::enclosing(w);
        // A dialog outside any overlay entry has no closing phase to check and counts as open.
        return !entry || !entry->isClosing();
    });
    return dialogs.isEmpty() ? nullptr : dialogs.last();
}

QWidget* findDevElementByKey(const QString& key)
{
    // Visibility is not tested here; callers that need a shown element check it themselves.
    const QList<QWidget*> found = collectDevElements([&key](QWidget* w) { return w->objectName() == key; });
    return found.isEmpty() ? nullptr : found.first();
}

std::optional<DevKeyedElement> findDevKeyedElement(const QString& key)
{
    if (QWidget* widget = findDevElementByKey(key))
        return DevKeyedElement{widget, widget->rect()};
    std::optional<DevKeyedElement> found;
    // Painted items have no widget of their own, so the visible widgets are asked for one; the
    // predicate answers false throughout because only `found` matters.
    collectDevElements([&key, &found](QWidget* w) {
        if (found || !w->isVisible())
            return false;
        // An index of 0 or more is taken to mean that the widget is a PaintedItemHost; the cast
        // below depends on it.
        if (const int item = paintedItemWithKey(w, key); item >= 0) {
            const QRect global = dynamic_cast<PaintedItemHost*>(w)->itemGlobalRect(item);
            // Mapped back into the widget's coordinates, because callers map the box to the screen
            // themselves. With the widget at (200, 100), an item at (230, 140) gets a box starting
            // at (30, 40).
            found = DevKeyedElement{w, QRect(w->mapFromGlobal(global.topLeft()), global.size())};
        }
        return false;
    });
    return found;
}

QWidget* findDevElementWithText(const QString& text, QWidget* scope)
{
    const auto test = [&text, scope](QWidget* w) {
        // The scope is a place to search in, not a candidate.
        if (w == scope)
            return false;
        // A button is judged by its own label alone and returns here, whether or not it matches.
        if (auto* button = qobject_cast<QvButton*>(w))
            return button->label() == text;
        if (auto* label = qobject_cast<QLabel*>(w))
            return label->text() == text;
        return false;
    };
    const QList<QWidget*> found = scope ? collectDevElements(scope, test) : collectDevElements(test);
    return found.isEmpty() ? nullptr : found.first();
}

// Plain functions are enough: the handlers keep nothing between requests and read focus and
// windows from the application each time.
void registerInputDevExtensions(DevExtensionRegistry& registry)
{
    registry.registerNamed(QStringLiteral("key"), &keyHandler);
    registry.registerNamed(QStringLiteral("type"), &typeHandler);
    registry.registerNamed(QStringLiteral("click"), &clickHandler);
}

} // namespace orvanta
