/*
 * Draws two placeholder widgets. The empty state keeps its icon and button as child widgets but
 * paints its texts itself; placing and painting measure through the same helper, so the gap
 * reserved for the texts matches what is drawn. The progress ring is driven by an animation that
 * runs only while the widget is shown, each new value asking for a repaint.
 */
#include "calendar/window/window_states.h"

#include "design/icons/ov_icon.h"
#include "design/theme/ov_scope.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"
#include "design/controls/qv_button.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

namespace orvanta {

namespace {

constexpr double kMaxTextWidth = 360;
constexpr double kIconSize = 32;
constexpr double kGap = 12;

} // namespace

WindowEmptyState::WindowEmptyState(QWidget* parent)
    : QWidget(parent), m_icon(new OvIcon(OvIcons::warning, kIconSize, std::nullopt, this)),
      m_button(new QvButton({}, {}, QvButtonKind::primary, this))
{
    m_button->hide();
}

void WindowEmptyState::set(OvIcons icon, const QString& title, const QString& message, const QString& actionLabel,
                           std::function<void()> action)
{
    m_icon->setIcon(icon);
    m_title = title;
    m_message = message;
    setAccessibleName(title);
    setAccessibleDescription(message);
    // Has to come before place(), which reserves room for the button according to this flag.
    m_button->setVisible(bool(action));
    if (action) {
        m_button->setLabel(actionLabel);
        m_button->setOnPressed(std::move(action));
    }
    // New texts change the heights without a resize event, so the layout is redone here.
    place();
    update();
}

// Keeps 16 pixels free on each side up to the maximum width: a widget 300 wide gives w = 268 at x
// = 16, one 500 wide gives 360 at x = 70. The tall measuring box leaves wrapping unlimited
// downwards, and only its height is used.
QRectF WindowEmptyState::textRect(const QString& text, const QFont& font, double top) const
{
    const double w = std::min(kMaxTextWidth, std::max(0.0, width() - 32.0));
    const QRectF bound = QFontMetricsF(font).boundingRect(QRectF(0, 0, w, 10000), Qt::AlignHCenter | Qt::TextWordWrap, text);
    return QRectF((width() - w) / 2, top, w, text.isEmpty() ? 0 : bound.height());
}

void WindowEmptyState::place()
{
    const OvTextStyle titleStyle = textStyle15Semibold(this);
    const OvTextStyle messageStyle = textStyle13Medium(this);
    const double titleHeight = textRect(m_title, titleStyle.font, 0).height();
    const double messageHeight = m_message.isEmpty() ? 0 : kGap / 2 + textRect(m_message, messageStyle.font, 0).height();
    // isHidden() reads the button's own flag; isVisible() would also be false while the parent is
    // not yet shown, and the button would get no room.
    const double buttonHeight = !m_button->isHidden() ? kGap + m_button->sizeHint().height() : 0;
    const double total = kIconSize + kGap + titleHeight + messageHeight + buttonHeight;
    // Centres the stack. With height 400, title 20, message 30 and button 40, total is 32 + 12 +
    // 20 + 36 + 52 = 152 and top is 124. A stack taller than the widget starts at 0 and runs off
    // the bottom.
    const double top = std::max(0.0, (height() - total) / 2);
    m_icon->setGeometry(int((width() - kIconSize) / 2), int(top), int(kIconSize), int(kIconSize));
    if (!m_button->isHidden()) {
        const QSize hint = m_button->sizeHint();
        m_button->setGeometry((width() - hint.width()) / 2, int(top + total - hint.height()), hint.width(),
                              hint.height());
    }
}

void WindowEmptyState::resizeEvent(QResizeEvent*)
{
    place();
}

void WindowEmptyState::paintEvent(QPaintEvent*)
{
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    const OvTextStyle titleStyle = textStyle15Semibold(this);
    const OvTextStyle messageStyle = textStyle13Medium(this);
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // QRect::bottom() is one less than the true edge, hence the + 1; the QRectF used for the
    // message below needs none.
    double top = m_icon->geometry().bottom() + 1 + kGap;
    const QRectF titleBox = textRect(m_title, titleStyle.font, top);
    p.setFont(titleStyle.font);
    p.setPen(tokens->textPrimary.toQColor());
    p.drawText(titleBox, Qt::AlignHCenter | Qt::TextWordWrap, m_title);
    if (!m_message.isEmpty()) {
        top = titleBox.bottom() + kGap / 2;
        p.setFont(messageStyle.font);
        p.setPen(tokens->textSecondary.toQColor());
        p.drawText(textRect(m_message, messageStyle.font, top), Qt::AlignHCenter | Qt::TextWordWrap, m_message);
    }
}

WindowProgressRing::WindowProgressRing(double size, double stroke, QWidget* parent)
    : QWidget(parent), m_size(size), m_stroke(stroke), m_spin(new QVariantAnimation(this))
{
    setFixedSize(int(size), int(size));
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(1000);
    // Loops without end, one turn a second, until hideEvent stops it.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void WindowProgressRing::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!animationsDisabled(this))
        m_spin->start();
}

void WindowProgressRing::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_spin->stop();
}

void WindowProgressRing::paintEvent(QPaintEvent*)
{
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(tokens->textSecondary.toQColor(), m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // The pen is centred on its path, so half the stroke is kept free to avoid clipping at the
    // edges.
    const double inset = m_stroke / 2;
    const QRectF box(inset, inset, m_size - m_stroke, m_size - m_stroke);
    // A stopped ring uses 0 rather than the last value, so its gap rests in a fixed place.
    const double angle = m_spin->state() == QAbstractAnimation::Running ? m_spin->currentValue().toDouble() : 0.0;
    // Qt counts sixteenths of a degree, anticlockwise from three o'clock. At angle 0 the arc runs
    // clockwise from twelve to nine; at 90 it starts at three, so growing angles turn it
    // clockwise.
    p.drawArc(box, int((90 - angle) * 16), int(-270 * 16));
}

} // namespace orvanta
