/*
 * Paints placeholder boxes that share one moving highlight band. An area owns the loop and hands
 * out a scope with the animation, the colours and itself as the band's extent. Each box looks up
 * the nearest area while painting and maps its own origin into it, which picks its slice of the
 * band. Nothing is cached in the boxes, while the area keeps its last scope to notice changes.
 */
#include "design/controls/ov_skeleton.h"

#include "design/theme/ov_motion.h"
#include "design/theme/ov_theme.h"
#include "design/theme/ov_theme_tokens.h"

#include <QAccessibleWidget>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>

namespace orvanta {

namespace {

constexpr double kSkeletonRadius = 4;

class OvSkeletonAreaAccessible : public QAccessibleWidget {
public:
    explicit OvSkeletonAreaAccessible(OvSkeletonArea* area) : QAccessibleWidget(area, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<OvSkeletonArea*>(widget())->label();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.busy = true;
        return s;
    }
    // The placeholders (and anything else inside) are hidden: the area is one node.
    int childCount() const override { return 0; }
    // Must agree with the child count of 0: no index yields a child, and no interface has an
    // index.
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

QAccessibleInterface* skeletonAccessibleFactory(const QString&, QObject* object)
{
    if (auto* area = qobject_cast<OvSkeletonArea*>(object))
        return new OvSkeletonAreaAccessible(area);
    return nullptr;
}

} // namespace

std::optional<OvSkeletonScopeData> OvSkeletonScope::maybeOf(const QWidget* widget)
{
    // The search starts at the parent, so an area passed in finds the one around it, not itself.
    // With nested areas the innermost wins.
    for (const QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* area = qobject_cast<const OvSkeletonArea*>(w))
            return area->scopeData();
    return std::nullopt;
}

OvSkeletonArea::OvSkeletonArea(const QString& label, QWidget* parent)
    : QWidget(parent), m_label(label), m_loop(new OvLoopAnimation(this))
{
    // Runs for the first area only, so the factory is installed once.
    static const bool factory = [] {
        QAccessible::installFactory(skeletonAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factory);
}

void OvSkeletonArea::setLabel(const QString& label)
{
    // An unchanged label returns early, so no name change is announced for it.
    if (m_label == label)
        return;
    m_label = label;
    QAccessibleEvent e(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&e);
}

OvSkeletonScopeData OvSkeletonArea::scopeData() const
{
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    // A null animation is the sign for the boxes to paint the flat base colour.
    return {m_loop->hasLoop() ? m_loop : nullptr, tokens->skeletonBase, tokens->skeletonHighlight, this};
}

bool OvSkeletonArea::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == OvTreeChangeEvent::eventType()) {
        // The placeholders follow when the loop, a colour or the area changed.
        const OvSkeletonScopeData data = scopeData();
        // The stored scope starts empty, so the first tree change event always counts as a change.
        if (m_lastData != data) {
            m_lastData = data;
            update();
        }
    }
    return handled;
}

QLinearGradient skeletonGradient(const OvSkeletonScopeData& scope, double t, double position, double areaWidth)
{
    // The band is as wide as the area and is shifted by the box's origin. In an area 400 wide at t
    // = 0.5, a box at 100 gets a band from -100 to 300; its peak at 100 is x = 200 in the area,
    // the middle.
    const double left = -position + (2 * t - 1) * areaWidth;
    QLinearGradient gradient(QPointF(left, 0), QPointF(left + areaWidth, 0));
    const QColor base = scope.base.toQColor();
    gradient.setColorAt(0.0, base);
    // The glow fills just the middle 30 % of the band, 120 px of 400. At t = 0 it ends 140 px left
    // of the area and at t = 1 it starts 140 px right of it, so the loop can restart without a
    // visible jump.
    gradient.setColorAt(0.35, base);
    gradient.setColorAt(0.5, scope.highlight.toQColor());
    gradient.setColorAt(0.65, base);
    gradient.setColorAt(1.0, base);
    gradient.setSpread(QGradient::PadSpread);
    return gradient;
}

OvSkeleton::OvSkeleton(std::optional<double> width, double height, QWidget* parent)
    : QWidget(parent), m_width(width), m_height(height)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    updatePolicy();
}

void OvSkeleton::setBoxWidth(std::optional<double> width)
{
    if (m_width == width)
        return;
    m_width = width;
    updatePolicy();
}

void OvSkeleton::setBoxHeight(double height)
{
    if (m_height == height)
        return;
    m_height = height;
    updatePolicy();
}

void OvSkeleton::updatePolicy()
{
    // A given width is kept unless less room is offered; without one the box takes what it gets.
    setSizePolicy(m_width ? QSizePolicy::Maximum : QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A new height leaves the size policy equal, so the layout has to be told separately that the
    // size hint changed.
    updateGeometry();
    update();
}

QSize OvSkeleton::sizeHint() const
{
    return QSize(m_width ? qCeil(*m_width) : 0, qCeil(m_height));
}

QSize OvSkeleton::minimumSizeHint() const
{
    // The zero minimum width is what lets a box with a given width shrink when room is short.
    return QSize(0, qCeil(m_height));
}

void OvSkeleton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF box(rect());
    const std::optional<OvSkeletonScopeData> scope = OvSkeletonScope::maybeOf(this);
    const OvColor flat = scope ? scope->base : OvColor::fromRgb24(0xE0E0E0);
    // Stays empty without an area, without an animation or when the loop has no value; the box is
    // then flat.
    const std::optional<double> t = scope && scope->animation ? scope->animation->value() : std::nullopt;
    const double areaWidth = scope && scope->area ? scope->area->width() : 0;
    // An area of zero width would give a gradient of no length, so the flat colour is used.
    if (t && (areaWidth > 0 || std::isnan(areaWidth))) {
        // Mapping requires the area to be an ancestor, which holds because the lookup walked up
        // the parents to find it.
        const double position = mapTo(scope->area, QPoint(0, 0)).x();
        p.setBrush(skeletonGradient(*scope, *t, position, areaWidth));
    } else {
        p.setBrush(flat.toQColor());
    }
    p.drawRoundedRect(box, kSkeletonRadius, kSkeletonRadius);
}

} // namespace orvanta
