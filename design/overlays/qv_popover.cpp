/*
 * Works out where a popover sits beside its anchor, paints it as a rounded surface and unrolls it
 * inside a modal overlay entry. presentQvPopover wraps the content in a surface, opens that in the
 * window's layer and animates one shared value, the reveal, between 0 and 1. Setting the reveal
 * changes the content's opacity and has the entry place itself again through the surface's
 * placement; a resulting resize lays out content, border and mask. The starting reveal is set
 * before the entry opens, the shadows after, as they need the enclosing entry. A one-item layout
 * of fixed height stands apart from this flow.
 */
#include "design/overlays/qv_popover.h"

#include "design/theme/ov_scope.h"
#include "design/theme/ov_shadow.h"
#include "design/theme/ov_theme.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/interaction/qv_interaction.h"
#include "design/overlays/qv_overlay_layer.h"
#include "l10n/quorvel_localizations.h"

#include <QAccessibleWidget>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace orvanta {

// ---- layout -----------------------------------------------------------------------------------

QSize QvPopoverLayout::maxSize(QSize overlay) const
{
    // The floor of 0 keeps a window under 16 px from giving negative sizes, which would break the
    // clamps that use this limit. An 800x600 window with width 300 gives 300x480; one 200 px wide
    // gives a width of 184.
    const int availableWidth = std::max(0, overlay.width() - 2 * kEdge);
    const int availableHeight = std::max(0, std::min(overlay.height() - 2 * kEdge, maxHeight));
    return {std::min(width, availableWidth), availableHeight};
}

QPoint QvPopoverLayout::position(QSize overlay, QSize size) const
{
    const int W = overlay.width();
    const int H = overlay.height();
    const int w = size.width();
    const int h = size.height();
    const int L = anchor.x();
    const int T = anchor.y();
    const int B = anchor.y() + anchor.height();
    // With H = 600 and an anchor from 500 to 530, a popover 200 high would end at 734, past 592,
    // so it does not fit below; above it starts at 296, which is at least 8, so it goes there.
    const bool roomAbove = T - kGap - h >= kEdge;
    const bool fitsBelow = B + kGap + h <= H - kEdge;
    const bool below = fitsBelow || !roomAbove;
    // std::clamp needs its upper bound to be no less than the lower, hence the inner max. A
    // popover too large for the window therefore starts at the 8 px edge and overflows right or
    // down. When neither side has room, the vertical clamp may lay it over the anchor.
    const int x = std::clamp(L, kEdge, std::max(kEdge, W - w - kEdge));
    const int y = std::clamp(below ? B + kGap : T - kGap - h, kEdge, std::max(kEdge, H - h - kEdge));
    return {x, y};
}

QRect QvPopoverLayout::geometry(QSize overlay, int contentHeight) const
{
    const QSize limit = maxSize(overlay);
    const QSize size(limit.width(), std::clamp(contentHeight, 0, limit.height()));
    return {position(overlay, size), size};
}

// ---- fixed-height layout ---------------------------------------------------------------------

QvFixedHeightLayout::QvFixedHeightLayout(int height, QWidget* parent) : QLayout(parent), m_height(height)
{
    setContentsMargins(0, 0, 0, 0);
}

QvFixedHeightLayout::~QvFixedHeightLayout()
{
    // The layout owns its item, and deleting a plain widget item leaves the widget itself to its
    // parent.
    delete m_item;
}

void QvFixedHeightLayout::setFixedHeight(int height)
{
    if (m_height == height)
        return;
    m_height = height;
    invalidate();
    // The parent's own size hint follows from this layout, so whatever lays out the parent has to
    // ask for it again.
    if (QWidget* parent = parentWidget())
        parent->updateGeometry();
}

void QvFixedHeightLayout::addItem(QLayoutItem* item)
{
    delete m_item; // one child only: the newest replaces the last
    m_item = item;
}

QLayoutItem* QvFixedHeightLayout::takeAt(int index)
{
    if (index != 0 || !m_item)
        return nullptr;
    // Ownership passes to the caller; clearing the member keeps the destructor from deleting the
    // item a second time.
    return std::exchange(m_item, nullptr);
}

QSize QvFixedHeightLayout::sizeHint() const
{
    // The height holds even without an item; just the width falls to 0.
    return {m_item ? m_item->sizeHint().width() : 0, m_height};
}

QSize QvFixedHeightLayout::minimumSize() const
{
    return {m_item ? m_item->minimumSize().width() : 0, m_height};
}

QSize QvFixedHeightLayout::maximumSize() const
{
    return {QLAYOUTSIZE_MAX, m_height};
}

void QvFixedHeightLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    // The item gets the fixed height whatever the height of the rectangle, so in a shorter one it
    // reaches past the bottom.
    if (m_item)
        m_item->setGeometry(QRect(rect.topLeft(), QSize(rect.width(), m_height)));
}

// ---- surface ----------------------------------------------------------------------------------

namespace {

QPainterPath roundedPath(const QRectF& box, double radius)
{
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    return path;
}

// The border, drawn over the content.
class PopoverBorder : public QWidget {
public:
    explicit PopoverBorder(QWidget* parent) : QWidget(parent)
    {
        // The border lies over the whole content, so presses have to pass through it to reach the
        // controls below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QvPopoverStyle& s = QvPopoverSurface::style();
        const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QvBoxDecoration box{ovcolors::transparent, withAlpha(tokens->textPrimary, s.borderAlpha), 1};
        if (tokens->highContrast) {
            box.border = tokens->textPrimary;
            box.borderWidth = s.contrastBorder;
        }
        paintBoxDecoration(p, QRectF(rect()), box, s.radius);
    }
};

class PopoverAccessible : public QAccessibleWidget {
public:
    explicit PopoverAccessible(QvPopoverSurface* surface) : QAccessibleWidget(surface, QAccessible::Dialog) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }
};

// Returning null for other objects lets Qt go on to its remaining factories.
QAccessibleInterface* popoverAccessibleFactory(const QString&, QObject* object)
{
    if (auto* surface = qobject_cast<QvPopoverSurface*>(object))
        return new PopoverAccessible(surface);
    return nullptr;
}

} // namespace

const QvPopoverStyle& QvPopoverSurface::style()
{
    static const QvPopoverStyle s;
    return s;
}

QvPopoverSurface::QvPopoverSurface(QWidget* content, const QvPopoverLayout& layout, QWidget* parent)
    : QWidget(parent), m_content(content), m_layout(layout)
{
    // The static initialiser installs the factory once per process, with the first surface built,
    // however many follow.
    static const bool factory = [] {
        QAccessible::installFactory(popoverAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factory);
    setObjectName(QStringLiteral("qv-popover"));
    setFocusPolicy(Qt::ClickFocus);
    m_content->setParent(this);
    // Content that takes the keyboard has it as soon as the popover opens.
    if (m_content->focusPolicy() != Qt::NoFocus)
        setFocusProxy(m_content);
    m_border = new PopoverBorder(this);
    m_border->raise();
}

// Asks the widget for its height at this width first, then its layout, then the size hint. A
// widget without a valid hint counts with its current height.
int QvPopoverSurface::contentHeight(int width) const
{
    if (m_content->hasHeightForWidth())
        return m_content->heightForWidth(width);
    if (QLayout* layout = m_content->layout(); layout && layout->hasHeightForWidth())
        return layout->totalHeightForWidth(width);
    const QSize hint = m_content->sizeHint();
    return hint.isValid() ? hint.height() : m_content->height();
}

double QvPopoverSurface::revealHeightFactor(double t)
{
    // The exact 1 at the end keeps curve rounding from leaving the open popover a pixel short.
    if (t >= 1)
        return 1;
    static const QEasingCurve curve = ovmotion::cubicCurve(0.05, 0.7, 0.1, 1.0);
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

double QvPopoverSurface::revealOpacity(double t)
{
    if (t >= 1)
        return 1;
    static const QEasingCurve curve = ovmotion::cubicCurve(0.0, 0.0, 0.58, 1.0);
    // The fade takes the first 60 % of the reveal: at t = 0.3 the curve is read at 0.5, and from
    // 0.6 on at its end, while the height is still growing.
    return curve.valueForProgress(std::clamp(t / 0.6, 0.0, 1.0));
}

void QvPopoverSurface::setReveal(double t)
{
    // Stored before the entry is placed below, because placement reads it to work out the height.
    m_reveal = std::clamp(t, 0.0, 1.0);
    const double opacity = revealOpacity(m_reveal);
    if (opacity >= 1.0) {
        // Removing the effect also deletes it, so an open popover paints directly instead of
        // through an offscreen image. A later fade creates a new one.
        m_content->setGraphicsEffect(nullptr);
    } else {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_content->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(m_content);
            m_content->setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    }
    // There is no entry yet when presentQvPopover sets the starting value; the opening places the
    // surface then.
    if (QvOverlayEntry* entry = QvOverlayEntry::enclosing(this))
        entry->place();
}

QRect QvPopoverSurface::placement(QSize window) const
{
    const QSize limit = m_layout.maxSize(window);
    // The window's limit applies before the reveal: content wanting 600 px under a limit of 480
    // shows 240 at a height factor of 0.5.
    const int full = std::clamp(contentHeight(limit.width()), 0, limit.height());
    // While it unrolls the popover is as tall as the part shown so far.
    const int shown = int(std::lround(revealHeightFactor(m_reveal) * full));
    const QSize size(limit.width(), shown);
    return {m_layout.position(window, size), size};
}

void QvPopoverSurface::resizeEvent(QResizeEvent*)
{
    // The content keeps its full height, aligned to the top: the surface shows what fits.
    const QSize limit = m_layout.maxSize(window()->size());
    const int full = std::clamp(contentHeight(width()), 0, limit.height());
    // Keeping the full height while unrolling spares the content a new layout on each step: with
    // 400 px of content and a surface of 120, the lower 280 are clipped. Once open, the content
    // follows the surface's height.
    m_content->setGeometry(0, 0, width(), m_reveal >= 1 ? height() : full);
    m_border->setGeometry(rect());
    // The content is clipped to the rounded shape (the border covers the stepped corners).
    const QRegion shape(roundedPath(QRectF(rect()), style().radius).toFillPolygon().toPolygon());
    // The mask is in the content's coordinates, which match the surface's because the content sits
    // at 0, 0.
    m_content->setMask(shape);
}

void QvPopoverSurface::applyShadows()
{
    QvOverlayEntry* entry = QvOverlayEntry::enclosing(this);
    // The shadows belong to the entry, so this does nothing before the surface is opened or when
    // it is merely nested in another entry's content.
    if (!entry || entry->content() != this)
        return;
    const QvPopoverStyle& s = style();
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    entry->setContentShadows(
        elevationShadows(withAlpha(tokens->textPrimary, tokens->highContrast ? 0.0 : s.shadowAlpha), s.elevation), s.radius);
}

bool QvPopoverSurface::event(QEvent* event)
{
    if (event->type() == OvTreeChangeEvent::eventType())
        applyShadows();
    return QWidget::event(event);
}

void QvPopoverSurface::paintEvent(QPaintEvent*)
{
    const QvPopoverStyle& s = style();
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tokens->background.toQColor());
    p.drawPath(roundedPath(QRectF(rect()), s.radius));
}

// ---- presenting -------------------------------------------------------------------------------

QvOverlayEntry* presentQvPopover(QWidget* context, QWidget* content, int width, std::optional<QString> semanticLabel,
                                 std::optional<QRect> anchor)
{
    QvOverlayLayer* layer = QvOverlayLayer::of(context);
    if (!layer) {
        // The popover owns the content from the call on, even when it fails, so a caller that gets
        // null must not touch the content again.
        delete content;
        return nullptr;
    }
    QWidget* window = layer->window();
    QvPopoverLayout layout;
    // The anchor as it is now: the popover stays next to where it was asked for.
    layout.anchor = anchor.value_or(QRect(context->mapTo(window, QPoint(0, 0)), context->size()));
    layout.width = width;
    auto* surface = new QvPopoverSurface(content, layout);
    if (semanticLabel)
        surface->setAccessibleName(*semanticLabel);
    const bool animate = !animationsDisabled(context);
    // Set before opening so that the first placement already has the closed height and the popover
    // does not flash at full size.
    surface->setReveal(animate ? 0.0 : 1.0);

    const QvPopoverStyle& s = QvPopoverSurface::style();
    QvOverlayOptions options;
    options.modal = true;
    options.barrierDismissible = true;
    options.barrierLabel = QuorvelLocalizations::ofOrEnglish(context)->dismiss();
    // This is the control itself, also when the caller passed a separate rectangle to place the
    // popover by.
    options.anchor = context;
    // The cast holds because these options are used to open just this surface.
    options.place = [](QSize windowSize, QWidget* c) { return static_cast<QvPopoverSurface*>(c)->placement(windowSize); };
    QvOverlayEntry* entry = layer->open(context, surface, options);
    surface->applyShadows();

    const auto duration = std::chrono::milliseconds(animate ? s.transitionMs : 0);
    auto play = [surface, duration](double from, double to, std::function<void()> done) {
        // With motion off, or nothing left to travel, `done` runs at once within the call. Closing
        // a popover still at reveal 0 takes this path, so its removal does not wait for an
        // animation.
        if (duration.count() <= 0 || from == to) {
            surface->setReveal(to);
            if (done)
                done();
            return;
        }
        auto* animation = new QVariantAnimation(surface);
        // The time shrinks with the distance: closing from a reveal of 0.4 takes 100 of the 250
        // ms.
        animation->setDuration(int(duration.count() * std::abs(to - from)));
        animation->setStartValue(from);
        animation->setEndValue(to);
        QObject::connect(animation, &QVariantAnimation::valueChanged, surface,
                         [surface](const QVariant& v) { surface->setReveal(v.toDouble()); });
        if (done)
            QObject::connect(animation, &QVariantAnimation::finished, surface, done);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    };
    play(surface->reveal(), 1.0, {});
    // Closing plays the same mapping backwards from wherever the opening got to.
    entry->setExitTransition([surface, play](std::function<void()> done) {
        // A running opening would keep writing the reveal against the closing. Stopping it midway
        // does not emit finished, and the search stays with direct children so that animations
        // inside the content go on.
        for (auto* running : surface->findChildren<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly))
            running->stop();
        play(surface->reveal(), 0.0, std::move(done));
    });
    return entry;
}

} // namespace orvanta
