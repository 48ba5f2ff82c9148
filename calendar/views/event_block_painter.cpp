#include "calendar/views/event_block_painter.h"

#include "calendar/views/event_block.h"
#include "design/theme/ov_color_math.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>
#include <deque>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace orvanta {

namespace {

// The rounded box, square on a side whose radius is 0.
QPainterPath blockShape(const QRectF& box, double rl, double rr)
{
    QPainterPath shape;
    shape.moveTo(box.left() + rl, box.top());
    shape.lineTo(box.right() - rr, box.top());
    shape.quadTo(box.right(), box.top(), box.right(), box.top() + rr);
    shape.lineTo(box.right(), box.bottom() - rr);
    shape.quadTo(box.right(), box.bottom(), box.right() - rr, box.bottom());
    shape.lineTo(box.left() + rl, box.bottom());
    shape.quadTo(box.left(), box.bottom(), box.left(), box.bottom() - rl);
    shape.lineTo(box.left(), box.top() + rl);
    shape.quadTo(box.left(), box.top(), box.left() + rl, box.top());
    return shape;
}

// The shape filled the exact way: the accent under a clip over the stripe, the fill over the rest.
void fillShapeWithPaths(QPainter& p, const QRectF& box, double rl, double rr, const EventBlockColors& colors)
{
    const EventBlockStyle& s = eventBlockStyle();
    const QPainterPath shape = blockShape(box, rl, rr);
    p.setPen(Qt::NoPen);
    p.setClipRect(QRectF(box.left(), box.top(), s.stripeWidth, box.height()));
    p.setBrush(colors.accent.toQColor());
    p.drawPath(shape);
    p.setClipRect(QRectF(box.left() + s.stripeWidth, box.top(), box.width() - s.stripeWidth, box.height()));
    p.setBrush(colors.fill.toQColor());
    p.drawPath(shape);
    p.setClipping(false);
}

// The shape's four corners, filled the exact way once per colours, radii and scale. Only the
// corners are curved: the rest of a block on whole pixels is plain rectangles of one colour.
struct CornerSprite {
    QImage image;
    double left = 0;  // logical width of the left part: the stripe or the left radius
    double right = 0; // the right radius
    double rows = 0;  // logical height of the top and of the bottom part
};

const CornerSprite& cornerSprite(const EventBlockColors& colors, double rl, double rr, double dpr)
{
    using Key = std::tuple<quint64, quint64, double, double, double>;
    static std::map<Key, CornerSprite> sprites;
    const Key key{quint64(colors.accent.toQColor().rgba64()), quint64(colors.fill.toQColor().rgba64()), rl, rr, dpr};
    if (auto found = sprites.find(key); found != sprites.end())
        return found->second;
    if (sprites.size() > 512)
        sprites.clear(); // colours come from a handful of themes and palettes
    CornerSprite sprite;
    sprite.left = std::max(rl, eventBlockStyle().stripeWidth);
    sprite.right = rr;
    sprite.rows = std::max(rl, rr);
    const QSizeF logical(sprite.left + 1 + sprite.right, 2 * sprite.rows + 1);
    sprite.image = QImage((logical * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    sprite.image.setDevicePixelRatio(dpr);
    sprite.image.fill(Qt::transparent);
    QPainter painter(&sprite.image);
    painter.setRenderHint(QPainter::Antialiasing);
    fillShapeWithPaths(painter, QRectF(QPointF(0, 0), logical), rl, rr, colors);
    painter.end();
    return sprites.emplace(key, std::move(sprite)).first->second;
}

} // namespace

// Through the corner sprite where the box lies on whole device pixels (a path fill costs far more
// than the few rectangles and four small images), else with paths.
void fillEventBlockShape(QPainter& p, const QRectF& box, double rl, double rr, const EventBlockColors& colors,
                         bool exact)
{
    const EventBlockStyle& s = eventBlockStyle();
    const QTransform& device = p.deviceTransform();
    const double dpr = device.m11();
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    const bool onPixels = device.type() <= QTransform::TxScale && device.m11() == device.m22() && whole(dpr)
        && whole(box.left() * dpr + device.dx()) && whole(box.top() * dpr + device.dy()) && whole(box.width() * dpr)
        && whole(box.height() * dpr) && whole(rl * dpr) && whole(rr * dpr) && whole(s.stripeWidth * dpr);
    const double rows = std::max(rl, rr);
    const double left = std::max(rl, s.stripeWidth);
    if (exact || !onPixels || box.width() < left + rr + 1 || box.height() < 2 * rows + 1)
        return fillShapeWithPaths(p, box, rl, rr, colors);
    const CornerSprite& sprite = cornerSprite(colors, rl, rr, dpr);
    const QColor accent = colors.accent.toQColor();
    const QColor fill = colors.fill.toQColor();
    const double x = box.left();
    const double y = box.top();
    const double w = box.width();
    const double h = box.height();
    // The middle, full height, then the sides between the corners. On whole pixels the
    // antialiased fill covers exactly the same pixels fully; without it the rectangles are
    // filled directly instead of through the rasterizer.
    const bool antialiased = p.testRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRectF(x + left, y, w - left - rr, h), fill);
    p.fillRect(QRectF(x, y + rows, s.stripeWidth, h - 2 * rows), accent);
    if (left > s.stripeWidth)
        p.fillRect(QRectF(x + s.stripeWidth, y + rows, left - s.stripeWidth, h - 2 * rows), fill);
    if (rr > 0)
        p.fillRect(QRectF(x + w - rr, y + rows, rr, h - 2 * rows), fill);
    p.setRenderHint(QPainter::Antialiasing, antialiased);
    // The corners, copied from the sprite (source in its pixels).
    const double spriteW = sprite.left + 1 + sprite.right;
    const double spriteH = 2 * sprite.rows + 1;
    const auto copy = [&](double sx, double sy, double sw, double sh, double tx, double ty) {
        p.drawImage(QRectF(tx, ty, sw, sh), sprite.image, QRectF(sx * dpr, sy * dpr, sw * dpr, sh * dpr));
    };
    copy(0, 0, left, rows, x, y);
    copy(0, spriteH - rows, left, rows, x, y + h - rows);
    if (rr > 0) {
        copy(spriteW - rr, 0, rr, rows, x + w - rr, y);
        copy(spriteW - rr, spriteH - rows, rr, rows, x + w - rr, y + h - rows);
    }
}

namespace {

void drawBorder(QPainter& p, const QRectF& box, const EventBlockColors& colors, double rl, double rr)
{
    if (!colors.border)
        return;
    const double bw = eventBlockStyle().borderWidth;
    p.setClipping(false);
    const QRectF ring = box.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
    p.setPen(QPen(colors.border->toQColor(), bw));
    p.setBrush(Qt::NoBrush);
    p.drawPath(blockShape(ring, std::max(0.0, rl - bw / 2), std::max(0.0, rr - bw / 2)));
}

// Texts laid out for blocks, by font (size, weight and slant; the family is the theme's): blocks
// show the same titles and time texts over and over (a repeating event on every day of a week, the
// same week shown again), so each text is measured, cut to a width or wrapped into lines once.
struct TextAtWidth {
    QString text;
    double width = 0;
    int lines = 1;
    bool operator==(const TextAtWidth&) const = default;
};
size_t qHash(const TextAtWidth& key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.width, key.lines);
}

struct BlockTextCache {
    QHash<QString, double> advances;
    QHash<TextAtWidth, QString> elided;
    QHash<TextAtWidth, QStringList> wrapped;
};

// What sets a text's shape and width in a font of the theme's family.
using FontKey = std::tuple<double, int, int, bool, double, double, int, int, int, int>;
FontKey fontKeyOf(const QFont& font)
{
    return {font.pointSizeF(),   font.pixelSize(),      font.weight(),
            font.italic(),       font.letterSpacing(),  font.wordSpacing(),
            font.stretch(),      font.capitalization(), font.hintingPreference(),
            int(font.letterSpacingType())};
}

BlockTextCache& textCacheOf(const QFont& font)
{
    static std::map<FontKey, BlockTextCache> caches;
    static QString family;
    if (family != font.family()) {
        family = font.family();
        caches.clear(); // another theme's type
    }
    BlockTextCache& cache = caches[fontKeyOf(font)];
    // Bounded: a few thousand texts per font serve any screen.
    if (cache.advances.size() > 8192 || cache.elided.size() > 8192 || cache.wrapped.size() > 4096)
        cache = {};
    return cache;
}

// `text` cut with an ellipsis to `width`, as QFontMetricsF::elidedText gives it.
QString elidedFor(BlockTextCache& cache, const QFontMetricsF& metrics, const QString& text, double width)
{
    const TextAtWidth key{text, width, 1};
    if (const auto found = cache.elided.constFind(key); found != cache.elided.constEnd())
        return *found;
    return *cache.elided.insert(key, metrics.elidedText(text, Qt::ElideRight, width));
}

// A time text cut to a width: a text that fits is never shaped for the cut.
QString fittedTimeText(const QFont& font, const QFontMetricsF& metrics, const QString& text, double width)
{
    BlockTextCache& cache = textCacheOf(font);
    auto found = cache.advances.constFind(text);
    if (found == cache.advances.constEnd())
        found = cache.advances.insert(text, metrics.horizontalAdvance(text));
    return *found <= width ? text : elidedFor(cache, metrics, text, width);
}

QStringList wrapTitle(const QString& title, double width, int maxLines, const QFont& font)
{
    QStringList lines;
    QTextLayout layout(title, font);
    QTextOption option;
    // Words are never cut in the middle: a word wider than the block ends its line in an ellipsis.
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetricsF metrics(font);
    BlockTextCache& cache = textCacheOf(font);
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // The last line that fits takes the rest of the title, cut with an ellipsis.
            lines << elidedFor(cache, metrics, title.mid(line.textStart()).simplified(), width);
            break;
        }
        const QString text = title.mid(line.textStart(), line.textLength()).trimmed();
        lines << (line.naturalTextWidth() > width ? elidedFor(cache, metrics, text, width) : text);
    }
    layout.endLayout();
    return lines;
}

// One line of text laid out (shaped) once and drawn from then on without shaping it again.
struct ShapedLine {
    QTextLayout layout;
    double width = 0;  // the natural width of the line
    double height = 0; // ascent and descent
};

} // namespace

// From a layout kept per font, scale and text: blocks draw the same titles and time texts over and
// over, and shaping them is most of what drawing a block costs.
void drawTextLine(QPainter& p, const QRectF& rect, const QString& text)
{
    if (text.isEmpty())
        return;
    // What drawText would first rewrite (line breaks, tabs, length variants) or align from the
    // right (a right-to-left painter) it draws itself.
    if (p.layoutDirection() == Qt::RightToLeft)
        return p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    for (const QChar c : text)
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar(0x9c) || c == QChar::LineSeparator)
            return p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    const QFont& font = p.font(); // as the painter resolved it for its device
    QPaintDevice* device = p.device();
    using Key = std::tuple<FontKey, double, int>;
    static std::map<Key, QHash<QString, std::shared_ptr<ShapedLine>>> shaped;
    static QString family;
    if (family != font.family()) {
        family = font.family();
        shaped.clear(); // another theme's type
    }
    QHash<QString, std::shared_ptr<ShapedLine>>& ofFont =
        shaped[Key{fontKeyOf(font), device->devicePixelRatioF(), device->logicalDpiY()}];
    std::shared_ptr<ShapedLine>& line = ofFont[text];
    if (!line) {
        if (ofFont.size() > 1024) {
            ofFont.clear();
            return drawTextLine(p, rect, text);
        }
        line = std::make_shared<ShapedLine>();
        line->layout.setText(text);
        line->layout.setFont(font);
        QTextOption option;
        option.setTextDirection(p.layoutDirection());
        option.setAlignment(Qt::AlignLeft);
        line->layout.setTextOption(option);
        line->layout.setCacheEnabled(true);
        line->layout.beginLayout();
        for (QTextLine l = line->layout.createLine(); l.isValid(); l = line->layout.createLine()) {
            l.setLineWidth(0x01000000);
            l.setPosition(QPointF(0, line->height));
            line->height += l.ascent() + l.descent();
            line->width = std::max(line->width, l.naturalTextWidth());
        }
        line->layout.endLayout();
    }
    const double top = (rect.height() - line->height) / 2;
    const bool clip = !rect.contains(QRectF(rect.x(), rect.y() + top, line->width, line->height));
    if (clip) {
        p.save();
        p.setClipRect(rect, Qt::IntersectClip);
    }
    for (int i = 0; i < line->layout.lineCount(); ++i)
        line->layout.lineAt(i).draw(&p, QPointF(rect.x(), rect.y() + top));
    if (clip)
        p.restore();
}

namespace {

const QStringList& titleLines(BlockTitleLines& cache, const QString& title, double width, double height,
                              const QFont& font)
{
    const QSizeF size(width, height);
    if (size == cache.size)
        return cache.lines;
    cache.size = size;
    const EventBlockStyle& s = eventBlockStyle();
    const int maxLines = std::max(1, int(std::floor(height / (s.fontSize * s.lineHeight))));
    BlockTextCache& texts = textCacheOf(font);
    const TextAtWidth key{title, width, maxLines};
    auto found = texts.wrapped.constFind(key);
    if (found == texts.wrapped.constEnd())
        found = texts.wrapped.insert(key, wrapTitle(title, width, maxLines, font));
    cache.lines = *found;
    return cache.lines;
}

} // namespace

const EventBlockStyle& eventBlockStyle()
{
    static const EventBlockStyle s;
    return s;
}

EventBlockColors eventBlockColors(const EventBlockContent& content, bool hovered, bool focused,
                                  const OvThemeTokens& tokens)
{
    const EventColor& color = content.occurrence.event().color;
    const OvColor accent = eventAccentColor(color, tokens);
    const OvColor base = eventBlockFill(color, tokens);
    const bool stressed = content.selected || hovered;
    EventBlockColors colors{stressed ? blendOver(withAlpha(accent, 0.18 * accent.a), base) : base, std::nullopt, accent};
    if (focused)
        colors.border = gridFocusColor(tokens);
    else if (content.selected)
        colors.border = accent;
    return colors;
}

void paintEventBlock(QPainter& p, QSizeF size, const EventBlockContent& content, const EventBlockColors& colors,
                     const OvThemeTokens& theme, const QWidget* context, BlockTitleLines& lines)
{
    const EventBlockStyle& s = eventBlockStyle();
    const OvThemeTokens* tokens = &theme;
    p.setRenderHint(QPainter::Antialiasing);

    // The shape: radius 4, square on a side where the occurrence continues past the shown days.
    const QRectF box(QPointF(0, 0), size);
    const double rl = content.flatLeft ? 0 : s.radius;
    const double rr = content.flatRight ? 0 : s.radius;
    // The stripe in the accent, the rest in the fill. The texts are elided to the box, so nothing
    // else spills.
    fillEventBlockShape(p, box, rl, rr, colors);

    // Texts: 12 px in the primary text colour, the title semibold, the time regular. A block too
    // low for a 12-px line (a 15-minute event is 10 px) writes its one line smaller instead of
    // cutting the letters; one too low for the time and a title line writes both on one line.
    const double lineHeight = s.fontSize * s.lineHeight;
    const bool hasTime = content.timeText && !content.timeText->isEmpty();
    const bool oneLine = content.compact || (hasTime && box.height() - 2 * s.paddingY < 2 * lineHeight);
    const double fontSize = oneLine ? std::clamp(box.height() - 1, 8.0, s.fontSize) : s.fontSize;
    const OvTextStyle titleStyle = textStyle(context, fontSize, tokens->textPrimary, 600);
    const OvTextStyle timeStyle = textStyle(context, fontSize, tokens->textPrimary, 400);
    const double left = box.left() + s.stripeWidth + s.paddingX;
    const double width = std::max(0.0, box.right() - s.paddingX - left);
    if (width < 6)
        return drawBorder(p, box, colors, rl, rr); // no room for a letter
    p.setPen(tokens->textPrimary.toQColor());
    const QString& title = content.occurrence.event().title;
    if (oneLine) {
        const QFontMetricsF timeMetrics(timeStyle.font);
        const QFontMetricsF titleMetrics(titleStyle.font);
        const double rowHeight = std::min(box.height(), fontSize * s.lineHeight);
        const double top = content.compact ? box.top() + (box.height() - rowHeight) / 2 : box.top() + s.paddingY;
        double x = left;
        if (hasTime) {
            const QString time = fittedTimeText(timeStyle.font, timeMetrics, *content.timeText + u' ', width);
            p.setFont(timeStyle.font);
            drawTextLine(p, QRectF(x, top, width, rowHeight), time);
            x += timeMetrics.horizontalAdvance(time);
        }
        const double rest = left + width - x;
        if (rest > 0) {
            p.setFont(titleStyle.font);
            drawTextLine(p, QRectF(x, top, rest, rowHeight), elidedFor(textCacheOf(titleStyle.font), titleMetrics, title, rest));
        }
    } else {
        double y = box.top() + s.paddingY;
        const double bottom = box.bottom() - s.paddingY;
        if (hasTime) {
            const QFontMetricsF timeMetrics(timeStyle.font);
            p.setFont(timeStyle.font);
            drawTextLine(p, QRectF(left, y, width, lineHeight),
                         fittedTimeText(timeStyle.font, timeMetrics, *content.timeText, width));
            y += lineHeight;
        }
        p.setFont(titleStyle.font);
        // Only whole lines: the last one that fits ends in an ellipsis.
        for (const QString& line : titleLines(lines, title, width, std::max(lineHeight, bottom - y), titleStyle.font)) {
            if (y + lineHeight > bottom + 0.5 && y > box.top() + s.paddingY)
                break;
            drawTextLine(p, QRectF(left, y, width, lineHeight), line);
            y += lineHeight;
        }
    }
    drawBorder(p, box, colors, rl, rr);
}

namespace {

// The recycled pixmaps with their sizes, about oldest first (one taken leaves its place to the
// newest); at most a few megabytes of them.
struct SparePixmaps {
    static constexpr qint64 kBudget = 8ll << 20;
    std::deque<std::pair<QSize, QPixmap>> pixmaps;
    qint64 bytes = 0;
    static qint64 costOf(QSize size) { return qint64(size.width()) * size.height() * 4; }
};

SparePixmaps& sparePixmaps()
{
    static SparePixmaps spares;
    return spares;
}

} // namespace

void recycleBlockPixmap(QPixmap&& pixmap)
{
    // A pixmap still shared (painted from elsewhere) is not ours to draw into.
    if (pixmap.isNull() || !pixmap.isDetached() || SparePixmaps::costOf(pixmap.size()) > SparePixmaps::kBudget / 8)
        return;
    SparePixmaps& spares = sparePixmaps();
    const QSize size = pixmap.size();
    spares.pixmaps.emplace_back(size, std::move(pixmap));
    spares.bytes += SparePixmaps::costOf(size);
    while (spares.bytes > SparePixmaps::kBudget && !spares.pixmaps.empty()) {
        spares.bytes -= SparePixmaps::costOf(spares.pixmaps.front().first);
        spares.pixmaps.pop_front();
    }
}

QPixmap takeBlockPixmap(QSize pixels)
{
    SparePixmaps& spares = sparePixmaps();
    // The newest of the size: the one most likely still in the caches.
    for (auto it = spares.pixmaps.rbegin(); it != spares.pixmaps.rend(); ++it) {
        if (it->first != pixels)
            continue;
        QPixmap pixmap = std::move(it->second);
        std::swap(*it, spares.pixmaps.back());
        spares.pixmaps.pop_back();
        spares.bytes -= SparePixmaps::costOf(pixels);
        return pixmap;
    }
    return QPixmap(pixels);
}

bool BlockImage::refresh(QSize size, double dpr, const EventBlockContent& content, bool isHovered, bool isFocused,
                         const std::shared_ptr<const OvThemeTokens>& theme, const QWidget* context,
                         BlockTitleLines& lines)
{
    const QSize pixels = (QSizeF(size) * dpr).toSize();
    if (valid && tokens == theme && pixmap.size() == pixels && pixmap.devicePixelRatio() == dpr
        && hovered == isHovered && focused == isFocused)
        return false;
    if (pixmap.size() != pixels)
        recycleBlockPixmap(std::exchange(pixmap, takeBlockPixmap(pixels)));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paintEventBlock(p, size, content, eventBlockColors(content, isHovered, isFocused, *theme), *theme, context, lines);
    tokens = theme;
    hovered = isHovered;
    focused = isFocused;
    valid = true;
    return true;
}

} // namespace orvanta
