#pragma once
// Loads the start-up font family before the first frame, at the four weights the interface uses.
#include "design/theme/ov_font_family.h"

#include <QCoro/QCoroTask>

namespace orvanta {

inline constexpr int startupFontWeights[] = {400, 500, 600, 700};

class StartupFontLoader {
public:
    virtual ~StartupFontLoader() = default;
    // Asks for the text style of the family at the weight; starts loading its font file.
    virtual void requestStyle(OvFontFamily family, int weight) = 0;
    // Completes when every load started so far has finished.
    virtual QCoro::Task<> pendingLoads() = 0;
};

// Each weight in order, then the wait for the loads; the other families are not asked for.
QCoro::Task<> warmUpStartupFont(StartupFontLoader& loader, OvFontFamily family);

} // namespace orvanta
