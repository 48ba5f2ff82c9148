// The application library's exported entry, called once by the engine.
#include "engine/engine_context.h"

#include <QLabel>
#include <QWidget>

extern "C" Q_DECL_EXPORT int orvanta_app_main(orvanta::EngineContext* context)
{
    if (!context)
        return 1;
    auto* placeholder = new QLabel(QStringLiteral("Orvanta"));
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setObjectName(QStringLiteral("app-root-placeholder"));
    context->setRootView(placeholder);
    if (QWidget* window = context->mainWindow())
        window->show();
    return 0;
}
