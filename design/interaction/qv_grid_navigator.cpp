/*
 * Turns key presses on one widget into moves over a grid of indices counted row by row. The event
 * filter passes each press to handleKey, which maps the key to a move, computes the new index and
 * reports it through a callback. The current index is not changed here: the owner has to answer
 * the callback with setCurrentIndex, or the next key starts from the old cell. A key that
 * handleKey declines goes on to the widget.
 */
#include "design/interaction/qv_grid_navigator.h"

#include "design/interaction/qv_interaction.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace orvanta {

std::optional<QvGridMove> gridMoveForKey(int key)
{
    switch (key) {
    case Qt::Key_Left: return QvGridMove::left;
    case Qt::Key_Right: return QvGridMove::right;
    case Qt::Key_Up: return QvGridMove::up;
    case Qt::Key_Down: return QvGridMove::down;
    case Qt::Key_Home: return QvGridMove::home;
    case Qt::Key_End: return QvGridMove::end;
    case Qt::Key_PageUp: return QvGridMove::pageUp;
    case Qt::Key_PageDown: return QvGridMove::pageDown;
    default: return std::nullopt;
    }
}

QvGridNavigator::QvGridNavigator(QWidget* target) : QObject(target), m_target(target)
{
    target->installEventFilter(this);
}

// The row count rounds up, so 31 cells in 7 columns make 5 rows. From cell 27 (row 3, column 6)
// one row down is row 4, which has 3 cells, so the result is 28 + min(6, 2) = 30. A move clamped
// to its own row returns p, so Down in the last row stays put.
int QvGridNavigator::moveRows(const QvGridShape& shape, int p, int delta)
{
    const int columns = qMax(1, shape.columns);
    const int rows = (shape.count + columns - 1) / columns;
    const int row = p / columns;
    const int target = qBound(0, row + delta, qMax(0, rows - 1));
    if (target == row)
        return p;
    const int cells = qMin(columns, shape.count - columns * target);
    return columns * target + qMin(p % columns, cells - 1);
}

int QvGridNavigator::moveIndex(const QvGridShape& shape, int p, QvGridMove move)
{
    if (shape.count <= 0)
        return p;
    const int last = shape.count - 1;
    switch (move) {
    case QvGridMove::left: return qMax(0, p - 1);
    case QvGridMove::right: return qMin(last, p + 1);
    case QvGridMove::up: return moveRows(shape, p, -1);
    case QvGridMove::down: return moveRows(shape, p, 1);
    case QvGridMove::pageUp: return moveRows(shape, p, -4);
    case QvGridMove::pageDown: return moveRows(shape, p, 4);
    case QvGridMove::home: return 0;
    case QvGridMove::end: return last;
    }
    return p;
}

bool QvGridNavigator::handleKey(const QKeyEvent& event)
{
    if (event.type() != QEvent::KeyPress)
        return false;
    if (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))
        return false; // left to the application's shortcuts
    if (isEditableText(QApplication::focusWidget()))
        return false;
    if (m_shape.count <= 0)
        return false;
    const int last = m_shape.count - 1;
    // The shape and the index are set separately, so the index may lie outside a grid that has
    // shrunk.
    const std::optional<int> current = m_current ? std::optional<int>(qBound(0, *m_current, last)) : std::nullopt;

    const int key = event.key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        if (!current)
            return false;
        if (!event.isAutoRepeat() && m_onActivate)
            m_onActivate(*current);
        return true;
    }
    std::optional<QvGridMove> move = gridMoveForKey(key);
    if (!move)
        return false;
    // Left and Right swap in a right-to-left layout, where the next index lies to the left.
    if (m_target->layoutDirection() == Qt::RightToLeft) {
        if (*move == QvGridMove::left)
            move = QvGridMove::right;
        else if (*move == QvGridMove::right)
            move = QvGridMove::left;
    }
    const bool extend = event.modifiers().testFlag(Qt::ShiftModifier);
    // With no current cell the first move only enters the grid: at the last cell for End, at cell
    // 0 for the others.
    if (!current) {
        if (m_onMove)
            m_onMove(*move == QvGridMove::end ? last : 0, extend);
        return true;
    }
    const int next = qBound(0, moveIndex(m_shape, *current, *move), last);
    // At an edge the key still counts as handled, without a callback.
    if (next != *current && m_onMove)
        m_onMove(next, extend);
    return true;
}

bool QvGridNavigator::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target && event->type() == QEvent::KeyPress && handleKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvanta
