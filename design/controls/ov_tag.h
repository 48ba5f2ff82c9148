#pragma once
// The tag: a pill with a label that switches between an idle and an active look. The active
// look sweeps in from one side over 360 ms (the moving edge rounded), and sweeps out the same way.
#include "design/interaction/qv_interactive.h"

namespace orvanta {

class OvSweepAnimation;

enum class OvTagSweep { toLeft, toRight };

struct OvTagStyle {
    double radius = 12;
    double paddingHorizontal = 16;
    double paddingVertical = 6;
};

class OvTag : public QvInteractive {
    Q_OBJECT
public:
    OvTag(const QString& label, double height, bool active = false, OvTagSweep sweep = OvTagSweep::toRight,
          std::function<void()> onTap = {}, QWidget* parent = nullptr);

    static const OvTagStyle& style();

    void setLabel(const QString& label);
    QString label() const { return m_label; }
    // Moves towards the new look: at once when motion is reduced, else swept.
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // The side the next sweep comes from (a sweep in progress keeps its side).
    void setSweep(OvTagSweep sweep) { m_sweep = sweep; }
    OvTagSweep sweep() const { return m_sweep; }
    void setTagHeight(double height);

    // The sweep now: eased progress 0 (idle) .. 1 (active), and whether the active layer grows
    // from the start edge.
    double progress() const;
    bool sweepsFromStart() const { return m_fromStart; }
    bool isSweeping() const;

    QString accessibleText() const override { return m_label; }
    QAccessible::Role accessibleRole() const override { return QAccessible::RadioButton; }
    void addAccessibleState(QAccessible::State& state) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void recomputeDirection();

    QString m_label;
    double m_height;
    bool m_active;
    OvTagSweep m_sweep;
    bool m_fromStart = true;
    OvSweepAnimation* m_animation;
};

} // namespace orvanta
