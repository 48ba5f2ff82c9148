#include "host/linux/tray_icon.h"

#include "host/host_lifecycle.h"

#include <QSystemTrayIcon>

namespace orvanta {

TrayIcon::TrayIcon(HostLifecycle& lifecycle, std::function<bool()> available, QObject* parent)
    : QObject(parent), lifecycle_(lifecycle), available_(std::move(available))
{
    if (!available_)
        available_ = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::show(const QIcon& icon)
{
    if (icon.isNull()) {
        if (tray_)
            tray_->hide();
        return;
    }
    if (!tray_) {
        if (!available_())
            return;
        tray_ = std::make_unique<QSystemTrayIcon>();
        tray_->setToolTip(QStringLiteral("Orvanta"));
        connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                lifecycle_.reopen();
        });
    }
    tray_->setIcon(icon);
    tray_->show();
}

bool TrayIcon::isShown() const
{
    return tray_ && tray_->isVisible();
}

} // namespace orvanta
