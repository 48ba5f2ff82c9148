#pragma once
// The pill that toggles one weekday of a weekly repeat: its short label, selected colours when
// chosen; read by assistive technology by the long weekday name.
#include "design/interaction/qv_interactive.h"

namespace orvanta {

struct QvWeekdayToggleStyle {
    double height = 28;
    double radius = 14;
    double paddingHorizontal = 12;
};

class WeekdayToggle : public QvInteractive {
    Q_OBJECT
public:
    WeekdayToggle(const QString& shortLabel, const QString& longName, bool selected = false,
                  std::function<void()> onPressed = {}, QWidget* parent = nullptr);

    static const QvWeekdayToggleStyle& style();
    // The pill's fill and border for a state set.
    static QvBoxDecoration pill(const OvThemeTokens& tokens, QvInteractionStates states);

    QString shortLabel() const { return m_shortLabel; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_shortLabel;
    QvDecorationAnimator* m_decoration;
};

} // namespace orvanta
