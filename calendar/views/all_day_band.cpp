#include "calendar/views/all_day_band.h"

#include "calendar/views/time_grid_column.h"
#include "design/theme/ov_typography.h"
#include "l10n/app_localizations.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace orvanta {

using namespace bandmetrics;

int lanesShownFor(const QList<WeekBar>& bars)
{
    int highest = -1;
    for (const WeekBar& bar : bars)
        highest = std::max(highest, bar.lane);
    return std::clamp(highest + 1, 1, maxLanes);
}

BandLayout bandLayoutFor(const QList<WeekBar>& bars, int dayCount, int lanesShown)
{
    BandLayout layout;
    layout.hidden = QList<int>(dayCount, 0);
    for (const WeekBar& bar : bars) {
        if (bar.lane < lanesShown)
            continue;
        for (int d = std::max(0, bar.firstColumn); d <= std::min(dayCount - 1, bar.lastColumn); ++d)
            ++layout.hidden[d];
    }
    layout.anyHidden = std::any_of(layout.hidden.cbegin(), layout.hidden.cend(), [](int n) { return n > 0; });
    layout.height = std::max((lanesShown + (layout.anyHidden ? 1 : 0)) * lanePitch + 4, minHeight);
    return layout;
}

QRectF bandBarRect(const WeekBar& bar, double dayWidth)
{
    return QRectF(bar.firstColumn * dayWidth + 1, bar.lane * lanePitch + 1,
                  (bar.lastColumn - bar.firstColumn + 1) * dayWidth - 2, barHeight);
}

std::optional<QRectF> bandPreviewRect(const GridDrag& drag, const QList<FloatingDateTime>& days, double dayWidth)
{
    if ((drag.kind != GridDragKind::bandMove && drag.kind != GridDragKind::bandCreate) || days.isEmpty())
        return std::nullopt;
    const FloatingDateTime firstDay = dateOnly(days.first());
    const long long first = std::max<long long>(0, daysBetween(firstDay, dateOnly(drag.range.start)));
    FloatingDateTime endMoment = drag.range.end;
    // An end at midnight belongs to the day before it.
    if (drag.occurrence && !drag.occurrence->event().allDay)
        endMoment = addFloating(endMoment, -std::chrono::minutes(1));
    const long long last = std::min<long long>(days.size() - 1, daysBetween(firstDay, dateOnly(endMoment)));
    if (last < first)
        return std::nullopt;
    return QRectF(first * dayWidth + 1, 1, (last - first + 1) * dayWidth - 2, barHeight);
}

double fittedCaptionFactor(double widestWord, double width)
{
    if (widestWord > 0 && width - 2 < widestWord)
        return std::clamp((width - 2) / widestWord, 0.75, 1.0);
    return 1.0;
}

namespace {

// The "+N" of a day whose bars do not all fit; exposed with the longer more-count label.
class BandCountLabel : public QWidget {
public:
    BandCountLabel(QString text, QWidget* parent) : QWidget(parent), m_text(std::move(text))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
        const OvTextStyle style = textStyle(this, 12, tokens->textSecondary, 500);
        QPainter p(this);
        p.setFont(style.font);
        p.setPen(tokens->textSecondary.toQColor());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
    }

private:
    QString m_text;
};

} // namespace

// ---------------------------------------------------------------------------------------------

AllDayBandRow::AllDayBandRow(std::shared_ptr<const GridHooks> hooks, std::shared_ptr<const GridTexts> texts,
                             GridDragNotifier* drag, QWidget* parent)
    : QWidget(parent), m_hooks(std::move(hooks)), m_texts(std::move(texts)), m_area(new AllDayBandArea(this, drag))
{
    setObjectName(QStringLiteral("time-grid-band"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_area->setGeometry(int(gridmetrics::rulerWidth), 0, 0, int(minHeight));
    setFixedHeight(int(minHeight));
}

AllDayBandRow::~AllDayBandRow() = default;

void AllDayBandRow::setData(AllDayBandData data)
{
    m_data = std::move(data);
    m_lanesShown = lanesShownFor(m_data.bars);
    const BandLayout layout = bandLayoutFor(m_data.bars, int(m_data.days.size()), m_lanesShown);
    const bool heightChanged = layout.height != m_layout.height;
    m_layout = layout;
    if (heightChanged) {
        setFixedHeight(int(m_layout.height));
        updateGeometry();
    }
    // A hidden row hears of its size only when shown: the area follows it here as well.
    m_area->setGeometry(int(gridmetrics::rulerWidth), 0, std::max(0, width() - int(gridmetrics::rulerWidth)), height());
    m_area->rebuild();
}

void AllDayBandRow::setHooks(std::shared_ptr<const GridHooks> hooks)
{
    m_hooks = std::move(hooks);
    m_area->rebuild();
}

void AllDayBandRow::setTexts(std::shared_ptr<const GridTexts> texts)
{
    m_texts = std::move(texts);
    m_area->rebuild();
    update();
}

void AllDayBandRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_area->setGeometry(int(gridmetrics::rulerWidth), 0, std::max(0, width() - int(gridmetrics::rulerWidth)), height());
}

QSize AllDayBandRow::sizeHint() const
{
    return QSize(400, int(m_layout.height));
}

AllDayCaptionLayout layoutAllDayCaption(const QString& caption, QFont font, double width)
{
    const QStringList words = caption.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const double base = font.pixelSize() > 0 ? font.pixelSize() : 11;
    const QFontMetricsF metrics(font);
    AllDayCaptionLayout layout;
    // One line when the whole caption fits at a size the words may shrink to anyway.
    const double whole = metrics.horizontalAdvance(words.join(u' '));
    if (!words.isEmpty() && fittedCaptionFactor(whole, width + 2) * whole <= width &&
        whole * 0.75 <= width) {
        layout.pixelSize = std::max(1, int(std::floor(base * fittedCaptionFactor(whole, width + 2))));
        layout.lines = {words.join(u' ')};
        return layout;
    }
    double widest = 0;
    for (const QString& word : words)
        widest = std::max(widest, metrics.horizontalAdvance(word));
    layout.pixelSize = std::max(1, int(std::floor(base * fittedCaptionFactor(widest, width + 2))));
    font.setPixelSize(layout.pixelSize);
    const QFontMetricsF fitted(font);
    // Two lines at most; the second ends in an ellipsis when the text is longer.
    QString line;
    for (int i = 0; i < words.size(); ++i) {
        const QString candidate = line.isEmpty() ? words[i] : line + u' ' + words[i];
        if (line.isEmpty() || fitted.horizontalAdvance(candidate) <= width) {
            line = candidate;
            continue;
        }
        layout.lines << line;
        line = words[i];
        if (layout.lines.size() == 1 && i + 1 < words.size()) {
            line = words.mid(i).join(u' ');
            break;
        }
    }
    if (!line.isEmpty())
        layout.lines << line;
    if (layout.lines.size() > 2)
        layout.lines = layout.lines.mid(0, 2);
    return layout;
}

void AllDayBandRow::paintEvent(QPaintEvent*)
{
    // The caption: the all-day text at 11 px, shrunk to fit its longest word, at most two lines.
    if (!m_texts || !m_texts->texts)
        return;
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    const QString caption = m_texts->texts->allDayBandCaption();
    // 4 px clear of the window's edge on the left as on the right.
    const QRectF box(4, 2, gridmetrics::rulerWidth - 8, height() - 2);
    OvTextStyle style = textStyle(this, 11, tokens->textSecondary);
    const AllDayCaptionLayout layout = layoutAllDayCaption(caption, style.font, box.width());
    style.font.setPixelSize(layout.pixelSize);
    QPainter p(this);
    p.setFont(style.font);
    p.setPen(tokens->textSecondary.toQColor());
    const QFontMetricsF fitted(style.font);
    const QStringList& lines = layout.lines;
    double y = box.top() + (lanePitch - fitted.height()) / 2;
    for (int i = 0; i < std::min<int>(2, int(lines.size())); ++i) {
        const QString text = i == 1 ? fitted.elidedText(lines[i], Qt::ElideRight, box.width()) : lines[i];
        p.drawText(QRectF(box.left(), y, box.width(), fitted.height()), Qt::AlignRight | Qt::AlignTop, text);
        y += fitted.height();
    }
}

// ---------------------------------------------------------------------------------------------

AllDayBandArea::AllDayBandArea(AllDayBandRow* row, GridDragNotifier* drag)
    : QWidget(row), m_row(row), m_drag(drag), m_preview(new GridDragPreview(this))
{
    setObjectName(QStringLiteral("time-grid-band-area"));
    if (m_drag)
        m_dragListener = m_drag->listen([this] { onDragChanged(); });
}

AllDayBandArea::~AllDayBandArea()
{
    if (m_drag)
        m_drag->unlisten(m_dragListener);
}

double AllDayBandArea::dayWidth() const
{
    const int days = int(m_row->m_data.days.size());
    return days > 0 ? double(width()) / days : 0;
}

EventBlock* AllDayBandArea::blockFor(const OccurrenceKey& key) const
{
    for (EventBlock* block : m_blocks)
        if (block->key() == key)
            return block;
    return nullptr;
}

void AllDayBandArea::rebuild()
{
    std::map<OccurrenceKey, EventBlock*> reusable;
    for (EventBlock* block : std::as_const(m_blocks))
        reusable.emplace(block->key(), block);
    m_blocks.clear();
    m_shownBars.clear();
    for (const WeekBar& bar : std::as_const(m_row->m_data.bars)) {
        if (bar.lane >= m_row->m_lanesShown)
            continue;
        const OccurrenceKey key{bar.occurrence.event().id, bar.occurrence.start};
        EventBlock* block = nullptr;
        if (auto found = reusable.find(key); found != reusable.end()) {
            block = found->second;
            reusable.erase(found);
        } else {
            block = new EventBlock(m_row->m_hooks, m_row->m_texts, this);
        }
        block->setHooks(m_row->m_hooks);
        block->setTexts(m_row->m_texts);
        m_blocks << block;
        m_shownBars << bar;
    }
    for (auto& [key, block] : reusable)
        delete block;
    qDeleteAll(m_counts);
    m_counts.clear();
    const BandLayout& layout = m_row->m_layout;
    for (int d = 0; d < layout.hidden.size(); ++d) {
        if (layout.hidden[d] == 0)
            continue;
        const QString text = m_row->m_texts && m_row->m_texts->texts ? m_row->m_texts->texts->overflowCount(layout.hidden[d])
                                                                     : QStringLiteral("+%1").arg(layout.hidden[d]);
        auto* label = new BandCountLabel(text, this);
        label->setObjectName(QStringLiteral("time-grid-more-") + floatingIsoText(m_row->m_data.days[d]).left(10));
        if (m_row->m_texts && m_row->m_texts->texts)
            label->setAccessibleName(m_row->m_texts->texts->moreEvents(layout.hidden[d]));
        label->setProperty("day", d);
        label->show();
        m_counts << label;
    }
    place();
    onDragChanged();
}

void AllDayBandArea::place()
{
    const double dw = dayWidth();
    const GridHooks* hooks = m_row->m_hooks.get();
    for (int i = 0; i < m_blocks.size(); ++i) {
        const WeekBar& bar = m_shownBars[i];
        EventBlockContent content;
        content.occurrence = bar.occurrence;
        content.selected = m_row->m_data.selection == OccurrenceKey{bar.occurrence.event().id, bar.occurrence.start};
        content.compact = true;
        content.flatLeft = bar.continuesBefore;
        content.flatRight = bar.continuesAfter;
        if (hooks && canDragOccurrence(*hooks, bar.occurrence))
            content.cursor = Qt::OpenHandCursor;
        m_blocks[i]->setContent(std::move(content));
        m_blocks[i]->setGeometry(snappedRect(bandBarRect(bar, dw)));
        m_blocks[i]->show();
    }
    const int lanes = m_row->m_lanesShown;
    for (QWidget* label : std::as_const(m_counts)) {
        const int d = label->property("day").toInt();
        label->setGeometry(int(std::round(d * dw + 4)), int(lanes * lanePitch), std::max(0, int(dw) - 4), int(lanePitch));
    }
    m_preview->raise();
}

void AllDayBandArea::onDragChanged()
{
    const std::optional<GridDrag>& drag = m_drag ? m_drag->value() : std::optional<GridDrag>{};
    std::optional<OccurrenceKey> dragged;
    if (drag && drag->occurrence)
        dragged = OccurrenceKey{drag->occurrence->event().id, drag->occurrence->start};
    for (EventBlock* block : std::as_const(m_blocks))
        block->setDimmed(dragged && block->key() == *dragged);
    const std::optional<QRectF> rect = drag ? bandPreviewRect(*drag, m_row->m_data.days, dayWidth()) : std::nullopt;
    if (!rect) {
        m_preview->hide();
        return;
    }
    std::optional<OvColor> colour;
    if (drag->occurrence)
        colour = eventAccentColor(drag->occurrence->event().color, *OvThemeTokens::of(this));
    m_preview->show(*rect, colour, {});
}

GridHit AllDayBandArea::hitTest(QPoint local) const
{
    GridHit hit;
    const int days = int(m_row->m_data.days.size());
    if (!rect().contains(local) || days == 0)
        return hit;
    const int index = std::clamp(int(std::floor(local.x() / dayWidth())), 0, days - 1);
    hit.day = m_row->m_data.days[index];
    for (int i = int(m_blocks.size()) - 1; i >= 0; --i) {
        if (m_blocks[i]->geometry().contains(local)) {
            hit.kind = GridHitKind::bandBar;
            hit.occurrence = m_blocks[i]->occurrence();
            return hit;
        }
    }
    hit.kind = GridHitKind::bandEmpty;
    return hit;
}

void AllDayBandArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
    onDragChanged();
}

void AllDayBandArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_row->m_hooks && m_row->m_hooks->create) {
        m_doubleClickAt = event->position().toPoint();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void AllDayBandArea::mouseReleaseEvent(QMouseEvent* event)
{
    const int days = int(m_row->m_data.days.size());
    if (m_doubleClickAt && event->button() == Qt::LeftButton && days > 0) {
        const int index = std::clamp(int(std::floor(m_doubleClickAt->x() / dayWidth())), 0, days - 1);
        m_doubleClickAt.reset();
        const FloatingDateTime day = m_row->m_data.days[index];
        if (m_row->m_hooks && m_row->m_hooks->create)
            m_row->m_hooks->create(TimeRange{day, day}, true);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace orvanta
