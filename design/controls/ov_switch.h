#pragma once
// The kit's switch: a rounded track (on/off colours) with a thumb at its right end when on and
// its left end when off; position, size and colour ease over 200 ms. It reacts to no input: its
// owner (QvSwitch) toggles it.
#include <QSizeF>
#include <QWidget>

class QVariantAnimation;

namespace orvanta {

enum class OvSwitchSize { m, s, xs };

struct OvSwitchMetrics {
    QSizeF track;
    double trackRadius;
    QSizeF thumb;
    double thumbRadius;
};
const OvSwitchMetrics& ovSwitchMetrics(OvSwitchSize size);

class OvSwitch : public QWidget {
    Q_OBJECT
public:
    explicit OvSwitch(bool value = false, OvSwitchSize size = OvSwitchSize::xs, QWidget* parent = nullptr);

    void setValue(bool value);
    bool value() const { return m_value; }
    void setSwitchSize(OvSwitchSize size);
    // The whole switch's opacity (its owner draws a disabled switch at 0.4).
    void setOpacity(double opacity);
    // 0 (off) .. 1 (on): where the thumb is now.
    double position() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_value;
    OvSwitchSize m_size;
    double m_opacity = 1.0;
    QVariantAnimation* m_animation;
};

} // namespace orvanta
