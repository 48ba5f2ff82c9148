#pragma once
// What every clickable desktop control shares: its interaction states, the overlay colours and
// the focus ring it draws with, the process-wide keyboard-navigation flag that decides when a
// ring is shown, and the animated box decoration of its surface.
#include "design/theme/ov_color.h"
#include "design/icons/ov_icons.h"
#include "design/theme/qv_target_platform.h"

#include <QFlags>
#include <QObject>
#include <QRectF>
#include <chrono>
#include <optional>

class QInputEvent;
class QMouseEvent;
class QPainter;
class QVariantAnimation;
class QWidget;

namespace orvanta {

class OvThemeTokens;

enum class QvInteractionState { hovered = 0x1, pressed = 0x2, focused = 0x4, selected = 0x8, disabled = 0x10 };
Q_DECLARE_FLAGS(QvInteractionStates, QvInteractionState)
Q_DECLARE_OPERATORS_FOR_FLAGS(QvInteractionStates)

// textPrimary at alpha 0.06 (0.12 in high contrast).
OvColor hoverOverlayColor(const OvThemeTokens& tokens);
// textPrimary at alpha 0.10 (0.20 in high contrast).
OvColor pressedOverlayColor(const OvThemeTokens& tokens);
// accent at alpha 0.12; in high contrast textPrimary at alpha 0.16.
OvColor selectedOverlayColor(const OvThemeTokens& tokens);

// `over` blended over `base` by its own alpha (source-over), the result opaque when base is.
OvColor blendOver(const OvColor& over, const OvColor& base);

// The focus ring: a 2-px border inside `box` in accent (textPrimary in high contrast) with
// the corner radius, drawn over the control's surface so that it never changes its layout.
inline constexpr double kFocusRingWidth = 2.0;
OvColor focusRingColor(const OvThemeTokens& tokens);
void paintFocusRing(QPainter& painter, const QRectF& box, const OvThemeTokens& tokens, double radius = 6);
// The ring over a surface filled with `fill`: where that fill has the ring's own colour (a
// primary button, a chosen tag) a line in `ink` just inside the ring keeps the focus visible.
void paintFocusRingOver(QPainter& painter, const QRectF& box, const OvThemeTokens& tokens, double radius,
                        const OvColor& fill, const OvColor& ink);

// True after the most recent input was a key press, false after it was a pointer press.
// The filter that keeps it is installed on the application by the first interactive control.
bool keyboardNavigationActive();
void trackInputModality();
// Tells every listener when the flag changes (and lets tests set it).
class QvInputModality : public QObject {
    Q_OBJECT
public:
    static QvInputModality* instance();
    bool keyboardNavigationActive() const { return m_keyboard; }
    void setKeyboardNavigationActive(bool active);

signals:
    void keyboardNavigationActiveChanged(bool active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit QvInputModality(QObject* parent);
    bool m_keyboard = false;
};

// Whether the key, or the left or right key of the modifier, is held now.
bool isKeyPressed(Qt::Key key);
bool isControlPressed();
bool isMetaPressed();
bool isAltPressed();

// A press of the secondary mouse button, or on Apple platforms a primary press with Control
// held; touch and pen never count.
bool isContextClick(const QMouseEvent& event, QvTargetPlatform platform);

// Whether `widget` is a text the user can edit (a line or text edit that is not read-only, a
// spin box, or any widget that accepts input methods), or lies inside one.
bool isEditableText(const QWidget* widget);

// A control's surface: fill, border and its width. Blends channel by channel.
struct QvBoxDecoration {
    OvColor fill = {0, 0, 0, 0};
    OvColor border = {0, 0, 0, 0};
    double borderWidth = 0;

    bool operator==(const QvBoxDecoration&) const = default;
};
QvBoxDecoration lerp(const QvBoxDecoration& a, const QvBoxDecoration& b, double t);
// Fills `box` with the decoration's fill and draws its border inside the box.
void paintBoxDecoration(QPainter& painter, const QRectF& box, const QvBoxDecoration& decoration, double radius);

// Eases a control's decoration towards the latest target over `duration` (the state-change
// 120 ms by default; none when motion is reduced at the owner). The first target and any
// target after a theme or scope change are shown at once.
class QvDecorationAnimator : public QObject {
    Q_OBJECT
public:
    explicit QvDecorationAnimator(QWidget* owner, std::chrono::milliseconds duration = std::chrono::milliseconds(120));

    // The decoration to draw now while heading for `target`.
    QvBoxDecoration follow(const QvBoxDecoration& target);
    bool isRunning() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_owner;
    std::chrono::milliseconds m_duration;
    QVariantAnimation* m_animation;
    std::optional<QvBoxDecoration> m_target;
    QvBoxDecoration m_from;
};

// Draws `icon` at `size` centred in `box`, tinted, with the drawing and rendering the scope of
// `context` chooses.
void paintControlIcon(QPainter& painter, const QWidget* context, OvIcons icon, const QRectF& box, const OvColor& color,
                      double size = 16);
// A rounded check mark (the select's and the menus' "checked" glyph) inside `box`.
void paintCheckGlyph(QPainter& painter, const QRectF& box, const OvColor& color);
} // namespace orvanta
