/*
 * Forwards a screen's messages and edge insets to the shared toast center, translating the
 * screen's toast kinds into the center's; without a center both calls do nothing.
 */
#include "calendar/screen_toasts.h"

#include "design/toast_center.h"

#include <QWidget>

namespace orvanta {

ToastCenterScreenToasts::ToastCenterScreenToasts(std::shared_ptr<ToastCenter> center, QWidget* context)
    : center_(std::move(center)), context_(context)
{
}

void ToastCenterScreenToasts::show(const QString& message, ScreenToastKind kind)
{
    if (!center_ || !context_)
        return;
    // Kinds other than success and error are shown as info.
    const QvToastKind toast = kind == ScreenToastKind::success ? QvToastKind::success
        : kind == ScreenToastKind::error                      ? QvToastKind::error
                                                              : QvToastKind::info;
    center_->show(context_, message, toast);
}

void ToastCenterScreenToasts::setInsets(int right, int bottom)
{
    if (center_)
        center_->setInsets(QMargins(0, 0, right, bottom));
}

} // namespace orvanta
