#pragma once
// The frame shared by the checkbox and the switch: the control padded 2 px with a hover fill
// and the focus ring around it, an optional label beside it (at most two lines), at least 28
// high. A click or Enter/Space reports the negated value; the owner sets the new value.
#include "design/interaction/qv_interactive.h"

namespace orvanta {

struct QvToggleFrameStyle {
    double padding = 2;
    double labelGap = 8;
    double minHeight = 28;
    int maxLabelLines = 2;
};

class QvToggleFrame : public QvInteractive {
    Q_OBJECT
public:
    static const QvToggleFrameStyle& style();

    void setValue(bool value);
    bool value() const { return m_value; }
    // The new value's callback; without it the control is disabled.
    void setOnChanged(std::function<void(bool)> onChanged);
    // Calls onChanged with the negated value.
    void toggle();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return !m_label.isEmpty(); }
    int heightForWidth(int width) const override;

    void addAccessibleState(QAccessible::State& state) const override;
    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }

protected:
    QvToggleFrame(double frameRadius, QWidget* parent);
    void setLabel(const QString& label);
    QString label() const { return m_label; }
    // The control's own size and painting inside the padded box.
    virtual QSizeF controlSize() const = 0;
    virtual void paintControl(QPainter& painter, const QRectF& box) = 0;
    virtual void valueChanged() {}

    void paintEvent(QPaintEvent* event) override;

private:
    QRectF paddedBox() const;
    QRectF labelRect(double width) const;

    double m_frameRadius;
    bool m_value = false;
    QString m_label;
    std::function<void(bool)> m_onChanged;
};

} // namespace orvanta
