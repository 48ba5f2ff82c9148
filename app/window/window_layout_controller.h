#pragma once
// Keeps the main window's current layout while the main window is shown: the frame is saved
// 500 ms after the last move or resize, sidebar changes at once.
#include "app/window/window_layout.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

namespace orvanta {

class QvWindow;
class WindowLayoutStore;

class WindowLayoutController : public QObject {
    Q_OBJECT
public:
    // Follows the window's frame changes from now on.
    WindowLayoutController(std::shared_ptr<WindowLayoutStore> store, QvWindowLayout initial,
                           std::shared_ptr<QvWindow> window, QObject* parent = nullptr);
    ~WindowLayoutController() override;

    static constexpr std::chrono::milliseconds saveDelay{500};

    const QvWindowLayout& layout() const { return layout_; }
    bool hasPendingFrame() const { return pendingFrame_.has_value(); }

    // A different value replaces the current one, tells the listeners, then saves the key.
    void setSidebarVisible(bool visible);
    void setSidebarWidth(double width);

    // Writes the pending frame, if any, at once; completes when it is written.
    QCoro::Task<> flush();
    // Stops following the window; a frame not yet flushed is not written.
    void dispose();

signals:
    // After a sidebar change (frame changes are saved without telling anyone).
    void changed();

private:
    void onState(const QvWindowBounds& bounds);

    std::shared_ptr<WindowLayoutStore> store_;
    QvWindowLayout layout_;
    std::shared_ptr<QvWindow> window_;
    QMetaObject::Connection subscription_;
    QTimer timer_;
    std::optional<QvWindowBounds> pendingFrame_;
    bool disposed_ = false;
};

} // namespace orvanta
