#pragma once
// The transient notices of the application: a finished export, a failed sign-out, an undoable
// move. One service per process; its toasts stand at the bottom right of the window they were
// asked for (clear of the insets a screen sets), at most three at a time, each going away 5 s
// after it is shown unless the pointer rests on it.
//
//     registry.get<ToastCenter>()->show(this, texts->exportFinished(), QvToastKind::success);
//     toasts->show(this, texts->eventMoved(), std::nullopt, [=] { undo(); }); // "Undo" button
#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace orvanta {

class QvOverlayEntry;
class QvOverlayLayer;
class TimerFactory;

enum class QvToastKind { info, success, error };

struct QvToast {
    int id = 0;
    QString message;
    QvToastKind kind = QvToastKind::info;
    std::chrono::milliseconds duration{5000};
    std::function<void()> onAction; // none: no action button
    std::optional<QString> actionLabel; // none with an action: the catalogue's "Undo"
};

class ToastCenter : public QObject {
    Q_OBJECT
public:
    static constexpr int maxToasts = 3;
    static constexpr std::chrono::milliseconds toastDuration{5000};

    // `timers` runs the cards' dismiss timers (none: the event loop's).
    explicit ToastCenter(std::shared_ptr<TimerFactory> timers = nullptr, QObject* parent = nullptr);
    ~ToastCenter() override;

    // Shows a toast in `context`'s window; with an action the card carries a button that runs it
    // and then dismisses the toast. The oldest toasts drop out at once beyond three. Answers the
    // toast's id (for dismiss), or -1 when `context` has no overlay to show it in.
    int show(QWidget* context, const QString& message, std::optional<QString> actionLabel = std::nullopt,
             std::function<void()> onAction = {}, QvToastKind kind = QvToastKind::info);
    void show(QWidget* context, const QString& message, QvToastKind kind);
    // Removes the toast with that id (an id no longer listed changes nothing).
    void dismiss(int id);

    // The toasts on screen, oldest first.
    const QList<QvToast>& toasts() const { return m_toasts; }
    // Extra distance of the toasts from the window's edges (a screen keeps them clear of its side
    // panel, and sets them back to zero when it goes away).
    QMargins insets() const { return m_insets; }
    void setInsets(QMargins insets);

    // The overlay entry that shows the toasts, while there are any.
    QvOverlayEntry* entry() const;
    TimerFactory& timers() const { return *m_timers; }

signals:
    void toastsChanged();
    void insetsChanged();

private:
    void publish(QList<QvToast> toasts);
    void removeEntry();

    std::shared_ptr<TimerFactory> m_timers;
    QList<QvToast> m_toasts;
    QMargins m_insets;
    // Held as plain objects so that this header needs none of the overlay's.
    QPointer<QObject> m_entry;
    QPointer<QObject> m_overlay;
    int m_nextId = 0;
};

} // namespace orvanta
