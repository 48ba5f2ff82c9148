#pragma once
// The drawn parts of the colour picker: the preview of the chosen colour, the saturation and
// brightness area and the hue slider. Each draws from the picker's current colour and reports
// pointer and keyboard input through a callback.
#include "design/theme/ov_color_math.h"

#include <QWidget>
#include <functional>

namespace orvanta {

// The 26-px thumb: the colour with a 3-px white ring and a soft shadow.
void paintPickerThumb(QPainter& painter, QPointF centre, const OvColor& color);

class OvColorPreview : public QWidget {
    Q_OBJECT
public:
    explicit OvColorPreview(QWidget* parent = nullptr);
    void setColor(const OvColor& color);
    OvColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateLabel();
    OvColor m_color;
};

// Shared by the area and the slider: an adjustable control for assistive technology and the
// keyboard (increase and decrease), with a label and a value text.
class OvAdjustable : public QWidget {
    Q_OBJECT
public:
    explicit OvAdjustable(QWidget* parent = nullptr);
    std::function<void()> onIncrease;
    std::function<void()> onDecrease;
    virtual QString label() const = 0;
    virtual QString valueText() const = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintFocus(QPainter& painter, const QRectF& box, double radius) const;
};

class OvSaturationBrightnessArea : public OvAdjustable {
    Q_OBJECT
public:
    explicit OvSaturationBrightnessArea(QWidget* parent = nullptr);
    static constexpr int kHeight = 200;

    // A press or drag: the new saturation and value (hue unchanged).
    std::function<void(double saturation, double value)> onPicked;

    void setColor(const OvHsvColor& color);
    QString label() const override;
    QString valueText() const override;
    QSize sizeHint() const override { return {280, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void pick(QPointF at);
    OvHsvColor m_color;
};

class OvHueSlider : public OvAdjustable {
    Q_OBJECT
public:
    explicit OvHueSlider(QWidget* parent = nullptr);
    static constexpr int kHeight = 32;
    // The hue of a drag at the right end: never a full turn.
    static constexpr double kMaxHue = 359.9;

    std::function<void(double hue)> onPicked;

    void setColor(const OvHsvColor& color);
    QString label() const override;
    QString valueText() const override;
    QSize sizeHint() const override { return {280, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void pick(double x);
    OvHsvColor m_color;
};

} // namespace orvanta
