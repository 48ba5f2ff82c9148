#pragma once
// Resizing a window without a system frame: near its edges the pointer shows a resize cursor
// and a press starts the system's resize in that direction.
#include <QObject>
#include <QPointer>

class QWidget;

namespace orvanta {

class WindowEdgeResizer : public QObject {
    Q_OBJECT
public:
    static constexpr int grip = 6;

    explicit WindowEdgeResizer(QWidget* window);
    ~WindowEdgeResizer() override;

    // The edges within reach of a point in window coordinates (none while maximised or full screen).
    Qt::Edges edgesAt(QPointF position) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setCursorFor(Qt::Edges edges);

    QPointer<QWidget> window_;
    bool overriding_ = false;
};

} // namespace orvanta
