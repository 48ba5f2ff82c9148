/*
 * Maps widgets to the scopes installed on them and resolves a scope by walking up the parents to
 * the first entry. Installing, removing or switching the platform flag stores the new state first
 * and then notifies through OvTheme, so receivers that look the scope up again see the new values.
 * The map and the flag are process-wide statics without a lock, so they belong to the GUI thread.
 */
#include "design/theme/ov_scope.h"

#include "design/theme/ov_theme.h"

#include <QEasingCurve>
#include <QHash>
#include <QWidget>
#include <cmath>

namespace orvanta {
namespace {

class ScopeHolder;

// Widget -> its scope holder: a hash probe per ancestor on every lookup.
QHash<const QWidget*, ScopeHolder*>& holders()
{
    static QHash<const QWidget*, ScopeHolder*> map;
    return map;
}

// Holds the scope installed on a widget; a child of it, so it lives as long as the widget.
class ScopeHolder : public QObject {
public:
    explicit ScopeHolder(QWidget* owner) : QObject(owner), m_owner(owner) { holders().insert(owner, this); }
    // This can run while the owner is being destroyed, so the pointer serves only as a key and is
    // not dereferenced.
    ~ScopeHolder() override { holders().remove(m_owner); }
    OvScope scope;

private:
    const QWidget* m_owner;
};

ScopeHolder* holderOf(const QWidget* widget)
{
    const auto& map = holders();
    return map.isEmpty() ? nullptr : map.value(widget, nullptr);
}

bool& platformFlag()
{
    static bool disabled = false;
    return disabled;
}

} // namespace

// The switches, handedness, title position and carried options are left out: a scope that changes
// only those is stored without a notification.
bool OvScope::differsFrom(const OvScope& next) const
{
    if (appLogo != next.appLogo)
        return true;
    if (std::isnan(scale) || std::isnan(next.scale) || scale != next.scale)
        return true;
    return reduceMotion != next.reduceMotion || fontFamily != next.fontFamily || iconRendering != next.iconRendering
        || use16pxIcons != next.use16pxIcons;
}

const OvScope& OvScope::defaultScope()
{
    static const OvScope scope;
    return scope;
}

void OvScope::install(QWidget* widget, const OvScope& scope)
{
    Q_ASSERT(widget);
    ScopeHolder* holder = holderOf(widget);
    bool changed = true;
    if (!holder) {
        // The constructor already registers the holder with a default scope, so the comparison
        // starts at the parent to find what applied before. Without a parent that is the default
        // scope.
        holder = new ScopeHolder(widget);
        // A new scope changes the subtree only when it differs from what the subtree saw.
        changed = OvScope::of(widget->parentWidget()).differsFrom(scope);
    } else {
        changed = holder->scope.differsFrom(scope);
    }
    holder->scope = scope;
    if (changed)
        OvTheme::notifySubtree(widget, OvTreeChangeEvent::What::scope);
}

void OvScope::uninstall(QWidget* widget)
{
    if (ScopeHolder* holder = holderOf(widget)) {
        // Copied because the holder takes its scope with it; after the delete, of() finds the next
        // scope outwards.
        const OvScope old = holder->scope;
        delete holder;
        if (old.differsFrom(OvScope::of(widget)))
            OvTheme::notifySubtree(widget, OvTreeChangeEvent::What::scope);
    }
}

std::optional<OvScope> OvScope::maybeOf(const QWidget* widget)
{
    // The walk does not stop at window borders, so a dialog with a parent widget inherits that
    // parent's scope.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (const ScopeHolder* holder = holderOf(w))
            return holder->scope;
    return std::nullopt;
}

OvScope OvScope::of(const QWidget* widget)
{
    if (auto scope = maybeOf(widget))
        return *scope;
    return defaultScope();
}

void setPlatformAnimationsDisabled(bool disabled)
{
    if (platformFlag() == disabled)
        return;
    platformFlag() = disabled;
    OvTheme::notifyAll(OvTreeChangeEvent::What::scope);
}

bool platformAnimationsDisabled()
{
    return platformFlag();
}

bool animationsDisabled(const QWidget* widget)
{
    // The platform flag wins: a scope with reduceMotion off cannot bring animations back.
    if (platformFlag())
        return true;
    const auto scope = OvScope::maybeOf(widget);
    return scope && scope->reduceMotion;
}

std::chrono::milliseconds motionDuration(const QWidget* widget, std::chrono::milliseconds duration)
{
    return animationsDisabled(widget) ? std::chrono::milliseconds::zero() : duration;
}

QEasingCurve ovmotion::sidePanelCurve()
{
    return cubicCurve(0.645, 0.045, 0.355, 1.0);
}

QEasingCurve ovmotion::cubicCurve(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The curve starts at (0, 0) implicitly; the third point is its end.
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1.0, 1.0));
    return curve;
}

// The side panel curve (0.645, 0.045) (0.355, 1.0) becomes (0.645, 0.0) (0.355, 0.955).
QEasingCurve ovmotion::flippedCurve(double x1, double y1, double x2, double y2)
{
    // Mirroring a cubic through (0.5, 0.5) mirrors its control points and swaps them.
    return cubicCurve(1.0 - x2, 1.0 - y2, 1.0 - x1, 1.0 - y1);
}

} // namespace orvanta
