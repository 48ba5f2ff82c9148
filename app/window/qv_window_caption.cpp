/*
 * Paints and operates a strip laid over the top of its host widget. The buttons are drawn areas,
 * not widgets, so painting, hovering and clicking all take their geometry from buttonRect. An
 * event filter on the host keeps the strip's width, stacking and maximise symbol in step with the
 * window. A press is remembered and acts only on a matching release, through press(), while a
 * press beside the buttons starts a window move.
 */
#include "app/window/qv_window_caption.h"

#include "app/window/qv_window.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/overlays/qv_overlay_layer.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace orvanta {

QvWindowCaption::QvWindowCaption(QvWindow& window, QWidget* host) : QWidget(host), window_(&window)
{
    setObjectName(QStringLiteral("window-caption"));
    // Without tracking, move events come only while a mouse button is held, and hovering would not
    // show.
    setMouseTracking(true);
    // Nothing is filled behind the buttons, so the content under the strip stays visible.
    setAttribute(Qt::WA_NoSystemBackground);
    // The window can still be moved, minimised and closed while a dialog covers its content.
    setProperty(QvOverlayLayer::passThroughProperty, true);
    host->installEventFilter(this);
    follow();
    show();
}

// Counts from the right edge: in a strip 1000 wide, close starts at x = 960, maximise at 920 and
// minimise at 880. Button::none gives an empty rectangle, which contains no point.
QRect QvWindowCaption::buttonRect(Button button) const
{
    int index = 0; // from the right
    switch (button) {
    case Button::close:
        index = 0;
        break;
    case Button::maximize:
        index = 1;
        break;
    case Button::minimize:
        index = 2;
        break;
    case Button::none:
        return {};
    }
    return QRect(width() - (index + 1) * buttonWidth, 0, buttonWidth, stripHeight);
}

// The rectangles touch but do not overlap, so at most one matches: at width 1000, x = 960 is close
// and 959 is maximise.
QvWindowCaption::Button QvWindowCaption::buttonAt(QPoint position) const
{
    for (Button button : {Button::minimize, Button::maximize, Button::close}) {
        if (buttonRect(button).contains(position))
            return button;
    }
    return Button::none;
}

// No layout manages the strip, so it has to be resized by hand whenever the host is.
void QvWindowCaption::follow()
{
    QWidget* host = parentWidget();
    setGeometry(0, 0, host->width(), stripHeight);
    raise();
}

bool QvWindowCaption::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        switch (event->type()) {
        case QEvent::Resize:
            follow();
            break;
        case QEvent::WindowStateChange:
            update();
            break;
        // Qt sends this event while the child may still be under construction, so raising waits
        // for the event loop.
        case QEvent::ChildAdded:
            // Content added later (the root view) must not cover the caption.
            QTimer::singleShot(0, this, [this] { raise(); });
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QvWindowCaption::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    for (Button button : {Button::minimize, Button::maximize, Button::close}) {
        const QRect area = buttonRect(button);
        // A pressed button keeps its pressed look even when the pointer has slid off it.
        if (pressed_ == button)
            painter.fillRect(area, tokens->iconButtonHighlight.toQColor());
        else if (hovered_ == button)
            painter.fillRect(area, tokens->controlHover.toQColor());
        const QColor ink = (hovered_ == button || pressed_ == button) ? tokens->textPrimary.toQColor()
                                                                       : tokens->icon.toQColor();
        painter.setPen(QPen(ink, 1.0));
        const QPointF centre = QRectF(area).center();
        switch (button) {
        case Button::minimize:
            painter.drawLine(QPointF(centre.x() - 5, centre.y()), QPointF(centre.x() + 5, centre.y()));
            break;
        case Button::maximize:
            // Restore symbol: an 8x8 square at the lower left and, 2 px up and right, the top and
            // right edges of a second one. Together they fill the same 10x10 area as the maximise
            // square.
            if (parentWidget()->isMaximized()) {
                painter.drawRect(QRectF(centre.x() - 5, centre.y() - 3, 8, 8));
                painter.drawPolyline(QPolygonF({QPointF(centre.x() - 3, centre.y() - 5),
                                                QPointF(centre.x() + 5, centre.y() - 5),
                                                QPointF(centre.x() + 5, centre.y() + 3)}));
            } else {
                painter.drawRect(QRectF(centre.x() - 5, centre.y() - 5, 10, 10));
            }
            break;
        case Button::close:
            painter.drawLine(QPointF(centre.x() - 5, centre.y() - 5), QPointF(centre.x() + 5, centre.y() + 5));
            painter.drawLine(QPointF(centre.x() - 5, centre.y() + 5), QPointF(centre.x() + 5, centre.y() - 5));
            break;
        case Button::none:
            break;
        }
    }
}

void QvWindowCaption::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = buttonAt(event->position().toPoint());
    // A press beside the buttons hands the drag to the window system.
    if (pressed_ == Button::none && window_)
        window_->startMove();
    update();
}

void QvWindowCaption::mouseReleaseEvent(QMouseEvent* event)
{
    const Button button = pressed_;
    // Cleared before the action runs, so nothing stays pressed if the action hides or closes the
    // window. Pressing one button and releasing over another, or outside the strip, does nothing.
    pressed_ = Button::none;
    update();
    if (event->button() == Qt::LeftButton && button != Button::none && buttonAt(event->position().toPoint()) == button)
        press(button);
}

void QvWindowCaption::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && buttonAt(event->position().toPoint()) == Button::none && window_)
        window_->performTitleBarDoubleClick();
}

void QvWindowCaption::mouseMoveEvent(QMouseEvent* event)
{
    const Button button = buttonAt(event->position().toPoint());
    if (button != hovered_) {
        hovered_ = button;
        update();
    }
}

void QvWindowCaption::leaveEvent(QEvent*)
{
    // No move event follows once the pointer has left, so the highlight has to be cleared here.
    hovered_ = Button::none;
    update();
}

void QvWindowCaption::press(Button button)
{
    if (!window_)
        return;
    switch (button) {
    case Button::minimize:
        window_->minimize();
        break;
    case Button::maximize:
        window_->toggleMaximized();
        break;
    case Button::close:
        window_->close(); // a close request: the close guard decides what it does
        break;
    case Button::none:
        break;
    }
}

} // namespace orvanta
