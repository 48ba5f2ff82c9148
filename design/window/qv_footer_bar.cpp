/*
 * Measures, places and paints a status bar without a Qt layout inside it: the bar splits its width
 * between a leading and a trailing line, each line splits its share among its items, and each item
 * wraps or cuts its text to fit. Widths are handed down that chain and heights come back up
 * through heightForWidth. Placement uses the same width functions (lineWidths, itemWidths,
 * linesAt) as the height answers, so the height asked for matches what is drawn. New entries pass
 * through setEntries to the items, and updateGeometry then asks for a new size.
 */
#include "design/window/qv_footer_bar.h"

#include "design/controls/ov_text.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"
#include "design/interaction/qv_live_region.h"
#include "design/interaction/qv_shortcut_hint.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace orvanta {

namespace {
const QString kSeparator = QStringLiteral("·");
}

// ---------------------------------------------------------------------------------------------
// Item

const QvStatusItemStyle& QvStatusItem::style()
{
    static const QvStatusItemStyle s;
    return s;
}

QvStatusItem::QvStatusItem(QvStatusEntry entry, QWidget* parent)
    : QvInteractive(parent), m_entry(std::move(entry)), m_decoration(new QvDecorationAnimator(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    applyEntry(nullptr);
}

void QvStatusItem::setEntry(QvStatusEntry entry)
{
    // The old entry outlives the swap so that applyEntry can tell whether the text changed.
    const QvStatusEntry previous = std::exchange(m_entry, std::move(entry));
    applyEntry(&previous);
}

// Pushes the whole entry into the widget's state. A null `previous` marks the first fill from the
// constructor, which reports no name change; later one is reported only when the text differs, so
// a new icon or action alone stays silent.
void QvStatusItem::applyEntry(const QvStatusEntry* previous)
{
    setObjectName(m_entry.elementKey);
    setIsButton(bool(m_entry.onPressed));
    setOnPressed(m_entry.onPressed);
    updateHint();
    // An item is reused for later entries, so the mark left by an earlier live one has to be
    // cleared too.
    if (m_entry.live)
        qvMarkLiveRegion(this, QvLiveness::polite);
    else
        setProperty("qvLiveRegion", QVariant());
    updateGeometry();
    update();
    if (previous && previous->text != m_entry.text) {
        // The accessible name is the entry's text, so a new text is also a new name.
        QAccessibleEvent named(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
        qvAnnounceLiveRegion(this);
    }
}

// Wrapping can drop white space at a line's end, so both sides are compared without any: "Sync
// paused" drawn as "Sync" and "paused" is not cut, while "Sync pau…" is. An empty text never
// counts as cut.
bool QvStatusItem::isCut() const
{
    static const QRegularExpression space(QStringLiteral("\\s"));
    return shownLines().join(QString()).remove(space) != QString(m_entry.text).remove(space);
}

// The result depends on the entry and on the current width, so this has to run after either one
// changes.
void QvStatusItem::updateHint()
{
    // The entry's own tooltip; else, while the text is cut short, the whole text (assistive
    // technology hears the whole text through the item's name already).
    const bool cut = !m_entry.tooltip && isCut();
    const std::optional<QString> message = cut ? std::optional<QString>(m_entry.text) : m_entry.tooltip;
    // Whether the hint stands for a cut text is handed over when it is constructed, so a switch
    // between the two kinds needs a new hint; a mere change of wording goes through setMessage.
    if (m_hint && (!message || m_hintShowsCut != cut)) {
        delete m_hint;
        m_hint = nullptr;
    }
    if (!message)
        return;
    if (!m_hint)
        m_hint = new QvShortcutHint(this, *message, std::nullopt, cut);
    else if (m_hint->message() != *message)
        m_hint->setMessage(*message);
    m_hintShowsCut = cut;
}

void QvStatusItem::resizeEvent(QResizeEvent* event)
{
    QvInteractive::resizeEvent(event);
    // A new width can cut the text or make it whole again, which adds or removes the hint.
    updateHint();
}

QAccessible::Role QvStatusItem::accessibleRole() const
{
    return m_entry.onPressed ? QAccessible::Button : QAccessible::StaticText;
}

void QvStatusItem::addAccessibleState(QAccessible::State& state) const
{
    // Plain text is not a disabled button.
    if (!m_entry.onPressed)
        state.disabled = false;
}

// Measuring and painting both take their margins from here, so they stay in step when an entry
// gains or loses its action.
QMarginsF QvStatusItem::padding() const
{
    const QvStatusItemStyle& s = style();
    if (!m_entry.onPressed)
        return {};
    return {s.paddingHorizontal, s.paddingVertical, s.paddingHorizontal, s.paddingVertical};
}

QSize QvStatusItem::sizeHint() const
{
    const QvStatusItemStyle& s = style();
    const QFontMetricsF metrics(textStyle12(this).font);
    const QMarginsF pad = padding();
    double w = pad.left() + pad.right() + metrics.horizontalAdvance(m_entry.text);
    double h = metrics.height();
    if (m_entry.icon) {
        w += s.iconSize + s.iconGap;
        h = qMax(h, s.iconSize);
    }
    // Rounded up so that the hinted width really holds the text on one line: a button without an
    // icon and with a 61.2 px text needs 4 + 4 + 61.2 = 69.2, so 70; 69 would leave 61 for the
    // text and wrap it.
    return QSize(qCeil(w), qCeil(h + pad.top() + pad.bottom()));
}

QSize QvStatusItem::minimumSizeHint() const
{
    const QvStatusItemStyle& s = style();
    const QFontMetricsF metrics(textStyle12(this).font);
    const QMarginsF pad = padding();
    // A text narrower than the ellipsis, an empty one included, asks only for its own width.
    double w = pad.left() + pad.right() + qMin(metrics.horizontalAdvance(m_entry.text),
                                                metrics.horizontalAdvance(QStringLiteral("…")));
    if (m_entry.icon)
        w += s.iconSize + s.iconGap;
    return QSize(qCeil(w), sizeHint().height());
}

OvColor QvStatusItem::fill(const OvThemeTokens& tokens, QvInteractionStates states) const
{
    if (!m_entry.onPressed)
        return ovcolors::transparent;
    // Pressed is tested before hovered: both can be set at once, and the pressed fill has to win.
    if (states.testFlag(QvInteractionState::pressed))
        return pressedOverlayColor(tokens);
    if (states.testFlag(QvInteractionState::hovered))
        return hoverOverlayColor(tokens);
    return ovcolors::transparent;
}

// The reverse of the sum in sizeHint. A button with an icon that is 100 px wide leaves 100 - 8 -
// 20 = 72 for the text; the result never drops below zero.
double QvStatusItem::textRoom(int width) const
{
    const QvStatusItemStyle& s = style();
    const QMarginsF pad = padding();
    double room = width - pad.left() - pad.right();
    if (m_entry.icon)
        room -= s.iconSize + s.iconGap;
    return qMax(0.0, room);
}

// The one source of line breaks for the height, the painting and the cut test. A text that fits
// stays whole on one line. Otherwise, with an ellipsis 10 px wide, a room of 39 gives a single
// elided line, while 40 goes on to limitedLines.
QStringList QvStatusItem::linesAt(int width) const
{
    const QFont font = textStyle12(this).font;
    const QFontMetricsF metrics(font);
    const double room = textRoom(width);
    if (metrics.horizontalAdvance(m_entry.text) <= room)
        return {m_entry.text};
    // Too narrow for even a word's first letters: one line of "…".
    if (room < 4 * metrics.horizontalAdvance(QStringLiteral("…")))
        return {metrics.elidedText(m_entry.text, Qt::ElideRight, room)};
    return limitedLines(m_entry.text, font, room, maxLines);
}

// Two 15 px lines make plain text 30 px high and a button 34. A single 15 px line beside an icon
// counts as 16, the icon's height.
int QvStatusItem::heightForWidth(int width) const
{
    const QvStatusItemStyle& s = style();
    const QFontMetricsF metrics(textStyle12(this).font);
    const QMarginsF pad = padding();
    double h = metrics.height() * double(linesAt(width).size());
    if (m_entry.icon)
        h = qMax(h, s.iconSize);
    return qCeil(h + pad.top() + pad.bottom());
}

void QvStatusItem::paintEvent(QPaintEvent*)
{
    const QvStatusItemStyle& s = style();
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    const QvInteractionStates states = interactionState();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_entry.onPressed)
        paintBoxDecoration(p, QRectF(rect()), m_decoration->follow({fill(*tokens, states), ovcolors::transparent, 0}),
                           s.radius);
    const QMarginsF pad = padding();
    double x = pad.left();
    if (m_entry.icon) {
        paintControlIcon(p, this, *m_entry.icon, QRectF(x, 0, s.iconSize, height()), tokens->icon, s.iconSize);
        x += s.iconSize + s.iconGap;
    }
    const OvTextStyle text = textStyle12(this);
    p.setFont(text.font);
    p.setPen(text.color.value_or(tokens->textPrimary).toQColor());
    // The lines as one block, centred like the icon.
    const QStringList lines = shownLines();
    const double line = QFontMetricsF(text.font).height();
    // Half of the spare height goes above the block: a 34 px button with two 15 px lines starts
    // its text at y = 2.
    double y = (height() - line * double(lines.size())) / 2;
    for (const QString& shown : lines) {
        p.drawText(QRectF(x, y, width() - x - pad.right(), line), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                   shown);
        y += line;
    }
    // Drawn last, so that the ring lies over the fill and the text.
    if (states.testFlag(QvInteractionState::focused))
        paintFocusRing(p, QRectF(rect()), *tokens, s.radius);
}

// ---------------------------------------------------------------------------------------------
// Line

const QvStatusLineStyle& QvStatusLine::style()
{
    static const QvStatusLineStyle s;
    return s;
}

QvStatusLine::QvStatusLine(QList<QvStatusEntry> entries, Qt::Alignment alignment, bool compact, QWidget* parent)
    : QWidget(parent), m_alignment(alignment), m_compact(compact)
{
    setSizePolicy(compact ? QSizePolicy::Preferred : QSizePolicy::Expanding, QSizePolicy::Fixed);
    setEntries(std::move(entries));
}

// Entries are matched to items by position, not by elementKey: one inserted at the front gives the
// items after it new contents too, and surplus items are deleted from the end.
void QvStatusLine::setEntries(QList<QvStatusEntry> entries)
{
    // Items are kept where an entry stays, so that focus and hover survive a new text.
    while (m_items.size() > entries.size())
        delete m_items.takeLast();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i < m_items.size()) {
            m_items[i]->setEntry(entries[i]);
        } else {
            auto* item = new QvStatusItem(entries[i], this);
            // A child created while its parent is already on screen stays hidden until it is
            // shown.
            item->show();
            m_items.append(item);
        }
    }
    updateGeometry();
    // New entries may leave the line's own size as it was, and then no resize event would come to
    // place the items.
    arrange();
    update();
}

double QvStatusLine::separatorWidth() const
{
    return QFontMetricsF(textStyle12(this).font).horizontalAdvance(kSeparator) + 2 * style().separatorPadding;
}

QList<int> QvStatusLine::itemWidths(int width) const
{
    QList<int> widths;
    for (QvStatusItem* item : m_items)
        widths.append(item->sizeHint().width());
    const double separators = m_items.isEmpty() ? 0 : separatorWidth() * double(m_items.size() - 1);
    // Rounding down still leaves enough at the hinted width, because sizeHint rounds up: items of
    // 100 and separators of 11.5 hint 112, and 112 - 11.5 = 100.5 gives 100.
    const int available = qMax(0, int(std::floor(width - separators)));
    if (std::accumulate(widths.begin(), widths.end(), 0) <= available)
        return widths;
    // Items narrower than an equal share keep their width; the others share the rest.
    QList<bool> fixed(widths.size(), false);
    int room = available;
    int open = int(widths.size());
    bool changed = true;
    // Each item fixed below the share leaves more for the others, so the share is worked out again
    // until a pass fixes nothing. With 40, 100 and 200 in 240, the share is 80 and fixes 40; the
    // remaining 200 gives a share of 100 and fixes 100; the last item is left with 100.
    while (changed && open > 0) {
        changed = false;
        const int share = room / open;
        for (qsizetype i = 0; i < widths.size(); ++i) {
            if (!fixed[i] && widths[i] <= share) {
                fixed[i] = true;
                room -= widths[i];
                --open;
                changed = true;
            }
        }
    }
    if (open > 0) {
        const int share = room / open;
        // Pixels lost to the integer division go one each to the first open items: 101 for two
        // items gives 51 and 50. An item is not pushed below its minimum width, so in a very
        // narrow line the sum can exceed the room.
        int extra = room - share * open;
        for (qsizetype i = 0; i < widths.size(); ++i) {
            if (fixed[i])
                continue;
            widths[i] = qMax(m_items[i]->minimumSizeHint().width(), share + (extra-- > 0 ? 1 : 0));
        }
    }
    return widths;
}

QSize QvStatusLine::sizeHint() const
{
    double w = m_items.isEmpty() ? 0 : separatorWidth() * double(m_items.size() - 1);
    int h = 0;
    for (QvStatusItem* item : m_items) {
        w += item->sizeHint().width();
        h = qMax(h, item->sizeHint().height());
    }
    return QSize(qCeil(w), h);
}

int QvStatusLine::heightForWidth(int width) const
{
    const QList<int> widths = itemWidths(width);
    int h = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i)
        h = qMax(h, m_items[i]->heightForWidth(widths[i]));
    return h;
}

QSize QvStatusLine::minimumSizeHint() const
{
    double w = m_items.isEmpty() ? 0 : separatorWidth() * double(m_items.size() - 1);
    for (QvStatusItem* item : m_items)
        w += item->minimumSizeHint().width();
    return QSize(qCeil(w), sizeHint().height());
}

void QvStatusLine::arrange()
{
    const QList<int> widths = itemWidths(width());
    const double separator = separatorWidth();
    double total = std::accumulate(widths.begin(), widths.end(), 0.0);
    if (!m_items.isEmpty())
        total += separator * double(m_items.size() - 1);
    // This means the right edge: AlignRight asks for it in a left-to-right layout and AlignLeft in
    // a right-to-left one, so the alignment mirrors with the layout direction.
    const bool toEnd = m_alignment & (layoutDirection() == Qt::RightToLeft ? Qt::AlignLeft : Qt::AlignRight);
    double x = toEnd ? width() - total : 0;
    m_separatorsAt.clear();
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (i > 0) {
            // Kept for paintEvent, which draws each separator centred in the gap reserved here.
            m_separatorsAt.append(x + separator / 2);
            x += separator;
        }
        const int h = m_items[i]->heightForWidth(widths[i]);
        // Only the position given to the item is rounded; x runs on as a fraction, so rounding
        // errors do not add up along the line.
        m_items[i]->setGeometry(int(std::round(x)), (height() - h) / 2, widths[i], h);
        x += widths[i];
    }
}

void QvStatusLine::resizeEvent(QResizeEvent*)
{
    arrange();
}

bool QvStatusLine::event(QEvent* event)
{
    // No layout is installed here, so a child's updateGeometry arrives as this event, and the
    // items have to be placed again by hand.
    if (event->type() == QEvent::LayoutRequest)
        arrange();
    return QWidget::event(event);
}

void QvStatusLine::paintEvent(QPaintEvent*)
{
    // The separators are drawn, not widgets: assistive technology never hears them.
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    const OvTextStyle text = textStyle(this, 12, tokens->textSecondary);
    QPainter p(this);
    p.setFont(text.font);
    p.setPen(tokens->textSecondary.toQColor());
    const double w = separatorWidth();
    for (double centre : m_separatorsAt)
        p.drawText(QRectF(centre - w / 2, 0, w, height()), Qt::AlignCenter | Qt::TextSingleLine, kSeparator);
}

// ---------------------------------------------------------------------------------------------
// Bar

const QvFooterBarStyle& QvFooterBar::style()
{
    static const QvFooterBarStyle s;
    return s;
}

QvFooterBar::QvFooterBar(QList<QvStatusEntry> leading, QList<QvStatusEntry> trailing, QWidget* parent)
    : QWidget(parent), m_leading(new QvStatusLine(std::move(leading), Qt::AlignLeft, false, this)),
      m_trailing(new QvStatusLine(std::move(trailing), Qt::AlignRight, true, this))
{
    // As high as its width lets the entries be: a layout gives it its height for its width (and
    // more only when nothing beside it takes the room).
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // An empty trailing line is hidden explicitly. The measuring code tests isHidden, which reads
    // that flag even before the bar is on screen, when isVisible is false for both lines.
    m_trailing->setVisible(!m_trailing->items().isEmpty());
}

void QvFooterBar::setLeading(QList<QvStatusEntry> leading)
{
    m_leading->setEntries(std::move(leading));
    updateGeometry();
    arrange();
}

void QvFooterBar::setTrailing(QList<QvStatusEntry> trailing)
{
    m_trailing->setEntries(std::move(trailing));
    // This comes before the geometry calls because sizeHint, lineWidths and arrange leave a hidden
    // trailing line and its gap out.
    m_trailing->setVisible(!m_trailing->items().isEmpty());
    updateGeometry();
    arrange();
}

QSize QvFooterBar::sizeHint() const
{
    const QvFooterBarStyle& s = style();
    int h = qMax(m_leading->sizeHint().height(), m_trailing->sizeHint().height());
    int w = int(2 * s.paddingHorizontal) + m_leading->sizeHint().width();
    if (!m_trailing->isHidden())
        w += int(s.gap) + m_trailing->sizeHint().width();
    return QSize(w, qMax(int(s.minHeight), h + 1)); // 1: the line on top
}

// Only the side padding is demanded as width, so long entries do not stop the bar from being
// narrowed; its lines shrink instead.
QSize QvFooterBar::minimumSizeHint() const
{
    return QSize(int(2 * style().paddingHorizontal), sizeHint().height());
}

// A bar 416 px wide has a row of 400. A trailing line that wants 300 is held to 240, which leaves
// 400 - 240 - 16 = 144 for the leading one; a hidden trailing line gives up the gap too, and the
// leading line gets all 400.
std::pair<int, int> QvFooterBar::lineWidths(int width) const
{
    const QvFooterBarStyle& s = style();
    const int row = qMax(0, width - 2 * int(s.paddingHorizontal));
    int trailingWidth = 0;
    if (!m_trailing->isHidden())
        trailingWidth = qMin(m_trailing->sizeHint().width(), int(std::floor(row * s.trailingMaxShare)));
    const int leadingWidth = qMax(0, row - (m_trailing->isHidden() ? 0 : trailingWidth + int(s.gap)));
    return {leadingWidth, trailingWidth};
}

int QvFooterBar::heightForWidth(int width) const
{
    const auto [leadingWidth, trailingWidth] = lineWidths(width);
    int h = m_leading->heightForWidth(leadingWidth);
    if (!m_trailing->isHidden())
        h = qMax(h, m_trailing->heightForWidth(trailingWidth));
    return qMax(int(style().minHeight), h + 1); // 1: the line on top
}

void QvFooterBar::arrange()
{
    const QvFooterBarStyle& s = style();
    const int pad = int(s.paddingHorizontal);
    const auto [leadingWidth, trailingWidth] = lineWidths(width());
    // The line on top takes the first pixel row; the entries are centred in the rest.
    const int top = 1;
    const int inner = height() - top;
    const int lh = m_leading->heightForWidth(leadingWidth);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // With the widths 144 and 240 in a 416 px bar, the leading line starts at 8 and the trailing
    // one at 168; right to left, they start at 264 and 8.
    const int leadingX = rtl ? width() - pad - leadingWidth : pad;
    const int trailingX = rtl ? pad : width() - pad - trailingWidth;
    m_leading->setGeometry(leadingX, top + (inner - lh) / 2, leadingWidth, lh);
    if (!m_trailing->isHidden()) {
        const int th = m_trailing->heightForWidth(trailingWidth);
        m_trailing->setGeometry(trailingX, top + (inner - th) / 2, trailingWidth, th);
    }
}

void QvFooterBar::resizeEvent(QResizeEvent*)
{
    arrange();
}

bool QvFooterBar::event(QEvent* event)
{
    // Both lines are placed by hand, so a change in a line's size hint is taken up here.
    if (event->type() == QEvent::LayoutRequest)
        arrange();
    return QWidget::event(event);
}

void QvFooterBar::paintEvent(QPaintEvent*)
{
    const OvThemeTokens& t = *OvThemeTokens::of(this);
    QPainter p(this);
    p.fillRect(rect(), t.background.toQColor());
    // Fills the pixel row that arrange keeps free at the top.
    p.fillRect(QRect(0, 0, width(), 1), (t.highContrast ? t.dividerStrong : t.divider).toQColor());
}

} // namespace orvanta
