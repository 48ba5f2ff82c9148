#pragma once
// What the toast centre shows: the host at the bottom right of the window that stacks the cards
// (the newest at the bottom; each fades in unless motion is reduced), and one card per toast with its kind icon, message, optional action
// button, dismiss button and its 5-second timer that waits while the pointer rests on the card.
#include "design/overlays/toast_center.h"

#include <QHash>
#include <QWidget>

namespace orvanta {

class OneShotTimer;
class OvText;
class QvButton;
class QvIconButton;

struct QvToastStyle {
    int edgeDistance = 16; // from the window's right and bottom edges, plus the insets
    int spacing = 8;
    int width = 360;
    QMargins padding{12, 4, 4, 4};
    int iconSize = 16;
    int iconGap = 8;
    int messagePadding = 4; // above and below the message
    int maxLines = 3;
    double radius = 8;
    double border = 1;
    double contrastBorder = 1.5;
    double closeBox = 28;
};

class QvToastCard : public QWidget {
    Q_OBJECT
public:
    QvToastCard(const QvToast& toast, std::function<void()> onDismiss, TimerFactory& timers, QWidget* parent = nullptr);
    ~QvToastCard() override;

    static const QvToastStyle& style();

    int toastId() const { return m_id; }
    QvToastKind kind() const { return m_kind; }
    OvText* messageText() const { return m_message; }
    QvButton* actionButton() const { return m_action; }
    QvIconButton* dismissButton() const { return m_dismiss; }
    bool isTimerRunning() const { return bool(m_timer); }

    // Starts (again) a full dismiss timer.
    void restartDismissTimer();
    void pauseDismissTimer();
    // Runs the action, then dismisses the card.
    void runAction();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refreshTexts();

    int m_id;
    QvToastKind m_kind;
    std::chrono::milliseconds m_duration;
    std::function<void()> m_onAction;
    std::optional<QString> m_actionLabel;
    std::function<void()> m_onDismiss;
    TimerFactory& m_timers;
    std::unique_ptr<OneShotTimer> m_timer;
    OvText* m_message;
    QvButton* m_action = nullptr;
    QvIconButton* m_dismiss;
};

class QvToastHost : public QWidget {
    Q_OBJECT
public:
    QvToastHost(ToastCenter* center, QWidget* parent = nullptr);

    // The cards in list order (the newest last).
    QList<QvToastCard*> cards() const;
    QvToastCard* card(int id) const { return m_cards.value(id); }
    // Where the host stands in a window of `window` size: its cards' column ends at the insets
    // plus 16 px from the right and bottom edges; the host's margin around it holds the shadows.
    QRect placement(QSize window) const;
    // The room kept around the cards for their shadows.
    int shadowMargin() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    void fadeIn(QvToastCard* card);
    void arrange();
    int cardWidth(QSize window) const;

    QPointer<ToastCenter> m_center;
    QHash<int, QvToastCard*> m_cards;
    QList<int> m_order;
};

} // namespace orvanta
