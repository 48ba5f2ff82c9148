#pragma once
// Start-up of the account, AI and settings groups of the harness over the application's services.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace orvanta {

class DevExtensionRegistry;
class ServiceRegistry;
class SettingsController;

// The developer AI base URL (ORVANTA_DEV_AI_BASE_URL) written over every provider's, when the
// developer gave one and the harness is on.
QCoro::Task<> overrideDevAiBaseUrls(ServiceRegistry& services);

// The application's settings holder, for the settings group.
void setDevSettingsSource(std::function<SettingsController*()> source);

// Registers the settings, AI and account groups, in this order.
void registerAccountAiSettingsGroups(DevExtensionRegistry& registry, ServiceRegistry& services,
                                     QPointer<QWidget> mainWindow);

} // namespace orvanta
