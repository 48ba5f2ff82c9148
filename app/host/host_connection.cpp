/*
 * Forwards each call to the engine context, which is held by reference and must therefore outlive
 * this object; nothing is cached here.
 */
#include "app/host/host_connection.h"

#include "engine/engine_context.h"

namespace orvanta {

BinaryMessenger& HostConnection::messenger()
{
    return context_.messenger();
}

PluginRegistry& HostConnection::plugins()
{
    return context_.plugins();
}

QWidget* HostConnection::mainWindow()
{
    return context_.mainWindow();
}

void HostConnection::setRootView(QWidget* view)
{
    context_.setRootView(view);
}

bool HostConnection::hostShowsTrayIcon() const
{
    return context_.hostShowsTrayIcon();
}

} // namespace orvanta
