#pragma once
// Soft shadows under rounded boxes (dialogs, popovers, menus, toast cards, tool tips): a blurred
// copy of the box's shape, drawn once per size, colour and pixel ratio and then reused.
#include "design/theme/ov_theme_data.h"

#include <QRectF>
#include <vector>

class QPainter;

namespace orvanta {

// How far a shadow reaches beyond its box on each side (for the margins of the widget that
// draws it).
double shadowExtent(const OvShadow& shadow);
double shadowExtent(const std::vector<OvShadow>& shadows);

// Draws `shadow` (offset, blur as the standard deviation times two, spread) of a box of corner
// radius `radius`; a shadow with a transparent colour draws nothing.
void paintShadow(QPainter& painter, const QRectF& box, double radius, const OvShadow& shadow);
void paintShadows(QPainter& painter, const QRectF& box, double radius, const std::vector<OvShadow>& shadows);

// The shadows of a surface raised to `elevation` with `color` (a dialog 12, a menu or popover 8):
// a key shadow below the box and a softer ambient one around it.
std::vector<OvShadow> elevationShadows(const OvColor& color, double elevation);

} // namespace orvanta
