/*
 * Shows a small bubble with a message and a shortcut label next to a control. An event filter on
 * the target starts a single-shot timer when the pointer enters; its timeout places the bubble,
 * while leaving, pressing, typing, hiding or window deactivation stops the timer and hides it. The
 * bubble is a child widget of the window, found again by its object name. g_showing names the one
 * hint that is on display, so showing a hint first hides the previous one, even in another window.
 */
#include "design/interaction/qv_shortcut_hint.h"

#include "design/theme/ov_scope.h"
#include "design/theme/ov_theme.h"
#include "design/theme/ov_theme_data.h"
#include "design/interaction/qv_shortcut_label.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace orvanta {
namespace {

// The bubble: one per window, reused by every hint of that window.
class HintBubble : public QWidget {
public:
    explicit HintBubble(QWidget* window) : QWidget(window)
    {
        // The bubble can lie under the pointer; without this it would take the mouse events, and
        // the target would get a Leave that hides the hint again.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // bubbleOf() finds the window's existing bubble by this name.
        setObjectName(QStringLiteral("qv-tooltip"));
        hide();
    }

    void showFor(QWidget* target, const QString& message, const QString& shortcut)
    {
        m_message = message;
        m_shortcut = shortcut;
        // The bubble's parent is the window, not the target, so the target's theme is installed on
        // it before data() reads the theme back.
        OvTheme::install(this, OvTheme::of(target));
        const OvThemeData theme = data();
        QWidget* window = parentWidget();
        // A text wider than the window wraps at word boundaries (a long line shown whole).
        m_wrapWidth = qMax(1.0, window->width() - 8 - 2 * theme.toolTip.paddingHorizontal);
        // textSize() reads m_wrapWidth, so the width is set first. A 400 px window with a
        // horizontal padding of 8 leaves 400 - 8 - 16 = 376 for the text.
        const QSizeF text = textSize();
        const QSize size(qCeil(text.width() + 2 * theme.toolTip.paddingHorizontal),
                         qCeil(text.height() + 2 * theme.toolTip.paddingVertical));
        const QPoint anchor = target->mapTo(window, QPoint(target->width() / 2, target->height()));
        int x = anchor.x() - size.width() / 2;
        int y = anchor.y() + 6;
        // In a 600 px high window a 30 px bubble at y = 580 would end at 610, so it goes 6 px
        // above the target's top edge instead.
        if (y + size.height() > window->height()) // no room below: above the control
            y = target->mapTo(window, QPoint(0, 0)).y() - 6 - size.height();
        // Keeps 4 px free at both sides: in a 300 px window a 100 px bubble wanted at x = 250 ends
        // up at 196. The inner qMax keeps the upper bound from dropping below the lower one when
        // the bubble is nearly as wide as the window.
        x = qBound(4, x, qMax(4, window->width() - size.width() - 4));
        setGeometry(QRect(QPoint(x, qMax(0, y)), size));
        raise();
        show();
        // A bubble already visible at the same geometry would not repaint by itself when only its
        // text changed.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const OvThemeData theme = data();
        const auto& tip = theme.toolTip;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the outline, so the half-pixel inset keeps a 1 px border inside
        // the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(tip.borderColor.toQColor(), tip.borderWidth));
        p.setBrush(tip.background.toQColor());
        p.drawRoundedRect(box, tip.radius, tip.radius);
        p.setFont(tip.textStyle.font);
        QRectF line = QRectF(rect()).adjusted(tip.paddingHorizontal, tip.paddingVertical, -tip.paddingHorizontal,
                                              -tip.paddingVertical);
        p.setPen(tip.textStyle.color.value_or(theme.tokens->textPrimary).toQColor());
        // The same test as in textSize(), so the layout painted is the one measured: the shortcut
        // goes on the bottom line, for which one extra line height was reserved.
        if (wraps()) {
            p.drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_message);
            if (!m_shortcut.isEmpty()) {
                p.setPen(theme.tokens->textSecondary.toQColor());
                p.drawText(line, Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine, m_shortcut);
            }
            return;
        }
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_message);
        if (!m_shortcut.isEmpty()) {
            const QFontMetricsF metrics(tip.textStyle.font);
            // Starts the shortcut after the message and the same two spaces that oneLine()
            // measures.
            line.setLeft(line.left() + metrics.horizontalAdvance(m_message + QStringLiteral("  ")));
            p.setPen(theme.tokens->textSecondary.toQColor());
            p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_shortcut);
        }
    }

private:
    OvThemeData data() const
    {
        return buildThemeData(OvTheme::of(this).brightness, OvScope::of(this).fontFamily, OvThemeTokens::of(this));
    }

    QString oneLine() const { return m_shortcut.isEmpty() ? m_message : m_message + QStringLiteral("  ") + m_shortcut; }
    bool wraps() const
    {
        return QFontMetricsF(data().toolTip.textStyle.font).horizontalAdvance(oneLine()) > m_wrapWidth;
    }
    QSizeF textSize() const
    {
        const QFontMetricsF metrics(data().toolTip.textStyle.font);
        if (!wraps())
            return {metrics.horizontalAdvance(oneLine()), metrics.height()};
        // The message wrapped in the width the window leaves, the shortcut on a line below it.
        const QRectF box = metrics.boundingRect(QRectF(0, 0, m_wrapWidth, 1e6), Qt::TextWordWrap, m_message);
        return {qMin(m_wrapWidth, qMax(box.width(), metrics.horizontalAdvance(m_shortcut))),
                box.height() + (m_shortcut.isEmpty() ? 0 : metrics.height())};
    }

    QString m_message;
    QString m_shortcut;
    double m_wrapWidth = 1e6;
};

// Returns the bubble of the target's window, or null when there is none and `create` is false. The
// cast rejects a foreign widget that happens to carry the same name.
HintBubble* bubbleOf(QWidget* target, bool create)
{
    QWidget* window = target->window();
    auto* bubble = dynamic_cast<HintBubble*>(
        window->findChild<QWidget*>(QStringLiteral("qv-tooltip"), Qt::FindDirectChildrenOnly));
    if (!bubble && create)
        bubble = new HintBubble(window);
    return bubble;
}

// The hint whose text the bubble holds; the QPointer resets itself when that hint is destroyed.
QPointer<QvShortcutHint> g_showing;

} // namespace

QvShortcutHint::QvShortcutHint(QWidget* target, QString message, std::optional<ShortcutPair> shortcut,
                               bool excludeFromSemantics)
    : QObject(target), m_target(target), m_message(std::move(message)), m_shortcut(shortcut),
      m_excludeFromSemantics(excludeFromSemantics), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QvShortcutHint::showNow);
    target->installEventFilter(this);
    updateSemantics();
}

QvShortcutHint::~QvShortcutHint()
{
    hide();
}

void QvShortcutHint::setMessage(const QString& message)
{
    m_message = message;
    updateSemantics();
    if (isShowing())
        showNow();
}

void QvShortcutHint::setShortcut(std::optional<ShortcutPair> shortcut)
{
    m_shortcut = shortcut;
    if (isShowing())
        showNow();
}

QString QvShortcutHint::shortcutText() const
{
    return m_shortcut ? shortcutLabel(*m_shortcut, qvTargetPlatform()) : QString();
}

void QvShortcutHint::showNow()
{
    // A direct call may come while the rest timer is still running, which would otherwise show the
    // bubble a second time.
    m_timer->stop();
    if (m_message.isEmpty() || !m_target->isVisible())
        return;
    // The previous hint has to hide while g_showing still names it, because hide() leaves the
    // bubble alone for any other hint. Both may share one bubble, so this also comes before
    // showFor().
    if (g_showing && g_showing != this)
        g_showing->hide();
    g_showing = this;
    static_cast<HintBubble*>(bubbleOf(m_target, true))->showFor(m_target, m_message, shortcutText());
}

void QvShortcutHint::hide()
{
    m_timer->stop();
    // Hints of a window share its bubble, so a Leave or key press on one control must not close
    // the bubble another control's hint is showing.
    if (g_showing != this)
        return;
    g_showing = nullptr;
    if (HintBubble* bubble = bubbleOf(m_target, false))
        bubble->hide();
}

bool QvShortcutHint::isShowing() const
{
    return g_showing == this && bubble();
}

QWidget* QvShortcutHint::bubble() const
{
    if (g_showing != this)
        return nullptr;
    HintBubble* b = bubbleOf(m_target, false);
    return b && b->isVisible() ? b : nullptr;
}

bool QvShortcutHint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Enter:
            m_timer->start(OvThemeData::ToolTip{}.waitMs);
            break;
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
            hide();
            break;
        case QEvent::ToolTip:
            return true; // the widget's own tooltip never shows
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void QvShortcutHint::updateSemantics()
{
    if (!m_excludeFromSemantics)
        m_target->setAccessibleDescription(m_message);
}

} // namespace orvanta
