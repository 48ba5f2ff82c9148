#pragma once
// Keys and pointer gestures made inside the application and handed to Qt's own keyboard and
// mouse handling (shortcuts, event filters, focus chain, grabs, double clicks), as a person at
// the keyboard and mouse would produce them. Nothing goes through the desktop.
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace orvanta {

class DevExtensionRegistry;

// A key by its harness name, with its physical key as a USB HID usage (keyboard page).
struct DevKey {
    Qt::Key key = Qt::Key_unknown;
    int hidUsage = 0;
};
struct DevModifierKey {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifier modifier = Qt::NoModifier;
    int hidUsage = 0;
};

// "arrowup"/"up", "enter", "escape"/"esc", "n", "1", "\\" …; names match exactly (case counts).
std::optional<DevKey> devKeyNamed(const QString& name);
// "meta", "shift", "alt", "control".
std::optional<DevModifierKey> devModifierNamed(const QString& name);
// Names separated by ","; each trimmed; names that are no modifier are skipped.
QList<DevModifierKey> devModifiersFrom(const QString& names);

// When nothing (or only the window itself) holds the keyboard focus, activates the
// application's first window so the focus returns to where the window last had it.
void ensureDevFocus();

// Presses and releases `key` with `modifiers` held (pressed in order, released in reverse);
// answers whether the key-down was taken by a shortcut or by a widget along the focus chain.
bool simulateDevKeyPress(const DevKey& key, const QList<DevModifierKey>& modifiers);

struct DevPointerGesture {
    QList<QPointF> points; // global logical pixels, at least one
    Qt::MouseButton button = Qt::LeftButton;
    bool twice = false;  // a double click: two complete strokes
    bool escape = false; // Escape pressed while the button is still down
    std::function<void()> beforeRelease;
};
// Hover at the first point, then each stroke: press, 12 moves along each segment (8 ms apart),
// the Escape press and the callback when asked, release and 60 ms. Event times start 16 ms
// after now and grow by 16 ms per event.
QCoro::Task<> simulateDevPointerGesture(DevPointerGesture gesture);

// The dialog a person sees on top and can use: the last open dialog of the windows that is
// visible and not closing (an overlay entry fades out after its close), or null.
QWidget* topmostOpenDevDialog();
// The first widget whose object name is exactly `key`, in all windows.
QWidget* findDevElementByKey(const QString& key);
// An element found by its key: a widget named so (box: the whole widget), else the first item
// painted by a widget of the calendar views (an event grid's "+N", a sidebar row) that carries
// the key (box: the item's box in that widget).
struct DevKeyedElement {
    QWidget* widget = nullptr;
    QRect box;
};
std::optional<DevKeyedElement> findDevKeyedElement(const QString& key);
// The first widget below `scope` (or in all windows) that is a label showing exactly `text` or
// a button labelled exactly so; a button comes before the label inside it.
QWidget* findDevElementWithText(const QString& text, QWidget* scope = nullptr);

// "key", "type" and "click", each behind the error guard.
void registerInputDevExtensions(DevExtensionRegistry& registry);

} // namespace orvanta
