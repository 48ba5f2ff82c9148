#include "design/overlays/qv_context_menu.h"

#include "design/overlays/qv_menu_surface.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <coroutine>
#include <memory>

namespace orvanta {

namespace {

// Resumes once the surface closed (or went away with its window), from the event loop.
struct SurfaceClosed {
    QPointer<QvMenuSurface> surface;
    bool await_ready() const noexcept { return !surface || surface->isClosing(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto resumed = std::make_shared<bool>(false);
        const auto resume = [handle, resumed] {
            if (std::exchange(*resumed, true))
                return;
            QTimer::singleShot(0, qApp, [handle] { handle.resume(); });
        };
        QObject::connect(surface.data(), &QvMenuSurface::closed, qApp, resume);
        QObject::connect(surface.data(), &QObject::destroyed, qApp, resume);
    }
    void await_resume() const noexcept {}
};

} // namespace

QvMenuSurface* QvContextMenu::open(QWidget* context, const std::vector<MenuEntry>& items, QPoint globalPosition)
{
    if (!context || items.empty())
        return nullptr;
    // The press that just closed this control's menu does not open it again.
    if (QvMenuHost::of(context)->pressClosedMenuOf(context))
        return nullptr;
    QvMenuOptions options;
    options.anchor = context;
    return QvMenuSurface::open(context, items, globalPosition, std::move(options));
}

QCoro::Task<> QvContextMenu::show(QWidget* context, std::vector<MenuEntry> items, QPoint globalPosition)
{
    SurfaceClosed closed{open(context, items, globalPosition)};
    co_await closed;
}

} // namespace orvanta
