#pragma once
// The one element that draws an occurrence in the calendar views: a timed piece in a day column,
// a bar of the all-day band, a chip of a month cell and a row of the month day list. It paints
// the event's colour as a tint with a stripe, the title and an optional time text, from the
// interaction states of QvInteractive (it never tracks hover itself). Also here: the colour roles
// of events, the blocks' accessible label with its bounded cache, and the time texts of blocks.
#include "calendar/state/event_date_texts.h"
#include "calendar/views/event_block_painter.h"
#include "calendar/views/grid_types.h"
#include "design/theme/ov_color_math.h" // contrastRatio, read by the fill rule and its tests
#include "design/theme/ov_theme_tokens.h"
#include "design/interaction/qv_interactive.h"

#include <QPixmap>
#include "events/day_items.h"

#include <memory>

namespace orvanta {

class AppLocalizations;
class OvThemeTokens;
class QvShortcutHint;

// The accent of an event colour: its second accent under a dark theme, its accent under a light
// one; the colour "none" has neither and takes the dateMuted token.
OvColor eventAccentColor(const EventColor& color, const OvThemeTokens& tokens);
// The strongest tint of the accent over the background whose stressed form (hovered or selected:
// the accent at 0.18 over it) keeps the primary text at a 4.5 contrast; the background when none.
OvColor eventBlockFill(const EventColor& color, const OvThemeTokens& tokens);
// The colour of focus marks drawn in the grids: the focus colour, the primary text in dark themes.
OvColor gridFocusColor(const OvThemeTokens& tokens);
// The grid lines: the divider colour, its stronger role in dark themes and in high contrast.
OvColor gridDividerColor(const OvThemeTokens& tokens);

// What blocks write their texts with: the view's formats and its app catalogue.
struct GridTexts {
    EventTextFormats formats;
    std::shared_ptr<const AppLocalizations> texts;
};

// The accessible label of a block ("title, when" or "title, when, location"), from a cache of
// at most kEventBlockLabelCacheLimit entries shared by every view.
inline constexpr int kEventBlockLabelCacheLimit = 4000;
QString eventBlockLabel(const AppLocalizations& texts, const EventTextFormats& formats,
                        const EventOccurrence& occurrence);
int eventBlockLabelCacheSize();
void clearEventBlockLabelCache();

// The clock time with every space a no-break space, so a time never wraps inside.
QString noBreakClockTime(const EventTextFormats& formats, FloatingDateTime moment);
// The time text of a piece: the range on its only day, from the start on its first day, until the
// end on its last day, all day in between; all day for all-day events.
QString blockTimeText(const EventTextFormats& formats, const DayItem& item, bool noBreak);

class EventBlock : public QvInteractive {
    Q_OBJECT
public:
    EventBlock(std::shared_ptr<const GridHooks> hooks, std::shared_ptr<const GridTexts> texts,
               QWidget* parent = nullptr);
    ~EventBlock() override;

    static const EventBlockStyle& style();

    // Repaints only when something drawn changed.
    void setContent(EventBlockContent content);
    const EventBlockContent& content() const { return m_content; }
    const EventOccurrence& occurrence() const { return m_content.occurrence; }
    OccurrenceKey key() const;
    void setHooks(std::shared_ptr<const GridHooks> hooks);
    void setTexts(std::shared_ptr<const GridTexts> texts);

    // The 6-px strip over the bottom of a timed block whose piece ends in its column; it shows
    // the resize cursor while the block can be dragged. Null when absent.
    void setResizeStrip(bool shown, bool draggable);
    QWidget* resizeStrip() const { return m_strip; }

    // Drawn at 0.35 while a drag moves this occurrence (the preview shows where it goes).
    void setDimmed(bool dimmed);
    bool isDimmed() const { return m_dimmed; }

    // The colours drawn now (fill, border or none, accent) for tests and the benchmark.
    using Colors = EventBlockColors;
    Colors currentColors() const;
    // How often the block drew its content (not counting paints served from its cached image),
    // and how often it was asked to paint at all: the drag benchmark counts both.
    int renderCount() const { return m_renderCount; }
    int paintCount() const { return m_paintCount; }
    static long long totalRenderCount();
    static long long totalPaintCount();

    QString accessibleText() const override;
    void addAccessibleState(QAccessible::State& state) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void interactionStateChanged(QvInteractionStates previous) override;

private:
    void applyContent(const EventBlockContent& previous);
    void invalidate();

    std::shared_ptr<const GridHooks> m_hooks;
    std::shared_ptr<const GridTexts> m_texts;
    EventBlockContent m_content;
    bool m_dimmed = false;
    int m_paintCount = 0;
    int m_renderCount = 0;
    // The drawn block, reused while nothing it shows changed (a drag preview passing over it
    // makes Qt paint it again, but it is not drawn again).
    BlockImage m_image;
    QvShortcutHint* m_hint = nullptr;
    QWidget* m_strip = nullptr;
    BlockTitleLines m_lines;
};

} // namespace orvanta
