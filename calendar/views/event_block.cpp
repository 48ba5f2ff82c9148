/*
 * Draws one calendar occurrence as an interactive block and supplies the colours, label and time
 * texts that go with it. New content, a dimming change or a change of interaction state marks the
 * cached image stale and asks Qt for a repaint; the paint then lets the image redraw itself only
 * if needed and copies it to the widget. User actions go the other way, through the hooks, which
 * receive the occurrence currently held. The label cache and the total counters are shared by all
 * blocks in the process, without a lock, so they belong to one thread.
 */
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
    // A colour may lack the role for the current theme; the muted date token then stands in, so
    // callers get a usable accent in either case.
    const std::optional<ColorArgb>& role = tokens.isDark() ? color.darkAccent() : color.accent();
    return role ? toOvColor(*role) : tokens.dateMuted;
}

OvColor eventBlockFill(const EventColor& color, const OvThemeTokens& tokens)
{
    const OvColor c = eventAccentColor(color, tokens);
    const OvColor bg = tokens.background;
    // Contrast is measured between colours as seen on screen, so the text colour is first
    // flattened onto the background.
    const OvColor fg = blendOver(tokens.textPrimary, bg);
    // Ordered strongest first, because the search stops at the first tint that passes. For an
    // opaque accent, 0.3 is tested in its stressed form, where the accent's share is 0.3 + 0.7 *
    // 0.18 = 0.426.
    static constexpr double kDark[] = {0.3, 0.24, 0.18, 0.12, 0.06};
    static constexpr double kLight[] = {0.18, 0.14, 0.1, 0.06};
    const auto tryAlphas = [&](const auto& alphas) -> std::optional<OvColor> {
        for (const double a : alphas) {
            const OvColor candidate = blendOver(withAlpha(c, a * c.a), bg);
            // The 0.18 overlay repeats the one eventBlockColors lays over a hovered or selected
            // block. The two must change together, or the contrast tested here is no longer the
            // one drawn.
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
    // The key holds what the label is built from: locale, clock format, both times, the all-day
    // flag, title and location. Anything new that alters the wording must join it, or an older
    // label is returned.
    const QString key = formats.localeName + u'|' + timeFormatName(formats.clockFormat) + u'|' + micros(occurrence.start) +
        u'|' + micros(occurrence.end) + u'|' + (event.allDay ? QStringLiteral("true") : QStringLiteral("false")) + u'|' + event.title + u'|' +
        (event.location ? *event.location : QStringLiteral("null"));
    QHash<QString, QString>& cache = labelCache();
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    // A full cache is dropped whole instead of evicting single entries: with 4000 labels held, the
    // next new one clears them and leaves a size of 1.
    if (cache.size() >= kEventBlockLabelCacheLimit)
        cache.clear();
    const QString when = occurrenceWhenText(formats, occurrence);
    // An empty location is worded like a missing one, so the label has no dangling separator.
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
    // Tested before the span, so an all-day event never shows clock times, even on its first or
    // last day.
    if (item.occurrence.event().allDay)
        return core.allDay();
    // Only the spaces inside each clock time are made unbreakable; a range can still wrap between
    // its two times.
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
    return eventBlockStyle();
}

EventBlock::EventBlock(std::shared_ptr<const GridHooks> hooks, std::shared_ptr<const GridTexts> texts,
                       QWidget* parent)
    : QvInteractive(parent), m_hooks(std::move(hooks)), m_texts(std::move(texts))
{
    // The image has transparent corners and may be drawn at partial opacity, so Qt has to paint
    // what lies beneath first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setRequestFocusOnTap(true);
    setExcludeChildSemantics(true);
    // The handlers read m_hooks and m_content when they fire, so setHooks and setContent take
    // effect without registering them again. A missing hook makes the action do nothing.
    setOnPressed([this] {
        if (m_hooks && m_hooks->open)
            m_hooks->open(m_content.occurrence);
    });
    // Gaining focus selects the occurrence; losing it leaves the selection alone.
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
    // The start is part of the key because occurrences of a repeating event can share one event
    // id.
    return {m_content.occurrence.event().id, m_content.occurrence.start};
}

void EventBlock::setHooks(std::shared_ptr<const GridHooks> hooks)
{
    m_hooks = std::move(hooks);
}

void EventBlock::setTexts(std::shared_ptr<const GridTexts> texts)
{
    // Compared by pointer, so changed texts must arrive in a new object to be noticed.
    if (m_texts == texts)
        return;
    m_texts = std::move(texts);
    if (m_hint)
        m_hint->setMessage(accessibleText());
}

void EventBlock::setContent(EventBlockContent content)
{
    // Equal content held by a different event object still counts as a change, so that the title
    // lines and tooltip are renewed for that object.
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
        // The wrapped title lines are remembered by size alone. Without this reset, a block of
        // unchanged size would go on showing the previous event's title.
        m_lines.reset();
        if (m_hint)
            m_hint->setMessage(accessibleText());
    }
    invalidate();
}

void EventBlock::setResizeStrip(bool shown, bool draggable)
{
    if (!shown) {
        // The member is nulled before the strip is deleted, so nothing can reach it through a
        // dangling pointer.
        delete std::exchange(m_strip, nullptr);
        return;
    }
    if (!m_strip) {
        m_strip = new QWidget(this);
        m_strip->setObjectName(QStringLiteral("time-grid-resize"));
        // A block 40 px high gets its strip at y 34 to 40; resizeEvent repeats this placement to
        // keep it on the bottom edge.
        m_strip->setGeometry(0, height() - 6, width(), 6);
        // A child created after its parent is shown stays hidden until shown explicitly.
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
    const QvInteractionStates states = interactionState();
    return eventBlockColors(m_content, states.testFlag(QvInteractionState::hovered),
                            states.testFlag(QvInteractionState::focused), *OvThemeTokens::of(this));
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
    m_image.invalidate();
    // Qt merges pending updates, so several setters called in a row normally cost one redraw.
    update();
}

void EventBlock::interactionStateChanged(QvInteractionStates)
{
    // Hover and focus change the fill and border, so the image has to be drawn anew.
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
        // Called through QObject, where eventFilter is public; the virtual call still reaches the
        // hint's own handler.
        static_cast<QObject*>(m_hint)->eventFilter(this, event);
    }
}

void EventBlock::changeEvent(QEvent* event)
{
    QvInteractive::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LanguageChange) {
        // Line breaks depend on the font, which the size check on the remembered lines cannot see.
        m_lines.reset();
        m_image.invalidate();
    }
}

void EventBlock::paintEvent(QPaintEvent*)
{
    // Counted before the early return, so paints that draw nothing are included.
    ++m_paintCount;
    ++g_totalPaints;
    if (!m_content.occurrence.eventPtr || width() <= 0 || height() <= 0)
        return;
    QPainter target(this);
    const QvInteractionStates states = interactionState();
    // True only when the image was redrawn; a paint served from the cached pixmap leaves the
    // render counters as they are.
    if (m_image.refresh(size(), target.device()->devicePixelRatioF(), m_content,
                        states.testFlag(QvInteractionState::hovered), states.testFlag(QvInteractionState::focused),
                        OvThemeTokens::of(this), this, m_lines)) {
        ++m_renderCount;
        ++g_totalRenders;
    }
    // Opacity is applied to the finished image, so fill, border and text fade as one. Content at
    // 0.8 that is also dimmed is drawn at 0.8 * 0.35 = 0.28.
    target.setOpacity(m_content.opacity * (m_dimmed ? 0.35 : 1.0));
    target.drawPixmap(0, 0, m_image.pixmap);
}

} // namespace orvanta
