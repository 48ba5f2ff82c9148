#pragma once
// The light modal surface that opens next to the control that asked for it (the go-to-date and
// date pickers, a day's events in the month view, the dictation panel). It prefers the room
// below its anchor, flips above when only that has room, keeps 8 px from the window's edges and
// 4 px from its anchor, and closes on a press outside or Escape without a result.
//
//     QvRoute<QDate> route;
//     auto* picker = new DatePicker(..., [route](QDate d) { route.pop(d); });
//     auto task = showQvPopover(button, route, picker, 300);
//     const std::optional<QDate> date = co_await task;   // empty: dismissed
//     if (!self) co_return;
#include "design/overlays/qv_route.h"

#include <QCoro/QCoroTask>
#include <QLayout>
#include <QPointer>
#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace orvanta {

class QvOverlayEntry;

enum class QvPopoverPlacement { below };

// Where a popover goes in an overlay of a given size: its anchor (overlay coordinates), its
// width and its maximum height.
struct QvPopoverLayout {
    static constexpr int kMaxHeight = 480;
    static constexpr int kEdge = 8; // kept from every window edge
    static constexpr int kGap = 4;  // between anchor and popover

    QRect anchor;
    QvPopoverPlacement placement = QvPopoverPlacement::below;
    int width = 0;
    int maxHeight = kMaxHeight;

    // The popover's width (exactly) and its largest height in an overlay of `overlay` size.
    QSize maxSize(QSize overlay) const;
    // Its top-left corner for a popover of `size`: below when it fits there or fits neither
    // side, else above; aligned with the anchor's left edge; clamped 8 px inside the window.
    QPoint position(QSize overlay, QSize size) const;
    // Both together, for content that wants `contentHeight`.
    QRect geometry(QSize overlay, int contentHeight) const;
};

// A layout of one item that gives it exactly height h (and the width it is given).
class QvFixedHeightLayout : public QLayout {
public:
    explicit QvFixedHeightLayout(int height, QWidget* parent = nullptr);
    ~QvFixedHeightLayout() override;

    int fixedHeight() const { return m_height; }
    // A new layout only when the height changes.
    void setFixedHeight(int height);

    void addItem(QLayoutItem* item) override;
    int count() const override { return m_item ? 1 : 0; }
    QLayoutItem* itemAt(int index) const override { return index == 0 ? m_item : nullptr; }
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QLayoutItem* m_item = nullptr;
    int m_height;
};

struct QvPopoverStyle {
    double radius = 8;
    double borderAlpha = 0.14;
    double contrastBorder = 1.5;
    double elevation = 8;
    double shadowAlpha = 0.3;
    int transitionMs = 250;
};

// The popover's rounded surface: background fill, the content clipped to its shape, the border
// drawn over the content, and the reveal of the content while it opens and closes.
class QvPopoverSurface : public QWidget {
    Q_OBJECT
public:
    QvPopoverSurface(QWidget* content, const QvPopoverLayout& layout, QWidget* parent = nullptr);

    static const QvPopoverStyle& style();

    QWidget* content() const { return m_content; }
    const QvPopoverLayout& popoverLayout() const { return m_layout; }
    // The content's full height at the popover's width (before the window's limit).
    int contentHeight(int width) const;
    // The reveal, 0 closed .. 1 open: the surface shows the top `heightFactor` of its content at
    // `opacity` (curves applied by revealHeightFactor/revealOpacity).
    void setReveal(double t);
    double reveal() const { return m_reveal; }
    static double revealHeightFactor(double t);
    static double revealOpacity(double t);
    // Where it stands now in a window of `window` size (the current reveal included).
    QRect placement(QSize window) const;
    // Elevation 8 in textPrimary at 0.3 under the surface (none in high contrast), in the colours
    // of its theme; again whenever that theme changes.
    void applyShadows();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_content;
    QWidget* m_border;
    QvPopoverLayout m_layout;
    double m_reveal = 1.0;
};

// Opens `content` (the popover takes it) as a popover `width` wide next to `anchor` (window
// coordinates; none: the context's own box). Returns the entry, or null without a context.
QvOverlayEntry* presentQvPopover(QWidget* context, QWidget* content, int width,
                                 std::optional<QString> semanticLabel = std::nullopt,
                                 std::optional<QRect> anchor = std::nullopt);

// The same, completing with the value `route` was popped with (the content pops it), or empty
// when the popover was dismissed (a press outside, Escape, its window going away).
template <class T>
QCoro::Task<std::optional<T>> showQvPopover(QWidget* context, QvRoute<T> route, QWidget* content, int width,
                                            std::optional<QString> semanticLabel = std::nullopt,
                                            std::optional<QRect> anchor = std::nullopt)
{
    QvOverlayEntry* entry = presentQvPopover(context, content, width, std::move(semanticLabel), anchor);
    if (!entry)
        co_return std::nullopt;
    route.core()->attach(entry);
    const std::optional<T> value = co_await route;
    co_return value;
}

} // namespace orvanta
