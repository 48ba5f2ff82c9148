#pragma once
// Makes any area of a window behave like a title bar, since the main window hides the system's:
// dragging an empty part of it moves the window, and two releases within 300 ms and 100 px of
// each other perform the title bar's double-click action (maximise or restore here). Children
// that take the pointer themselves (buttons, fields) keep it.
#include <QPoint>
#include <QWidget>
#include <memory>
#include <optional>

namespace orvanta {

class OneShotTimer;
class TimerFactory;

// What the title bar and the sidebar need of the window they belong to (the main window service
// implements it).
class QvWindowHandle {
public:
    virtual ~QvWindowHandle() = default;
    // Moves the window with the pointer until the button is released.
    virtual bool startMove() = 0;
    // The platform's title-bar double-click action; true when it was performed.
    virtual bool performTitleBarDoubleClick() = 0;
    // Whether the system title bar is hidden (the window's own caption buttons float over it).
    virtual bool titleBarHidden() const = 0;
};

class QvTitleBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int doubleClickMs = 300;
    static constexpr double doubleClickDistance = 100;

    // `timers` (kept by the caller) measures the double-click window; the event loop's without one.
    explicit QvTitleBar(QvWindowHandle* window, QWidget* child = nullptr, QWidget* parent = nullptr,
                        TimerFactory* timers = nullptr);
    ~QvTitleBar() override;

    void setChild(QWidget* child);
    QWidget* child() const { return m_child; }
    QvWindowHandle* window() const { return m_window; }

    // A pointer release (the end of a tap, not of a drag) at a global position.
    void tapUp(QPointF globalPosition);
    // The last release while its double-click window is open.
    std::optional<QPointF> lastReleasePosition() const { return m_lastRelease; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QvWindowHandle* m_window;
    QWidget* m_child = nullptr;
    std::unique_ptr<TimerFactory> m_ownTimers;
    TimerFactory* m_timers;
    std::unique_ptr<OneShotTimer> m_timer;
    std::optional<QPointF> m_lastRelease;
    std::optional<QPointF> m_pressAt;
    bool m_dragging = false;
};

} // namespace orvanta
