/*
 * Fills a margin-free layout with one replaceable root view and signals when the window is shown
 * or has accepted a close. Background-only mode is applied in two places: flags and opacity once
 * in the constructor, the taskbar request at each show from hidden.
 */
#include "host/host_window.h"

#include "host/linux/x11_desktop.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace orvanta {

bool isBackgroundOnlyValue(const QByteArray& value, bool isSet)
{
    return isSet && value == "1";
}

HostWindow::HostWindow(bool backgroundOnly, QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)), backgroundOnly_(backgroundOnly)
{
    setObjectName(QStringLiteral("orvanta-main-window"));
    setWindowTitle(QStringLiteral("Orvanta"));
    setMinimumSize(960, 640);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    if (backgroundOnly_) {
        setWindowFlag(Qt::Tool, true);
        setWindowFlag(Qt::WindowTransparentForInput, true);
        setWindowFlag(Qt::WindowDoesNotAcceptFocus, true); // never takes the keyboard from the user
        setWindowFlag(Qt::NoDropShadowWindowHint, true);
        setWindowOpacity(0.0);
    }
}

void HostWindow::setRootView(QWidget* view)
{
    // Without this check, setting the current view again would schedule it for deletion.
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

void HostWindow::setVisible(bool visible)
{
    if (visible && backgroundOnly_ && !isVisible()) {
        // The window manager forgets a withdrawn window's states: ask again before every show.
        winId();
        // The winId() call creates the native window; before a first show windowHandle() would be
        // null without it.
        x11::skipTaskbar(windowHandle());
    }
    QWidget::setVisible(visible);
}

void HostWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    emit shown();
}

void HostWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (!event->isAccepted())
        return;
    closed_ = true;
    // Qt hides the widget after this handler returns, so isVisible() still gives the state before
    // the close.
    emit closed(isVisible());
}

} // namespace orvanta
