#pragma once
// Shows a side panel at its full width inside a slot of the visible width, so that the panel
// slides in and out at its inner edge instead of being squeezed. A closed slot (visible flag
// false) takes no pointer and none of the panel's controls can be reached with Tab.
#include <QPointer>
#include <QWidget>

namespace orvanta {

class QvSidePanelSlot : public QWidget {
    Q_OBJECT
public:
    // `alignment`: Qt::AlignRight for a panel on the left of the window (its right edge shows
    // first), Qt::AlignLeft for a panel on the right.
    QvSidePanelSlot(QWidget* panel, Qt::Alignment alignment, QWidget* parent = nullptr);

    void setPanel(QWidget* panel);
    QWidget* panel() const { return m_panel; }
    void setVisibleWidth(double width);
    double visibleWidth() const { return m_visibleWidth; }
    void setFullWidth(double width);
    double fullWidth() const { return m_fullWidth; }
    // The panel is at least partly open.
    void setPanelVisible(bool visible);
    bool isPanelVisible() const { return m_panelVisible; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();

    QPointer<QWidget> m_panel;
    Qt::Alignment m_alignment;
    double m_visibleWidth = 0;
    double m_fullWidth = 0;
    bool m_panelVisible = false;
};

} // namespace orvanta
