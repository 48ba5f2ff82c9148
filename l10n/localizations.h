#pragma once

#include "l10n/app_localizations.h"
#include "l10n/draskel_localizations.h"
#include "l10n/localization_scope.h"
#include "l10n/orvanta_core_localizations.h"
#include "l10n/quorvel_localizations.h"
#include "l10n/veradyne_sync_localizations.h"

namespace orvanta {

// The delegates the application root registers, in order: the five catalogues (App, OrvantaCore,
// Quorvel, Draskel, VeradyneSync), the Esperanto fallbacks for Qt's control texts, then Qt's own.
const LocalizationScope::Delegates& standardLocalizationDelegates();

} // namespace orvanta
