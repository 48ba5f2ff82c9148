#pragma once
// The kit's three animation patterns, as small helpers owned by a control. Each reads
// animationsDisabled at its owner's place in the tree and repaints the owner on every step.
#include <QObject>
#include <functional>
#include <optional>

class QVariantAnimation;
class QWidget;

namespace orvanta {

// Pattern A: a 1.5 s loop over 0..1 that exists only while animations are enabled (the
// indeterminate progress bar, the skeleton sweep). It follows changes of the owner's scope and
// of the platform flag by itself; sync() re-checks on demand (on an update of the control).
// The loop ticks only while its owner is shown and its window is not minimised: a hidden
// placeholder costs no time at all.
class OvLoopAnimation : public QObject {
    Q_OBJECT
public:
    explicit OvLoopAnimation(QWidget* owner);
    ~OvLoopAnimation() override;

    // Creates and starts the loop when animations are enabled and none runs; disposes it when
    // they are disabled. Does nothing when the two already agree.
    void sync();
    bool hasLoop() const { return m_loop != nullptr; }
    // Whether the loop advances now (it exists, the owner is visible, the window not minimised).
    bool isTicking() const;
    // The loop's position, or none without a loop (the control draws its still picture).
    std::optional<double> value() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followWindow();
    void updateTicking();

    QWidget* m_owner;
    QWidget* m_window = nullptr;
    QVariantAnimation* m_loop = nullptr;
};

// Pattern B: a 250 ms one-shot reveal (menu surfaces). The value starts at 1 when the control
// asks for no entrance, at 0 when it does; the first start() plays the reveal once.
class OvRevealAnimation : public QObject {
    Q_OBJECT
public:
    OvRevealAnimation(QWidget* owner, bool entrance);

    // Plays the entrance the first time it is called after creation; later calls do nothing.
    void start();
    // Plays the reveal again the same way (handed to the surface's content).
    void replay();
    double value() const;
    bool isRunning() const;

private:
    void play();

    QWidget* m_owner;
    QVariantAnimation* m_controller;
    bool m_entrance;
    bool m_started = false;
};

// Pattern C: a 360 ms sweep between an inactive (0) and an active (1) state (the tag).
class OvSweepAnimation : public QObject {
    Q_OBJECT
public:
    OvSweepAnimation(QWidget* owner, bool active);

    // Called before a sweep starts from rest, so the control can pick the sweep's direction.
    std::function<void()> onDirectionRecompute;

    // Moves to the new state: at once when animations are disabled, else animated.
    void setActive(bool active);
    bool isActive() const { return m_active; }
    double value() const;
    bool isRunning() const;

private:
    QWidget* m_owner;
    QVariantAnimation* m_controller;
    bool m_active;
    double m_restValue;
};

} // namespace orvanta
