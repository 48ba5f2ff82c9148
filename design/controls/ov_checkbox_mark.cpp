/*
 * Paints a checkbox mark, either through the free function into a box of any size or through a
 * widget of fixed size. The widget only stores its flags; each paint derives the target decoration
 * from theme and state and passes it through the animator.
 */
#include "design/controls/ov_checkbox_mark.h"

#include "design/theme/ov_theme_tokens.h"

#include <QPainter>

namespace orvanta {

QvBoxDecoration ovCheckboxMarkDecoration(const OvThemeTokens& t, bool checked)
{
    return checked ? QvBoxDecoration{t.accent, t.accent, 1.5} : QvBoxDecoration{ovcolors::transparent, t.textPrimary, 1.5};
}

void paintOvCheckboxMark(QPainter& painter, const QRectF& box, const OvThemeTokens& tokens,
                         const QvBoxDecoration& decoration, bool checked, bool enabled)
{
    // A 36 x 48 box gives scale 1.5: a 36 x 36 mark placed 6 below the top, with border 2.25,
    // radius 9 and glyph 27.
    const double scale = qMin(box.width(), box.height()) / kCheckboxMarkEdge;
    const QRectF mark(box.center().x() - 12 * scale, box.center().y() - 12 * scale, 24 * scale, 24 * scale);
    painter.save();
    // Multiplied, so a caller's own opacity still counts: 0.5 becomes 0.175 when disabled.
    painter.setOpacity(painter.opacity() * (enabled ? 1.0 : 0.35));
    QvBoxDecoration scaled = decoration;
    scaled.borderWidth *= scale;
    paintBoxDecoration(painter, mark, scaled, 6 * scale);
    if (checked) {
        const double glyph = 18 * scale;
        paintCheckGlyph(painter, QRectF(mark.center().x() - glyph / 2, mark.center().y() - glyph / 2, glyph, glyph),
                        tokens.onAccent);
    }
    painter.restore();
}

OvCheckboxMark::OvCheckboxMark(bool checked, bool enabled, QWidget* parent)
    : QWidget(parent), m_checked(checked), m_enabled(enabled),
      m_decoration(new QvDecorationAnimator(this, std::chrono::milliseconds(150)))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void OvCheckboxMark::setChecked(bool checked)
{
    m_checked = checked;
    update();
}

void OvCheckboxMark::setMarkEnabled(bool enabled)
{
    m_enabled = enabled;
    update();
}

void OvCheckboxMark::paintEvent(QPaintEvent*)
{
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    QPainter p(this);
    // Only the box decoration goes through the animator; the check glyph follows m_checked at
    // once.
    paintOvCheckboxMark(p, QRectF(rect()), *tokens, m_decoration->follow(ovCheckboxMarkDecoration(*tokens, m_checked)),
                        m_checked, m_enabled);
}

} // namespace orvanta
