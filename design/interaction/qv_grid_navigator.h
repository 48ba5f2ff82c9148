#pragma once
// Keyboard navigation over a grid of cells laid out seven to a row (the month grid): arrows,
// Home, End, Page Up and Page Down move the current cell, Shift extends, Enter and Space
// activate it. Attached to the widget that holds the focus for the grid.
#include <QObject>
#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

namespace orvanta {

enum class QvGridMove { left, right, up, down, home, end, pageUp, pageDown };

// The move of a key, if it is one of the eight.
std::optional<QvGridMove> gridMoveForKey(int key);

struct QvGridShape {
    int count = 0;
    int columns = 7;

    bool operator==(const QvGridShape&) const = default;
};

class QvGridNavigator : public QObject {
    Q_OBJECT
public:
    // Handles the keys that reach `target` (which owns the navigator).
    explicit QvGridNavigator(QWidget* target);

    void setShape(QvGridShape shape) { m_shape = shape; }
    QvGridShape shape() const { return m_shape; }
    void setCurrentIndex(std::optional<int> index) { m_current = index; }
    std::optional<int> currentIndex() const { return m_current; }
    // The new cell and whether Shift was held (extend the selection).
    void setOnMove(std::function<void(int, bool)> onMove) { m_onMove = std::move(onMove); }
    void setOnActivate(std::function<void(int)> onActivate) { m_onActivate = std::move(onActivate); }

    // Whether the key was handled (a handled key goes no further).
    bool handleKey(const QKeyEvent& event);

    // The cell a move leads to from `p`, kept inside the grid.
    static int moveIndex(const QvGridShape& shape, int p, QvGridMove move);
    // `delta` rows up (negative) or down from `p`, the column kept or clamped to a short last row.
    static int moveRows(const QvGridShape& shape, int p, int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_target;
    QvGridShape m_shape;
    std::optional<int> m_current;
    std::function<void(int, bool)> m_onMove;
    std::function<void(int)> m_onActivate;
};

} // namespace orvanta
