#pragma once
// The invisible strip between two panes that resizes them: the column-resize cursor over it, and
// a horizontal drag reported as a start, the distances moved since the previous update, and an
// end (also when the drag is cut short).
#include <QWidget>
#include <functional>
#include <optional>

namespace orvanta {

class QvResizeHandle : public QWidget {
    Q_OBJECT
public:
    // The main window places it as an 8-px strip centred on the border between two panes.
    static constexpr int stripWidth = 8;

    QvResizeHandle(std::function<void()> onDragStart, std::function<void(double)> onDragUpdate,
                   std::function<void()> onDragEnd, QWidget* parent = nullptr);

    bool isDragging() const { return m_dragging; }
    QSize sizeHint() const override { return QSize(stripWidth, 0); }

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void end();
    void retext();

    std::function<void()> m_onDragStart;
    std::function<void(double)> m_onDragUpdate;
    std::function<void()> m_onDragEnd;
    std::optional<double> m_lastX; // while the button is down
    bool m_dragging = false;
};

} // namespace orvanta
