/*
 * Draws an animated check mark inside the toggle frame it inherits from, and names the pair by the
 * visible label before the semantic one.
 */
#include "design/controls/qv_checkbox.h"

#include "design/controls/ov_checkbox_mark.h"
#include "design/theme/ov_theme_tokens.h"

namespace orvanta {

QvCheckbox::QvCheckbox(bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : QvToggleFrame(4, parent), m_mark(new QvDecorationAnimator(this, std::chrono::milliseconds(150)))
{
    setValue(value);
    setOnChanged(std::move(onChanged));
}

void QvCheckbox::setVisibleLabel(const QString& label)
{
    setLabel(label);
}

QString QvCheckbox::accessibleText() const
{
    if (!label().isEmpty())
        return label();
    return semanticLabel().value_or(QString());
}

void QvCheckbox::paintControl(QPainter& painter, const QRectF& box)
{
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    // The target look is worked out afresh on each paint, so theme and value changes reach the 150
    // ms animator without a separate notification here.
    paintOvCheckboxMark(painter, box, *tokens, m_mark->follow(ovCheckboxMarkDecoration(*tokens, value())), value(),
                        hasOnPressed());
}

} // namespace orvanta
