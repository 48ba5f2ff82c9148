/*
 * Draws a notice box and places its icon, message and buttons by hand, without a QLayout. One
 * routine, arrange, holds both arrangements: the size queries run it only to measure, while a
 * resize, a show, a new message or a child's layout request runs it to place. Because measuring
 * and placing share the arithmetic, the height reported to the parent layout is the height the
 * children fill. The message is announced to screen readers on each show event and each change of
 * text.
 */
#include "design/lists/qv_notice_banner.h"

#include "design/controls/ov_text.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/controls/qv_button.h"
#include "design/interaction/qv_interaction.h"
#include "design/interaction/qv_live_region.h"
#include "design/icons/qv_token_icon.h"

#include <QEvent>
#include <QPainter>

namespace orvanta {

const QvNoticeBannerStyle& QvNoticeBanner::style()
{
    static const QvNoticeBannerStyle s;
    return s;
}

// The buttons keep the order of `actions`, and arrange walks them in that order. The
// height-for-width flag agrees with hasHeightForWidth: a narrower banner wraps its message over
// more lines.
QvNoticeBanner::QvNoticeBanner(const QString& elementKey, const QString& message, OvIcons icon,
                               QList<QvNoticeAction> actions, QWidget* parent)
    : QWidget(parent)
{
    const QvNoticeBannerStyle& s = style();
    setObjectName(elementKey);
    m_icon = new QvTokenIcon(icon, s.iconSize, [](const OvThemeTokens& t) { return t.textPrimary; }, this);
    m_message = new OvText(message, textStyle14, OvTextOverflow::wrap, this);
    qvMarkLiveRegion(m_message, QvLiveness::polite);
    for (const QvNoticeAction& action : actions) {
        auto* button = new QvButton(action.label, action.onPressed, QvButtonKind::text, this);
        button->setObjectName(action.elementKey);
        m_buttons.append(button);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void QvNoticeBanner::setMessage(const QString& message)
{
    // Setting the text it already has must not make a screen reader repeat it.
    if (m_message->text() == message)
        return;
    m_message->setText(message);
    updateGeometry();
    // The new text may wrap differently while the banner keeps its size, and then no resize event
    // comes to place the children.
    arrange(width(), true);
    qvAnnounceLiveRegion(m_message);
}

QString QvNoticeBanner::message() const
{
    return m_message->text();
}

bool QvNoticeBanner::isStackedAt(int width) const
{
    // With actions, 519 stacks and 520 does not; without actions no width stacks.
    return !m_buttons.isEmpty() && width < style().stackBelow;
}

int QvNoticeBanner::arrange(int width, bool apply) const
{
    const QvNoticeBannerStyle& s = style();
    const int left = int(s.paddingHorizontal);
    // The floors of 1 here and below keep a very narrow width from giving the text a zero or
    // negative wrap width.
    const int inner = qMax(1, width - 2 * left);
    const int top = int(s.paddingVertical);
    const int iconBox = int(s.iconSize);
    const int textPad = int(s.textTopPadding);
    const int iconGap = int(s.iconGap);
    if (isStackedAt(width)) {
        // The message row (aligned to the top), then the actions, wrapping, inset from the left.
        const int messageLeft = left + iconBox + iconGap;
        const int messageWidth = qMax(1, inner - iconBox - iconGap);
        const int messageHeight = m_message->heightForWidth(messageWidth);
        const int rowHeight = qMax(iconBox, messageHeight) + textPad;
        int y = top + rowHeight + int(s.stackedGap);
        const int actionsLeft = left + int(s.stackedInset);
        const int actionsWidth = qMax(1, inner - int(s.stackedInset));
        int x = 0;
        int runHeight = 0;
        for (QvButton* b : m_buttons) {
            const QSize hint = b->sizeHint();
            // x already includes the gap after the last button. With 360 px for actions, buttons
            // of 200 and 180 wrap, since 204 + 180 = 384. The x > 0 test keeps a button wider than
            // the line from opening an empty run first; it is cut to the line's width instead.
            if (x > 0 && x + hint.width() > actionsWidth) {
                x = 0;
                y += runHeight + int(s.actionGap);
                runHeight = 0;
            }
            if (apply)
                b->setGeometry(actionsLeft + x, y, qMin(hint.width(), actionsWidth), hint.height());
            x += hint.width() + int(s.actionGap);
            runHeight = qMax(runHeight, hint.height());
        }
        if (apply) {
            m_icon->setGeometry(left, top + textPad, iconBox, iconBox);
            m_message->setGeometry(messageLeft, top + textPad, messageWidth, messageHeight);
        }
        return y + runHeight + top;
    }
    // One row, centred vertically: icon, message taking the rest, each action after a gap.
    int actionsWidth = 0;
    int buttonsHeight = 0;
    for (QvButton* b : m_buttons) {
        actionsWidth += int(s.actionGap) + b->sizeHint().width();
        buttonsHeight = qMax(buttonsHeight, b->sizeHint().height());
    }
    // At width 600 with two 80-px buttons, inner is 576 and the actions take 2 * (4 + 80) = 168,
    // so the message gets 576 - 16 - 8 - 168 = 384.
    const int messageWidth = qMax(1, inner - iconBox - iconGap - actionsWidth);
    const int messageHeight = m_message->heightForWidth(messageWidth);
    const int rowHeight = std::max({iconBox + textPad, messageHeight + textPad, buttonsHeight});
    if (apply) {
        // The text padding counts as part of the icon's height: in a 32-px row the icon starts (32
        // - 16 - 2) / 2 + 2 = 9 px below the row's top.
        m_icon->setGeometry(left, top + (rowHeight - iconBox - textPad) / 2 + textPad, iconBox, iconBox);
        m_message->setGeometry(left + iconBox + iconGap, top + (rowHeight - messageHeight - textPad) / 2 + textPad,
                               messageWidth, messageHeight);
        int x = left + iconBox + iconGap + messageWidth;
        for (QvButton* b : m_buttons) {
            const QSize hint = b->sizeHint();
            x += int(s.actionGap);
            b->setGeometry(x, top + (rowHeight - hint.height()) / 2, hint.width(), hint.height());
            x += hint.width();
        }
    }
    return rowHeight + 2 * top;
}

int QvNoticeBanner::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize QvNoticeBanner::sizeHint() const
{
    const int w = 560;
    return QSize(w, heightForWidth(w));
}

QSize QvNoticeBanner::minimumSizeHint() const
{
    // The width leaves 40 px for the message: 24 + 16 + 8 + 40 = 88. The height is measured at
    // 200, which is under stackBelow, so with actions it is the stacked one.
    return QSize(int(2 * style().paddingHorizontal + style().iconSize + style().iconGap + 40), heightForWidth(200));
}

void QvNoticeBanner::resizeEvent(QResizeEvent*)
{
    arrange(width(), true);
}

void QvNoticeBanner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    arrange(width(), true);
    qvAnnounceLiveRegion(m_message);
}

bool QvNoticeBanner::event(QEvent* event)
{
    // With no QLayout here, a child whose size hint changes reaches the banner as a LayoutRequest,
    // so the banner passes the change up and places its children again.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::FontChange) {
        updateGeometry();
        arrange(width(), true);
    }
    return QWidget::event(event);
}

void QvNoticeBanner::paintEvent(QPaintEvent*)
{
    const QvNoticeBannerStyle& s = style();
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double width = tokens->highContrast ? s.highContrastBorderWidth : s.borderWidth;
    const OvColor border = tokens->highContrast ? tokens->textPrimary : tokens->divider;
    paintBoxDecoration(p, QRectF(rect()), {tokens->panelBackground, border, width}, s.radius);
}

} // namespace orvanta
