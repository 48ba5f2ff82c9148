#pragma once
// The named icon set of the interface, where each drawing is found, the choice between the
// regular and the 16-px drawing, tinting and the two ways of rendering.
#include "design/theme/ov_color.h"
#include "design/icons/ov_icons_list.h"
#include "design/theme/ov_scope.h"

#include <QHash>
#include <QString>
#include <array>
#include <optional>

class QPainter;
class QRectF;
class QWidget;

namespace orvanta {

enum class OvIcons {
#ifndef Q_MOC_RUN // moc cannot expand the list
#define OV_ICON_ENUM(name, file, small) name,
    OV_ICONS_LIST(OV_ICON_ENUM)
#undef OV_ICON_ENUM
#endif
};

inline constexpr int ovIconCount = 412;

// Every value in declaration order.
const std::array<OvIcons, ovIconCount>& allIcons();

QString enumName(OvIcons icon);
std::optional<OvIcons> iconByName(QStringView name);
// The drawing's file name ("access_key.svg").
QString fileName(OvIcons icon);
// Whether a 16-px drawing with the same file name exists.
bool hasSmallVariant(OvIcons icon);

// An asset inside a package's assets ("assets/icons/x.svg" in "draskel").
struct OvAssetSource {
    QString path;
    QString package;

    bool operator==(const OvAssetSource&) const = default;
};

// The component package whose assets hold the icons and fonts.
inline QString draskelPackage() { return QStringLiteral("draskel"); }

// "assets/icons/" + file name, and "assets/icons16/" + file name.
OvAssetSource regularIconAsset(OvIcons icon);
OvAssetSource smallIconAsset(OvIcons icon);
// The Qt resource path of an asset (":/draskel/assets/icons/x.svg").
QString resourcePath(const OvAssetSource& source);

// Asset path -> value, for the regular and the 16-px drawings; built once.
const QHash<QString, OvIcons>& iconByAsset();

// The drawing to use for `source` at `size` when 16-px drawings are allowed: the 16-px one
// up to 16 px, the regular one above (or for a size that is not a number). Assets of other
// packages and paths that name no icon are returned unchanged.
OvAssetSource iconAssetForSize(const OvAssetSource& source, bool use16pxIcons, std::optional<double> size);

// A vector picture of an icon drawing: fit "contain", centred, clipped to its box; with a
// colour it is tinted (every drawn pixel takes the colour, keeping the drawing's coverage).
struct OvIconPicture {
    OvAssetSource source;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<OvColor> color;
    OvIconRendering rendering = OvIconRendering::vector;

    bool operator==(const OvIconPicture&) const = default;

    // Draws into `box` (its own width and height, when given, centred inside `box`).
    // Raster rendering rasterises once per size, colour and pixel ratio and reuses the image;
    // vector rendering draws from the drawing's commands on every call.
    void paint(QPainter& painter, const QRectF& box) const;
    // Whether the drawing can be read and parsed.
    bool isValid() const;
};

OvIconPicture iconAssetPicture(OvIcons icon);
// The `icon` role of the widget's token set.
OvColor iconColorOf(const QWidget* context);
OvIconPicture tintedIconPicture(const OvIconPicture& picture, const OvColor& color, std::optional<double> width,
                                std::optional<double> height, bool use16pxIcons, OvIconRendering rendering,
                                std::optional<double> size = std::nullopt);
// The icon tinted in the context's icon colour with the scope's settings; no size, so always
// the regular drawing.
OvIconPicture iconPicture(const QWidget* context, OvIcons icon);

// The licence of the icon drawings (for the licence page).
QString iconSetLicenceText();

// How many times the raster cache had to draw an image (for tests and benchmarks).
int iconRasterCacheMisses();
void clearIconRasterCache();

} // namespace orvanta
