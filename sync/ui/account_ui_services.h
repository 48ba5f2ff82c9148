#pragma once
// The account screens' services as the running application registers them.
#include "sync/ui/account_section.h"
#include "sync/ui/sign_in_dialog.h"

namespace orvanta {

class ServiceRegistry;

// Registers the sync port over the account service (until a sync engine registers its own) and
// the account actions.
void registerAccountUiServices(ServiceRegistry& registry);

SignInDialogServices signInDialogServices(ServiceRegistry& registry);
AccountSectionServices accountSectionServices(ServiceRegistry& registry);

} // namespace orvanta
