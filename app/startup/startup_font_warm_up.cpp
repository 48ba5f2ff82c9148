/*
 * Requests all the weights before waiting once, so no load has to finish before the next starts.
 */
#include "app/startup/startup_font_warm_up.h"

namespace orvanta {

QCoro::Task<> warmUpStartupFont(StartupFontLoader& loader, OvFontFamily family)
{
    for (int weight : startupFontWeights)
        loader.requestStyle(family, weight);
    co_await loader.pendingLoads();
}

} // namespace orvanta
