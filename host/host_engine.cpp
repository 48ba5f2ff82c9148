/*
 * Passes the borrowed window on as a plain widget and forwards the root view to its content slot.
 */
#include "host/host_engine.h"

#include "host/host_window.h"

namespace orvanta {

HostEngine::HostEngine(HostWindow& window, QStringList arguments) : window_(window), arguments_(std::move(arguments))
{
}

QWidget* HostEngine::mainWindow()
{
    return &window_;
}

void HostEngine::setRootView(QWidget* view)
{
    window_.setRootView(view);
}

} // namespace orvanta
