/*
 * Draws the preview, the saturation and brightness area and the hue slider, and turns mouse,
 * arrow-key and screen-reader input into callbacks. Input never changes a control's own m_color:
 * it only calls onPicked, onIncrease or onDecrease, and the control moves once its owner answers
 * with setColor. That call stores the colour, schedules a repaint and, for the two adjustable
 * controls, tells assistive technology about the new value. The accessible interface reads label
 * and value text from the control on request, so it holds no copies.
 */
#include "design/pickers/ov_color_picker_parts.h"

#include "design/theme/ov_shadow.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"
#include "design/interaction/qv_interaction.h"
#include "l10n/draskel_localizations.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

// Presents an OvAdjustable to screen readers as a slider. Its increase and decrease actions run
// the same callbacks as the arrow keys.
class OvAdjustableAccessible : public QAccessibleWidget {
public:
    explicit OvAdjustableAccessible(OvAdjustable* control) : QAccessibleWidget(control, QAccessible::Slider) {}
    // The cast holds because adjustableFactory creates this interface only for objects that passed
    // a qobject_cast to OvAdjustable.
    OvAdjustable* control() const { return static_cast<OvAdjustable*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return control()->label();
        if (t == QAccessible::Value)
            return control()->valueText();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        return {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
    }
    void doAction(const QString& name) override
    {
        // An action without a callback, or with an unknown name, does nothing.
        if (name == QAccessibleActionInterface::increaseAction() && control()->onIncrease)
            control()->onIncrease();
        else if (name == QAccessibleActionInterface::decreaseAction() && control()->onDecrease)
            control()->onDecrease();
    }
};

// Returning null for other objects tells Qt that this factory does not handle them, so they keep
// their usual interfaces.
QAccessibleInterface* adjustableFactory(const QString&, QObject* object)
{
    if (auto* control = qobject_cast<OvAdjustable*>(object))
        return new OvAdjustableAccessible(control);
    return nullptr;
}

// Rounds instead of truncating: 0.29 * 100 is slightly below 29 in floating point and would
// otherwise read as 28.
int wholePercent(double fraction)
{
    return int(std::round(fraction * 100));
}

} // namespace

// Painted from the back forwards: shadow, white disc, then the colour disc inset by 3 px, 20 px
// across, which leaves the ring. save and restore keep the caller's pen, brush and hints
// unchanged.
void paintPickerThumb(QPainter& p, QPointF centre, const OvColor& color)
{
    const double d = 26;
    const QRectF box(centre.x() - d / 2, centre.y() - d / 2, d, d);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    paintShadow(p, box, d / 2, OvShadow{OvColor::fromArgb32(0x55000000), 0, 1, 4, 0});
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(Qt::white));
    p.drawEllipse(box);
    p.setBrush(color.toQColor());
    p.drawEllipse(box.adjusted(3, 3, -3, -3));
    p.restore();
}

OvColorPreview::OvColorPreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ov-color-picker-preview"));
    setFixedHeight(56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The preview takes no input, so mouse events pass through to what lies behind it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// An equal colour returns early, which avoids a repaint and a fresh accessible name.
void OvColorPreview::setColor(const OvColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    updateLabel();
    update();
}

void OvColorPreview::updateLabel()
{
    setAccessibleName(DraskelLocalizations::ofOrEnglish(this)->chosenColor(hexColorText(m_color)));
}

void OvColorPreview::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        updateLabel();
    QWidget::changeEvent(event);
}

void OvColorPreview::paintEvent(QPaintEvent*)
{
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBoxDecoration(p, QRectF(rect()), {m_color, tokens->swatchBorder, 1}, 12);
    // The text colour is derived from the fill, so it changes with the chosen colour. The 12 px
    // margins limit the text: a preview 280 px wide leaves 256 px before it is elided.
    const OvTextStyle text = textStyle(this, 18, contrastingForeground(m_color, *tokens), 600);
    p.setFont(text.font);
    p.setPen(text.color->toQColor());
    const QRectF box = QRectF(rect()).adjusted(12, 0, -12, 0);
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine,
               QFontMetricsF(text.font).elidedText(hexColorText(m_color), Qt::ElideRight, box.width()));
}

OvAdjustable::OvAdjustable(QWidget* parent) : QWidget(parent)
{
    // The static initialiser runs once, when the first control is constructed, so the factory is
    // registered a single time however many controls exist.
    static const bool factory = [] {
        QAccessible::installFactory(adjustableFactory);
        return true;
    }();
    Q_UNUSED(factory);
    // Focus arrives by Tab, not by a click, so pressing a control with the mouse leaves the focus
    // where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::CrossCursor);
}

void OvAdjustable::keyPressEvent(QKeyEvent* event)
{
    // Arrow keys on a numeric keypad, and on macOS arrow keys in general, carry KeypadModifier.
    // Other modifiers are left to the base class, so shortcuts with arrows are not swallowed.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Right:
            if (onIncrease)
                onIncrease();
            event->accept();
            return;
        case Qt::Key_Down:
        case Qt::Key_Left:
            if (onDecrease)
                onDecrease();
            event->accept();
            return;
        default:
            break;
        }
    }
    QWidget::keyPressEvent(event);
}

void OvAdjustable::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The focus ring is part of the control's own painting, so gaining or losing focus needs a
    // repaint.
    update();
}

void OvAdjustable::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

// Shows the ring only while the keyboard is being used to navigate, not for focus alone.
void OvAdjustable::paintFocus(QPainter& painter, const QRectF& box, double radius) const
{
    if (hasFocus() && keyboardNavigationActive())
        paintFocusRing(painter, box, *OvThemeTokens::of(this), radius);
}

OvSaturationBrightnessArea::OvSaturationBrightnessArea(QWidget* parent) : OvAdjustable(parent)
{
    setObjectName(QStringLiteral("ov-color-picker-area"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// A change of hue alone also repaints, because the hue fills the background.
void OvSaturationBrightnessArea::setColor(const OvHsvColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
    QAccessibleValueChangeEvent e(this, valueText());
    QAccessible::updateAccessibility(&e);
}

QString OvSaturationBrightnessArea::label() const
{
    return DraskelLocalizations::ofOrEnglish(this)->saturationAndBrightness();
}

QString OvSaturationBrightnessArea::valueText() const
{
    return DraskelLocalizations::ofOrEnglish(this)->saturationBrightnessValue(wholePercent(m_color.saturation),
                                                                             wholePercent(m_color.value));
}

// Maps a point to saturation from left to right and value from bottom to top. At width 280, the
// point (70, 50) gives 0.25 and 0.75. A drag past an edge is clamped to it, and a width of 0
// counts as 1 to avoid dividing by zero.
void OvSaturationBrightnessArea::pick(QPointF at)
{
    const double w = std::max(1, width());
    const double saturation = std::clamp(at.x() / w, 0.0, 1.0);
    const double value = 1 - std::clamp(at.y() / double(kHeight), 0.0, 1.0);
    if (onPicked)
        onPicked(saturation, value);
}

void OvSaturationBrightnessArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pick(event->position());
}

void OvSaturationBrightnessArea::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons().testFlag(Qt::LeftButton))
        pick(event->position());
}

void OvSaturationBrightnessArea::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, width(), kHeight);
    QPainterPath clip;
    clip.addRoundedRect(box, 12, 12);
    p.setClipPath(clip);
    // Three layers make up the HSV plane: the pure hue, white fading out to the right and black
    // growing downwards. For red, the centre goes from (255, 0, 0) to about (255, 128, 128), then
    // (128, 64, 64), which is saturation and value 0.5. Black must come last, as it darkens the
    // white too.
    p.fillRect(box, OvHsvColor{m_color.hue, 1, 1, 1}.toColor().toQColor());
    QLinearGradient white(box.topLeft(), box.topRight());
    white.setColorAt(0, QColor(255, 255, 255, 255));
    white.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(box, white);
    QLinearGradient black(box.topLeft(), box.bottomLeft());
    black.setColorAt(0, QColor(0, 0, 0, 0));
    black.setColorAt(1, QColor(0, 0, 0, 255));
    p.fillRect(box, black);
    // Clipping ends before the thumb is drawn, so the rounded corners do not cut into it.
    p.setClipping(false);
    OvHsvColor opaque = m_color;
    opaque.alpha = 1;
    // The inverse of pick, so the thumb lands under the pointer that chose the colour.
    paintPickerThumb(p, QPointF(m_color.saturation * box.width(), (1 - m_color.value) * kHeight), opaque.toColor());
    paintFocus(p, box, 12);
}

OvHueSlider::OvHueSlider(QWidget* parent) : OvAdjustable(parent)
{
    setObjectName(QStringLiteral("ov-color-picker-hue"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OvHueSlider::setColor(const OvHsvColor& color)
{
    if (m_color == color)
        return;
    // Compared before m_color is overwritten. Saturation and value are not part of this slider's
    // value, so their changes are not announced.
    const bool hueChanged = m_color.hue != color.hue;
    m_color = color;
    update();
    if (hueChanged) {
        QAccessibleValueChangeEvent e(this, valueText());
        QAccessible::updateAccessibility(&e);
    }
}

QString OvHueSlider::label() const
{
    return DraskelLocalizations::ofOrEnglish(this)->hueSliderLabel();
}

QString OvHueSlider::valueText() const
{
    // Rounding can reach 360, which the modulo turns into 0: the right end, 359.9, reads as 0
    // degrees.
    return DraskelLocalizations::ofOrEnglish(this)->hueDegrees(int(positiveModulo(std::round(m_color.hue), 360)));
}

// Maps the width linearly to 0 to kMaxHue: at width 280, x = 140 gives 179.95. Positions outside
// the track are clamped to its ends.
void OvHueSlider::pick(double x)
{
    const double w = std::max(1, width());
    if (onPicked)
        onPicked(std::clamp(x / w, 0.0, 1.0) * kMaxHue);
}

void OvHueSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pick(event->position().x());
}

void OvHueSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons().testFlag(Qt::LeftButton))
        pick(event->position().x());
}

void OvHueSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 10, width(), 12);
    QLinearGradient hues(track.topLeft(), track.topRight());
    const QRgb stops[] = {0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFF0000};
    // Seven stops lie 60 degrees apart, and red appears at both ends because the hue circle closes
    // there. QColor ignores the alpha byte of a QRgb, so these values are opaque.
    for (int i = 0; i < 7; ++i)
        hues.setColorAt(i / 6.0, QColor(stops[i]));
    p.setPen(Qt::NoPen);
    p.setBrush(hues);
    p.drawRoundedRect(track, 6, 6);
    const double left = m_color.hue / 360 * width() - 13;
    // The centre lies at hue / 360 of the width, 140 for hue 180 at width 280, and at y = 16, the
    // middle of the track. The thumb shows the pure hue, whatever the saturation and value.
    paintPickerThumb(p, QPointF(left + 13, 3 + 13), OvHsvColor{m_color.hue, 1, 1, 1}.toColor());
    paintFocus(p, track.adjusted(-2, -2, 2, 2), 8);
}

} // namespace orvanta
