/*
 * Turns an icon value into a tinted drawing on screen. One compile-time table, indexed by the
 * enum, supplies names and files; the lookup maps by name and by asset path are built from it on
 * first use. A picture starts untinted in iconAssetPicture, gets its size, colour and final
 * drawing in tintedIconPicture, and reaches the screen through paint, which renders the SVG into
 * an image, reused from a cache in raster mode. Renderers, cached images and the miss counter are
 * static state without locks, so painting belongs on one thread.
 */
#include "design/icons/ov_icons.h"

#include "design/theme/ov_log.h"
#include "design/theme/ov_theme_tokens.h"

#include <QCache>
#include <QFile>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <memory>

namespace orvanta {
namespace {

struct IconInfo {
    const char* name;
    const char* fileName;
    bool hasSmallVariant;
};

constexpr IconInfo kIcons[] = {
#define OV_ICON_INFO(name, file, small) {#name, file, small},
    OV_ICONS_LIST(OV_ICON_INFO)
#undef OV_ICON_INFO
};
// The enum and this table expand the same list, so the cast in info() gives a valid index. This
// check ties the list to the hand-written count that allIcons() loops over.
static_assert(std::size(kIcons) == ovIconCount);

const IconInfo& info(OvIcons icon)
{
    return kIcons[static_cast<int>(icon)];
}

const QString kRegularFolder = QStringLiteral("assets/icons/");
const QString kSmallFolder = QStringLiteral("assets/icons16/");

// Parsed drawings, shared by every picture of the same asset.
QSvgRenderer* rendererFor(const QString& resource)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    auto it = renderers.find(resource);
    if (it == renderers.end()) {
        auto renderer = std::make_shared<QSvgRenderer>(resource);
        // Invalid renderers are stored too, so a bad resource is parsed and logged once. Entries
        // are not removed, which keeps the returned raw pointer valid.
        if (!renderer->isValid())
            qCWarning(lcDesign).noquote() << "Ícone inválido ou ausente:" << resource;
        it = renderers.insert(resource, std::move(renderer));
    }
    return it->get();
}

QCache<QString, QImage>& rasterCache()
{
    // Cost in kibibytes: about 16 MiB of icon images.
    static QCache<QString, QImage> cache(16 * 1024);
    return cache;
}

int& cacheMisses()
{
    static int misses = 0;
    return misses;
}

// The drawing rendered "contain" into an image of `pixels`, tinted when a colour is given.
QImage renderTinted(QSvgRenderer* renderer, QSize pixels, const std::optional<OvColor>& color)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // A broken drawing yields a transparent image, which raster mode then caches like any other.
    if (!renderer->isValid() || pixels.isEmpty())
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QSizeF drawing = renderer->viewBoxF().size();
    if (drawing.isEmpty())
        drawing = renderer->defaultSize();
    // Scaled, then centred: a 24x12 drawing in 48x48 pixels becomes 48x24 with 12 empty rows above
    // and below.
    const QSizeF fitted = drawing.scaled(QSizeF(pixels), Qt::KeepAspectRatio);
    const QRectF target((pixels.width() - fitted.width()) / 2.0, (pixels.height() - fitted.height()) / 2.0,
                        fitted.width(), fitted.height());
    renderer->render(&p, target);
    if (color) {
        // Source-in: keep the drawing's coverage, replace its colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color->toQColor());
    }
    return image;
}

} // namespace

const std::array<OvIcons, ovIconCount>& allIcons()
{
    static const std::array<OvIcons, ovIconCount> icons = [] {
        std::array<OvIcons, ovIconCount> a{};
        for (int i = 0; i < ovIconCount; ++i)
            a[i] = static_cast<OvIcons>(i);
        return a;
    }();
    return icons;
}

QString enumName(OvIcons icon)
{
    QString name = QString::fromLatin1(info(icon).name);
    // An enumerator spelled with a trailing underscore, such as delete_, is reported as delete;
    // iconByName() expects that shortened form.
    if (name.endsWith(u'_'))
        name.chop(1);
    return name;
}

std::optional<OvIcons> iconByName(QStringView name)
{
    static const QHash<QString, OvIcons> byName = [] {
        QHash<QString, OvIcons> h;
        for (OvIcons icon : allIcons())
            h.insert(enumName(icon), icon);
        return h;
    }();
    const auto it = byName.constFind(name.toString());
    if (it == byName.cend())
        return std::nullopt;
    return *it;
}

QString fileName(OvIcons icon)
{
    return QString::fromLatin1(info(icon).fileName);
}

bool hasSmallVariant(OvIcons icon)
{
    return info(icon).hasSmallVariant;
}

OvAssetSource regularIconAsset(OvIcons icon)
{
    return {kRegularFolder + fileName(icon), draskelPackage()};
}

OvAssetSource smallIconAsset(OvIcons icon)
{
    return {kSmallFolder + fileName(icon), draskelPackage()};
}

QString resourcePath(const OvAssetSource& source)
{
    return QStringLiteral(":/%1/%2").arg(source.package, source.path);
}

const QHash<QString, OvIcons>& iconByAsset()
{
    static const QHash<QString, OvIcons> map = [] {
        QHash<QString, OvIcons> m;
        // In declaration order, so a file shared by two values maps to the later one.
        for (OvIcons icon : allIcons()) {
            m.insert(regularIconAsset(icon).path, icon);
            if (hasSmallVariant(icon))
                m.insert(smallIconAsset(icon).path, icon);
        }
        return m;
    }();
    return map;
}

OvAssetSource iconAssetForSize(const OvAssetSource& source, bool use16pxIcons, std::optional<double> size)
{
    if (!use16pxIcons || !size)
        return source;
    // The map is keyed by path alone, so an identical path from another package has to be turned
    // away before the lookup.
    if (source.package != draskelPackage())
        return source;
    const auto it = iconByAsset().constFind(source.path);
    if (it == iconByAsset().cend() || !hasSmallVariant(*it))
        return source;
    // Works both ways: at 16 a regular source becomes the 16-px one, at 16.5 a 16-px source goes
    // back to the regular one. NaN counts as large.
    const bool small = !std::isnan(*size) && *size <= 16.0;
    const QString target = (small ? kSmallFolder : kRegularFolder) + fileName(*it);
    if (target == source.path)
        return source;
    return {target, source.package};
}

void OvIconPicture::paint(QPainter& painter, const QRectF& box) const
{
    const double w = width.value_or(box.width());
    const double h = height.value_or(box.height());
    // Negated comparisons reject NaN along with zero and negative sizes.
    if (!(w > 0) || !(h > 0))
        return;
    const QRectF target(box.x() + (box.width() - w) / 2.0, box.y() + (box.height() - h) / 2.0, w, h);

    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform& t = painter.worldTransform();
    // The square root of the determinant is the transform's mean scale. A box 16 wide at pixel
    // ratio 1.5 renders 24 pixels; shrinking is floored at 1, so zooming out adds no new cache
    // sizes.
    const qreal scale = dpr * std::max<qreal>(1.0, std::sqrt(std::abs(t.determinant())));
    const QSize pixels(std::max(1, int(std::ceil(w * scale))), std::max(1, int(std::ceil(h * scale))));
    const QString resource = resourcePath(source);

    QImage image;
    if (rendering == OvIconRendering::raster) {
        // The last field separates an untinted image from one tinted with fully transparent black,
        // since both write the colour as 00000000.
        const QString key = QStringLiteral("%1|%2x%3|%4|%5")
                                .arg(resource)
                                .arg(pixels.width())
                                .arg(pixels.height())
                                .arg(color ? color->toArgb32() : 0u, 8, 16, QLatin1Char('0'))
                                .arg(color ? 1 : 0);
        if (const QImage* cached = rasterCache().object(key)) {
            image = *cached;
        } else {
            ++cacheMisses();
            image = renderTinted(rendererFor(resource), pixels, color);
            // The cache owns the copy and may drop it at once if its cost exceeds the limit, so
            // drawing uses the local image. Cost is in KiB, at least 1: 32x32 pixels take 4096
            // bytes and cost 4.
            rasterCache().insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
        }
    } else {
        image = renderTinted(rendererFor(resource), pixels, color);
    }
    painter.save();
    painter.setClipRect(target, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

bool OvIconPicture::isValid() const
{
    return rendererFor(resourcePath(source))->isValid();
}

OvIconPicture iconAssetPicture(OvIcons icon)
{
    OvIconPicture picture;
    picture.source = regularIconAsset(icon);
    return picture;
}

OvColor iconColorOf(const QWidget* context)
{
    return OvThemeTokens::of(context)->icon;
}

OvIconPicture tintedIconPicture(const OvIconPicture& picture, const OvColor& color, std::optional<double> width,
                                std::optional<double> height, bool use16pxIcons, OvIconRendering rendering,
                                std::optional<double> size)
{
    std::optional<double> decisive = size;
    // The longer side decides, so 12x20 counts as 20 and gets the regular drawing. With neither
    // side given the size stays empty and the source is left as it is. NaN is handled apart
    // because the result of std::max would depend on argument order.
    if (!decisive) {
        if (!height)
            decisive = width;
        else if (!width)
            decisive = height;
        else if (std::isnan(*width) || std::isnan(*height))
            decisive = std::nan("");
        else
            decisive = std::max(*width, *height);
    }
    OvIconPicture result = picture;
    result.source = iconAssetForSize(picture.source, use16pxIcons, decisive);
    result.width = width;
    result.height = height;
    result.color = color;
    result.rendering = rendering;
    return result;
}

OvIconPicture iconPicture(const QWidget* context, OvIcons icon)
{
    const OvScope scope = OvScope::of(context);
    return tintedIconPicture(iconAssetPicture(icon), iconColorOf(context), std::nullopt, std::nullopt,
                             scope.use16pxIcons, scope.iconRendering);
}

QString iconSetLicenceText()
{
    QFile file(QStringLiteral(":/draskel/assets/icons/LICENSE-tabler.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

int iconRasterCacheMisses()
{
    return cacheMisses();
}

void clearIconRasterCache()
{
    // Drops the images alone; parsed renderers and the miss count stay, so measure misses as a
    // difference.
    rasterCache().clear();
}

} // namespace orvanta
