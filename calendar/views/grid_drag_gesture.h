#pragma once
// The drag recogniser of the grids (= GridDragDetector = CalendarDragGesture): a left-button press
// inside its area that travels past the pan slop starts a drag from the press position; moves
// update it with whether Shift is held, the release ends it. While a drag runs it takes the
// pointer's events from whatever element was pressed (a block no longer opens on that release),
// Escape cancels it, and pressing or releasing Shift re-runs the last update after the current
// turn of the event loop, so the preview snaps to 5 or 15 minutes at once.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <optional>

class QWidget;

namespace orvanta {

class GridDragGesture : public QObject {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<bool(QPoint)> onStart; // global press position; false leaves it idle
        std::function<void(QPoint, bool)> onUpdate;
        std::function<void()> onEnd;
        std::function<void()> onCancel;
    };
    // Listens to presses inside `area` (the area and everything in it).
    GridDragGesture(QWidget* area, Callbacks callbacks);
    // A drag still running is cancelled.
    ~GridDragGesture() override;

    bool active() const { return active_; }
    // Ends a drag under way without a change (what it moved is gone); the rest of the gesture's
    // pointer events are still taken, so the release acts on nothing.
    void cancel();
    // Pointer travel before a press becomes a drag.
    static int panSlop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inArea(QObject* watched) const;
    bool handleKey(QEvent* event);
    void reset();

    QPointer<QWidget> area_;
    Callbacks callbacks_;
    std::optional<QPoint> press_;
    QPointer<QWidget> pressed_;
    quint64 pressTimestamp_ = 0;
    QMetaObject::Connection pressedGone_;
    bool active_ = false;
    std::optional<QPoint> lastPosition_;
    QPointer<QWidget> swallowUntilRelease_; // the pressed element of a cancelled drag
    int generation_ = 0; // a deferred Shift update runs only within the drag that asked for it
};

} // namespace orvanta
