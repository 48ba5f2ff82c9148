/*
 * Computes the colours and draws the surfaces, rings and glyphs that controls share, and tracks
 * the input state they depend on. One application-wide event filter maintains both the
 * keyboard-navigation flag and the set of held keys, so neither follows the input before
 * trackInputModality or another call has created it. QvDecorationAnimator works from the paint
 * side: a control passes its wanted decoration to follow and draws what it gets back, while the
 * running animation requests the repaints in which follow is called again.
 */
#include "design/interaction/qv_interaction.h"

#include "design/theme/ov_scope.h"
#include "design/theme/ov_theme.h"
#include "design/theme/ov_theme_tokens.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextEdit>
#include <QVariantAnimation>

namespace orvanta {

OvColor hoverOverlayColor(const OvThemeTokens& t)
{
    return withAlpha(t.textPrimary, t.highContrast ? 0.12 : 0.06);
}

OvColor pressedOverlayColor(const OvThemeTokens& t)
{
    return withAlpha(t.textPrimary, t.highContrast ? 0.20 : 0.10);
}

OvColor selectedOverlayColor(const OvThemeTokens& t)
{
    return t.highContrast ? withAlpha(t.textPrimary, 0.16) : withAlpha(t.accent, 0.12);
}

// Source-over on colours whose channels are not premultiplied, hence the division by the resulting
// alpha. White at alpha 0.12 over an opaque 0.5 grey gives alpha 1 and channels of 0.12 + 0.44 =
// 0.56. Two fully transparent colours return early, which avoids dividing by zero.
OvColor blendOver(const OvColor& over, const OvColor& base)
{
    const double a = over.a + base.a * (1 - over.a);
    if (a <= 0)
        return ovcolors::transparent;
    auto channel = [&](double o, double b) { return (o * over.a + b * base.a * (1 - over.a)) / a; };
    return {a, channel(over.r, base.r), channel(over.g, base.g), channel(over.b, base.b)};
}

OvColor focusRingColor(const OvThemeTokens& t)
{
    return t.highContrast ? t.textPrimary : t.accent;
}

void paintFocusRing(QPainter& painter, const QRectF& box, const OvThemeTokens& tokens, double radius)
{
    paintBoxDecoration(painter, box, {ovcolors::transparent, focusRingColor(tokens), kFocusRingWidth}, radius);
}

void paintFocusRingOver(QPainter& painter, const QRectF& box, const OvThemeTokens& tokens, double radius,
                        const OvColor& fill, const OvColor& ink)
{
    paintFocusRing(painter, box, tokens, radius);
    const OvColor ring = focusRingColor(tokens);
    // Summed over the three channels: below a half the ring hardly stands out from the fill.
    const double difference = qAbs(fill.r - ring.r) + qAbs(fill.g - ring.g) + qAbs(fill.b - ring.b);
    // A fill of 0.2, 0.4, 0.8 against a ring of 0.3, 0.5, 0.9 differs by 0.3 and gets the extra
    // line; a fill of alpha 0.5 or less does not.
    if (fill.a > 0.5 && difference < 0.5) {
        const double inset = kFocusRingWidth;
        // With a ring of 2 the line starts 2 px further in and is 1.5 px wide, and a corner radius
        // of 6 becomes 4, so the two curves stay parallel.
        paintBoxDecoration(painter, box.adjusted(inset, inset, -inset, -inset),
                           {ovcolors::transparent, ink, kFocusRingWidth / 2 + 0.5}, qMax(0.0, radius - inset));
    }
}

namespace {
QSet<int> g_heldKeys;
}

QvInputModality::QvInputModality(QObject* parent) : QObject(parent) {}

// Created on the first call, which needs an existing QApplication: it becomes the parent and the
// object filtered.
QvInputModality* QvInputModality::instance()
{
    static QvInputModality* modality = [] {
        auto* m = new QvInputModality(qApp);
        qApp->installEventFilter(m);
        return m;
    }();
    return modality;
}

void QvInputModality::setKeyboardNavigationActive(bool active)
{
    if (m_keyboard == active)
        return;
    m_keyboard = active;
    emit keyboardNavigationActiveChanged(active);
}

bool QvInputModality::eventFilter(QObject* watched, QEvent* event)
{
    // A key or pointer event reaches the filter once per receiver on its way up the tree; the
    // window's copy is enough.
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat())
            g_heldKeys.insert(key->key());
        setKeyboardNavigationActive(true);
        break;
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeat can send releases while the key is still down; they must not remove it.
        if (!key->isAutoRepeat())
            g_heldKeys.remove(key->key());
        break;
    }
    // The releases of keys let go in another application do not arrive here, so those keys would
    // stay held.
    case QEvent::ApplicationDeactivate:
        g_heldKeys.clear();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TabletPress:
    case QEvent::TouchBegin:
        setKeyboardNavigationActive(false);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void trackInputModality()
{
    QvInputModality::instance();
}

bool keyboardNavigationActive()
{
    return QvInputModality::instance()->keyboardNavigationActive();
}

bool isKeyPressed(Qt::Key key)
{
    return g_heldKeys.contains(key);
}

// Either source is enough: the modifiers the platform reports at this moment, or the key as the
// event filter saw it.
bool isControlPressed()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier) || isKeyPressed(Qt::Key_Control);
}

bool isMetaPressed()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::MetaModifier) || isKeyPressed(Qt::Key_Meta);
}

bool isAltPressed()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier) || isKeyPressed(Qt::Key_Alt);
}

bool isContextClick(const QMouseEvent& event, QvTargetPlatform platform)
{
    if (event.device() && event.device()->type() != QInputDevice::DeviceType::Mouse &&
        event.device()->type() != QInputDevice::DeviceType::TouchPad)
        return false;
    if (event.buttons().testFlag(Qt::RightButton))
        return true;
    return isApplePlatform(platform) && event.buttons().testFlag(Qt::LeftButton) &&
        event.modifiers().testFlag(Qt::ControlModifier);
}

// Walks from the widget up to its window, and the nearest recognised text widget decides: a
// read-only line edit ends the walk with false, whatever it lies in. Null gives false.
bool isEditableText(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* line = qobject_cast<const QLineEdit*>(w))
            return !line->isReadOnly();
        if (auto* text = qobject_cast<const QTextEdit*>(w))
            return !text->isReadOnly();
        if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
            return !plain->isReadOnly();
        if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
            return !spin->isReadOnly();
        // Asked after the known classes, so that their read-only flag has the last word.
        if (w->testAttribute(Qt::WA_InputMethodEnabled))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

QvBoxDecoration lerp(const QvBoxDecoration& a, const QvBoxDecoration& b, double t)
{
    return {mix(a.fill, b.fill, t), mix(a.border, b.border, t), a.borderWidth + (b.borderWidth - a.borderWidth) * t};
}

void paintBoxDecoration(QPainter& painter, const QRectF& box, const QvBoxDecoration& d, double radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (d.fill.a > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(d.fill.toQColor());
        painter.drawRoundedRect(box, radius, radius);
    }
    if (d.borderWidth > 0 && d.border.a > 0) {
        // The border lies inside the box, like the fill's edge.
        const double half = d.borderWidth / 2;
        // The painter centres a stroke on its path, so the path moves in by half the width: a 2 px
        // border runs 1 px inside the box, with radius 6 reduced to 5, and its outer edge meets
        // the box.
        const QRectF inner = box.adjusted(half, half, -half, -half);
        const double r = qMax(0.0, radius - half);
        QPen pen(d.border.toQColor(), d.borderWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inner, r, r);
    }
    painter.restore();
}

QvDecorationAnimator::QvDecorationAnimator(QWidget* owner, std::chrono::milliseconds duration)
    : QObject(owner), m_owner(owner), m_duration(duration), m_animation(new QVariantAnimation(this))
{
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, owner, qOverload<>(&QWidget::update));
    owner->installEventFilter(this);
}

// While the target stays the same, this returns the blend at the current progress, or the target
// once the animation has ended. A new target in mid-flight starts from what is on screen: from
// alpha 0 heading for 0.10, at progress 0.5, the next blend begins at 0.05. At rest the progress
// counts as 1, so it begins at the old target.
QvBoxDecoration QvDecorationAnimator::follow(const QvBoxDecoration& target)
{
    if (!m_target) {
        m_target = target;
        m_from = target;
        return target;
    }
    if (*m_target != target) {
        const double t = m_animation->state() == QAbstractAnimation::Running ? m_animation->currentValue().toDouble() : 1.0;
        m_from = lerp(m_from, *m_target, t);
        m_target = target;
        m_animation->stop();
        const int ms = int(motionDuration(m_owner, m_duration).count());
        // The target is already stored and the animation stopped, so later calls return it as
        // well.
        if (ms <= 0)
            return target;
        m_animation->setDuration(ms);
        m_animation->start();
        return m_from;
    }
    if (m_animation->state() != QAbstractAnimation::Running)
        return target;
    return lerp(m_from, target, m_animation->currentValue().toDouble());
}

bool QvDecorationAnimator::isRunning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

bool QvDecorationAnimator::eventFilter(QObject* watched, QEvent* event)
{
    // New colours of a theme or scope change are shown at once: the theme blends by itself.
    if (watched == m_owner && event->type() == OvTreeChangeEvent::eventType()) {
        m_animation->stop();
        // Without a target the next follow takes the new one as its first.
        m_target.reset();
    }
    return QObject::eventFilter(watched, event);
}


void paintControlIcon(QPainter& painter, const QWidget* context, OvIcons icon, const QRectF& box, const OvColor& color,
                      double size)
{
    const OvScope scope = OvScope::of(context);
    const OvIconPicture picture =
        tintedIconPicture(iconAssetPicture(icon), color, size, size, scope.use16pxIcons, scope.iconRendering, size);
    // The size alone sets the square, the box only its centre: size 16 in a 40 by 32 box at the
    // origin is drawn at (12, 8).
    const QRectF square(box.center().x() - size / 2, box.center().y() - size / 2, size, size);
    picture.paint(painter, square);
}

void paintCheckGlyph(QPainter& painter, const QRectF& box, const OvColor& color)
{
    // The check of a 24-unit icon grid, scaled to the box.
    const double s = qMin(box.width(), box.height()) / 24.0;
    // The shorter side sets the scale and the grid is centred: a 48 by 24 box gives a scale of 1
    // and an origin of (12, 0).
    const QPointF o(box.center().x() - 12 * s, box.center().y() - 12 * s);
    QPainterPath path;
    path.moveTo(o + QPointF(5 * s, 12.5 * s));
    path.lineTo(o + QPointF(9.5 * s, 17 * s));
    path.lineTo(o + QPointF(19 * s, 7.5 * s));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color.toQColor(), 2.2 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

} // namespace orvanta
