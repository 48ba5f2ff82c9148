/*
 * Connects the account screens to the service registry. registerAccountUiServices adds lazy
 * factories for the sync port and the account actions; the two other functions then fetch those
 * and pack them into the structs that the dialog and the section take. Both need AccountActions to
 * be registered before they are called, and accountSectionServices builds on signInDialogServices.
 */
#include "sync/ui/account_ui_services.h"

#include "app/startup/service_registry.h"
#include "app/window/unsaved_edit_guard.h"
#include "design/overlays/toast_center.h"
#include "events/clock.h"
#include "sync/account/avatar_cache.h"
#include "sync/account/sign_in_provider.h"
#include "sync/cloud/cloud_api_client.h"
#include "sync/ui/account_actions.h"
#include "sync/ui/account_sync_port.h"

namespace orvanta {

void registerAccountUiServices(ServiceRegistry& registry)
{
    // A port that is already registered stays, so an engine's own port has to be registered before
    // this call.
    if (!registry.isRegistered<AccountSyncPort>()) {
        registry.registerLazySingleton<AccountSyncPort>([](ServiceRegistry& r) -> std::shared_ptr<AccountSyncPort> {
            return std::make_shared<ServiceAccountSyncPort>(r.get<AccountService>());
        });
    }
    registry.registerLazySingleton<AccountActions>([](ServiceRegistry& r) {
        AccountActions::Services services;
        services.account = r.get<AccountService>();
        services.sync = r.get<AccountSyncPort>();
        // Toasts and the edit guard are optional: each is asked for only when registered, and
        // otherwise its field keeps its default.
        if (r.isRegistered<ToastCenter>())
            services.toasts = r.get<ToastCenter>();
        if (r.isRegistered<UnsavedEditGuard>())
            services.editGuard = r.get<UnsavedEditGuard>();
        return std::make_shared<AccountActions>(std::move(services));
    });
}

SignInDialogServices signInDialogServices(ServiceRegistry& registry)
{
    SignInDialogServices services;
    services.account = registry.get<AccountService>();
    if (registry.isRegistered<SignInProvider>("google"))
        services.provider = registry.get<SignInProvider>("google");
    services.cloudConfigured = registry.get<CloudApiClient>()->isConfigured();
    // The callback holds the actions weakly, so an open dialog does not prolong their life.
    const std::weak_ptr<AccountActions> actions = registry.get<AccountActions>();
    services.resolvePendingSwitch = [actions](QPointer<QWidget> context) -> QCoro::Task<bool> {
        // The locked pointer lives in the coroutine's frame and keeps the actions alive across the
        // await. If they are already gone, the switch counts as unresolved.
        const auto held = actions.lock();
        if (!held)
            co_return false;
        QCoro::Task<bool> resolving = held->resolvePendingSwitch(context);
        co_return co_await std::move(resolving);
    };
    return services;
}

AccountSectionServices accountSectionServices(ServiceRegistry& registry)
{
    AccountSectionServices services;
    services.actions = registry.get<AccountActions>();
    if (registry.isRegistered<AvatarCache>())
        services.avatars = registry.get<AvatarCache>();
    services.signIn = signInDialogServices(registry);
    if (registry.isRegistered<Clock>()) {
        const std::shared_ptr<Clock> clock = registry.get<Clock>();
        services.now = [clock] { return clock->now(); };
    }
    return services;
}

} // namespace orvanta
