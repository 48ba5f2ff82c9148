/*
 * Shows a list of agenda entries as rows painted by a single widget, with no child widget per row.
 * Focus, hover and press are optional indices into m_rows, so setRows carries focus and hover over
 * by occurrence key and drops the press. Painting, hit testing and scrolling all derive from
 * rowHeight, which keeps them in agreement. Mouse, keyboard and accessibility actions meet in
 * focusRow, which moves the focus and reveals the row, and openRow, which runs the callback.
 */
#include "calendar/window/agenda_rows.h"

#include "calendar/views/event_block.h"
#include "design/interaction/qv_interaction.h"
#include "design/lists/qv_list_rows.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

constexpr double kDot = 8;

void drawLine(QPainter& p, const QRectF& box, const OvTextStyle& style, const QString& text)
{
    // Text that is too long ends in an ellipsis. A box narrower than nothing counts as width 0,
    // and a style without a colour draws in black.
    const QFontMetricsF metrics(style.font);
    p.setFont(style.font);
    p.setPen(style.color ? style.color->toQColor() : QColor(Qt::black));
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               metrics.elidedText(text, Qt::ElideRight, std::max(0.0, box.width())));
}

OccurrenceKey keyOf(const EventOccurrence& occurrence)
{
    // The start belongs to the key because the occurrences of a repeating event share one event
    // id.
    return OccurrenceKey{occurrence.event().id, occurrence.start};
}

} // namespace

AgendaRows::AgendaRows(QWidget* parent) : QWidget(parent)
{
    installPaintedItemAccessibility();
    setFocusPolicy(Qt::NoFocus); // a tab stop only while it shows rows
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The focus ring shows only during keyboard navigation, so a switch of input mode has to
    // repaint the focused row even though the focus itself stays.
    connect(QvInputModality::instance(), &QvInputModality::keyboardNavigationActiveChanged, this, [this] {
        if (hasFocus())
            updateRow(m_focus);
    });
}

AgendaRows::~AgendaRows()
{
    // The empty list means that no item is kept.
    releaseItemAccessibles(this, {});
}

void AgendaRows::setRows(QList<AgendaRow> rows)
{
    if (rows == m_rows)
        return;
    // The keys are read while m_rows still holds the old rows; after the move the indices would
    // point at other occurrences.
    const std::optional<OccurrenceKey> focusKey = m_focus ? std::optional(itemKey(*m_focus)) : std::nullopt;
    const std::optional<OccurrenceKey> hoverKey = m_hover ? std::optional(itemKey(*m_hover)) : std::nullopt;
    const bool sameCount = rows.size() == m_rows.size();
    // Only the rows that differ repaint when the count stays.
    QList<int> changed;
    // With a different count the loop ends at once, since the whole widget is repainted below
    // anyway.
    for (qsizetype i = 0; sameCount && i < rows.size(); ++i)
        if (!(rows[i] == m_rows[i]))
            changed << int(i);
    m_rows = std::move(rows);
    std::vector<OccurrenceKey> kept;
    kept.reserve(size_t(m_rows.size()));
    for (const AgendaRow& row : std::as_const(m_rows))
        kept.push_back(keyOf(row.occurrence));
    std::sort(kept.begin(), kept.end());
    releaseItemAccessibles(this, kept);
    // A focused row whose occurrence is gone leaves the focus at its place in the list.
    const std::optional<int> focusPlace = m_focus;
    // If the focused occurrence moved from row 2 to row 4, the focus follows it to 4. If it is
    // gone and two rows remain, the focus lands on min(1, 2) = 1. An empty list clears it.
    m_focus = focusKey ? std::optional(itemIndex(*focusKey)) : std::nullopt;
    if (m_focus && *m_focus < 0)
        m_focus = m_rows.isEmpty() ? std::nullopt : std::optional(std::min(int(m_rows.size()) - 1, *focusPlace));
    m_hover = hoverKey ? std::optional(itemIndex(*hoverKey)) : std::nullopt;
    // Unlike the focus, a hover whose occurrence is gone is dropped and not moved to a neighbour.
    if (m_hover && *m_hover < 0)
        m_hover.reset();
    // The pressed index may now mean another row, so a click that is under way is given up: its
    // release finds no press and opens nothing.
    m_pressed.reset();
    if (!sameCount) {
        relayout();
        update();
        // Assistive technology is told that the set of children changed, as it cannot see painted
        // rows come and go.
        QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    } else {
        // Moving the focus or hover needs no extra repaint here: an occurrence that changed its
        // place makes both its old and its new row differ.
        for (const int i : std::as_const(changed))
            updateRow(i);
    }
}

void AgendaRows::setFaded(const QList<bool>& faded)
{
    // Flags are matched by position. Rows beyond a shorter list keep the flag they have, and just
    // the rows whose flag changes repaint.
    for (qsizetype i = 0; i < m_rows.size() && i < faded.size(); ++i) {
        if (m_rows[i].faded != faded[i]) {
            m_rows[i].faded = faded[i];
            updateRow(int(i));
        }
    }
}

int AgendaRows::rowHeight() const
{
    const QvListRowStyle& s = QvListRow::style();
    const double content = QFontMetricsF(textStyle14(this).font).height() + QFontMetricsF(textStyle12Muted(this).font).height();
    // The height follows the fonts but does not fall below the style's minimum. Text lines of 20
    // and 16 px with 8 px of padding ask for 52 px, so a minimum of 48 gives 52 and one of 56
    // gives 56. Rounding up keeps the text from being clipped.
    return int(std::ceil(std::max(s.minHeightWithSubtitle, content + 2 * s.paddingVertical)));
}

void AgendaRows::relayout()
{
    // An empty list leaves the tab order. This and the fixed height depend on the row count and
    // the fonts, so a change to either has to come through here.
    setFocusPolicy(m_rows.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
    setFixedHeight(rowCount() * rowHeight());
}

QSize AgendaRows::sizeHint() const
{
    // The width of 0 states no wish of its own; the parent's layout decides it.
    return QSize(0, rowCount() * rowHeight());
}

QSize AgendaRows::minimumSizeHint() const
{
    return sizeHint();
}

QRect AgendaRows::rowRect(int index) const
{
    // Callers may pass any index; one outside the list gives a null rectangle.
    if (index < 0 || index >= rowCount())
        return {};
    const int h = rowHeight();
    return QRect(0, index * h, width(), h);
}

int AgendaRows::rowAt(QPoint local) const
{
    // Without this test a point just above the list would hit the first row, because integer
    // division turns -5 / 50 into 0.
    if (!rect().contains(local))
        return -1;
    // With rows of 50 px, y = 120 falls in row 2. The lower bound of 1 avoids dividing by zero.
    const int i = local.y() / std::max(1, rowHeight());
    return i < rowCount() ? i : -1;
}

QString AgendaRows::rowLabel(int index) const
{
    if (index < 0 || index >= rowCount())
        return {};
    const AgendaRow& row = m_rows[index];
    return row.subtitle.isEmpty() ? row.title : row.title + QStringLiteral(", ") + row.subtitle;
}

int AgendaRows::itemIndex(const OccurrenceKey& key) const
{
    // The first match wins, and -1 means the occurrence is not in the list; setRows relies on that
    // to notice a row that has gone.
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (keyOf(m_rows[i].occurrence) == key)
            return int(i);
    return -1;
}

OccurrenceKey AgendaRows::itemKey(int index) const
{
    // The index is not checked, so the caller must pass one inside the list.
    return keyOf(m_rows[index].occurrence);
}

QString AgendaRows::itemElementKey(int index) const
{
    return m_rowKeys && index >= 0 && index < rowCount() ? m_rowKeys(m_rows[index].occurrence) : QString();
}

QRect AgendaRows::itemGlobalRect(int index) const
{
    const QRect r = rowRect(index);
    return QRect(mapToGlobal(r.topLeft()), r.size());
}

QAccessible::State AgendaRows::itemState(int index) const
{
    QAccessible::State s;
    s.focusable = true;
    // An empty optional equals no index, so without a focused row no item reports the focus. The
    // widget must also have the focus itself, since m_focus outlives losing it.
    s.focused = hasFocus() && m_focus == index;
    s.selectable = true;
    s.selected = m_rows[index].selected;
    s.hotTracked = m_hover == index;
    // Rows scrolled out of the view still exist as items, and are reported as invisible and
    // offscreen.
    if (!visibleRegion().boundingRect().intersects(rowRect(index))) {
        s.invisible = true;
        s.offscreen = true;
    }
    return s;
}

void AgendaRows::itemAction(int index, const QString& action)
{
    if (action == QAccessibleActionInterface::pressAction()) {
        // The focus moves before the row opens, as in a mouse click, because the callback may
        // replace the rows.
        focusRow(index);
        openRow(index);
    } else if (action == QAccessibleActionInterface::setFocusAction()) {
        focusRow(index);
    }
}

void AgendaRows::focusRow(int index, Qt::FocusReason reason)
{
    if (index < 0 || index >= rowCount())
        return;
    // The index is stored before setFocus is called: focusInEvent would otherwise find no focused
    // row and pick the first one.
    const std::optional<int> previous = std::exchange(m_focus, index);
    // Both the row that loses the focus and the one that gains it need a repaint, or the old ring
    // would stay on screen.
    updateRow(previous);
    updateRow(m_focus);
    if (!hasFocus())
        setFocus(reason);
    revealRow(index);
    emit focusMoved(index);
    notifyItemFocus(this, index);
}

QScrollArea* AgendaRows::scrollArea() const
{
    // The content widget must be an ancestor of the list, as revealRow maps positions into it with
    // mapTo. This also skips a scroll area that holds the list outside its content.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget() && area->widget()->isAncestorOf(this))
            return area;
    return nullptr;
}

void AgendaRows::revealRow(int index)
{
    // The nearest scroll area holding the list brings the row into view; the first and the last
    // rows show with the margins around the list.
    QScrollArea* area = scrollArea();
    if (!area)
        return;
    // Rows take the whole width: the view never stays scrolled sideways (a scroll area showing a
    // focused widget with margins may have moved it).
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->minimum());
    QScrollBar* bar = area->verticalScrollBar();
    // Going to the very top is right only if the list starts within the first screenful. With 100
    // px above the list and a 600-px viewport, the top shows both; with 700 px above it, the row
    // would be out of sight, so the general case below handles it.
    if (index == 0 && mapTo(area->widget(), QPoint(0, 0)).y() < area->viewport()->height()) {
        bar->setValue(bar->minimum());
        return;
    }
    // The mirror case for the last row: the space below the list has to be less than one viewport,
    // or scrolling to the end would push the row out of view.
    if (index == rowCount() - 1 && area->widget()->height() - mapTo(area->widget(), QPoint(0, height())).y()
                                       < area->viewport()->height()) {
        bar->setValue(bar->maximum());
        return;
    }
    const QRect row = rowRect(index);
    const QPoint centre = mapTo(area->widget(), row.center());
    // The margin counts from the row's centre: for a 50-px row it is 25 + 8 = 33, which brings in
    // the whole row and 8 px on either side of it.
    area->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + 8);
}

void AgendaRows::openRow(int index)
{
    if (index < 0 || index >= rowCount() || !m_open)
        return;
    // The callback may give the list other rows: it gets its own copies.
    const EventOccurrence occurrence = m_rows[index].occurrence;
    const auto open = m_open;
    open(occurrence);
}

void AgendaRows::updateRow(std::optional<int> index)
{
    // An empty or outdated index is ignored, so callers can pass on a former focus, hover or press
    // without checking it.
    if (index && *index >= 0 && *index < rowCount())
        update(rowRect(*index).adjusted(-2, -2, 2, 2));
}

void AgendaRows::setHover(std::optional<int> index)
{
    if (m_hover == index)
        return;
    // The exchange returns the old index while storing the new one, so the row that is left and
    // the row that is entered both repaint.
    updateRow(std::exchange(m_hover, index));
    updateRow(m_hover);
}

void AgendaRows::paintEvent(QPaintEvent* event)
{
    const OvThemeTokens& t = *OvThemeTokens::of(this);
    const QvListRowStyle& s = QvListRow::style();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const OvTextStyle title = textStyle14(this);
    const OvTextStyle selectedTitle = textStyle14Semibold(this);
    const OvTextStyle subtitle = textStyle12Muted(this);
    const double titleLine = QFontMetricsF(title.font).height();
    const double subtitleLine = QFontMetricsF(subtitle.font).height();
    const int h = std::max(1, rowHeight());
    // Only rows touching the exposed rectangle are drawn. With 50-px rows and a rectangle from y =
    // 120 to 230, first is 2 and last is 5, which is exclusive, so rows 2, 3 and 4 are painted.
    const int first = std::max(0, event->rect().top() / h);
    const int last = std::min(rowCount(), event->rect().bottom() / h + 1);
    const bool focusShown = hasFocus() && keyboardNavigationActive();
    int painted = 0;
    for (int i = first; i < last; ++i) {
        const AgendaRow& row = m_rows[i];
        const QRectF box(rowRect(i));
        ++painted;
        // Painted faded rather than through a graphics effect: an effect per row renders each
        // row offscreen.
        p.setOpacity(row.faded ? 0.5 : 1.0);
        QvInteractionStates states;
        if (row.selected)
            states |= QvInteractionState::selected;
        if (m_hover == i)
            states |= QvInteractionState::hovered;
        // The pressed look needs the pointer to be over the row as well.
        if (m_pressed == i && m_hover == i)
            states |= QvInteractionState::pressed;
        QvBoxDecoration fill;
        fill.fill = qvListRowFill(t, states);
        paintBoxDecoration(p, box, fill, s.radius);
        // Title and subtitle are centred as one block: lines of 20 and 16 px in a 56-px row start
        // 10 px below its top.
        const double top = box.top() + (box.height() - titleLine - subtitleLine) / 2;
        // The dot in the leading slot, on the title's line, on whole pixels.
        const QRect dot = QRectF(s.paddingHorizontal + (s.leadingSlot - kDot) / 2, top + (titleLine - kDot) / 2, kDot, kDot)
                              .toRect();
        p.setPen(Qt::NoPen);
        p.setBrush(eventAccentColor(row.occurrence.event().color, t).toQColor());
        p.drawEllipse(QRectF(dot));
        const double left = box.left() + s.paddingHorizontal + s.leadingSlot + s.leadingGap;
        const double width = std::max(0.0, box.right() + 1 - s.paddingHorizontal - left);
        drawLine(p, QRectF(left, top, width, titleLine), row.selected ? selectedTitle : title, row.title);
        drawLine(p, QRectF(left, top + titleLine, width, subtitleLine), subtitle, row.subtitle);
        if (focusShown && m_focus == i) {
            // The ring keeps its full strength on a faded row. The next row sets its own opacity
            // again.
            p.setOpacity(1.0);
            paintFocusRing(p, box, t, s.radius);
        }
    }
    m_paintedRows = painted;
}

void AgendaRows::mouseMoveEvent(QMouseEvent* event)
{
    const int at = rowAt(event->position().toPoint());
    setHover(at >= 0 ? std::optional(at) : std::nullopt);
    setCursor(m_hover ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // After a press on row 3 and a move to row 4 the press is forgotten, so coming back to row 3
    // and releasing there opens nothing.
    if (m_pressed && at != *m_pressed)
        updateRow(std::exchange(m_pressed, std::nullopt)); // dragging off the row cancels the click
}

void AgendaRows::leaveEvent(QEvent* event)
{
    setHover(std::nullopt);
    QWidget::leaveEvent(event);
}

void AgendaRows::mousePressEvent(QMouseEvent* event)
{
    // An ignored event goes on to the parent widget, which can then react to other buttons.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const int at = rowAt(event->position().toPoint());
    if (at < 0)
        return;
    // A press only marks the row. Focus and opening wait for the release, so the list does not
    // scroll under a button that is still held.
    m_pressed = at;
    setHover(at);
    updateRow(at);
}

void AgendaRows::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The press is cleared before anything else runs, since focusRow and openRow can call code
    // that changes this list.
    const std::optional<int> pressed = std::exchange(m_pressed, std::nullopt);
    updateRow(pressed);
    // There is nothing to open if the pointer left the row or setRows ran during the press.
    if (!pressed || rowAt(event->position().toPoint()) != *pressed)
        return;
    focusRow(*pressed, Qt::MouseFocusReason);
    openRow(*pressed);
}

void AgendaRows::keyPressEvent(QKeyEvent* event)
{
    // Keys on the numeric keypad carry an extra modifier, which is removed so that they act like
    // the others. Combinations with Shift, Ctrl or Alt are left to the base class.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier || m_rows.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int count = rowCount();
    // With no focused row the start is -1, so Down goes to row 0, and Up is clamped to row 0 as
    // well.
    const int from = m_focus.value_or(-1);
    const QScrollArea* area = scrollArea();
    const int shown = area ? area->viewport()->height() : visibleRegion().boundingRect().height();
    // A page is one row less than fits, so one row stays in sight as a reference: 600 px with
    // 50-px rows gives 11, and Page Down from row 3 goes to 14. It is at least 1, so the keys
    // still move in a very low view.
    const int page = std::max(1, shown / std::max(1, rowHeight()) - 1);
    int to = -1;
    switch (event->key()) {
    case Qt::Key_Down: to = std::min(count - 1, from + 1); break;
    case Qt::Key_Up: to = std::max(0, from - 1); break;
    case Qt::Key_PageDown: to = std::min(count - 1, from + page); break;
    case Qt::Key_PageUp: to = std::max(0, from - page); break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = count - 1; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        event->accept();
        // A key held down opens the row once. Its repeats are still accepted, so they do not reach
        // the parent.
        if (m_focus && !event->isAutoRepeat())
            openRow(*m_focus);
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    focusRow(to, Qt::OtherFocusReason);
}

void AgendaRows::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // A press gives the focus before it arrives here: the row it lands on takes the focus when
    // the click ends, and the list must not move under the pointer meanwhile (the release would
    // find another row there).
    if (event->reason() == Qt::MouseFocusReason)
        return;
    // The focus returns to the row that had it before, as focusOutEvent keeps m_focus; only a list
    // without one starts at the first row.
    if (!m_focus && !m_rows.isEmpty())
        m_focus = 0;
    if (m_focus) {
        updateRow(m_focus);
        revealRow(*m_focus);
        // A scroll area that Tab moves the focus into shows the focused widget after this, and a
        // list taller than the view would be shown around its middle: the row is shown again then.
        QTimer::singleShot(0, this, [this] {
            if (hasFocus() && m_focus)
                revealRow(*m_focus);
        });
        emit focusMoved(*m_focus);
        notifyItemFocus(this, *m_focus);
    }
}

void AgendaRows::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // The row keeps its place as the focused one and just loses the ring.
    updateRow(m_focus);
    // Tab out of a scroll area shows the widget it last focused (this list) again, around the
    // middle of a long one: the view goes back to the row that had the focus.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        QTimer::singleShot(0, this, [this] {
            if (!hasFocus() && m_focus)
                revealRow(*m_focus);
        });
}

bool AgendaRows::event(QEvent* event)
{
    // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary press instead of
    // triggering a shortcut. The keys listed here are those keyPressEvent handles, so the two
    // lists must change together. An empty list claims none.
    if (event->type() == QEvent::ShortcutOverride && !m_rows.isEmpty()) {
        // The list takes the keys it moves and opens with before any window binding.
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // With a modifier held the key stays free for shortcuts, which matches keyPressEvent
            // turning such presses away.
            if (mods == Qt::NoModifier) {
                event->accept();
                return true;
            }
            break;
        default: break;
        }
    }
    // The row height comes from the fonts, so the fixed height of the list would be out of date
    // after such a change. The event then continues to the base class as usual.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        relayout();
    return QWidget::event(event);
}

} // namespace orvanta
