/*
 * Keeps a panel at its full width inside a slot that may be narrower, so the slot's edge clips the
 * panel while it opens or closes.
 */
#include "design/window/qv_side_panel_slot.h"

#include <cmath>

namespace orvanta {

QvSidePanelSlot::QvSidePanelSlot(QWidget* panel, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), m_alignment(alignment)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setPanel(panel);
}

void QvSidePanelSlot::setPanel(QWidget* panel)
{
    if (m_panel == panel)
        return;
    // The slot owns its panel: a replaced one is destroyed here.
    delete m_panel;
    m_panel = panel;
    if (m_panel)
        m_panel->setParent(this);
    // setParent hides a widget, so the stored visibility has to be applied again.
    setPanelVisible(m_panelVisible);
    layOut();
}

void QvSidePanelSlot::setVisibleWidth(double width)
{
    m_visibleWidth = std::max(0.0, width);
    updateGeometry();
    setFixedWidth(int(std::round(m_visibleWidth)));
    layOut();
}

void QvSidePanelSlot::setFullWidth(double width)
{
    m_fullWidth = std::max(0.0, width);
    layOut();
}

void QvSidePanelSlot::setPanelVisible(bool visible)
{
    m_panelVisible = visible;
    // A hidden panel takes neither the pointer nor the keyboard focus, and its focused control
    // (if any) gives the focus up.
    if (m_panel)
        m_panel->setVisible(visible);
}

QSize QvSidePanelSlot::sizeHint() const
{
    return QSize(int(std::round(m_visibleWidth)), m_panel ? m_panel->sizeHint().height() : 0);
}

QSize QvSidePanelSlot::minimumSizeHint() const
{
    return QSize(int(std::round(m_visibleWidth)), 0);
}

void QvSidePanelSlot::resizeEvent(QResizeEvent*)
{
    layOut();
}

void QvSidePanelSlot::layOut()
{
    if (!m_panel)
        return;
    const int full = int(std::round(m_fullWidth));
    // Right-aligned, a 300 px panel in a 120 px slot sits at x = -180 and shows its right 120 px.
    const int x = (m_alignment & Qt::AlignRight) ? width() - full : 0;
    m_panel->setGeometry(x, 0, full, height());
}

} // namespace orvanta
