/*
 * Runs animations by repainting: each helper drives a QVariantAnimation whose steps call update()
 * on the owner, and the owner reads value() when it paints. The loop watches its owner and the
 * owner's window through an event filter, and creates, pauses or deletes its animation to match.
 * The reveal and the sweep look at animationsDisabled only when a run is about to start, so a run
 * already under way plays to its end.
 */
#include "design/theme/ov_motion.h"

#include "design/theme/ov_scope.h"
#include "design/theme/ov_theme.h"

#include <QAbstractAnimation>
#include <QEvent>
#include <QVariantAnimation>
#include <QWidget>

namespace orvanta {

OvLoopAnimation::OvLoopAnimation(QWidget* owner) : QObject(owner), m_owner(owner)
{
    // The window must be known before sync(), because starting the loop checks whether that window
    // is minimised.
    m_owner->installEventFilter(this);
    followWindow();
    sync();
}

OvLoopAnimation::~OvLoopAnimation() = default;

void OvLoopAnimation::sync()
{
    const bool enabled = !animationsDisabled(m_owner);
    if (enabled && !m_loop) {
        m_loop = new QVariantAnimation(this);
        m_loop->setStartValue(0.0);
        m_loop->setEndValue(1.0);
        m_loop->setDuration(int(ovmotion::loopCycle.count()));
        m_loop->setLoopCount(-1);
        connect(m_loop, &QVariantAnimation::valueChanged, m_owner, qOverload<>(&QWidget::update));
        // The loop is not started directly: with a hidden owner it stays stopped until the Show
        // event.
        updateTicking();
    } else if (!enabled && m_loop) {
        // Deleting, not pausing, makes value() return none, which the repaint below relies on to
        // draw the still picture.
        delete m_loop;
        m_loop = nullptr;
        m_owner->update();
    }
}

std::optional<double> OvLoopAnimation::value() const
{
    if (!m_loop)
        return std::nullopt;
    // A paused loop still reports the position it stopped at.
    return m_loop->currentValue().toDouble();
}

bool OvLoopAnimation::isTicking() const
{
    return m_loop && m_loop->state() == QAbstractAnimation::Running;
}

void OvLoopAnimation::followWindow()
{
    QWidget* window = m_owner->window();
    if (window == m_window)
        return;
    // When the owner is itself the window, both share one filter registration; removing it here
    // would cut the owner's own events off too.
    if (m_window && m_window != m_owner)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window && m_window != m_owner)
        m_window->installEventFilter(this);
}

void OvLoopAnimation::updateTicking()
{
    if (!m_loop)
        return;
    // The state is a set of flags, so a minimised window may also be marked maximised; only the
    // one bit is tested.
    const bool minimised = m_window && (m_window->windowState() & Qt::WindowMinimized);
    const bool shown = m_owner->isVisible() && !minimised;
    if (shown && m_loop->state() != QAbstractAnimation::Running) {
        // resume() goes on from the paused position, while start() would jump back to 0.
        if (m_loop->state() == QAbstractAnimation::Paused)
            m_loop->resume();
        else
            m_loop->start();
    } else if (!shown && m_loop->state() == QAbstractAnimation::Running) {
        m_loop->pause();
    }
}

bool OvLoopAnimation::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_owner) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
            updateTicking();
            break;
        case QEvent::ParentChange:
            followWindow();
            updateTicking();
            break;
        default:
            // A changed scope or platform flag reaches the loop through this event, which may
            // create or delete the animation.
            if (event->type() == OvTreeChangeEvent::eventType())
                sync();
        }
    } else if (watched == m_window && (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Show ||
                                       event->type() == QEvent::Hide)) {
        updateTicking();
    }
    return QObject::eventFilter(watched, event);
}

namespace {

QVariantAnimation* makeController(QObject* parent, QWidget* owner, std::chrono::milliseconds duration, double start)
{
    auto* controller = new QVariantAnimation(parent);
    controller->setDuration(int(duration.count()));
    // Start and end are equal so that endValue() is the resting value before the first run.
    controller->setStartValue(start);
    controller->setEndValue(start);
    QObject::connect(controller, &QVariantAnimation::valueChanged, owner, qOverload<>(&QWidget::update));
    return controller;
}

} // namespace

OvRevealAnimation::OvRevealAnimation(QWidget* owner, bool entrance)
    : QObject(owner), m_owner(owner), m_controller(makeController(this, owner, ovmotion::menuReveal, entrance ? 0.0 : 1.0)),
      m_entrance(entrance)
{
}

void OvRevealAnimation::start()
{
    if (!m_entrance || m_started)
        return;
    m_started = true;
    play();
}

void OvRevealAnimation::replay()
{
    play();
}

void OvRevealAnimation::play()
{
    // The old run is stopped before its range changes, so a replay in mid-reveal begins again at
    // 0.
    m_controller->stop();
    if (animationsDisabled(m_owner)) {
        // No run follows, so the end value alone makes value() return 1, and the repaint has to be
        // requested by hand.
        m_controller->setStartValue(1.0);
        m_controller->setEndValue(1.0);
        m_owner->update();
        return;
    }
    m_controller->setStartValue(0.0);
    m_controller->setEndValue(1.0);
    m_controller->start();
}

double OvRevealAnimation::value() const
{
    // At rest this is 0 while an entrance waits for start(), and 1 after a run or without an
    // entrance.
    return m_controller->state() == QAbstractAnimation::Running ? m_controller->currentValue().toDouble()
                                                                 : m_controller->endValue().toDouble();
}

bool OvRevealAnimation::isRunning() const
{
    return m_controller->state() == QAbstractAnimation::Running;
}

OvSweepAnimation::OvSweepAnimation(QWidget* owner, bool active)
    : QObject(owner), m_owner(owner), m_controller(makeController(this, owner, ovmotion::tagSweep, active ? 1.0 : 0.0)),
      m_active(active), m_restValue(active ? 1.0 : 0.0)
{
}

void OvSweepAnimation::setActive(bool active)
{
    // Repeating the current state leaves a running sweep undisturbed.
    if (active == m_active)
        return;
    m_active = active;
    // Has to be read before the stop and before m_restValue changes, or a reversal would jump to
    // an end.
    const double from = value();
    const double to = active ? 1.0 : 0.0;
    // A sweep reversed in mid-run keeps its direction. The callback already sees the new
    // isActive().
    if (!isRunning() && onDirectionRecompute)
        onDirectionRecompute();
    m_controller->stop();
    if (animationsDisabled(m_owner)) {
        m_restValue = to;
        m_owner->update();
        return;
    }
    // Forward to 1 or back to 0 from wherever the sweep stands, at the full sweep's speed.
    m_controller->setStartValue(from);
    m_controller->setEndValue(to);
    // Turning back at 0.25 takes 360 * 0.25 = 90 ms. The minimum of 1 covers a reversal before the
    // first step, where the distance is 0.
    m_controller->setDuration(std::max(1, int(ovmotion::tagSweep.count() * std::abs(to - from))));
    // Can be set before the run ends, because value() ignores it while running; no handler for the
    // finish is needed.
    m_restValue = to;
    m_controller->start();
}

double OvSweepAnimation::value() const
{
    return isRunning() ? m_controller->currentValue().toDouble() : m_restValue;
}

bool OvSweepAnimation::isRunning() const
{
    return m_controller->state() == QAbstractAnimation::Running;
}

} // namespace orvanta
