#include "host/host_window.h"

#include <QVBoxLayout>

namespace orvanta {

HostWindow::HostWindow(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("orvanta-main-window"));
    setWindowTitle(QStringLiteral("Orvanta"));
    setMinimumSize(960, 640);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

void HostWindow::setRootView(QWidget* view)
{
    if (rootView_ == view)
        return;
    if (rootView_) {
        layout_->removeWidget(rootView_);
        rootView_->deleteLater();
    }
    rootView_ = view;
    if (view)
        layout_->addWidget(view);
}

void HostWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    emit shown();
}

} // namespace orvanta
