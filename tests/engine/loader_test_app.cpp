// A stand-in application library for the loader test: its entry fills the root view.
#include "engine/engine_context.h"

#include <QLabel>

extern "C" Q_DECL_EXPORT int orvanta_app_main(orvanta::EngineContext* context)
{
    auto* label = new QLabel(QStringLiteral("loaded"));
    label->setObjectName(QStringLiteral("loader-test-root"));
    context->setRootView(label);
    return context->arguments().contains(QStringLiteral("--fail")) ? 3 : 0;
}
