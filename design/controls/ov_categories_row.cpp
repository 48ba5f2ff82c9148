/*
 * Lays out selectable tags side by side in a scroll area whose bars stay hidden. The selection
 * lives with the owner: rebuild() asks the callback about each index, compares the answers with
 * the previous build, and derives from that the sweep direction and the tag to reveal. Revealing
 * waits for the event loop and ends in scrollIntoView(), which moves the hidden horizontal bar
 * directly or through m_scroll. The wheel moves the same bar.
 */
#include "design/controls/ov_categories_row.h"

#include "design/theme/ov_scope.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace orvanta {

OvCategoriesRow::OvCategoriesRow(QStringList labels, std::function<bool(int)> isSelected,
                                 std::function<void(int)> onSelected, double endPadding, OvCategoriesRowLayout,
                                 OvCategoriesRowSize, QWidget* parent)
    : QScrollArea(parent), m_labels(std::move(labels)), m_isSelected(std::move(isSelected)),
      m_onSelected(std::move(onSelected)), m_endPadding(endPadding), m_content(new QWidget),
      m_scroll(new QVariantAnimation(this))
{
    setFrameShape(QFrame::NoFrame);
    // Only the tags take the focus: the row itself would be a Tab stop that shows nothing.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps the width its layout's SetFixedSize constraint gives it, so it can outgrow
    // the viewport and scroll.
    setWidgetResizable(false);
    setFixedHeight(int(kTagHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(qRound(m_endPadding), 0, qRound(m_endPadding), 0);
    row->setSpacing(8);
    row->setSizeConstraint(QLayout::SetFixedSize);
    setWidget(m_content);
    m_content->setAutoFillBackground(false); // setWidget turns it on: the row shows what lies under it
    m_scroll->setEasingCurve(ovmotion::cubicCurve(0.42, 0, 0.58, 1.0));
    connect(m_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { horizontalScrollBar()->setValue(v.toInt()); });
    // m_lastLabels is still unset, so this build counts as a label change and reveals a lone
    // selection without animation.
    rebuild();
}

void OvCategoriesRow::setLabels(const QStringList& labels)
{
    m_labels = labels;
    rebuild();
}

void OvCategoriesRow::rebuild()
{
    QSet<int> selected;
    for (int i = 0; i < m_labels.size(); ++i)
        if (m_isSelected && m_isSelected(i))
            selected.insert(i);

    std::optional<std::pair<int, bool>> reveal; // index, animated
    // With equal labels, a selection going from {1} to {3} gives left = {1} and entered = {3}:
    // sweep right, reveal 3. Going from {} to {2} leaves both the sweep and the scroll position
    // alone.
    if (m_lastLabels == m_labels) {
        const QSet<int> left = m_lastSelected - selected;
        const QSet<int> entered = selected - m_lastSelected;
        if (left.size() == 1 && entered.size() == 1) {
            const int from = *left.begin();
            const int to = *entered.begin();
            m_sweep = from < to ? OvTagSweep::toRight : OvTagSweep::toLeft;
            reveal = std::make_pair(to, !animationsDisabled(this));
        }
    } else {
        m_lastLabels = m_labels;
        if (selected.size() == 1)
            reveal = std::make_pair(*selected.begin(), false);
    }
    m_lastSelected = selected;

    auto* row = static_cast<QHBoxLayout*>(m_content->layout());
    while (m_tags.size() > m_labels.size()) {
        // Hidden at once so the layout stops counting it, but deleted later: this build may have
        // been started by that very tag's press callback.
        OvTag* tag = m_tags.takeLast();
        tag->hide();
        tag->deleteLater();
    }
    for (int i = 0; i < m_labels.size(); ++i) {
        if (i >= m_tags.size()) {
            // The callback captures the position, which stays right when the tag is reused under
            // another label.
            auto* tag = new OvTag(m_labels[i], kTagHeight, selected.contains(i), m_sweep,
                                  [this, i] { if (m_onSelected) m_onSelected(i); }, m_content);
            tag->setObjectName(QStringLiteral("ov-categories-row-tag-%1").arg(i));
            row->addWidget(tag);
            m_tags.append(tag);
            continue;
        }
        OvTag* tag = m_tags[i];
        tag->setLabel(m_labels[i]);
        tag->setSweep(m_sweep);
        tag->setActive(selected.contains(i));
    }
    m_content->adjustSize();

    if (reveal) {
        // After the frame, when the tags have their places.
        QPointer<OvTag> tag = m_tags.value(reveal->first);
        const bool animated = reveal->second;
        // The QPointer covers a tag deleted before the timer fires; `this` as context drops the
        // call if the row itself is gone.
        QTimer::singleShot(0, this, [this, tag, animated] {
            if (tag && tag->isVisible())
                scrollIntoView(int(m_tags.indexOf(tag)), animated);
        });
    }
}

int OvCategoriesRow::scrollOffset() const
{
    return horizontalScrollBar()->value();
}

std::optional<int> OvCategoriesRow::scrollTarget() const
{
    if (m_scroll->state() != QAbstractAnimation::Running)
        return std::nullopt;
    return m_scroll->endValue().toInt();
}

void OvCategoriesRow::scrollIntoView(int index, bool animated)
{
    OvTag* tag = m_tags.value(index);
    if (!tag)
        return;
    QScrollBar* bar = horizontalScrollBar();
    // The tag's centre at the row's centre, as far as the content allows.
    const int centre = tag->geometry().center().x();
    // A centre at 339 in a viewport 200 wide asks for 239; if the bar ends at 150, the target is
    // 150.
    const int target = qBound(bar->minimum(), centre - viewport()->width() / 2, bar->maximum());
    // Stopping leaves the bar where it is, so a new scroll starts from the visible position, not
    // from the former target.
    m_scroll->stop();
    const int ms = animated ? int(motionDuration(this, kScrollDuration).count()) : 0;
    if (ms <= 0 || target == bar->value()) {
        bar->setValue(target);
        return;
    }
    m_scroll->setDuration(ms);
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(target);
    m_scroll->start();
}

void OvCategoriesRow::wheelEvent(QWheelEvent* event)
{
    // A vertical wheel scrolls the row sideways.
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 4 : event->pixelDelta();
    // The larger axis wins, the vertical one on a tie. A notch of 120 angle units arrives here as
    // 30 pixels, and a positive step lowers the bar's value.
    const int step = qAbs(delta.x()) > qAbs(delta.y()) ? delta.x() : delta.y();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step);
    event->accept();
}

} // namespace orvanta
