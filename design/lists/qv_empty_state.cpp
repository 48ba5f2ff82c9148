/*
 * Stacks the icon, title, message and actions in an inner column widget that the constructor fills
 * once, leaving out the parts it is not given. The outer widget has no layout of its own, so
 * placeColumn sets the column's geometry by hand, on a resize and on a layout request. The size
 * methods ask the same column layout for its height, at a width capped by the style.
 */
#include "design/lists/qv_empty_state.h"

#include "design/controls/ov_text.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/controls/ov_wrap_layout.h"
#include "design/icons/qv_token_icon.h"

#include <QEvent>
#include <QVBoxLayout>

namespace orvanta {

const QvEmptyStateStyle& QvEmptyState::style()
{
    static const QvEmptyStateStyle s;
    return s;
}

QvEmptyState::QvEmptyState(const QString& title, std::optional<QString> message, std::optional<OvIcons> icon,
                           QList<QWidget*> actions, QWidget* parent)
    : QWidget(parent), m_column(new QWidget(this)), m_actions(std::move(actions))
{
    const QvEmptyStateStyle& s = style();
    auto* column = new QVBoxLayout(m_column);
    const int pad = int(s.padding);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(0);
    if (icon) {
        m_icon = new QvTokenIcon(*icon, s.iconSize, [](const OvThemeTokens& t) { return t.textSecondary; }, m_column);
        column->addWidget(m_icon, 0, Qt::AlignHCenter);
        column->addSpacing(int(s.iconGap));
    }
    m_title = new OvText(title, textStyle17Semibold, OvTextOverflow::wrap, m_column);
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_title->setAccessibleRole(QAccessible::Heading);
    column->addWidget(m_title);
    if (message) {
        column->addSpacing(int(s.messageGap));
        m_message = new OvText(
            *message,
            [](const QWidget* c) { return textStyle(c, 14, OvThemeTokens::of(c)->textSecondary); },
            OvTextOverflow::wrap, m_column);
        m_message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(m_message);
    }
    if (!m_actions.isEmpty()) {
        column->addSpacing(int(s.actionsGap));
        auto* row = new QWidget(m_column);
        auto* flow = new OvWrapLayout(row, s.actionSpacing, s.actionSpacing);
        flow->setRunsCentred(true);
        for (QWidget* action : m_actions) {
            action->setParent(row);
            flow->addWidget(action);
        }
        // The row's height depends on how many lines the actions wrap into, so its policy declares
        // height for width.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        row->setSizePolicy(policy);
        column->addWidget(row);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

int QvEmptyState::heightForWidth(int width) const
{
    const int w = qMin(width, int(style().maxWidth));
    return m_column->layout()->heightForWidth(w);
}

QSize QvEmptyState::sizeHint() const
{
    const int w = qMin(m_column->layout()->sizeHint().width(), int(style().maxWidth));
    return QSize(w, heightForWidth(w));
}

QSize QvEmptyState::minimumSizeHint() const
{
    // Lets a pane shrink the state below its content; placeColumn decides what stays in view then.
    return QSize(0, 0);
}

void QvEmptyState::placeColumn()
{
    // As tall as its content, at most 400 wide, centred both ways.
    const int w = qMin(width(), int(style().maxWidth));
    // In a state of 1000 by 600 a column 200 high lands at 300, 200. In one only 150 high the top
    // is held at 0 instead of -25, so the bottom is cut and not the icon or title.
    const int h = m_column->layout()->heightForWidth(w);
    m_column->setGeometry((width() - w) / 2, qMax(0, (height() - h) / 2), w, h);
}

void QvEmptyState::resizeEvent(QResizeEvent*)
{
    placeColumn();
}

bool QvEmptyState::event(QEvent* event)
{
    // With no layout on this widget, a change in the column's size needs arrives as this event;
    // without the call the column would keep its old height until the next resize.
    if (event->type() == QEvent::LayoutRequest)
        placeColumn();
    return QWidget::event(event);
}

} // namespace orvanta
