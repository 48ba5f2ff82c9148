/*
 * Keeps the list of current toasts and the single overlay entry that shows them. show() and
 * dismiss() build a new list and hand it to publish(), whose signal makes the host update its
 * cards. The entry opens with the first toast, moves when a toast is asked for in another window,
 * and closes with the last one.
 */
#include "design/overlays/toast_center.h"

#include "design/overlays/qv_overlay_layer.h"
#include "design/overlays/qv_toast.h"
#include "engine/one_shot_timer.h"

namespace orvanta {

ToastCenter::ToastCenter(std::shared_ptr<TimerFactory> timers, QObject* parent)
    : QObject(parent), m_timers(timers ? std::move(timers) : std::make_shared<QtTimerFactory>())
{
}

ToastCenter::~ToastCenter()
{
    // Takes the host off the screen, since its cards use this centre's timer factory.
    removeEntry();
}

QvOverlayEntry* ToastCenter::entry() const
{
    // The cast holds because m_entry is only ever set from the overlay's open().
    return static_cast<QvOverlayEntry*>(m_entry.data());
}

void ToastCenter::show(QWidget* context, const QString& message, QvToastKind kind)
{
    show(context, message, std::nullopt, {}, kind);
}

int ToastCenter::show(QWidget* context, const QString& message, std::optional<QString> actionLabel,
                      std::function<void()> onAction, QvToastKind kind)
{
    // 1. The overlay of the window the toast was asked for.
    QvOverlayLayer* layer = QvOverlayLayer::of(context);
    // Leaves before anything changes: no id is used and the list stays as it was.
    if (!layer)
        return -1;
    // 2. A fresh id.
    QvToast toast;
    // Ids count up and are not reused, so a late dismiss() cannot hit a newer toast.
    const int id = m_nextId++;
    toast.id = id;
    toast.message = message;
    toast.kind = kind;
    toast.duration = toastDuration;
    toast.onAction = std::move(onAction);
    toast.actionLabel = std::move(actionLabel);
    // 3., 4. Appended; beyond three the oldest drop out at once.
    QList<QvToast> next = m_toasts;
    next.append(std::move(toast));
    // With toasts 4, 5 and 6 listed, adding 7 makes four, so 4 is dropped.
    while (next.size() > maxToasts)
        next.removeFirst();
    publish(std::move(next));
    // 5. An entry in another window's overlay (or in one that went away) is dropped...
    if (m_entry && m_overlay != layer)
        removeEntry();
    if (!m_entry && m_overlay)
        m_overlay = nullptr;
    // 6. ... and a new one shows the list in this window, looking like the asking screen.
    if (!m_entry) {
        m_overlay = layer;
        auto* host = new QvToastHost(this);
        QvOverlayOptions options;
        options.modal = false;
        options.takesFocus = false;
        options.escapeCloses = false;
        // The content is the host passed to open() below, so the cast holds.
        options.place = [](QSize window, QWidget* content) { return static_cast<QvToastHost*>(content)->placement(window); };
        m_entry = layer->open(context, host, options);
    }
    return id;
}

void ToastCenter::dismiss(int id)
{
    QList<QvToast> next;
    next.reserve(m_toasts.size());
    for (const QvToast& toast : std::as_const(m_toasts)) {
        if (toast.id != id)
            next.append(toast);
    }
    // An unknown id leaves the size unchanged, and no signal goes out.
    if (next.size() != m_toasts.size())
        publish(std::move(next));
    if (m_toasts.isEmpty())
        removeEntry();
}

void ToastCenter::setInsets(QMargins insets)
{
    if (m_insets == insets)
        return;
    m_insets = insets;
    emit insetsChanged();
}

void ToastCenter::publish(QList<QvToast> toasts)
{
    m_toasts = std::move(toasts);
    emit toastsChanged();
}

void ToastCenter::removeEntry()
{
    QPointer<QvOverlayEntry> entry = this->entry();
    // The members are cleared before pop(), so code that it sets off already finds no entry.
    m_entry = nullptr;
    m_overlay = nullptr;
    if (entry)
        entry->pop();
}

} // namespace orvanta
