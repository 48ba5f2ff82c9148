/*
 * Shows the toasts of a ToastCenter as cards stacked in one host widget. The host reconciles by id
 * in sync(): cards of vanished toasts are hidden and deleted later, new toasts get a card, and the
 * rest stay with their timers running. A card does not remove itself: its timer, dismiss button
 * and action all end in the onDismiss callback, which asks the centre to drop the toast, and the
 * changed list comes back through sync(). placement() sizes the host and arrange() lays the cards
 * out in it, so both must use the same spacing and shadow margin.
 */
#include "design/overlays/qv_toast.h"

#include "design/icons/ov_icon.h"
#include "design/theme/ov_scope.h"
#include "design/theme/ov_shadow.h"
#include "design/controls/ov_text.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/controls/qv_button.h"
#include "design/controls/qv_icon_button.h"
#include "design/overlays/qv_overlay_layer.h"
#include "engine/one_shot_timer.h"
#include "l10n/quorvel_localizations.h"

#include <QAccessibleWidget>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QHBoxLayout>
#include <QPainter>

namespace orvanta {

namespace {

constexpr std::chrono::milliseconds kCardFade{150};

// An error takes the warning icon. The return after the switch serves a value outside the
// enumerators.
OvIcons kindIcon(QvToastKind kind)
{
    switch (kind) {
    case QvToastKind::info:
        return OvIcons::info;
    case QvToastKind::success:
        return OvIcons::success;
    case QvToastKind::error:
        return OvIcons::warning;
    }
    return OvIcons::info;
}

// High contrast makes the shadow fully transparent; the card then stands out by the thicker border
// in the text colour that its paintEvent picks.
OvShadow cardShadow(const OvThemeTokens& tokens)
{
    return {withAlpha(tokens.textPrimary, tokens.highContrast ? 0.0 : 0.16), 0, 4, 16, 0};
}

// A card is one live region: screen readers announce it as it appears.
class QvToastCardAccessible : public QAccessibleWidget {
public:
    explicit QvToastCardAccessible(QvToastCard* card) : QAccessibleWidget(card, QAccessible::AlertMessage) {}
    QString text(QAccessible::Text t) const override
    {
        // The message widget is hidden from accessibility, so the card gives that text as its own
        // name. The cast holds because the constructor takes nothing but a card.
        if (t == QAccessible::Name)
            return static_cast<QvToastCard*>(widget())->messageText()->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* toastAccessibleFactory(const QString&, QObject* object)
{
    // Null for other objects lets Qt go on to the other installed factories.
    if (auto* card = qobject_cast<QvToastCard*>(object))
        return new QvToastCardAccessible(card);
    return nullptr;
}

} // namespace

// ---- card -------------------------------------------------------------------------------------

const QvToastStyle& QvToastCard::style()
{
    static const QvToastStyle s;
    return s;
}

// The timer factory is kept by reference and must outlive the card. The dismiss timer starts at
// the end of the constructor, before the host shows the card.
QvToastCard::QvToastCard(const QvToast& toast, std::function<void()> onDismiss, TimerFactory& timers, QWidget* parent)
    : QWidget(parent), m_id(toast.id), m_kind(toast.kind), m_duration(toast.duration), m_onAction(toast.onAction),
      m_actionLabel(toast.actionLabel), m_onDismiss(std::move(onDismiss)), m_timers(timers)
{
    // A function-local static runs its initializer once, so the factory is installed with the
    // first card and not again for later ones.
    static const bool factory = [] {
        QAccessible::installFactory(toastAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factory);
    const QvToastStyle& s = style();
    setObjectName(QStringLiteral("qv-toast-%1").arg(m_id));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(s.padding);
    row->setSpacing(0);
    auto* icon = new OvIcon(kindIcon(m_kind), s.iconSize, std::nullopt, this);
    icon->setObjectName(QStringLiteral("qv-toast-icon"));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addSpacing(s.iconGap);
    m_message = new OvText(toast.message, [](const QWidget* c) { return textStyle14(c); }, OvTextOverflow::wrap, this);
    m_message->setObjectName(QStringLiteral("qv-toast-message"));
    m_message->setMaxLines(s.maxLines);
    m_message->setAccessibleHidden(true); // the card says it
    auto* messageBox = new QVBoxLayout;
    messageBox->setContentsMargins(0, s.messagePadding, 0, s.messagePadding);
    messageBox->addWidget(m_message);
    row->addLayout(messageBox, 1);
    // Without an action m_action stays null, which refreshTexts() checks. The label is empty here
    // because refreshTexts() fills it in below.
    if (m_onAction) {
        m_action = new QvButton(QString(), [this] { runAction(); }, QvButtonKind::text, this);
        m_action->setObjectName(QStringLiteral("qv-toast-action"));
        row->addWidget(m_action, 0, Qt::AlignVCenter);
    }
    // The timer stops first, so a press and a timeout cannot both ask for the dismissal.
    m_dismiss = new QvIconButton(OvIcons::close, QString(), [this] {
        pauseDismissTimer();
        m_onDismiss();
    }, this);
    m_dismiss->setObjectName(QStringLiteral("qv-toast-dismiss"));
    m_dismiss->setBoxSize(s.closeBox);
    row->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    refreshTexts();
    restartDismissTimer();
}

QvToastCard::~QvToastCard() = default;

void QvToastCard::restartDismissTimer()
{
    // The old timer goes before a new one starts, so a card has at most one. A null m_timer also
    // means "not running" to isTimerRunning(), hence the reset when it fires.
    m_timer.reset();
    m_timer = m_timers.start(m_duration, [this] {
        m_timer.reset();
        m_onDismiss();
    });
}

void QvToastCard::pauseDismissTimer()
{
    m_timer.reset();
}

void QvToastCard::runAction()
{
    // Once: the card is on its way out after the first press.
    auto action = std::exchange(m_onAction, {});
    // A second press, or a card without an action, finds an empty function and does nothing, not
    // even a dismissal.
    if (!action)
        return;
    // Stopped before the action runs, so the card cannot time out under an action that spins the
    // event loop.
    pauseDismissTimer();
    action();
    m_onDismiss();
}

void QvToastCard::refreshTexts()
{
    const auto texts = QuorvelLocalizations::ofOrEnglish(this);
    if (m_action)
        m_action->setLabel(m_actionLabel.value_or(texts->toastUndo()));
    m_dismiss->setTooltip(texts->dismiss());
}

// The card paints only its box; its shadow would fall outside its own rectangle, so the host draws
// it.
void QvToastCard::paintEvent(QPaintEvent*)
{
    const QvToastStyle& s = style();
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QvBoxDecoration box{tokens->toastBackground, tokens->toastBorder, s.border};
    if (tokens->highContrast) {
        box.border = tokens->textPrimary;
        box.borderWidth = s.contrastBorder;
    }
    paintBoxDecoration(p, QRectF(rect()), box, s.radius);
}

void QvToastCard::enterEvent(QEnterEvent* event)
{
    pauseDismissTimer();
    QWidget::enterEvent(event);
}

// sync() hides a card before deleting it; a leave event after that must not start a timer for a
// toast already gone.
void QvToastCard::leaveEvent(QEvent* event)
{
    // A full new period, not what was left of the old one.
    if (!isHidden())
        restartDismissTimer();
    QWidget::leaveEvent(event);
}

bool QvToastCard::event(QEvent* event)
{
    // The texts are looked up from this widget, so a new parent can change them just as a language
    // change does.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange)
        refreshTexts();
    return QWidget::event(event);
}

// ---- host -------------------------------------------------------------------------------------

QvToastHost::QvToastHost(ToastCenter* center, QWidget* parent) : QWidget(parent), m_center(center)
{
    setObjectName(QStringLiteral("qv-toast-host"));
    setAttribute(Qt::WA_NoSystemBackground);
    connect(center, &ToastCenter::toastsChanged, this, &QvToastHost::sync);
    connect(center, &ToastCenter::insetsChanged, this, [this] { updateGeometry(); });
    // The centre publishes its list before it creates the host, so the first toast is picked up
    // here and not through the signal.
    sync();
}

QList<QvToastCard*> QvToastHost::cards() const
{
    QList<QvToastCard*> out;
    for (int id : m_order)
        out.append(m_cards.value(id));
    return out;
}

int QvToastHost::shadowMargin() const
{
    // Measured with the default light tokens, so the margin does not depend on the theme in force
    // and placement() and arrange() get the same value.
    return int(std::ceil(shadowExtent(cardShadow(*OvThemeTokens::defaultLight()))));
}

int QvToastHost::cardWidth(QSize window) const
{
    const QvToastStyle& s = QvToastCard::style();
    const QMargins insets = m_center ? m_center->insets() : QMargins();
    // In a window 320 wide without insets the cards get 320 - 2 * 16 = 288 instead of 360. A
    // window narrower than the margins gives 0, not a negative width.
    return qMax(0, qMin(s.width, window.width() - insets.left() - insets.right() - 2 * s.edgeDistance));
}

QRect QvToastHost::placement(QSize window) const
{
    const QvToastStyle& s = QvToastCard::style();
    const QMargins insets = m_center ? m_center->insets() : QMargins();
    const int width = cardWidth(window);
    int height = 0;
    for (int id : m_order) {
        if (height > 0)
            height += s.spacing;
        height += m_cards.value(id)->heightForWidth(width);
    }
    const int m = shadowMargin();
    const int right = window.width() - s.edgeDistance - insets.right();
    const int bottom = window.height() - s.edgeDistance - insets.bottom();
    // With no insets, a 1000 x 800 window and cards 40 and 60 high, the stack is 40 + 8 + 60 = 108
    // high. Its right and bottom edges are at 984 and 784, so the cards start at (624, 676), and
    // the host reaches m further on every side.
    return QRect(right - width - m, bottom - height - m, width + 2 * m, height + 2 * m);
}

void QvToastHost::sync()
{
    if (!m_center)
        return;
    QList<int> ids;
    for (const QvToast& toast : m_center->toasts())
        ids.append(toast.id);
    // Cards whose toast left the list go (later: one of them may be running its own press).
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (!ids.contains(it.key())) {
            QvToastCard* card = it.value();
            // The card lives on until the event loop deletes it, so its timer has to stop now.
            card->pauseDismissTimer();
            card->hide();
            card->deleteLater();
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    // New toasts get their cards; the others keep theirs, and their timers.
    for (const QvToast& toast : m_center->toasts()) {
        if (m_cards.contains(toast.id))
            continue;
        const int id = toast.id;
        // The callback is guarded because a card waiting for its deletion may outlive the centre.
        QPointer<ToastCenter> center = m_center;
        auto* card = new QvToastCard(toast, [center, id] {
            if (center)
                center->dismiss(id);
        }, m_center->timers(), this);
        m_cards.insert(id, card);
        card->show();
        fadeIn(card);
        QAccessibleEvent alert(card, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
    // Set after both loops, so each id in m_order has a card; the methods that walk it use the
    // looked-up card without a null check.
    m_order = ids;
    updateGeometry();
    // Called directly because a new list may leave the host's size unchanged, and then no resize
    // event would lay the cards out.
    arrange();
}

void QvToastHost::fadeIn(QvToastCard* card)
{
    // A new card fades in; with reduced motion it is simply there.
    const auto duration = motionDuration(this, kCardFade);
    if (duration.count() <= 0)
        return;
    // The card owns the effect and the animation, so both go with it if the toast is dismissed
    // during the fade.
    auto* effect = new QGraphicsOpacityEffect(card);
    effect->setOpacity(0.0);
    card->setGraphicsEffect(effect);
    auto* fade = new QVariantAnimation(card);
    fade->setDuration(int(duration.count()));
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(fade, &QVariantAnimation::valueChanged, effect, [effect](const QVariant& v) { effect->setOpacity(v.toDouble()); });
    // Clearing the effect deletes it, and the card paints directly again once it is opaque.
    connect(fade, &QVariantAnimation::finished, card, [card] { card->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void QvToastHost::arrange()
{
    const QvToastStyle& s = QvToastCard::style();
    const int m = shadowMargin();
    // Takes off the margins that placement() added. With cards 40 and 60 high they start at m and
    // m + 48; the spacing added after the last card is not used.
    const int width = qMax(0, this->width() - 2 * m);
    int y = m;
    for (int id : m_order) {
        QvToastCard* card = m_cards.value(id);
        const int h = card->heightForWidth(width);
        card->setGeometry(m, y, width, h);
        y += h + s.spacing;
    }
    update();
}

void QvToastHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void QvToastHost::paintEvent(QPaintEvent*)
{
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    const OvShadow shadow = cardShadow(*tokens);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn in the margin around the cards, from their current geometry, which is why arrange()
    // ends with update().
    for (QvToastCard* card : cards())
        paintShadow(p, QRectF(card->geometry()), QvToastCard::style().radius, shadow);
}

} // namespace orvanta
