/*
 * Turns the left button's presses, moves and releases into one of two window actions: a press that
 * travels far enough starts a window move, and two close releases ask for the double-click action.
 * A press records its position, a move past the start distance marks it as a drag, and the release
 * either ends that drag or goes on to tapUp(). The single child fills the whole widget and lends
 * it its size hints.
 */
#include "design/window/qv_title_bar.h"

#include "engine/one_shot_timer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <cmath>

namespace orvanta {

QvTitleBar::QvTitleBar(QvWindowHandle* window, QWidget* child, QWidget* parent, TimerFactory* timers)
    : QWidget(parent), m_window(window)
{
    if (!timers) {
        m_ownTimers = std::make_unique<QtTimerFactory>();
        timers = m_ownTimers.get();
    }
    m_timers = timers;
    setChild(child);
}

// Defaulted here because the header only forward-declares TimerFactory and OneShotTimer, and the
// unique_ptr members need the complete types to delete them.
QvTitleBar::~QvTitleBar() = default;

void QvTitleBar::setChild(QWidget* child)
{
    if (m_child == child)
        return;
    delete m_child;
    m_child = child;
    if (m_child) {
        m_child->setParent(this);
        m_child->setGeometry(rect());
        m_child->show();
    }
    updateGeometry();
}

QSize QvTitleBar::sizeHint() const
{
    return m_child ? m_child->sizeHint() : QSize();
}

QSize QvTitleBar::minimumSizeHint() const
{
    return m_child ? m_child->minimumSizeHint() : QSize();
}

void QvTitleBar::resizeEvent(QResizeEvent*)
{
    if (m_child)
        m_child->setGeometry(rect());
}

void QvTitleBar::tapUp(QPointF globalPosition)
{
    // A distance of exactly 100 still counts: releases at (0, 0) and (60, 80) make a pair, at (0,
    // 0) and (60, 81) they don't. A pair clears both members, so a third quick release begins a
    // new one.
    if (m_timer && m_lastRelease && std::hypot(globalPosition.x() - m_lastRelease->x(),
                                               globalPosition.y() - m_lastRelease->y()) <= doubleClickDistance) {
        m_timer.reset();
        m_lastRelease.reset();
        if (m_window)
            m_window->performTitleBarDoubleClick();
        return;
    }
    m_lastRelease = globalPosition;
    m_timer.reset();
    // When it fires the window for a double click has passed: the position is forgotten (the
    // spent handle stays until the next release replaces it).
    m_timer = m_timers->start(std::chrono::milliseconds(doubleClickMs), [this] { m_lastRelease.reset(); });
}

void QvTitleBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressAt = event->globalPosition();
    m_dragging = false;
    event->accept();
}

void QvTitleBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressAt || m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF moved = event->globalPosition() - *m_pressAt;
    if (moved.manhattanLength() < QApplication::styleHints()->startDragDistance())
        return;
    // Set before the move starts, so that one press starts at most one move and its release isn't
    // taken for a tap.
    m_dragging = true;
    if (m_window)
        m_window->startMove();
}

void QvTitleBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressAt)
        return;
    const bool wasDrag = m_dragging;
    m_pressAt.reset();
    m_dragging = false;
    if (!wasDrag)
        tapUp(event->globalPosition());
}

void QvTitleBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a press like any other: the releases decide.
    mousePressEvent(event);
}

} // namespace orvanta
