#pragma once
// The kit's checkbox mark: a 24 x 24 rounded box, accent-filled with a check when checked,
// outlined in the primary text colour when not; 35 % opacity when disabled. It reacts to no
// input: its owner (QvCheckbox) toggles it.
#include "design/interaction/qv_interaction.h"

#include <QWidget>

namespace orvanta {

inline constexpr double kCheckboxMarkEdge = 24;

// Fill and 1.5-px border of the mark.
QvBoxDecoration ovCheckboxMarkDecoration(const OvThemeTokens& tokens, bool checked);
// Draws the mark scaled into `box` with `decoration` (eased by the caller over 150 ms).
void paintOvCheckboxMark(QPainter& painter, const QRectF& box, const OvThemeTokens& tokens,
                         const QvBoxDecoration& decoration, bool checked, bool enabled);

class OvCheckboxMark : public QWidget {
    Q_OBJECT
public:
    explicit OvCheckboxMark(bool checked = false, bool enabled = true, QWidget* parent = nullptr);

    void setChecked(bool checked);
    bool isChecked() const { return m_checked; }
    void setMarkEnabled(bool enabled);
    bool isMarkEnabled() const { return m_enabled; }
    QSize sizeHint() const override { return {int(kCheckboxMarkEdge), int(kCheckboxMarkEdge)}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_checked;
    bool m_enabled;
    QvDecorationAnimator* m_decoration;
};

} // namespace orvanta
