#pragma once
// A checkbox with an optional visible label; the checkbox and its label are one accessible
// node (named by the visible label, else by the semantic label).
#include "design/controls/qv_toggle_frame.h"

namespace orvanta {

class QvCheckbox : public QvToggleFrame {
    Q_OBJECT
public:
    explicit QvCheckbox(bool value = false, std::function<void(bool)> onChanged = {}, QWidget* parent = nullptr);

    void setVisibleLabel(const QString& label);
    QString visibleLabel() const { return label(); }
    QString accessibleText() const override;

protected:
    QSizeF controlSize() const override { return {18, 18}; }
    void paintControl(QPainter& painter, const QRectF& box) override;

private:
    QvDecorationAnimator* m_mark;
};

} // namespace orvanta
