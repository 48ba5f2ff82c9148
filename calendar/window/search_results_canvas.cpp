/*
 * Shows search results as month headings and two-line event rows, all painted by one widget
 * instead of one widget per row. setResults() stores the events and layoutEntries() turns them
 * into m_entries, a list ordered from top to bottom; painting, hit testing, keyboard steps and
 * accessibility address its items by index. An entry with a negative event is a heading, which can
 * be neither focused nor opened. The accessible objects at the end are made on demand, carry the
 * generation of the list they were built for and are released whenever the results are set again.
 */
#include "calendar/window/search_results_canvas.h"

#include "calendar/state/search_controller.h"
#include "calendar/window/search_results_list.h"
#include "design/interaction/qv_interaction.h"
#include "design/lists/qv_list_rows.h"
#include "design/lists/qv_section_header.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"
#include "l10n/date_formatting.h"
#include "l10n/orvanta_core_localizations.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <map>

namespace orvanta {

namespace {

constexpr int kMarginX = 16;
constexpr int kMarginY = 8;
constexpr int kHeadingGap = 4; // above each month heading, so the groups stand apart
constexpr double kDot = 10;

// Text that doesn't fit is cut with an ellipsis on the right. In a very narrow list the caller's
// box can have a negative width, which counts as zero here.
void drawLine(QPainter& p, const QRectF& box, const OvTextStyle& style, const QString& text)
{
    const QFontMetricsF metrics(style.font);
    p.setFont(style.font);
    p.setPen(style.color ? style.color->toQColor() : QColor(Qt::black));
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               metrics.elidedText(text, Qt::ElideRight, qMax(0.0, box.width())));
}

// Both are defined in the accessibility part at the end, but the widget's methods before it need
// them.
void announceFocus(SearchResultsCanvas* canvas, int entry);
void releaseEntries(const SearchResultsCanvas* canvas);

} // namespace

SearchResultsCanvas::SearchResultsCanvas(QWidget* parent) : QWidget(parent)
{
    // Comes before anything can ask for this canvas's accessible interface, so that the request
    // finds the factory.
    installSearchResultsAccessibility();
    setObjectName(QStringLiteral("search-results-canvas"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events would arrive only while a button is held, and hovering would
    // not show.
    setMouseTracking(true);
    // paintEvent() leaves the margins and the background of the headings unpainted, so the widget
    // must not claim to fill its whole area.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The registry is keyed by the canvas's address. An entry left behind would hand its old ids to a
// later canvas created at the same address.
SearchResultsCanvas::~SearchResultsCanvas()
{
    releaseEntries(this);
}

void SearchResultsCanvas::setResults(const QList<CalendarEvent>& results, std::shared_ptr<const GridTexts> texts,
                                     std::function<void(const CalendarEvent&)> openEvent, bool continues)
{
    // The shown rows come first in a continuation, under the same headings: their entries, and so
    // the focused and hovered ones, stay where they are.
    bool keep = continues && results.size() >= m_results.size();
    // The start is compared as well as the id because it decides the month heading. Indices stay
    // put only if the added events fall in the last shown month or in new ones; an event added to
    // an earlier month would shift the entries below it.
    for (qsizetype i = 0; keep && i < m_results.size(); ++i)
        keep = results[i].id == m_results[i].id && results[i].start == m_results[i].start;
    // Done for a continuation too. Afterwards the raised generation makes isValid() false for an
    // accessible object built for the previous list.
    releaseEntries(this);
    ++m_generation;
    m_results = results;
    m_texts = std::move(texts);
    m_open = std::move(openEvent);
    if (keep) {
        // Subtitles are indexed by event, not by entry, so the ones already made stay right and
        // the new rows start without one.
        m_subtitles.resize(size_t(m_results.size()));
    } else {
        // These three hold entry indices, which would point at unrelated rows in a new list.
        m_subtitles.assign(size_t(m_results.size()), std::nullopt);
        m_focused.reset();
        m_hovered.reset();
        m_pressed.reset();
    }
    layoutEntries();
    if (QAccessible::isActive()) {
        // Tells assistive tools that the children have changed, so they ask for them again.
        QAccessibleEvent reset(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reset);
    }
    update();
}

// Events of May, June and May again give two headings: the third event joins the first group,
// below the first event. Indices in m_results don't change, only the order of the entries does.
void SearchResultsCanvas::layoutEntries()
{
    m_entries.clear();
    // Groups by the month of the start, in the order each month first occurs.
    QHash<qint64, int> groupOf;
    std::vector<std::vector<int>> groups;
    std::vector<FloatingDateTime> months;
    for (int i = 0; i < m_results.size(); ++i) {
        const FloatingDateTime month = monthStart(m_results[i].start);
        const qint64 key = qint64(month.time_since_epoch().count());
        auto found = groupOf.constFind(key);
        // A month seen for the first time adds to groups and months together, so one index serves
        // both.
        if (found == groupOf.constEnd()) {
            found = groupOf.insert(key, int(groups.size()));
            groups.emplace_back();
            months.push_back(month);
        }
        groups[size_t(*found)].push_back(i);
    }
    const QvListRowStyle& s = QvListRow::style();
    // The two text lines plus the padding win over the style's minimum height when the font is
    // large: lines of 20 and 16 with 8 px of padding need 52.
    const double content = QFontMetricsF(textStyle14(this).font).height() + QFontMetricsF(textStyle12Muted(this).font).height();
    const int rowHeight = qCeil(qMax(s.minHeightWithSubtitle, content + 2 * s.paddingVertical));
    const int headingHeight = int(QvSectionHeader::style().height) + kHeadingGap;
    m_entries.reserve(size_t(m_results.size()) + groups.size());
    // Entries follow one another without gaps and with growing tops; entryAt() and entriesIn()
    // rely on this for their binary searches.
    int top = kMarginY;
    const QString localeName = m_texts ? m_texts->formats.localeName : QString();
    const DateFormat monthFormat = DateFormat::fromSkeleton(QStringLiteral("yMMMM"), localeName);
    for (size_t g = 0; g < groups.size(); ++g) {
        // The event index -1 marks a heading. Its height includes the gap above the text, so a
        // point in the gap still belongs to the heading.
        m_entries.push_back({top, headingHeight, -1, capitalizeFirst(monthFormat.format(dateOnly(months[g])))});
        top += headingHeight;
        for (int index : groups[g]) {
            m_entries.push_back({top, rowHeight, index, {}});
            top += rowHeight;
        }
    }
    // The height is fixed to the content, and an empty list keeps just the two margins, 16 px.
    setFixedHeight(top + kMarginY);
}

QString SearchResultsCanvas::entryKey(int entry) const
{
    if (entry < 0 || size_t(entry) >= m_entries.size())
        return {};
    const Entry& e = m_entries[size_t(entry)];
    if (e.event >= 0)
        return QStringLiteral("search-row-%1").arg(m_results[e.event].id);
    // Headings are numbered among themselves: in heading, row, row, heading the last entry is
    // number 1. Rows use the event's id instead, so their key survives a move within the list.
    int heading = 0;
    for (int i = 0; i < entry; ++i)
        heading += m_entries[size_t(i)].event < 0 ? 1 : 0;
    return QStringLiteral("search-heading-%1").arg(heading);
}

QString SearchResultsCanvas::entryTitle(int entry) const
{
    if (entry < 0 || size_t(entry) >= m_entries.size())
        return {};
    const Entry& e = m_entries[size_t(entry)];
    return e.event >= 0 ? m_results[e.event].title : e.heading;
}

QString SearchResultsCanvas::entrySubtitle(int entry) const
{
    if (entry < 0 || size_t(entry) >= m_entries.size() || !m_texts)
        return {};
    const int event = m_entries[size_t(entry)].event;
    if (event < 0)
        return {};
    // Formatted when first painted or asked for, so a long list doesn't pay for rows nobody has
    // reached. Without texts the method returns earlier and nothing is stored.
    std::optional<QString>& cached = m_subtitles[size_t(event)];
    if (!cached)
        cached = searchResultSubtitle(m_texts->formats, m_results[event]);
    return *cached;
}

// The accessible name of an entry: title and subtitle for a row, the month alone for a heading.
QString SearchResultsCanvas::entryLabel(int entry) const
{
    if (entry < 0 || size_t(entry) >= m_entries.size())
        return {};
    if (m_entries[size_t(entry)].event < 0)
        return entryTitle(entry);
    return entryTitle(entry) + QStringLiteral(", ") + entrySubtitle(entry);
}

// Left and width come from the widget's current size, so a change of width needs no new layout.
QRect SearchResultsCanvas::entryRect(int entry) const
{
    if (entry < 0 || size_t(entry) >= m_entries.size())
        return {};
    const Entry& e = m_entries[size_t(entry)];
    return QRect(kMarginX, e.top, qMax(0, width() - 2 * kMarginX), e.height);
}

QRect SearchResultsCanvas::globalEntryRect(int entry) const
{
    const QRect local = entryRect(entry);
    return QRect(mapToGlobal(local.topLeft()), local.size());
}

// Headings are returned too, so callers that want a row must check the event. The side margins,
// and points above or below the entries, give -1.
int SearchResultsCanvas::entryAt(QPoint point) const
{
    if (point.x() < kMarginX || point.x() >= width() - kMarginX)
        return -1;
    // Finds the first entry that starts below the point; the one before it is the only candidate.
    // With tops at 8, 40 and 92, y = 50 finds 92 and steps back to 40.
    auto it = std::upper_bound(m_entries.begin(), m_entries.end(), point.y(),
                               [](int y, const Entry& e) { return y < e.top; });
    if (it == m_entries.begin())
        return -1;
    --it;
    return point.y() < it->top + it->height ? int(it - m_entries.begin()) : -1;
}

// Starts just before the list, so the first heading is skipped; -1 when there are no rows.
int SearchResultsCanvas::firstRow() const
{
    return stepRow(-1, 1);
}

int SearchResultsCanvas::rowOf(int eventId) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].event >= 0 && m_results[m_entries[i].event].id == eventId)
            return int(i);
    return -1;
}

// Gives a half-open range. With entries at 8, 40 and 92 that touch each other, an area from 40 to
// 91 gives {1, 2}: the first one ends at 40, outside the area, and the third starts after its
// inclusive bottom.
std::pair<int, int> SearchResultsCanvas::entriesIn(const QRect& area) const
{
    auto first = std::upper_bound(m_entries.begin(), m_entries.end(), area.top(),
                                  [](int y, const Entry& e) { return y < e.top + e.height; });
    auto last = std::upper_bound(first, m_entries.end(), area.bottom(), [](int y, const Entry& e) { return y < e.top; });
    return {int(first - m_entries.begin()), int(last - m_entries.begin())};
}

// Counts rows only and steps over headings. With too few rows left it returns the last one it
// reached, and -1 if it reached none: in heading, row, row, heading, row, a step of 1 from entry 2
// gives 4, as does a step of 10 from entry 1. The start may lie one place outside the list at
// either end.
int SearchResultsCanvas::stepRow(int from, int delta) const
{
    const int count = int(m_entries.size());
    int at = from;
    int found = -1;
    for (int moved = 0; moved < std::abs(delta);) {
        at += delta > 0 ? 1 : -1;
        if (at < 0 || at >= count)
            break;
        if (m_entries[size_t(at)].event >= 0) {
            found = at;
            ++moved;
        }
    }
    return found;
}

void SearchResultsCanvas::focusEntry(int entry)
{
    if (entry < 0 || size_t(entry) >= m_entries.size() || m_entries[size_t(entry)].event < 0)
        return;
    const std::optional<int> previous = m_focused;
    // Set before setFocus(), because focusInEvent() would otherwise choose the first row or
    // announce the previous one.
    m_focused = entry;
    repaintEntry(previous);
    repaintEntry(m_focused);
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    emit focusMoved(entry);
    announceFocus(this, entry);
}

void SearchResultsCanvas::openEntry(int entry)
{
    if (entry < 0 || size_t(entry) >= m_entries.size() || m_entries[size_t(entry)].event < 0 || !m_open)
        return;
    m_open(m_results[m_entries[size_t(entry)].event]);
}

void SearchResultsCanvas::repaintEntry(std::optional<int> entry)
{
    // An index past the end is ignored. The extra 2 px on each side also redraw what a ring or a
    // smoothed edge leaves just outside the row.
    if (entry && size_t(*entry) < m_entries.size())
        update(entryRect(*entry).adjusted(-2, -2, 2, 2));
}

void SearchResultsCanvas::setHovered(std::optional<int> entry)
{
    // A heading counts as nothing hovered. The index itself isn't checked, so callers must pass
    // one that exists.
    if (entry && m_entries[size_t(*entry)].event < 0)
        entry.reset();
    if (m_hovered == entry)
        return;
    repaintEntry(m_hovered);
    m_hovered = entry;
    repaintEntry(m_hovered);
}

void SearchResultsCanvas::paintEvent(QPaintEvent* event)
{
    const OvThemeTokens& t = *OvThemeTokens::of(this);
    const QvListRowStyle& s = QvListRow::style();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const OvTextStyle heading = sectionHeaderStyle(this);
    const OvTextStyle title = textStyle14(this);
    const OvTextStyle subtitle = textStyle12Muted(this);
    const double titleLine = QFontMetricsF(title.font).height();
    const double subtitleLine = QFontMetricsF(subtitle.font).height();
    // Only the entries touching the exposed area are painted, so the cost doesn't grow with the
    // length of the list.
    const auto [first, last] = entriesIn(event->rect());
    int painted = 0;
    for (int i = first; i < last; ++i) {
        const Entry& e = m_entries[size_t(i)];
        const QRectF box(entryRect(i));
        if (e.event < 0) {
            const double pad = QvSectionHeader::style().paddingHorizontal;
            drawLine(p, QRectF(box.left() + pad, box.top() + kHeadingGap, box.width() - 2 * pad, box.height() - kHeadingGap),
                     heading, e.heading);
            continue;
        }
        ++painted;
        QvInteractionStates states;
        if (m_hovered == i)
            states |= QvInteractionState::hovered;
        // A held row looks pressed only while the pointer is over it, which matches the release:
        // letting go elsewhere opens nothing.
        if (m_pressed == i && m_hovered == i)
            states |= QvInteractionState::pressed;
        QvBoxDecoration fill;
        fill.fill = qvListRowFill(t, states);
        paintBoxDecoration(p, box, fill, s.radius);
        const CalendarEvent& ev = m_results[e.event];
        const double left = box.left() + s.paddingHorizontal + s.leadingSlot + s.leadingGap;
        // Centres the two lines as one block: in a row of 52 px, lines of 20 and 16 leave 8 px
        // above and below.
        const double top = box.top() + (box.height() - titleLine - subtitleLine) / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(eventAccentColor(ev.color, t).toQColor());
        // The dot sits in the middle of the leading slot and level with the title line, not with
        // the whole row.
        p.drawEllipse(QRectF(box.left() + s.paddingHorizontal + (s.leadingSlot - kDot) / 2,
                             top + (titleLine - kDot) / 2, kDot, kDot));
        const double width = box.right() - s.paddingHorizontal - left;
        drawLine(p, QRectF(left, top, width, titleLine), title, ev.title);
        drawLine(p, QRectF(left, top + titleLine, width, subtitleLine), subtitle, entrySubtitle(i));
        // The focused entry is kept while another widget has the focus, but its ring is not drawn
        // then.
        if (m_focused == i && hasFocus())
            paintFocusRing(p, box, t, s.radius);
    }
    m_paintedRows = painted;
}

void SearchResultsCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const int at = entryAt(event->position().toPoint());
    setHovered(at >= 0 ? std::optional<int>(at) : std::nullopt);
    // Read after setHovered(), which has already dropped headings, so the hand appears over rows
    // only.
    setCursor(m_hovered ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void SearchResultsCanvas::leaveEvent(QEvent*)
{
    setHovered(std::nullopt);
}

void SearchResultsCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // Passes other buttons on to the parent widget.
        event->ignore();
        return;
    }
    const int at = entryAt(event->position().toPoint());
    if (at < 0 || m_entries[size_t(at)].event < 0)
        return;
    m_pressed = at;
    setHovered(at);
    // setHovered() repaints nothing when the row was hovered already, so the pressed look needs
    // its own repaint.
    repaintEntry(at);
}

void SearchResultsCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Cleared first, whatever the outcome. If a new list arrived between press and release,
    // setResults() has already reset it and the click does nothing.
    const std::optional<int> pressed = std::exchange(m_pressed, std::nullopt);
    repaintEntry(pressed);
    if (!pressed || entryAt(event->position().toPoint()) != *pressed)
        return;
    // Focus comes before opening, so a callback that looks at focusedEntry() finds the clicked
    // row.
    focusEntry(*pressed);
    openEntry(*pressed);
}

void SearchResultsCanvas::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is masked out so that the keypad's arrows and Enter work like the others;
    // with another modifier the key goes to the base class.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier || m_entries.empty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int from = m_focused.value_or(-1);
    // The last entry is always a row, since a heading is made only for a month with events, so its
    // height is the row height. A parent 400 px high with rows of 52 holds 7, and the page is 6,
    // keeping one row in view as overlap; it is never less than 1.
    const int page = qMax(1, (parentWidget() ? parentWidget()->height() : height()) / qMax(1, m_entries.back().height) - 1);
    int to = -1;
    switch (event->key()) {
    case Qt::Key_Down: to = stepRow(from, 1); break;
    case Qt::Key_Up:
        to = stepRow(from, -1);
        // Up on the first row leaves the list by a signal, and only when a row was focused.
        if (to < 0 && from >= 0 && hasFocus()) {
            event->accept();
            emit leftAtTop();
            return;
        }
        break;
    // stepRow() already stops at the last row when less than a page remains; the fallback acts
    // when no row lies further on. PageUp mirrors this with the first row.
    case Qt::Key_PageDown: to = stepRow(from, page); if (to < 0) to = stepRow(int(m_entries.size()), -1); break;
    case Qt::Key_PageUp: to = stepRow(from, -page); if (to < 0) to = firstRow(); break;
    case Qt::Key_Home: to = firstRow(); break;
    case Qt::Key_End: to = stepRow(int(m_entries.size()), -1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Holding the key down opens the event once; the repeats are still accepted, so they don't
        // reach the parent.
        if (m_focused && !event->isAutoRepeat())
            openEntry(*m_focused);
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // Down on the last row ends here with -1: the key is used up and the focus stays.
    if (to >= 0)
        focusEntry(to);
}

void SearchResultsCanvas::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // A press gives the focus before it arrives here: the row it lands on takes the focus when
    // the click ends, and the list must not scroll under the pointer meanwhile.
    if (event->reason() == Qt::MouseFocusReason)
        return;
    // Only the first visit picks the first row; a later one returns to the row focused before.
    if (!m_focused && firstRow() >= 0)
        m_focused = firstRow();
    if (m_focused) {
        repaintEntry(m_focused);
        emit focusMoved(*m_focused);
        announceFocus(this, *m_focused);
    }
}

void SearchResultsCanvas::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // Removes the ring; m_focused itself stays for the next visit.
    repaintEntry(m_focused);
}

bool SearchResultsCanvas::event(QEvent* event)
{
    // Row heights depend on the fonts. The results are the same, so the entry order, and with it
    // the focused and hovered indices, stays valid.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        layoutEntries();
    return QWidget::event(event);
}

// --- accessibility ---

namespace {

// Maps each canvas to the ids of the accessible objects made for its entries, by entry index. The
// raw pointers are only keys, and releaseEntries() takes them out.
std::map<const SearchResultsCanvas*, std::map<int, QAccessible::Id>>& registry()
{
    static std::map<const SearchResultsCanvas*, std::map<int, QAccessible::Id>> map;
    return map;
}

// One heading or row as assistive tools see it. It has no QObject of its own, so it refers to the
// canvas through a QPointer and checks isValid() before reading an entry.
class EntryAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    EntryAccessible(SearchResultsCanvas* canvas, int entry, int generation)
        : m_canvas(canvas), m_entry(entry), m_generation(generation)
    {
    }
    int entry() const { return m_entry; }
    bool isRow() const { return isValid() && m_canvas->entries()[size_t(m_entry)].event >= 0; }
    // False once the canvas is gone or its results have been set again, even if the index would
    // still exist in the new list.
    bool isValid() const override
    {
        return m_canvas && m_canvas->generation() == m_generation &&
               size_t(m_entry) < m_canvas->entries().size();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        return m_canvas && m_canvas->window() ? m_canvas->window()->windowHandle() : nullptr;
    }
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override
    {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_canvas.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return isValid() && t == QAccessible::Name ? m_canvas->entryLabel(m_entry) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return isValid() ? m_canvas->globalEntryRect(m_entry) : QRect(); }
    QAccessible::Role role() const override { return isRow() ? QAccessible::ListItem : QAccessible::Heading; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        // Both rectangles are in the canvas's own coordinates; the visible region is what its
        // scrolling ancestors leave uncovered.
        const QRect shown = m_canvas->visibleRegion().boundingRect();
        if (!shown.intersects(m_canvas->entryRect(m_entry))) {
            s.invisible = true;
            s.offscreen = true;
        }
        if (isRow()) {
            s.focusable = true;
            s.focused = m_canvas->hasFocus() && m_canvas->focusedEntry() == m_entry;
            s.hotTracked = m_canvas->hoveredEntry() == m_entry;
        }
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast is needed because the class has two bases: the caller reads the void pointer as
        // the action interface, which doesn't start where the object does. Headings offer no
        // actions.
        return type == QAccessible::ActionInterface && isRow() ? static_cast<QAccessibleActionInterface*>(this)
                                                               : nullptr;
    }
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& name) override
    {
        if (!isRow())
            return;
        // Either action focuses the row; only a press goes on to open it.
        m_canvas->focusEntry(m_entry);
        if (name == pressAction())
            m_canvas->openEntry(m_entry);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<SearchResultsCanvas> m_canvas;
    int m_entry;
    int m_generation;
};

QAccessibleInterface* entryInterface(SearchResultsCanvas* canvas, int entry)
{
    if (entry < 0 || size_t(entry) >= canvas->entries().size())
        return nullptr;
    auto& ids = registry()[canvas];
    // Reuses the object made earlier for this index, so a client meets the same one each time; if
    // Qt no longer knows the id, a new object replaces it.
    if (auto found = ids.find(entry); found != ids.end())
        if (QAccessibleInterface* iface = QAccessible::accessibleInterface(found->second))
            return iface;
    auto* iface = new EntryAccessible(canvas, entry, canvas->generation());
    // Registering hands the object to Qt, which deletes it when releaseEntries() gives back the
    // id.
    ids[entry] = QAccessible::registerAccessibleInterface(iface);
    return iface;
}

// The list itself. Its children are headings and rows together, so a child index is the same
// number as an entry index.
class CanvasAccessible : public QAccessibleWidget {
public:
    explicit CanvasAccessible(SearchResultsCanvas* canvas) : QAccessibleWidget(canvas, QAccessible::List) {}
    SearchResultsCanvas* canvas() const { return static_cast<SearchResultsCanvas*>(widget()); }
    int childCount() const override { return int(canvas()->entries().size()); }
    QAccessibleInterface* child(int index) const override { return entryInterface(canvas(), index); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* entry = dynamic_cast<const EntryAccessible*>(child);
        // An outdated entry or one from another canvas gives -1, as its index would mean something
        // else here.
        return entry && entry->isValid() && entry->parent() == this ? entry->entry() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Assistive tools ask in screen coordinates, while entryAt() expects the canvas's own.
        const int at = canvas()->entryAt(canvas()->mapFromGlobal(QPoint(x, y)));
        return at >= 0 ? entryInterface(canvas(), at) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        if (canvas()->hasFocus() && canvas()->focusedEntry())
            return entryInterface(canvas(), *canvas()->focusedEntry());
        return nullptr;
    }
};

QAccessibleInterface* canvasFactory(const QString& className, QObject* object)
{
    // Compares with the name in Qt's meta-object, namespace included, so the string must follow a
    // renaming of the class. Returning null lets Qt go on to other factories.
    if (className == QLatin1String("orvanta::SearchResultsCanvas") && object && object->isWidgetType())
        return new CanvasAccessible(static_cast<SearchResultsCanvas*>(object));
    return nullptr;
}

void releaseEntries(const SearchResultsCanvas* canvas)
{
    auto found = registry().find(canvas);
    if (found == registry().end())
        return;
    // Qt deletes the objects by id first; then the whole map goes, so entryInterface() starts
    // afresh for this canvas.
    for (const auto& [entry, id] : found->second)
        QAccessible::deleteAccessibleInterface(id);
    registry().erase(found);
}

void announceFocus(SearchResultsCanvas* canvas, int entry)
{
    // Stays silent when the canvas lacks the focus, so focusEntry() calls it after setFocus().
    if (!QAccessible::isActive() || !canvas->hasFocus())
        return;
    if (QAccessibleInterface* iface = entryInterface(canvas, entry)) {
        QAccessibleEvent focus(iface, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

} // namespace

void installSearchResultsAccessibility()
{
    // The initialiser of a local static runs once, so later canvases don't install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(canvasFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace orvanta
