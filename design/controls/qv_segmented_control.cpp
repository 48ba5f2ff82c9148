/*
 * Builds one child widget per label and lets them act as a radio group inside a painted track. A
 * press or arrow key on a segment goes to the control, which only reports the index to its
 * callback. The selection moves when setSelectedIndex() is called, normally by the owner in answer
 * to that callback. New labels or a new callback recreate the segments, while a new selection
 * updates the existing ones.
 */
#include "design/controls/qv_segmented_control.h"

#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

namespace orvanta {

QvSegmentedControl::QvSegmentedControl(const QStringList& labels, int selectedIndex, std::function<void(int)> onChanged,
                                       QWidget* parent)
    : QWidget(parent), m_labels(labels), m_selected(selectedIndex), m_onChanged(std::move(onChanged))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    rebuild();
}

const QvSegmentedControlStyle& QvSegmentedControl::style()
{
    static const QvSegmentedControlStyle s;
    return s;
}

void QvSegmentedControl::setLabels(const QStringList& labels)
{
    m_labels = labels;
    rebuild();
}

// The index is not range-checked. One that matches no segment leaves all of them unselected, and
// the Tab stop falls back to the first segment. The callback is not called from here.
void QvSegmentedControl::setSelectedIndex(int index)
{
    if (m_selected == index)
        return;
    m_selected = index;
    for (QvSegment* s : m_segments)
        s->setSelected(s->index() == index);
    updateTabStop();
    update();
}

void QvSegmentedControl::updateTabStop()
{
    // One Tab stop for the whole control, on the current choice; the arrows move between the
    // segments (a group of radio buttons).
    const int stop = m_selected >= 0 && m_selected < m_segments.size() ? m_selected : 0;
    for (QvSegment* s : m_segments) {
        // Segments without a press handler keep the focus policy they have, since there is nothing
        // to choose with the keyboard.
        if (!s->hasOnPressed())
            continue;
        const bool holdsFocus = s->hasFocus();
        s->setFocusPolicy(s->index() == stop ? Qt::TabFocus : Qt::NoFocus);
        // Keyboard focus follows the Tab stop when the selection moves away from the focused
        // segment. Otherwise focus would rest on a segment that Tab can no longer reach.
        if (holdsFocus && s->index() != stop && m_segments.value(stop))
            m_segments.value(stop)->setFocus(Qt::TabFocusReason);
    }
}

void QvSegmentedControl::setOnChanged(std::function<void(int)> onChanged)
{
    m_onChanged = std::move(onChanged);
    rebuild();
}

void QvSegmentedControl::setElementKey(const QString& key)
{
    setObjectName(key);
    for (QvSegment* s : m_segments)
        s->setObjectName(key + QLatin1Char('-') + QString::number(s->index()));
}

// Reports a choice without storing it: m_selected stays as it is until setSelectedIndex() is
// called. Without a callback, or with an index outside the labels, nothing happens.
void QvSegmentedControl::choose(int index)
{
    if (!m_onChanged || index < 0 || index >= m_labels.size())
        return;
    // The callback runs from a copy because it may itself call setOnChanged(), which would replace
    // the function object while it is executing.
    auto onChanged = m_onChanged;
    onChanged(index);
}

// Deletes every segment at once and creates new ones, so pointers obtained earlier from segments()
// are no longer valid afterwards. Selection and element keys are applied again from the control's
// own state.
void QvSegmentedControl::rebuild()
{
    qDeleteAll(m_segments);
    m_segments.clear();
    for (int i = 0; i < m_labels.size(); ++i) {
        auto* segment = new QvSegment(this, i);
        if (m_onChanged)
            segment->setOnPressed([this, i] { choose(i); });
        segment->setSelected(i == m_selected);
        if (!objectName().isEmpty())
            segment->setObjectName(objectName() + QLatin1Char('-') + QString::number(i));
        // Qt does not show a child that is added to an already visible parent, so segments made by
        // a later rebuild need this call.
        segment->show();
        m_segments << segment;
    }
    // These steps read the finished segment list: the Tab stop is looked up in it, and the layout
    // and size hint add up its widths.
    updateTabStop();
    layoutSegments();
    updateGeometry();
}

QSize QvSegmentedControl::sizeHint() const
{
    const QvSegmentedControlStyle& s = style();
    int width = int(2 * s.inset);
    for (QvSegment* segment : m_segments)
        width += segment->sizeHint().width();
    return QSize(width, qCeil(s.height));
}

void QvSegmentedControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSegments();
}

void QvSegmentedControl::layoutSegments()
{
    const QvSegmentedControlStyle& s = style();
    if (m_segments.isEmpty())
        return;
    // Extra width is shared equally; the segments keep their order.
    const int natural = sizeHint().width();
    // Integer division leaves any remainder unused at the end. Three segments with a natural width
    // of 184 in a 200-pixel control get 16 / 3 = 5 pixels each, and 1 pixel stays free.
    const int extra = qMax(0, width() - natural) / int(m_segments.size());
    int x = int(s.inset);
    for (QvSegment* segment : m_segments) {
        const int w = segment->sizeHint().width() + extra;
        segment->setGeometry(x, int(s.inset), w, int(s.height - 2 * s.inset));
        x += w;
    }
}

void QvSegmentedControl::paintEvent(QPaintEvent*)
{
    const QvSegmentedControlStyle& s = style();
    const OvThemeTokens& t = *OvThemeTokens::of(this);
    QPainter p(this);
    QvBoxDecoration track{t.highContrast ? t.background : t.controlBackground, ovcolors::transparent, 0};
    if (t.highContrast)
        track = {t.background, t.textPrimary, 1};
    paintBoxDecoration(p, QRectF(0, 0, width(), s.height), track, s.radius);
}

OvColor QvSegmentedControl::selectedPillColor(const OvThemeTokens& t)
{
    if (t.highContrast)
        return t.textPrimary;
    if (t.isDark())
        return blendOver(withAlpha(t.textPrimary, 0.16), t.controlBackground);
    return t.background;
}

QvSegment::QvSegment(QvSegmentedControl* control, int index)
    : QvInteractive(control), m_control(control), m_index(index), m_decoration(new QvDecorationAnimator(this))
{
    // The segment presents itself as a radio button through accessibleRole() and the checked
    // state, not as a plain button.
    setIsButton(false);
}

QString QvSegment::label() const
{
    // value() yields an empty string for an index past the end. That matters while setLabels() has
    // stored a shorter list but the old segments still exist.
    return m_control->m_labels.value(m_index);
}

QSize QvSegment::sizeHint() const
{
    const QFontMetricsF metrics(textStyle13Medium(this).font);
    return QSize(qCeil(metrics.horizontalAdvance(label()) + 2 * QvSegmentedControl::style().segmentPadding),
                 qCeil(QvSegmentedControl::style().height - 2 * QvSegmentedControl::style().inset));
}

void QvSegment::addAccessibleState(QAccessible::State& state) const
{
    state.checkable = true;
    state.checked = isSelected();
}

void QvSegment::keyPressEvent(QKeyEvent* event)
{
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    // Arrows with a modifier, other keys and segments without a handler go to the base class.
    if (step == 0 || event->modifiers() != Qt::NoModifier || !hasOnPressed()) {
        QvInteractive::keyPressEvent(event);
        return;
    }
    event->accept();
    // In a right-to-left layout the segments run the other way, so Left moves to the next index
    // and Right to the previous one.
    const int direction = layoutDirection() == Qt::RightToLeft ? -step : step;
    // The ends do not wrap: with three labels, a forward step from index 2 gives 3, which is
    // bounded back to 2, and the key is consumed without a choice.
    const int next = qBound(0, m_index + direction, int(m_control->m_labels.size()) - 1);
    if (next == m_index)
        return;
    QvSegment* target = m_control->m_segments.value(next);
    m_control->choose(next);
    if (target)
        target->setFocus(Qt::TabFocusReason);
}

void QvSegment::paintEvent(QPaintEvent*)
{
    const QvSegmentedControlStyle& s = QvSegmentedControl::style();
    const OvThemeTokens& t = *OvThemeTokens::of(this);
    const QvInteractionStates states = interactionState();
    const bool selected = states.testFlag(QvInteractionState::selected);
    const bool disabled = states.testFlag(QvInteractionState::disabled);
    // The selected segment is a raised pill that stands apart from the track in every theme:
    // the page colour on the light track, a lifted tone on the dark one (whose raised surface
    // is the track's own colour), and inverted in high contrast; the others show the overlays.
    QvBoxDecoration target;
    if (selected)
        target = {QvSegmentedControl::selectedPillColor(t), t.highContrast ? t.textPrimary : t.controlOutline, t.highContrast ? 1.5 : 1};
    // Pressed wins over hovered, and the overlay is blended over the fill chosen above, so a
    // selected segment keeps its pill colour underneath.
    if (states.testFlag(QvInteractionState::pressed))
        target.fill = blendOver(pressedOverlayColor(t), target.fill);
    else if (states.testFlag(QvInteractionState::hovered))
        target.fill = blendOver(hoverOverlayColor(t), target.fill);
    const QvBoxDecoration d = m_decoration->follow(target);
    QPainter p(this);
    const QRectF box(rect());
    paintBoxDecoration(p, box, d, s.segmentRadius);
    const OvTextStyle text = textStyle13Medium(this);
    p.setFont(text.font);
    // A disabled segment takes the secondary colour even when selected. In high contrast the
    // selected pill is filled with the primary text colour, so its label switches to the
    // background colour.
    OvColor ink = (selected && !disabled) ? t.textPrimary : t.textSecondary;
    if (selected && !disabled && t.highContrast)
        ink = t.background;
    p.setPen(ink.toQColor());
    // Only half the padding is kept clear here. A 40-pixel label asks for 40 + 2 * 12 = 64 and
    // gets 64 - 12 = 52 to draw in, so rounding does not elide it at its natural width.
    const QRectF area = box.adjusted(s.segmentPadding / 2, 0, -s.segmentPadding / 2, 0);
    p.drawText(area, Qt::AlignCenter | Qt::TextSingleLine,
               QFontMetricsF(text.font).elidedText(label(), Qt::ElideRight, area.width()));
    if (states.testFlag(QvInteractionState::focused))
        paintFocusRing(p, box, t, s.segmentRadius);
}

} // namespace orvanta
