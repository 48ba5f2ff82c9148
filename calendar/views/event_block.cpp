#include "calendar/views/event_block.h"

#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"
#include "design/interaction/qv_shortcut_hint.h"
#include "l10n/app_localizations.h"
#include "l10n/orvanta_core_localizations.h"

#include <QEnterEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>

namespace orvanta {

namespace {

OvColor toOvColor(const ColorArgb& c)
{
    return OvColor::fromArgb32(c.argb);
}

QHash<QString, QString>& labelCache()
{
    static QHash<QString, QString> cache;
    return cache;
}

long long g_totalPaints = 0;
long long g_totalRenders = 0;

} // namespace

OvColor eventAccentColor(const EventColor& color, const OvThemeTokens& tokens)
{
    const std::optional<ColorArgb>& role = tokens.isDark() ? color.darkAccent() : color.accent();
    return role ? toOvColor(*role) : tokens.dateMuted;
}

OvColor eventBlockFill(const EventColor& color, const OvThemeTokens& tokens)
{
    const OvColor c = eventAccentColor(color, tokens);
    const OvColor bg = tokens.background;
    const OvColor fg = blendOver(tokens.textPrimary, bg);
    static constexpr double kDark[] = {0.3, 0.24, 0.18, 0.12, 0.06};
    static constexpr double kLight[] = {0.18, 0.14, 0.1, 0.06};
    const auto tryAlphas = [&](const auto& alphas) -> std::optional<OvColor> {
        for (const double a : alphas) {
            const OvColor candidate = blendOver(withAlpha(c, a * c.a), bg);
            const OvColor stressed = blendOver(withAlpha(c, 0.18 * c.a), candidate);
            if (contrastRatio(fg, stressed) >= 4.5)
                return candidate;
        }
        return std::nullopt;
    };
    const std::optional<OvColor> fill = tokens.isDark() ? tryAlphas(kDark) : tryAlphas(kLight);
    return fill.value_or(bg);
}

OvColor gridFocusColor(const OvThemeTokens& tokens)
{
    return tokens.isDark() ? tokens.textPrimary : focusRingColor(tokens);
}

OvColor gridDividerColor(const OvThemeTokens& tokens)
{
    return tokens.isDark() || tokens.highContrast ? tokens.dividerStrong : tokens.divider;
}

QString eventBlockLabel(const AppLocalizations& texts, const EventTextFormats& formats,
                        const EventOccurrence& occurrence)
{
    const CalendarEvent& event = occurrence.event();
    const auto micros = [](FloatingDateTime t) { return QString::number(t.time_since_epoch().count()); };
    const QString key = formats.localeName + u'|' + timeFormatName(formats.clockFormat) + u'|' + micros(occurrence.start) +
        u'|' + micros(occurrence.end) + u'|' + (event.allDay ? QStringLiteral("true") : QStringLiteral("false")) + u'|' + event.title + u'|' +
        (event.location ? *event.location : QStringLiteral("null"));
    QHash<QString, QString>& cache = labelCache();
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    if (cache.size() >= kEventBlockLabelCacheLimit)
        cache.clear();
    const QString when = occurrenceWhenText(formats, occurrence);
    const QString label = event.location && !event.location->isEmpty()
        ? texts.eventBlockLabelWithLocation(event.title, when, *event.location)
        : texts.eventBlockLabel(event.title, when);
    cache.insert(key, label);
    return label;
}

int eventBlockLabelCacheSize()
{
    return int(labelCache().size());
}

void clearEventBlockLabelCache()
{
    labelCache().clear();
}

QString noBreakClockTime(const EventTextFormats& formats, FloatingDateTime moment)
{
    QString text = formats.time(moment);
    text.replace(u' ', QChar(0x00A0));
    return text;
}

QString blockTimeText(const EventTextFormats& formats, const DayItem& item, bool noBreak)
{
    const OrvantaCoreLocalizations& core = *formats.core;
    if (item.occurrence.event().allDay)
        return core.allDay();
    const auto time = [&](FloatingDateTime t) { return noBreak ? noBreakClockTime(formats, t) : formats.time(t); };
    switch (item.span) {
    case EventDaySpan::whole: return core.timeRange(time(item.occurrence.start), time(item.occurrence.end));
    case EventDaySpan::starts: return core.fromTime(time(item.occurrence.start));
    case EventDaySpan::ends: return core.untilTime(time(item.occurrence.end));
    case EventDaySpan::continues: return core.allDay();
    }
    return {};
}

const EventBlockStyle& EventBlock::style()
{
    static const EventBlockStyle s;
    return s;
}

EventBlock::EventBlock(std::shared_ptr<const GridHooks> hooks, std::shared_ptr<const GridTexts> texts,
                       QWidget* parent)
    : QvInteractive(parent), m_hooks(std::move(hooks)), m_texts(std::move(texts))
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setRequestFocusOnTap(true);
    setExcludeChildSemantics(true);
    setOnPressed([this] {
        if (m_hooks && m_hooks->open)
            m_hooks->open(m_content.occurrence);
    });
    setOnFocusChange([this](bool focused) {
        if (focused && m_hooks && m_hooks->select)
            m_hooks->select(m_content.occurrence);
    });
    setOnContextMenu([this](QPoint global) {
        if (m_hooks && m_hooks->contextMenu)
            showGridContextMenu(this, m_hooks->contextMenu(m_content.occurrence), global);
    });
}

EventBlock::~EventBlock() = default;

OccurrenceKey EventBlock::key() const
{
    return {m_content.occurrence.event().id, m_content.occurrence.start};
}

void EventBlock::setHooks(std::shared_ptr<const GridHooks> hooks)
{
    m_hooks = std::move(hooks);
}

void EventBlock::setTexts(std::shared_ptr<const GridTexts> texts)
{
    if (m_texts == texts)
        return;
    m_texts = std::move(texts);
    if (m_hint)
        m_hint->setMessage(accessibleText());
}

void EventBlock::setContent(EventBlockContent content)
{
    if (content == m_content && content.occurrence.eventPtr == m_content.occurrence.eventPtr)
        return;
    const EventBlockContent previous = std::exchange(m_content, std::move(content));
    applyContent(previous);
}

void EventBlock::applyContent(const EventBlockContent& previous)
{
    setSelected(m_content.selected);
    setMouseCursor(m_content.cursor);
    if (previous.occurrence.eventPtr != m_content.occurrence.eventPtr) {
        m_linesSize = {-1, -1};
        if (m_hint)
            m_hint->setMessage(accessibleText());
    }
    invalidate();
}

void EventBlock::setResizeStrip(bool shown, bool draggable)
{
    if (!shown) {
        delete std::exchange(m_strip, nullptr);
        return;
    }
    if (!m_strip) {
        m_strip = new QWidget(this);
        m_strip->setObjectName(QStringLiteral("time-grid-resize"));
        m_strip->setGeometry(0, height() - 6, width(), 6);
        m_strip->show();
    }
    if (draggable)
        m_strip->setCursor(Qt::SizeVerCursor);
    else
        m_strip->unsetCursor();
}

void EventBlock::resizeEvent(QResizeEvent* event)
{
    QvInteractive::resizeEvent(event);
    if (m_strip)
        m_strip->setGeometry(0, height() - 6, width(), 6);
}

void EventBlock::setDimmed(bool dimmed)
{
    if (m_dimmed == dimmed)
        return;
    m_dimmed = dimmed;
    invalidate();
}

EventBlock::Colors EventBlock::currentColors() const
{
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    const EventColor& color = m_content.occurrence.event().color;
    const OvColor accent = eventAccentColor(color, *tokens);
    const OvColor base = eventBlockFill(color, *tokens);
    const QvInteractionStates states = interactionState();
    const bool stressed = m_content.selected || states.testFlag(QvInteractionState::hovered);
    Colors colors{stressed ? blendOver(withAlpha(accent, 0.18 * accent.a), base) : base, std::nullopt, accent};
    if (states.testFlag(QvInteractionState::focused))
        colors.border = gridFocusColor(*tokens);
    else if (m_content.selected)
        colors.border = accent;
    return colors;
}

long long EventBlock::totalPaintCount()
{
    return g_totalPaints;
}

long long EventBlock::totalRenderCount()
{
    return g_totalRenders;
}

void EventBlock::invalidate()
{
    m_cacheValid = false;
    update();
}

void EventBlock::interactionStateChanged(QvInteractionStates)
{
    invalidate();
}

QString EventBlock::accessibleText() const
{
    if (!m_content.occurrence.eventPtr || !m_texts || !m_texts->texts)
        return {};
    return eventBlockLabel(*m_texts->texts, m_texts->formats, m_content.occurrence);
}

void EventBlock::addAccessibleState(QAccessible::State& state) const
{
    state.selectable = true;
    state.selected = m_content.selected;
}

void EventBlock::enterEvent(QEnterEvent* event)
{
    QvInteractive::enterEvent(event);
    // The tooltip is made on the first hover: most blocks are never hovered, and the label is
    // computed only then. It missed this Enter, so it is told of it directly.
    if (!m_hint && m_content.occurrence.eventPtr) {
        m_hint = new QvShortcutHint(this, accessibleText(), std::nullopt, true);
        static_cast<QObject*>(m_hint)->eventFilter(this, event);
    }
}

void EventBlock::changeEvent(QEvent* event)
{
    QvInteractive::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LanguageChange) {
        m_linesSize = {-1, -1};
        m_cacheValid = false;
    }
}

const QStringList& EventBlock::titleLines(double width, double height, const QFont& font)
{
    const QSizeF size(width, height);
    if (size == m_linesSize)
        return m_lines;
    m_linesSize = size;
    m_lines.clear();
    const EventBlockStyle& s = style();
    const int maxLines = std::max(1, int(std::floor(height / (s.fontSize * s.lineHeight))));
    const QString& title = m_content.occurrence.event().title;
    QTextLayout layout(title, font);
    QTextOption option;
    // Words are never cut in the middle: a word wider than the block ends its line in an ellipsis.
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetricsF metrics(font);
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (m_lines.size() == maxLines - 1) {
            // The last line that fits takes the rest of the title, cut with an ellipsis.
            m_lines << metrics.elidedText(title.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        const QString text = title.mid(line.textStart(), line.textLength()).trimmed();
        m_lines << (line.naturalTextWidth() > width ? metrics.elidedText(text, Qt::ElideRight, width) : text);
    }
    layout.endLayout();
    return m_lines;
}

void EventBlock::paintEvent(QPaintEvent*)
{
    ++m_paintCount;
    ++g_totalPaints;
    if (!m_content.occurrence.eventPtr || width() <= 0 || height() <= 0)
        return;
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    QPainter target(this);
    const double dpr = target.device()->devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (!m_cacheValid || m_cacheTokens != tokens || m_cache.size() != pixels || m_cache.devicePixelRatio() != dpr) {
        ++m_renderCount;
        ++g_totalRenders;
        if (m_cache.size() != pixels) {
            m_cache = QPixmap(pixels);
            m_cache.setDevicePixelRatio(dpr);
        } else if (m_cache.devicePixelRatio() != dpr) {
            m_cache.setDevicePixelRatio(dpr);
        }
        m_cache.fill(Qt::transparent);
        QPainter p(&m_cache);
        render(p, *tokens);
        m_cacheTokens = tokens;
        m_cacheValid = true;
    }
    target.setOpacity(m_content.opacity * (m_dimmed ? 0.35 : 1.0));
    target.drawPixmap(0, 0, m_cache);
}

void EventBlock::render(QPainter& p, const OvThemeTokens& theme)
{
    const EventBlockStyle& s = style();
    const OvThemeTokens* tokens = &theme;
    const Colors colors = currentColors();
    p.setRenderHint(QPainter::Antialiasing);

    // The shape: radius 4, square on a side where the occurrence continues past the shown days.
    const QRectF box(rect());
    QPainterPath shape;
    const double rl = m_content.flatLeft ? 0 : s.radius;
    const double rr = m_content.flatRight ? 0 : s.radius;
    shape.moveTo(box.left() + rl, box.top());
    shape.lineTo(box.right() - rr, box.top());
    shape.quadTo(box.right(), box.top(), box.right(), box.top() + rr);
    shape.lineTo(box.right(), box.bottom() - rr);
    shape.quadTo(box.right(), box.bottom(), box.right() - rr, box.bottom());
    shape.lineTo(box.left() + rl, box.bottom());
    shape.quadTo(box.left(), box.bottom(), box.left(), box.bottom() - rl);
    shape.lineTo(box.left(), box.top() + rl);
    shape.quadTo(box.left(), box.top(), box.left() + rl, box.top());
    // The shape filled twice under rectangular clips (cheap, unlike a path clip): the stripe in
    // the accent, the rest in the fill. The texts are elided to the box, so nothing else spills.
    p.setPen(Qt::NoPen);
    p.setClipRect(QRectF(box.left(), box.top(), s.stripeWidth, box.height()));
    p.setBrush(colors.accent.toQColor());
    p.drawPath(shape);
    p.setClipRect(QRectF(box.left() + s.stripeWidth, box.top(), box.width() - s.stripeWidth, box.height()));
    p.setBrush(colors.fill.toQColor());
    p.drawPath(shape);
    p.setClipping(false);

    // Texts: 12 px in the primary text colour, the title semibold, the time regular. A block too
    // low for a 12-px line (a 15-minute event is 10 px) writes its one line smaller instead of
    // cutting the letters; one too low for the time and a title line writes both on one line.
    const double lineHeight = s.fontSize * s.lineHeight;
    const bool hasTime = m_content.timeText && !m_content.timeText->isEmpty();
    const bool oneLine = m_content.compact || (hasTime && box.height() - 2 * s.paddingY < 2 * lineHeight);
    const double fontSize = oneLine ? std::clamp(box.height() - 1, 8.0, s.fontSize) : s.fontSize;
    const OvTextStyle titleStyle = textStyle(this, fontSize, tokens->textPrimary, 600);
    const OvTextStyle timeStyle = textStyle(this, fontSize, tokens->textPrimary, 400);
    const double left = box.left() + s.stripeWidth + s.paddingX;
    const double width = std::max(0.0, box.right() - s.paddingX - left);
    if (width < 6)
        return drawBorder(p, box, colors, rl, rr); // no room for a letter
    p.setPen(tokens->textPrimary.toQColor());
    const QString& title = m_content.occurrence.event().title;
    if (oneLine) {
        const QFontMetricsF timeMetrics(timeStyle.font);
        const QFontMetricsF titleMetrics(titleStyle.font);
        const double rowHeight = std::min(box.height(), fontSize * s.lineHeight);
        const double top = m_content.compact ? box.top() + (box.height() - rowHeight) / 2 : box.top() + s.paddingY;
        double x = left;
        if (hasTime) {
            const QString time = timeMetrics.elidedText(*m_content.timeText + u' ', Qt::ElideRight, width);
            p.setFont(timeStyle.font);
            p.drawText(QRectF(x, top, width, rowHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, time);
            x += timeMetrics.horizontalAdvance(time);
        }
        const double rest = left + width - x;
        if (rest > 0) {
            p.setFont(titleStyle.font);
            p.drawText(QRectF(x, top, rest, rowHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       titleMetrics.elidedText(title, Qt::ElideRight, rest));
        }
    } else {
        double y = box.top() + s.paddingY;
        const double bottom = box.bottom() - s.paddingY;
        if (hasTime) {
            const QFontMetricsF timeMetrics(timeStyle.font);
            p.setFont(timeStyle.font);
            p.drawText(QRectF(left, y, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       timeMetrics.elidedText(*m_content.timeText, Qt::ElideRight, width));
            y += lineHeight;
        }
        p.setFont(titleStyle.font);
        // Only whole lines: the last one that fits ends in an ellipsis.
        for (const QString& line : titleLines(width, std::max(lineHeight, bottom - y), titleStyle.font)) {
            if (y + lineHeight > bottom + 0.5 && y > box.top() + s.paddingY)
                break;
            p.drawText(QRectF(left, y, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
            y += lineHeight;
        }
    }

    drawBorder(p, box, colors, rl, rr);
}

void EventBlock::drawBorder(QPainter& p, const QRectF& box, const Colors& colors, double rl, double rr) const
{
    const EventBlockStyle& s = style();
    if (colors.border) {
        p.setClipping(false);
        QPainterPath inner;
        const double bw = s.borderWidth;
        const QRectF ring = box.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
        const double irl = std::max(0.0, rl - bw / 2);
        const double irr = std::max(0.0, rr - bw / 2);
        inner.moveTo(ring.left() + irl, ring.top());
        inner.lineTo(ring.right() - irr, ring.top());
        inner.quadTo(ring.right(), ring.top(), ring.right(), ring.top() + irr);
        inner.lineTo(ring.right(), ring.bottom() - irr);
        inner.quadTo(ring.right(), ring.bottom(), ring.right() - irr, ring.bottom());
        inner.lineTo(ring.left() + irl, ring.bottom());
        inner.quadTo(ring.left(), ring.bottom(), ring.left(), ring.bottom() - irl);
        inner.lineTo(ring.left(), ring.top() + irl);
        inner.quadTo(ring.left(), ring.top(), ring.left() + irl, ring.top());
        p.setPen(QPen(colors.border->toQColor(), bw));
        p.setBrush(Qt::NoBrush);
        p.drawPath(inner);
    }
}

} // namespace orvanta
