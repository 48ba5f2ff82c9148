#pragma once
// The input level of a dictation as a row of 25 bars, newest last, aligned to the end.
#include "design/theme/ov_color.h"

#include <QList>
#include <QWidget>

namespace orvanta {

struct DictationLevelMeterStyle {
    int height = 24;
    int bars = 25;
    double barWidth = 3;
    double barGap = 2; // before each bar
    double radius = 2;
    double minBar = 3;
    double barRange = 21; // added at level 1
};

class DictationLevelMeter : public QWidget {
    Q_OBJECT
public:
    explicit DictationLevelMeter(QWidget* parent = nullptr);

    static const DictationLevelMeterStyle& style();
    // Each 0..1, newest last.
    void setLevels(const QList<double>& levels);
    const QList<double>& levels() const { return m_levels; }
    // The colour of the bars; the theme's primary text colour when not set.
    void setColor(std::optional<OvColor> color);
    // Bar i's rectangle in a meter of this size.
    QRectF barRect(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<double> m_levels;
    std::optional<OvColor> m_color;
};

} // namespace orvanta
