/*
 * Floats a fading, draggable thumb over a scroll area, with the area's hidden Qt scroll bar as the
 * only store of range and value. Changes of that value flash the thumb and start a one-shot wait,
 * after which it fades out again. Dragging and paging write back to the Qt bar, so they come round
 * through the same signal. The thumb rectangle is recomputed from the bar whenever it is needed,
 * and the area's own events trigger repositioning.
 */
#include "design/controls/qv_scrollbar.h"

#include "design/theme/ov_scope.h"
#include "design/theme/ov_theme.h"
#include "design/theme/ov_theme_data.h"
#include "engine/one_shot_timer.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>

namespace orvanta {

QvScrollbar* QvScrollbar::attach(QAbstractScrollArea* area, TimerFactory* timers)
{
    if (!area)
        return nullptr;
    // An area that already has a scrollbar keeps it, and the timers argument of the later call is
    // ignored.
    if (QvScrollbar* existing = of(area))
        return existing;
    return new QvScrollbar(area, timers);
}

QvScrollbar* QvScrollbar::of(const QAbstractScrollArea* area)
{
    // Only direct children are searched, so the scrollbar of a scroll area nested in the content
    // is not mistaken for this one's.
    return area ? area->findChild<QvScrollbar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QvScrollbar::QvScrollbar(QAbstractScrollArea* area, TimerFactory* timers)
    : QWidget(area), m_area(area), m_areaObject(area), m_fade(new QVariantAnimation(this))
{
    if (!timers) {
        m_ownTimers = std::make_unique<QtTimerFactory>();
        timers = m_ownTimers.get();
    }
    m_timers = timers;
    setObjectName(QStringLiteral("qv-scrollbar"));
    // The content keeps its whole width: Qt's bar only keeps the range and the value.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->installEventFilter(this);
    QScrollBar* bar = area->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] {
        flash();
        update();
    });
    // A new range changes the thumb's length and position but does not flash it; only a changed
    // value does.
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        place();
        update();
    });
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setOpacity(v.toDouble()); });
    // The opacity starts at 0, so the widget must let the pointer through until the first flash.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    place();
    show();
}

QvScrollbar::~QvScrollbar() = default;

const QvScrollbarStyle& QvScrollbar::style()
{
    static const QvScrollbarStyle s;
    return s;
}

QScrollBar* QvScrollbar::model() const
{
    return m_area ? m_area->verticalScrollBar() : nullptr;
}

namespace {
// Thickness, radius, margin and colour of the thumb: the theme's scroll-bar data.
OvThemeData::ScrollBar scrollBarTheme(const QWidget* context)
{
    return buildThemeData(OvTheme::of(context).brightness, OvScope::of(context).fontFamily, OvThemeTokens::of(context))
        .scrollBar;
}
} // namespace

void QvScrollbar::place()
{
    if (!m_area)
        return;
    const QRect viewport = m_area->viewport()->geometry();
    const OvThemeData::ScrollBar theme = scrollBarTheme(this);
    const int w = int(std::ceil(theme.thickness + 2 * theme.crossAxisMargin));
    const bool rightToLeft = m_area->layoutDirection() == Qt::RightToLeft;
    // QRect::right() is the last pixel inside, hence the + 1. A viewport from x 0 with width 400
    // and a 10-pixel bar gives 399 + 1 - 10 = 390.
    setGeometry(rightToLeft ? viewport.left() : viewport.right() + 1 - w, viewport.top(), w, viewport.height());
    raise();
}

// The thumb takes the share of the track that one page takes of the content, but no less than the
// minimum length. With a 200-pixel track, a range of 0 to 600 and a page step of 200, the content
// is 800 and the thumb 50 long. At value 300 the fraction is 0.5, so its top is at 0.5 * (200 -
// 50) = 75.
QRectF QvScrollbar::thumbRect() const
{
    const QScrollBar* bar = model();
    if (!bar || bar->maximum() <= bar->minimum())
        return {};
    const QvScrollbarStyle& s = style();
    const double track = height() - 2 * s.mainAxisMargin;
    const double content = bar->maximum() - bar->minimum() + bar->pageStep();
    const double length = qBound(s.minThumbLength, track * bar->pageStep() / content, track);
    const double fraction = double(bar->value() - bar->minimum()) / (bar->maximum() - bar->minimum());
    const double top = s.mainAxisMargin + fraction * (track - length);
    const OvThemeData::ScrollBar theme = scrollBarTheme(this);
    return QRectF(theme.crossAxisMargin, top, theme.thickness, length);
}

void QvScrollbar::flash()
{
    fadeTo(1);
    scheduleFadeOut();
}

void QvScrollbar::scheduleFadeOut()
{
    // Dropping the pending timer restarts the wait, so the fade-out counts from the last scroll.
    m_fadeTimer.reset();
    if (m_dragOffset)
        return; // the thumb stays while it is held
    m_fadeTimer = m_timers->start(std::chrono::milliseconds(style().timeToFadeMs), [this] { fadeTo(0); });
}

void QvScrollbar::fadeTo(double target)
{
    // A fade already heading for this target runs on; restarting it on each scroll step would keep
    // it from progressing smoothly.
    if (m_fade->state() == QAbstractAnimation::Running && m_fade->endValue().toDouble() == target)
        return;
    m_fade->stop();
    const int ms = int(motionDuration(this, std::chrono::milliseconds(target > m_opacity ? style().fadeInMs
                                                                                           : style().fadeOutMs))
                           .count());
    // With no duration, or nothing to change, the value is set directly. The stop above keeps an
    // earlier fade from overwriting it.
    if (ms == 0 || m_opacity == target) {
        setOpacity(target);
        return;
    }
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(target);
    // The duration shrinks with the distance left, which keeps the speed constant: from 0.4 to 1
    // at 300 ms for the full range takes 180 ms.
    m_fade->setDuration(int(ms * std::abs(target - m_opacity)));
    m_fade->start();
}

void QvScrollbar::setOpacity(double opacity)
{
    m_opacity = opacity;
    // Only a visible thumb takes the pointer; a faded one lets presses through to the content.
    setAttribute(Qt::WA_TransparentForMouseEvents, m_opacity <= 0 || thumbRect().isEmpty());
    update();
}

bool QvScrollbar::eventFilter(QObject* watched, QEvent* event)
{
    // The area still sends events while QWidget tears it down, when it is no longer a scroll
    // area (nor safe to reach through m_area): compare addresses only, and place nothing then.
    if (watched == m_areaObject && qobject_cast<QAbstractScrollArea*>(watched)) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::LayoutDirectionChange:
        case QEvent::LayoutRequest:
            place();
            break;
        default:
            // Thickness and margin come from the theme, so a tree change needs a new placement as
            // well.
            if (event->type() == OvTreeChangeEvent::eventType())
                place();
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QvScrollbar::paintEvent(QPaintEvent*)
{
    const QRectF thumb = thumbRect();
    if (m_opacity <= 0 || thumb.isEmpty())
        return;
    const OvThemeData::ScrollBar theme = scrollBarTheme(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.thumbColor.toQColor());
    p.drawRoundedRect(thumb, theme.radius, theme.radius);
}

void QvScrollbar::mousePressEvent(QMouseEvent* event)
{
    QScrollBar* bar = model();
    const QRectF thumb = thumbRect();
    if (!bar || thumb.isEmpty() || event->button() != Qt::LeftButton)
        return;
    const double y = event->position().y();
    if (y >= thumb.top() && y <= thumb.bottom()) {
        // Keeping the grab point inside the thumb stops it from jumping under the pointer. While
        // the offset is set, scheduleFadeOut() starts no timer, even though each drag step flashes
        // the thumb.
        m_dragOffset = y - thumb.top();
        m_fadeTimer.reset();
        fadeTo(1);
    } else {
        bar->triggerAction(y < thumb.top() ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderPageStepAdd);
    }
}

void QvScrollbar::mouseMoveEvent(QMouseEvent* event)
{
    QScrollBar* bar = model();
    if (!bar || !m_dragOffset)
        return;
    const QRectF thumb = thumbRect();
    const double travel = height() - 2 * style().mainAxisMargin - thumb.height();
    if (travel <= 0)
        return;
    // This inverts thumbRect(). With a 200-pixel track and a 50-pixel thumb the travel is 150; a
    // pointer at 85 grabbed at offset 10 gives 75 / 150 = 0.5, the middle of the range.
    const double fraction = (event->position().y() - *m_dragOffset - style().mainAxisMargin) / travel;
    bar->setValue(bar->minimum() + qRound(qBound(0.0, fraction, 1.0) * (bar->maximum() - bar->minimum())));
}

void QvScrollbar::mouseReleaseEvent(QMouseEvent*)
{
    if (!m_dragOffset)
        return;
    // The offset must be cleared first, or scheduleFadeOut() would return early and the thumb
    // would stay visible.
    m_dragOffset.reset();
    scheduleFadeOut();
}

} // namespace orvanta
