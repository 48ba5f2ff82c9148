#pragma once
// The thin progress bar: a 4-px pill track with a segment that either shows a value (0..1) or,
// without one, sweeps from left to right every 1.5 s (a still middle segment when motion is
// reduced). It follows the text direction and reads as a busy indicator to assistive technology.
#include <QWidget>
#include <functional>

namespace orvanta {

class OvLoopAnimation;
class ProgressBarPainter;

class OvProgressBar : public QWidget {
    Q_OBJECT
public:
    // `value` (optional) is asked on every frame; absent: indeterminate.
    explicit OvProgressBar(const QString& label = {}, std::function<double()> value = {}, QWidget* parent = nullptr);

    static constexpr int kHeight = 4;

    void setLabel(const QString& label);
    QString label() const { return m_label; }
    void setValue(std::function<double()> value);
    bool isDeterminate() const { return bool(m_value); }
    // The value now (determinate bars only).
    std::optional<double> currentValue() const;
    OvLoopAnimation* loop() const { return m_loop; }
    // The painter of the next frame: a new one on every rebuild, so the bar always repaints.
    std::shared_ptr<const ProgressBarPainter> makePainter() const;

    QSize sizeHint() const override { return {100, kHeight}; }
    QSize minimumSizeHint() const override { return {0, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    std::function<double()> m_value;
    OvLoopAnimation* m_loop;
};

} // namespace orvanta
