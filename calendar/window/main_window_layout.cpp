/*
 * Turns the row's width, the two openness values and the configured or dragged pane widths into
 * pixel positions and applies them to the child widgets. layOutPanes() does the arithmetic without
 * touching a widget; relayout() feeds it the live values through currentLayout(), keeps the result
 * in last_ and places the panes, the content and the handles. Animation steps, resizes, edge drags
 * and new configurations lead to relayout(), while painting and the start of a drag read last_. A
 * collapse goes through the owner: the drag only reports it, and a new configuration closes the
 * pane.
 */
#include "calendar/window/main_window_layout.h"

#include "app/window/window_panel_openness.h"
#include "calendar/views/event_block.h"
#include "design/theme/ov_scope.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/window/qv_resize_handle.h"
#include "design/window/qv_side_panel_slot.h"

#include <QEasingCurve>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace orvanta {

double easePanel(double t)
{
    static const QEasingCurve curve = WindowPanelOpenness::curve();
    // The ends are returned exactly, so an openness of 1 gives a slot as wide as its pane and 0
    // gives none, with no rounding left from the curve.
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    return curve.valueForProgress(t);
}

// With a width of 1000, both panes open, 260 and 420 px wide, and 520 px of content, 202 px are
// missing. The inspector gives 140 and stops at 280, the sidebar gives 60 and stops at 200, and
// the last 2 px come off the content: it starts at 201 and is 518 wide.
PaneLayout layOutPanes(const PaneLayoutInput& input)
{
    const double f = easePanel(input.sidebarOpenness);
    const double l = easePanel(input.inspectorOpenness);
    double sw = std::clamp(input.draggedSidebarWidth.value_or(input.sidebarWidth), PaneLimits::sidebarMin,
                           PaneLimits::sidebarMax);
    double iw = std::clamp(input.draggedInspectorWidth.value_or(input.inspectorWidth), PaneLimits::inspectorMin,
                           PaneLimits::inspectorMax);
    // The 2 px for the dividers are counted even while a pane is closed and draws none.
    double over = sw * f + iw * l + 2 + input.minContentWidth - input.width;
    // The inspector gives way first, down to its minimum; then the sidebar.
    if (over > 0 && l > 0) {
        // Taking c off the full width narrows the visible slot only by c * l, hence the division:
        // at half openness, 50 missing pixels cost 100 px of pane width. The test for l > 0 keeps
        // a closed pane out of it.
        const double c = std::min(over / l, iw - PaneLimits::inspectorMin);
        iw -= c;
        over -= c * l;
    }
    if (over > 0 && f > 0) {
        const double c = std::min(over / f, sw - PaneLimits::sidebarMin);
        sw -= c;
    }
    PaneLayout out;
    out.sidebarWidth = sw;
    out.inspectorWidth = iw;
    out.sidebarSlot = sw * f;
    out.inspectorSlot = iw * l;
    out.sidebarDivider = input.sidebarOpenness > 0;
    out.inspectorDivider = input.inspectorOpenness > 0;
    out.contentLeft = out.sidebarSlot + (out.sidebarDivider ? 1 : 0);
    const double right = input.width - out.inspectorSlot - (out.inspectorDivider ? 1 : 0);
    out.contentWidth = std::max(0.0, right - out.contentLeft);
    // Centres the 8-px handle on the middle of the divider pixel: a 260-px slot gives 256.5, which
    // relayout() floors to 256, so the strip covers 256 to 263 around the line at 260. The exact
    // comparison with 1 keeps the handle away during the slide.
    if (input.sidebarOpenness == 1)
        out.sidebarHandleLeft = out.sidebarSlot + 0.5 - 4;
    if (input.inspectorOpenness == 1)
        out.inspectorHandleLeft = input.width - (out.inspectorSlot + 0.5 - 4) - 8;
    return out;
}

double givenSidebarWidth(double rememberedWidth)
{
    return std::clamp(rememberedWidth, PaneLimits::sidebarGivenMin, PaneLimits::sidebarGivenMax);
}

// The room is measured with the fixed inspector and content widths, not with dragged ones: a
// remembered 260 needs a window of 260 + 420 + 520 + 2 = 1202 px. Below that only forced keeps the
// sidebar.
bool sidebarShownFor(bool rememberedVisible, double rememberedWidth, bool inspectorOpen, double windowWidth,
                     bool forced)
{
    if (!rememberedVisible)
        return false;
    if (!inspectorOpen)
        return true;
    if (windowWidth >= givenSidebarWidth(rememberedWidth) + PaneLimits::inspectorWidth + PaneLimits::minContentWidth + 2)
        return true;
    return forced;
}

// config_ is declared before the openness objects, so they read the stored copy; the parameter has
// been moved from by then. The handles call the same public drag methods that other code can call.
MainWindowLayout::MainWindowLayout(QWidget* sidebar, QWidget* content, QWidget* inspector,
                                   MainWindowLayoutConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)),
      sidebarSlot_(new QvSidePanelSlot(sidebar, Qt::AlignRight, this)), content_(content),
      inspectorSlot_(new QvSidePanelSlot(inspector, Qt::AlignLeft, this)),
      sidebarHandle_(new QvResizeHandle([this] { startEdgeDrag(Pane::sidebar); },
                                        [this](double dx) { updateEdgeDrag(Pane::sidebar, dx); },
                                        [this] { endEdgeDrag(Pane::sidebar); }, this)),
      inspectorHandle_(new QvResizeHandle([this] { startEdgeDrag(Pane::inspector); },
                                          [this](double dx) { updateEdgeDrag(Pane::inspector, dx); },
                                          [this] { endEdgeDrag(Pane::inspector); }, this)),
      sidebarOpenness_(new WindowPanelOpenness(config_.sidebarVisible, this)),
      inspectorOpenness_(new WindowPanelOpenness(config_.inspectorOpen, this))
{
    setObjectName(QStringLiteral("window-layout"));
    sidebarSlot_->setObjectName(QStringLiteral("window-sidebar-slot"));
    inspectorSlot_->setObjectName(QStringLiteral("window-inspector-slot"));
    sidebarHandle_->setObjectName(QStringLiteral("window-sidebar-handle"));
    inspectorHandle_->setObjectName(QStringLiteral("window-inspector-handle"));
    if (content_) {
        content_->setParent(this);
        // The row decides the content's width; what does not fit is clipped, never pushed out.
        content_->setMinimumSize(1, 1);
    }
    connect(sidebarOpenness_, &WindowPanelOpenness::valueChanged, this, [this] { relayout(); });
    connect(inspectorOpenness_, &WindowPanelOpenness::valueChanged, this, [this] { relayout(); });
    relayout();
}

MainWindowLayout::~MainWindowLayout() = default;

void MainWindowLayout::setConfig(MainWindowLayoutConfig config)
{
    // Compared before config_ is replaced. A configuration that repeats the old width leaves the
    // dragged one in force, so a rebuild in the middle of a drag doesn't make the sidebar jump
    // back.
    if (config.sidebarWidth != config_.sidebarWidth)
        draggedSidebarWidth_.reset(); // the given width wins again
    const bool sidebarWas = config_.sidebarVisible;
    const bool inspectorWas = config_.inspectorOpen;
    config_ = std::move(config);
    const bool still = animationsDisabled(this);
    // A panel already on its way to what is asked keeps its pace.
    if (!(sidebarOpenness_->animating() && sidebarWas == config_.sidebarVisible))
        sidebarOpenness_->animateTo(config_.sidebarVisible, still);
    if (!(inspectorOpenness_->animating() && inspectorWas == config_.inspectorOpen))
        inspectorOpenness_->animateTo(config_.inspectorOpen, still);
    // Needed even when no animation starts, since the widths or the content minimum may have
    // changed.
    relayout();
}

PaneLayout MainWindowLayout::currentLayout() const
{
    PaneLayoutInput input;
    input.width = width();
    input.sidebarOpenness = sidebarOpenness_->value();
    input.inspectorOpenness = inspectorOpenness_->value();
    input.sidebarWidth = config_.sidebarWidth;
    input.draggedSidebarWidth = draggedSidebarWidth_;
    input.inspectorWidth = config_.inspectorWidth;
    input.draggedInspectorWidth = draggedInspectorWidth_;
    input.minContentWidth = config_.minContentWidth;
    return layOutPanes(input);
}

WindowPanelOpenness& MainWindowLayout::openness(Pane pane)
{
    return pane == Pane::sidebar ? *sidebarOpenness_ : *inspectorOpenness_;
}

std::optional<double> MainWindowLayout::draggedWidth(Pane pane) const
{
    return pane == Pane::sidebar ? draggedSidebarWidth_ : draggedInspectorWidth_;
}

QvSidePanelSlot* MainWindowLayout::slot(Pane pane) const
{
    return pane == Pane::sidebar ? sidebarSlot_ : inspectorSlot_;
}

QvResizeHandle* MainWindowLayout::handle(Pane pane) const
{
    return pane == Pane::sidebar ? sidebarHandle_ : inspectorHandle_;
}

void MainWindowLayout::startEdgeDrag(Pane pane)
{
    // Starts from the width on screen, which may be smaller than the configured one when the pane
    // has given way; otherwise the edge would jump at the first movement. Both panes share these
    // drag fields, so only one drag can run at a time.
    dragStartWidth_ = pane == Pane::sidebar ? last_.sidebarWidth : last_.inspectorWidth;
    dragDelta_ = 0;
    dragCollapsed_ = false;
}

void MainWindowLayout::updateEdgeDrag(Pane pane, double dx)
{
    if (dragCollapsed_)
        return;
    // The sum is kept unclamped, so the edge waits for the pointer to come back: from 460, +40
    // makes 500 and shows 480, and a following -10 makes 490 and still shows 480.
    dragDelta_ += pane == Pane::sidebar ? dx : -dx;
    const double w = dragStartWidth_ + dragDelta_;
    if (pane == Pane::sidebar) {
        // The sidebar rests at 200 while the pointer asks for 152 to 200 and collapses below 152.
        // The flag then makes the rest of this drag do nothing, and endEdgeDrag() reports no
        // width.
        if (w < PaneLimits::sidebarMin - PaneLimits::collapseMargin) {
            dragCollapsed_ = true;
            if (config_.onSidebarVisibleChanged)
                config_.onSidebarVisibleChanged(false);
            return;
        }
        draggedSidebarWidth_ = std::clamp(w, PaneLimits::sidebarMin, PaneLimits::sidebarMax);
    } else {
        if (w < PaneLimits::inspectorMin - PaneLimits::collapseMargin) {
            dragCollapsed_ = true;
            if (config_.onInspectorVisibleChanged)
                config_.onInspectorVisibleChanged(false);
            return;
        }
        draggedInspectorWidth_ = std::clamp(w, PaneLimits::inspectorMin, PaneLimits::inspectorMax);
    }
    relayout();
}

void MainWindowLayout::endEdgeDrag(Pane pane)
{
    if (dragCollapsed_)
        return;
    // The inspector's dragged width stays on screen only; the sidebar's is remembered.
    if (pane == Pane::sidebar && draggedSidebarWidth_ && config_.onSidebarWidthChanged)
        config_.onSidebarWidthChanged(*draggedSidebarWidth_);
}

void MainWindowLayout::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void MainWindowLayout::relayout()
{
    const PaneLayout layout = currentLayout();
    // Stored before the widgets move, so the dividers painted next match the geometry set here.
    last_ = layout;
    const int h = height();
    const auto px = [](double v) { return int(std::round(v)); };

    const bool sidebarOn = sidebarOpenness_->value() > 0;
    sidebarSlot_->setFullWidth(layout.sidebarWidth);
    sidebarSlot_->setVisibleWidth(layout.sidebarSlot);
    sidebarSlot_->setGeometry(0, 0, px(layout.sidebarSlot), h);
    sidebarSlot_->setPanelVisible(sidebarOn);
    sidebarSlot_->setVisible(sidebarOn);

    const bool inspectorOn = inspectorOpenness_->value() > 0;
    inspectorSlot_->setFullWidth(layout.inspectorWidth);
    inspectorSlot_->setVisibleWidth(layout.inspectorSlot);
    // The left edge is computed from the rounded slot width, so the slot's right edge always meets
    // the row's.
    inspectorSlot_->setGeometry(width() - px(layout.inspectorSlot), 0, px(layout.inspectorSlot), h);
    inspectorSlot_->setPanelVisible(inspectorOn);
    inspectorSlot_->setVisible(inspectorOn);

    if (content_)
        content_->setGeometry(px(layout.contentLeft), 0, px(layout.contentWidth), h);

    // The handles are there only while their pane rests fully open (never while it animates).
    sidebarHandle_->setVisible(layout.sidebarHandleLeft.has_value());
    if (layout.sidebarHandleLeft)
        sidebarHandle_->setGeometry(int(std::floor(*layout.sidebarHandleLeft)), 0, QvResizeHandle::stripWidth, h);
    inspectorHandle_->setVisible(layout.inspectorHandleLeft.has_value());
    if (layout.inspectorHandleLeft)
        inspectorHandle_->setGeometry(int(std::floor(*layout.inspectorHandleLeft)), 0, QvResizeHandle::stripWidth,
                                      h);
    // The strips overlap the neighbouring panes and the content, so they must lie on top to
    // receive the mouse.
    sidebarHandle_->raise();
    inspectorHandle_->raise();
    update();
}

void MainWindowLayout::paintEvent(QPaintEvent*)
{
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    const QColor line = (tokens->highContrast ? tokens->dividerStrong : tokens->divider).toQColor();
    QPainter p(this);
    const auto px = [](double v) { return int(std::round(v)); };
    // The line falls in the pixel that contentLeft leaves free beside the slot; it uses the same
    // rounding as relayout(), or a child widget could cover it.
    if (last_.sidebarDivider)
        p.fillRect(QRect(px(last_.sidebarSlot), 0, 1, height()), line);
    if (last_.inspectorDivider)
        p.fillRect(QRect(width() - px(last_.inspectorSlot) - 1, 0, 1, height()), line);
}

} // namespace orvanta
