/*
 * Paints soft shadows of rounded boxes from a cache of ready pixmaps. On a miss, renderShadow
 * fills the shape into an alpha mask, blurs it with three box passes in each direction and tints
 * it; paintShadow then places the pixmap relative to the box. The cache key holds all that shapes
 * the pixels but not the offset, which only moves the result, so shadows that differ just in
 * offset share an entry. The cache is a static without a lock.
 */
#include "design/theme/ov_shadow.h"

#include <QCache>
#include <array>
#include <limits>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace orvanta {
namespace {

// Box widths whose three passes approximate a Gaussian of `sigma` (in device pixels).
std::array<int, 3> boxesForGauss(double sigma)
{
    // The width at which three equal boxes have the variance of the Gaussian. Sigma 4 gives 8.06,
    // so lower is 7, upper 9 and m rounds 1.5 to 2: the boxes are 7, 7 and 9.
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    // Only an odd box has a centre pixel; an even one would shift the shadow by half a pixel.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = std::round((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4.0 * lower - 4));
    std::array<int, 3> sizes{};
    for (int i = 0; i < 3; ++i)
        sizes[i] = i < m ? lower : upper;
    return sizes;
}

// One running-sum box blur of radius r along rows (horizontal) or columns, on 8-bit alpha.
void boxBlur(QImage& image, int r, bool horizontal)
{
    if (r <= 0)
        return;
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    // Results overwrite the image in place, so the sums must read from a copy of the untouched
    // line.
    std::vector<int> line(length);
    const double scale = 1.0 / (2 * r + 1);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> uchar& {
            return horizontal ? image.scanLine(l)[i] : image.scanLine(i)[l];
        };
        for (int i = 0; i < length; ++i)
            line[i] = at(i);
        // The window around pixel 0. Pixels outside the image count as 0 while the divisor stays
        // the full width, so the alpha fades at the borders.
        int sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += (i >= 0 && i < length) ? line[i] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = uchar(qBound(0, int(std::lround(sum * scale)), 255));
            // Slides the window by one pixel, which keeps the cost per pixel the same for every
            // radius. With r = 1, moving on from pixel 4 drops 3 and adds 6.
            const int out = i - r;
            const int in = i + r + 1;
            if (out >= 0)
                sum -= line[out];
            if (in < length)
                sum += line[in];
        }
    }
}

QPixmap renderShadow(QSizeF box, double radius, const OvShadow& shadow, double dpr, double& pad)
{
    const double sigma = shadow.blur / 2.0;
    // Three sigma on each side hold nearly all of a Gaussian, so the blur is not cut off visibly.
    // Blur 12 with spread 2 gives 18 + 2 + 1 = 21.
    pad = std::ceil(sigma * 3 + std::max(0.0, shadow.spread)) + 1;
    // A negative spread larger than half the box would otherwise give a negative size.
    const QSizeF shape(std::max(0.0, box.width() + 2 * shadow.spread), std::max(0.0, box.height() + 2 * shadow.spread));
    const QSize device(int(std::ceil((shape.width() + 2 * pad) * dpr)), int(std::ceil((shape.height() + 2 * pad) * dpr)));
    QImage alpha(device, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        QPainterPath path;
        const double r = std::max(0.0, radius + shadow.spread);
        path.addRoundedRect(QRectF(QPointF(pad, pad), shape), r, r);
        p.fillPath(path, Qt::black);
    }
    if (sigma > 0) {
        // The mask is in device pixels, so sigma is scaled to match. An odd size of 7 means radius
        // 3.
        for (int size : boxesForGauss(sigma * dpr)) {
            boxBlur(alpha, (size - 1) / 2, true);
            boxBlur(alpha, (size - 1) / 2, false);
        }
    }
    QImage coloured(device, QImage::Format_ARGB32_Premultiplied);
    coloured.fill(Qt::transparent);
    {
        QPainter p(&coloured);
        p.drawImage(0, 0, alpha);
        // SourceIn multiplies the fill by the mask's alpha, so the colour's own alpha carries
        // through as well.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(coloured.rect(), shadow.color.toQColor());
    }
    QPixmap pixmap = QPixmap::fromImage(coloured);
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

struct CachedShadow {
    QPixmap pixmap;
    double pad = 0;
};

QCache<QString, CachedShadow>& cache()
{
    // The limit is in bytes, matching the cost of four bytes per pixel given on insertion.
    static QCache<QString, CachedShadow> shadows(64 * 1024 * 1024);
    return shadows;
}

} // namespace

double shadowExtent(const OvShadow& shadow)
{
    if (shadow.color.a <= 0)
        return 0;
    // Blur times 1.5 is three sigma. The larger offset is added on every side, so the result is
    // one margin that fits all four.
    return std::ceil(shadow.blur * 1.5 + std::max(0.0, shadow.spread) + std::max(std::abs(shadow.dx), std::abs(shadow.dy)));
}

double shadowExtent(const std::vector<OvShadow>& shadows)
{
    // The shadows surround the same box, so the widest one decides and they do not add up.
    double extent = 0;
    for (const OvShadow& s : shadows)
        extent = std::max(extent, shadowExtent(s));
    return extent;
}

void paintShadow(QPainter& painter, const QRectF& box, double radius, const OvShadow& shadow)
{
    if (shadow.color.a <= 0 || box.isEmpty())
        return;
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QString key = QStringLiteral("%1x%2 r%3 b%4 s%5 c%6 d%7")
                            .arg(box.width())
                            .arg(box.height())
                            .arg(radius)
                            .arg(shadow.blur)
                            .arg(shadow.spread)
                            .arg(shadow.color.toArgb32())
                            .arg(dpr);
    CachedShadow* cached = cache().object(key);
    if (!cached) {
        auto* fresh = new CachedShadow;
        fresh->pixmap = renderShadow(box.size(), radius, shadow, dpr, fresh->pad);
        const qint64 cost = qint64(fresh->pixmap.width()) * fresh->pixmap.height() * 4;
        cache().insert(key, fresh, int(std::min<qint64>(cost, std::numeric_limits<int>::max())));
        // insert() takes ownership and deletes an entry that costs more than the whole cache, so
        // fresh must not be used after it. Such a shadow is not drawn.
        cached = cache().object(key);
        if (!cached)
            return;
    }
    // The shape starts pad inside the pixmap and spread outside the box. With left 100, spread 2,
    // pad 21 and no offset, the pixmap goes to 77 and the shape begins at 98.
    const QPointF at(box.left() + shadow.dx - shadow.spread - cached->pad, box.top() + shadow.dy - shadow.spread - cached->pad);
    painter.drawPixmap(at, cached->pixmap);
}

void paintShadows(QPainter& painter, const QRectF& box, double radius, const std::vector<OvShadow>& shadows)
{
    for (const OvShadow& shadow : shadows)
        paintShadow(painter, box, radius, shadow);
}

// Elevation 8 gives an offset of 4 and a blur of 12 for the first shadow, and 1 and 4 for the
// second.
std::vector<OvShadow> elevationShadows(const OvColor& color, double elevation)
{
    if (color.a <= 0 || elevation <= 0)
        return {};
    // A key light from above casts most of the shade below the box; the ambient part rings it.
    return {
        {withAlpha(color, color.a * 0.55), 0, elevation * 0.5, elevation * 1.5, 0},
        {withAlpha(color, color.a * 0.35), 0, elevation * 0.125, elevation * 0.5, 0},
    };
}

} // namespace orvanta
