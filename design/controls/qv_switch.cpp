/*
 * Fits a child OvSwitch into the toggle frame: the frame keeps the value, the handler and the
 * input, and valueChanged copies the value and the enabled look to the child.
 */
#include "design/controls/qv_switch.h"

#include "design/controls/ov_switch.h"

namespace orvanta {

QvSwitch::QvSwitch(bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : QvToggleFrame(8, parent), m_switch(new OvSwitch(value, OvSwitchSize::xs, this))
{
    setValue(value);
    setOnChanged(std::move(onChanged));
    valueChanged();
}

double QvSwitch::thumbPosition() const
{
    return m_switch->position();
}

QSizeF QvSwitch::controlSize() const
{
    return ovSwitchMetrics(OvSwitchSize::xs).track;
}

void QvSwitch::paintControl(QPainter&, const QRectF&)
{
    // The kit switch is a child widget placed on the control's box.
}

void QvSwitch::valueChanged()
{
    if (!m_switch)
        return;
    m_switch->setValue(value());
    m_switch->setOpacity(hasOnPressed() ? 1.0 : 0.4);
}

void QvSwitch::resizeEvent(QResizeEvent* event)
{
    QvToggleFrame::resizeEvent(event);
    const double pad = style().padding;
    const QSizeF size = controlSize();
    // The same spot, up to rounding, as the box given to paintControl, so hover fill and focus
    // ring surround the child evenly.
    m_switch->move(qRound(pad), qRound((height() - size.height()) / 2));
}

} // namespace orvanta
