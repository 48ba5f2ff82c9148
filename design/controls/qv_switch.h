#pragma once
// The desktop switch: the kit's small switch in the toggle frame, at 40 % opacity when
// disabled; its accessible node is named by the semantic label and toggled by the value.
#include "design/controls/qv_toggle_frame.h"

namespace orvanta {

class OvSwitch;

class QvSwitch : public QvToggleFrame {
    Q_OBJECT
public:
    explicit QvSwitch(bool value = false, std::function<void(bool)> onChanged = {}, QWidget* parent = nullptr);

    // Where the kit switch's thumb is now (0 off .. 1 on).
    double thumbPosition() const;

protected:
    QSizeF controlSize() const override;
    void paintControl(QPainter& painter, const QRectF& box) override;
    void valueChanged() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    OvSwitch* m_switch;
};

} // namespace orvanta
