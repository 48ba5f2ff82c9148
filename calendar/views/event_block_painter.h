#pragma once
// How an event block is drawn, apart from any widget: the colours of its states, the wrapped
// title kept per size, and the drawing itself. The EventBlock widget and the painted grids (whose
// blocks are items of one widget) draw through the same code, so both look the same.
#include "calendar/views/grid_types.h"
#include "design/theme/ov_color.h"

#include <QPixmap>
#include <QSizeF>
#include <QStringList>
#include <memory>
#include <optional>

class QFont;
class QRectF;
class QPainter;
class QWidget;

namespace orvanta {

class OvThemeTokens;

struct EventBlockStyle {
    double radius = 4;
    double stripeWidth = 3;
    double paddingX = 4;
    double paddingY = 2;
    double fontSize = 12;
    double lineHeight = 1.2;
    double borderWidth = 2;
};
const EventBlockStyle& eventBlockStyle();

// What one block shows; the views hand a new value on every rebuild.
struct EventBlockContent {
    EventOccurrence occurrence;
    bool selected = false;
    std::optional<QString> timeText;
    bool compact = false;
    bool flatLeft = false;
    bool flatRight = false;
    std::optional<Qt::CursorShape> cursor;
    double opacity = 1.0; // month chips outside the month draw at 0.6
    bool operator==(const EventBlockContent&) const = default;
};

// The colours drawn for a block in a state: fill, border or none, accent.
struct EventBlockColors {
    OvColor fill;
    std::optional<OvColor> border;
    OvColor accent;
};
EventBlockColors eventBlockColors(const EventBlockContent& content, bool hovered, bool focused,
                                  const OvThemeTokens& tokens);

// The title wrapped for the last size it was laid out for.
struct BlockTitleLines {
    QStringList lines;
    QSizeF size{-1, -1};
    void reset() { size = {-1, -1}; }
};

// Fills a block's shape in `box`: the stripe in the accent, the rest in the fill, corners of radius
// rl on the left and rr on the right. `exact` always fills the shape as paths (what the quicker
// fill on whole pixels must match).
void fillEventBlockShape(QPainter& p, const QRectF& box, double rl, double rr, const EventBlockColors& colors,
                         bool exact = false);

// Draws `text` as QPainter::drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
// text) does (the same layout, offsets and clip, so the same pixels), shaping each text only once.
void drawTextLine(QPainter& p, const QRectF& rect, const QString& text);

// Draws a block filling a box of `size` at the painter's origin. `context` gives the fonts.
void paintEventBlock(QPainter& p, QSizeF size, const EventBlockContent& content, const EventBlockColors& colors,
                     const OvThemeTokens& tokens, const QWidget* context, BlockTitleLines& lines);

// A drawn block kept while nothing it shows changes (hover, focus, theme, size and scale are part
// of what it shows).
struct BlockImage {
    QPixmap pixmap;
    std::shared_ptr<const OvThemeTokens> tokens;
    bool hovered = false;
    bool focused = false;
    bool valid = false;
    void invalidate() { valid = false; }
    // Draws the block into the cache when it is stale; true when it drew.
    bool refresh(QSize size, double dpr, const EventBlockContent& content, bool hovered, bool focused,
                 const std::shared_ptr<const OvThemeTokens>& tokens, const QWidget* context, BlockTitleLines& lines);
};

} // namespace orvanta
