#pragma once
// The window's short messages through the application's toast centre, in the window's own
// overlay layer.
#include "calendar/state/calendar_screen_ports.h"

#include <QPointer>
#include <memory>

class QWidget;

namespace orvanta {

class ToastCenter;

class ToastCenterScreenToasts final : public ScreenToasts {
public:
    ToastCenterScreenToasts(std::shared_ptr<ToastCenter> center, QWidget* context);
    void show(const QString& message, ScreenToastKind kind) override;
    int show(const QString& message, ScreenToastKind kind, std::optional<QString> actionLabel,
             std::function<void()> action) override;
    void dismiss(int id) override;
    void setInsets(int right, int bottom) override;

private:
    std::shared_ptr<ToastCenter> center_;
    QPointer<QWidget> context_;
};

} // namespace orvanta
