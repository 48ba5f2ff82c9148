/*
 * Passes the window's messages on to the shared toast centre, translating the message kind on the
 * way. Showing needs both the centre and the context widget, while dismissing and setting insets
 * need the centre alone.
 */
#include "calendar/state/screen_toasts.h"

#include "design/overlays/toast_center.h"

#include <QWidget>

namespace orvanta {

ToastCenterScreenToasts::ToastCenterScreenToasts(std::shared_ptr<ToastCenter> center, QWidget* context)
    : center_(std::move(center)), context_(context)
{
}

namespace {

// A kind that is neither success nor error is shown as info.
QvToastKind toastKind(ScreenToastKind kind)
{
    return kind == ScreenToastKind::success ? QvToastKind::success
        : kind == ScreenToastKind::error    ? QvToastKind::error
                                            : QvToastKind::info;
}

} // namespace

void ToastCenterScreenToasts::show(const QString& message, ScreenToastKind kind)
{
    if (center_ && context_)
        center_->show(context_, message, toastKind(kind));
}

int ToastCenterScreenToasts::show(const QString& message, ScreenToastKind kind, std::optional<QString> actionLabel,
                                  std::function<void()> action)
{
    // The context is a QPointer, so it turns null once the widget is destroyed; -1 then tells the
    // caller that no toast was shown.
    if (!center_ || !context_)
        return -1;
    return center_->show(context_, message, std::move(actionLabel), std::move(action), toastKind(kind));
}

void ToastCenterScreenToasts::dismiss(int id)
{
    if (center_)
        center_->dismiss(id);
}

void ToastCenterScreenToasts::setInsets(int right, int bottom)
{
    // QMargins takes left, top, right, bottom, so the first two stay zero.
    if (center_)
        center_->setInsets(QMargins(0, 0, right, bottom));
}

} // namespace orvanta
