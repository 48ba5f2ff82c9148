/*
 * Draws a calendar icon with the day of the month and delivers it to the host or to files. The
 * glyph is built as path text: two digit outlines are shifted and scaled onto the panels of a
 * fixed frame, and that text either goes into an SVG document or is parsed into a painter path and
 * encoded as PNG. DockIconUpdater redraws when the clock's day notifier fires; its updates run one
 * at a time, render on a worker thread and remember a day only once the sink has taken the icon.
 * Its coroutines may outlive it, so they share an alive flag with it.
 */
#include "app/host/dock_icon.h"

#include "app/clock/clock_service.h"
#include "app/host/host_channel_clients.h"
#include "engine/method_channel.h"
#include "l10n/localizations.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <cmath>
#include <numbers>

namespace orvanta {

namespace {

Q_LOGGING_CATEGORY(lcDock, "orvanta.app.dock")

constexpr const char* dockChannelName = "orvanta/dock";

// Where a digit's halves end and begin, and where the sheet's panels are.
constexpr double digitUpperEnd = 500;
// The digits' gap (500 to 524) and the panels' gap (519 to 543) are both 24 high. Each half is
// scaled from its own edge of the gap, because scaling the digit as one piece would shrink the gap
// to 19.2.
constexpr double digitLowerStart = 524;
constexpr double panelUpperEnd = 519;
constexpr double panelLowerStart = 543;
constexpr double digitScale = 0.8;
// Horizontal scaling is around the middle of the 1024-wide drawing, so the pair of digits stays
// centred.
constexpr double digitCentre = 512;
// A digit's cell spans x 226 to 488, so the units digit spans 536 to 798 and the pair is centred
// on (226 + 798) / 2 = 512.
constexpr double unitsShift = 310;

// The transform of the foreground group of the document.
constexpr double foregroundDx = 81.1209;
constexpr double foregroundDy = 95.4275;
// dockIconSvgWith repeats these three numbers as text, so both places must change together. They
// bring the frame's middle (512, 495) to about (512, 512).
constexpr double foregroundScale = 0.8416;

double readNumber(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw DockPathFormatError("Invalid double");
    return value;
}

struct Point {
    double x;
    double y;
};

Point readPoint(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    // Exactly one comma is required: "1,2,3" is refused as well as "1".
    if (parts.size() != 2)
        throw DockPathFormatError("Invalid double");
    return {readNumber(parts[0]), readNumber(parts[1])};
}

[[noreturn]] void unknownToken(const QString& token)
{
    throw DockPathFormatError(("Token de caminho desconhecido: \"" + token + "\"").toStdString());
}

QStringList pathTokens(const QString& outline)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    return outline.split(whitespace, Qt::SkipEmptyParts);
}

// Walks the tokens of a digit outline, letting `point` rewrite every point ("M", "L" and arc
// end points, with the command letter kept) and `radii` rewrite every arc's radii; every other
// token is copied as it is.
QString rewriteOutline(const QString& outline, const std::function<QString(const QString&)>& point,
                       const std::function<QString(const QString&)>& radii)
{
    const QStringList tokens = pathTokens(outline);
    QStringList out;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString& token = tokens[i];
        if (token == QLatin1String("Z")) {
            out << token;
        } else if ((token.startsWith(QLatin1Char('M')) || token.startsWith(QLatin1Char('L'))) && token.size() > 1) {
            // The callback gets the coordinates without the letter: for "M226,500" it sees
            // "226,500".
            out << token.left(1) + point(token.mid(1));
        } else if (token.startsWith(QLatin1Char('A')) && token.size() > 1) {
            // An arc takes five tokens, as in "A131,131 0 0 1 488,413": radii glued to the letter,
            // rotation, two flags and the end point. A truncated arc is refused before its tokens
            // are read.
            if (i + 4 >= tokens.size())
                unknownToken(token);
            out << QStringLiteral("A") + radii(token.mid(1)) << tokens[i + 1] << tokens[i + 2] << tokens[i + 3]
                << point(tokens[i + 4]);
            // Together with the loop's own increment this steps over all five tokens.
            i += 4;
        } else {
            unknownToken(token);
        }
    }
    return out.join(QLatin1Char(' '));
}

// Every point of a subpath (radii are not points).
std::vector<Point> outlinePoints(const QString& subpath)
{
    std::vector<Point> points;
    // Used here only to walk the path: the callback collects the points and the rewritten text is
    // dropped.
    rewriteOutline(
        subpath,
        [&](const QString& text) {
            points.push_back(readPoint(text));
            return text;
        },
        [](const QString& text) { return text; });
    return points;
}

// --- drawing ------------------------------------------------------------------------------

// Appends an SVG elliptical arc (endpoint form) to `path` as cubic Bézier segments.
void appendArc(QPainterPath& path, double rx, double ry, double rotationDeg, bool largeArc, bool sweep, double x,
               double y)
{
    const QPointF from = path.currentPosition();
    // With equal end points no single ellipse is determined, and SVG leaves such an arc out. It
    // also keeps the divisor below from being zero.
    if (from == QPointF(x, y))
        return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    // SVG treats an arc with a zero radius as a straight line; going on would divide by zero.
    if (rx == 0 || ry == 0) {
        path.lineTo(x, y);
        return;
    }
    const double phi = rotationDeg * std::numbers::pi / 180;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    // Half the chord, turned by phi into the ellipse's own axes, where the centre is easier to
    // find.
    const double dx = (from.x() - x) / 2;
    const double dy = (from.y() - y) / 2;
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;
    // Radii too small to reach the end point are scaled up, as SVG renderers do.
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        // Both radii grow by the same factor, which keeps the ellipse's shape and makes it just
        // reach the end point.
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // After the scaling above the true value is 0, and rounding may bring it slightly below; the
    // max keeps the square root from giving NaN.
    double factor = std::sqrt(std::max(0.0, num / den));
    // Two ellipses pass through both end points, and the two flags choose between their centres:
    // equal flags take the negative root.
    if (largeArc == sweep)
        factor = -factor;
    const double cx1 = factor * rx * y1 / ry;
    const double cy1 = -factor * ry * x1 / rx;
    const double cx = cosPhi * cx1 - sinPhi * cy1 + (from.x() + x) / 2;
    const double cy = sinPhi * cx1 + cosPhi * cy1 + (from.y() + y) / 2;
    const auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double theta1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    // atan2 gives an angle between -180 and 180 degrees, so the direction asked for may need a
    // full turn added or taken off: -90 degrees with sweep set becomes 270.
    if (!sweep && delta > 0)
        delta -= 2 * std::numbers::pi;
    else if (sweep && delta < 0)
        delta += 2 * std::numbers::pi;

    // One cubic covers at most a quarter turn, where it follows an ellipse closely: 270 degrees
    // gives three segments.
    const int segments = int(std::ceil(std::abs(delta) / (std::numbers::pi / 2)));
    const double step = delta / segments;
    // Length of the control handles on a unit circle; for a quarter turn it is 4/3 * tan(22.5
    // degrees), about 0.552.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    // Takes a point of the unit circle, moved by `scale` along the direction (dtx, dty), to the
    // real ellipse: radii first, then rotation, then centre.
    const auto onEllipse = [&](double t, double scale, double dtx, double dty) {
        const double ex = rx * (std::cos(t) + scale * dtx);
        const double ey = ry * (std::sin(t) + scale * dty);
        return QPointF(cosPhi * ex - sinPhi * ey + cx, sinPhi * ex + cosPhi * ey + cy);
    };
    double t = theta1;
    for (int i = 0; i < segments; ++i) {
        const double t2 = t + step;
        const QPointF c1 = onEllipse(t, k, -std::sin(t), std::cos(t));
        // The second handle points back from the segment's end, hence the negative k.
        const QPointF c2 = onEllipse(t2, -k, -std::sin(t2), std::cos(t2));
        // The last segment ends on the given point itself, so rounding cannot leave a small step
        // before the next command.
        const QPointF end = i == segments - 1 ? QPointF(x, y) : onEllipse(t2, 0, 0, 0);
        path.cubicTo(c1, c2, end);
        t = t2;
    }
}

// The absolute M, L, A and Z commands of the icon's paths, numbers separated by white space
// or commas, turned into a painter path.
QPainterPath painterPathOf(const QString& d)
{
    // Commas separate here too, unlike in rewriteOutline, so "L226,413" arrives as "L226" and
    // "413" and ends as three tokens.
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    QStringList tokens;
    for (const QString& piece : d.split(separators, Qt::SkipEmptyParts)) {
        // A command letter may be glued to its first number ("M924.0", "L226,413").
        if (piece.front().isLetter() && piece.size() > 1) {
            tokens << piece.left(1) << piece.mid(1);
        } else {
            tokens << piece;
        }
    }
    QPainterPath path;
    qsizetype i = 0;
    const auto number = [&]() {
        // A command cut short at the end of the text fails here and does not read past the list.
        if (i >= tokens.size())
            throw DockPathFormatError("Invalid double");
        return readNumber(tokens[i++]);
    };
    while (i < tokens.size()) {
        const QString command = tokens[i++];
        if (command == QLatin1String("M")) {
            // x is read in a statement of its own because C++ leaves the order in which arguments
            // are evaluated open; moveTo(number(), number()) could swap the coordinates.
            const double x = number();
            path.moveTo(x, number());
        } else if (command == QLatin1String("L")) {
            const double x = number();
            path.lineTo(x, number());
        } else if (command == QLatin1String("A")) {
            const double rx = number();
            const double ry = number();
            const double rotation = number();
            const bool large = number() != 0;
            const bool sweep = number() != 0;
            const double x = number();
            appendArc(path, rx, ry, rotation, large, sweep, x, number());
        } else if (command == QLatin1String("Z")) {
            path.closeSubpath();
        } else {
            // Every command needs its letter: a second pair of numbers after one "L" ends up here,
            // although SVG itself would allow it.
            unknownToken(command);
        }
    }
    return path;
}

} // namespace

QString formatPathNumber(double value)
{
    const double rounded = std::round(value * 10) / 10; // std::round rounds half away from zero
    // Whole numbers are written without a decimal, so 226.0 gives "226" while 283.2 stays "283.2".
    // The integer conversion also turns a negative zero into "0".
    if (rounded == std::floor(rounded))
        return QString::number(qint64(rounded));
    return QString::number(rounded, 'f', 1);
}

// A rounded square in 360 straight steps, one per degree, built once. With the exponent 2/5 the
// points satisfy |x/412|^5 + |y/412|^5 = 1 around (512, 512): 0 degrees gives "M924.0 512.0", and
// 45 degrees gives 870.7 for both coordinates.
const QString& dockIconBackgroundPath()
{
    static const QString path = [] {
        const auto signedPower = [](double v) {
            // The power is taken of the absolute value and the sign put back after, as pow gives
            // NaN for a negative base with a fractional exponent.
            const double magnitude = std::pow(std::abs(v), 2.0 / 5.0);
            return v > 0 ? magnitude : v < 0 ? -magnitude : 0.0;
        };
        QString text;
        for (int k = 0; k < 360; ++k) {
            const double angle = k * std::numbers::pi / 180;
            const double x = 512 + 412 * signedPower(std::cos(angle));
            const double y = 512 + 412 * signedPower(std::sin(angle));
            text += (k == 0 ? QStringLiteral("M") : QStringLiteral(" L")) + QString::number(x, 'f', 1)
                + QLatin1Char(' ') + QString::number(y, 'f', 1);
        }
        return text + QStringLiteral(" Z");
    }();
    return path;
}

// Three closed shapes: a top strip (y 190 to 240), the upper panel (262 to 519) and the lower
// panel (543 to 800). The inner edges of the panels must agree with panelUpperEnd and
// panelLowerStart.
const QString& dockCalendarFramePath()
{
    static const QString path = QStringLiteral(
        "M314,190 L710,190 A44,44 0 0 1 754,234 L754,240 L270,240 L270,234 A44,44 0 0 1 314,190 Z "
        "M269.3,262 L754.7,262 A50,50 0 0 1 804.4,317 L784,519 L240,519 L219.6,317 A50,50 0 0 1 269.3,262 Z "
        "M240,543 L784,543 L784,740 A60,60 0 0 1 724,800 L300,800 A60,60 0 0 1 240,740 L240,543 Z");
    return path;
}

// Indexed by the digit. Two things in the text are relied on when it is changed: each subpath lies
// wholly at y <= 500 or wholly at y >= 524, and tokens are split by white space with "Z" standing
// alone, because rewriteOutline does not look inside a token for a second command.
const std::array<QString, 10>& dockDigitPaths()
{
    static const std::array<QString, 10> paths = {
        QStringLiteral("M226,500 L226,413 A131,131 0 0 1 488,413 L488,500 L412,500 L412,413 A55,55 0 0 0 302,413 "
                       "L302,500 Z M226,524 L226,611 A131,131 0 0 0 488,611 L488,524 L412,524 L412,611 A55,55 0 0 1 "
                       "302,611 L302,524 Z"),
        QStringLiteral("M319,282 L395,282 L395,500 L319,500 Z M319,524 L395,524 L395,742 L319,742 Z"),
        QStringLiteral("M226,432 L226,413 A131,131 0 1 1 459.5,494.6 L455.2,500 L358.1,500 L400,447.2 A55,55 0 1 0 "
                       "302,413 L302,432 Z M436.1,524 L323.1,666 L488,666 L488,742 L226,742 L226,666 L339,524 Z"),
        QStringLiteral("M238.4,385 A119.8,119.8 0 0 1 476.8,401.8 L476.8,430.2 A119.8,119.8 0 0 1 454.4,500 "
                       "L322,500 L322,456.5 A43.8,43.8 0 0 0 400.8,430.2 L400.8,401.8 A43.8,43.8 0 0 0 316.6,385 Z "
                       "M322,524 L460,524 A131,131 0 0 1 488,605 L488,611 A131,131 0 0 1 229.3,640 L310.3,640 "
                       "A55,55 0 0 0 412,611 L412,605 A55,55 0 0 0 322,562.6 L322,524 Z"),
        QStringLiteral("M412,282 L488,282 L488,500 L412,500 L412,447.6 L366.4,500 L280.4,500 Z M265.9,524 "
                       "L351.9,524 L312,590 L412,590 L412,524 L488,524 L488,590 L488,742 L412,742 L412,666 L226,666 "
                       "L226,590 Z"),
        QStringLiteral("M226,282 L488,282 L488,358 L302,358 L302,500 L226,500 Z M226,524 L460,524 A131,131 0 0 1 "
                       "488,605 L488,611 A131,131 0 0 1 231.9,650 L318.2,650 A55,55 0 0 0 412,611 L412,605 A55,55 0 "
                       "0 0 310.9,575 L226,575 L226,524 Z"),
        QStringLiteral("M226,500 L226,413 A131,131 0 0 1 485.6,388 L406,388 A55,55 0 0 0 302,413 L302,500 Z "
                       "M254,524 A131,131 0 0 0 226,605 L226,611 A131,131 0 0 0 488,611 L488,605 A131,131 0 0 0 "
                       "460,524 Z M302,605 A55,55 0 0 1 412,605 L412,611 A55,55 0 0 1 302,611 Z"),
        QStringLiteral("M226,282 L488,282 L488,358 L447.9,500 L368.9,500 L409,358 L226,358 Z M441.1,524 L379.5,742 "
                       "L300.5,742 L362.1,524 Z"),
        QStringLiteral("M259.6,500 A119.8,119.8 0 0 1 237.2,430.2 L237.2,401.8 A119.8,119.8 0 0 1 476.8,401.8 "
                       "L476.8,430.2 A119.8,119.8 0 0 1 454.4,500 Z M313.2,401.8 A43.8,43.8 0 0 1 400.8,401.8 "
                       "L400.8,430.2 A43.8,43.8 0 0 1 313.2,430.2 Z M254,524 A131,131 0 0 0 226,605 L226,611 "
                       "A131,131 0 0 0 488,611 L488,605 A131,131 0 0 0 460,524 Z M302,605 A55,55 0 0 1 412,605 "
                       "L412,611 A55,55 0 0 1 302,611 Z"),
        QStringLiteral("M488,524 L488,611 A131,131 0 0 1 228.4,636 L308,636 A55,55 0 0 0 412,611 L412,524 Z "
                       "M460,500 A131,131 0 0 0 488,419 L488,413 A131,131 0 0 0 226,413 L226,419 A131,131 0 0 0 "
                       "254,500 Z M412,419 A55,55 0 0 1 302,419 L302,413 A55,55 0 0 1 412,413 Z"),
    };
    return paths;
}

// Only the x of each point changes: "226,500" becomes "536,500", with the text from the comma on
// copied as it is. Radii, rotation and flags do not depend on the position and stay.
QString shiftDigitRight(const QString& outline)
{
    return rewriteOutline(
        outline,
        [](const QString& text) {
            const qsizetype comma = text.indexOf(QLatin1Char(','));
            if (comma < 0)
                throw DockPathFormatError("Invalid double");
            return formatPathNumber(readNumber(text.left(comma)) + unitsShift) + text.mid(comma);
        },
        [](const QString& text) { return text; });
}

QString fitDigitToPanels(const QString& outline)
{
    QStringList mapped;
    for (const QString& piece : outline.split(QLatin1Char('M'))) {
        if (piece.trimmed().isEmpty())
            continue;
        // Splitting at "M" takes the letter away, so it is put back to make each piece a path that
        // starts properly.
        const QString subpath = QStringLiteral("M") + piece.trimmed();
        const auto points = outlinePoints(subpath);
        // The half is decided once for the whole subpath, so all its points are measured from the
        // same panel edge.
        const bool upper = std::all_of(points.begin(), points.end(), [](Point p) { return p.y <= digitUpperEnd; });
        mapped << rewriteOutline(
            subpath,
            [upper](const QString& text) {
                const Point p = readPoint(text);
                // The tens cell 226 to 488 becomes 283.2 to 492.8, and the shifted units cell 536
                // to 798 becomes 531.2 to 740.8.
                const double x = (p.x - digitCentre) * digitScale + digitCentre;
                // In the upper half 500 goes to 519 and 282 to 344.6; in the lower half 524 goes
                // to 543 and 742 to 717.4.
                const double y = upper ? panelUpperEnd - (digitUpperEnd - p.y) * digitScale
                                       : (p.y - digitLowerStart) * digitScale + panelLowerStart;
                return formatPathNumber(x) + QLatin1Char(',') + formatPathNumber(y);
            },
            [](const QString& text) {
                const Point r = readPoint(text);
                // Radii are lengths, so they are scaled but not moved: 131 becomes 104.8.
                return formatPathNumber(r.x * digitScale) + QLatin1Char(',') + formatPathNumber(r.y * digitScale);
            });
    }
    return mapped.join(QLatin1Char(' '));
}

QString dockIconGlyphPath(int day)
{
    // Checked before the digits are looked up, so both indexes below stay within 0 to 9.
    if (day < 1 || day > 31)
        throw std::out_of_range("day: not in inclusive range 1..31: " + std::to_string(day));
    const auto& digits = dockDigitPaths();
    // Days below ten keep a leading zero: 7 gives the digits 0 and 7. The shift must come before
    // the fitting, since the fitting scales the distance between the digits as well, from 310 to
    // 248.
    return dockCalendarFramePath() + QLatin1Char(' ') + fitDigitToPanels(digits[day / 10]) + QLatin1Char(' ')
        + fitDigitToPanels(shiftDigitRight(digits[day % 10]));
}

namespace {

// The six-line document around a foreground path.
QString dockIconSvgWith(const QString& glyph)
{
    QString svg;
    svg += QStringLiteral("<svg width=\"1024\" height=\"1024\" viewBox=\"0 0 1024 1024\" fill=\"none\" "
                          "xmlns=\"http://www.w3.org/2000/svg\">\n");
    svg += QStringLiteral("<path fill=\"#222222\" d=\"") + dockIconBackgroundPath() + QStringLiteral("\"/>\n");
    svg += QStringLiteral("<g transform=\"translate(81.1209 95.4275) scale(0.8416)\">\n");
    // With the even-odd rule a digit lying inside a white panel becomes a hole, and the dark
    // background shows through it.
    svg += QStringLiteral("<path fill=\"white\" fill-rule=\"evenodd\" d=\"") + glyph + QStringLiteral("\"/>\n");
    svg += QStringLiteral("</g>\n");
    svg += QStringLiteral("</svg>\n");
    return svg;
}

} // namespace

QString buildDockIconSvg(int day)
{
    return dockIconSvgWith(dockIconGlyphPath(day));
}

QString buildAppIconSvg()
{
    // The frame alone, with both panels left unbroken, for an icon that shows no day.
    return dockIconSvgWith(dockCalendarFramePath());
}

QByteArray renderDockIcon(int day)
{
    // The same two paths and transform as the SVG document, drawn with the painter.
    const QPainterPath background = painterPathOf(dockIconBackgroundPath());
    QPainterPath foreground = painterPathOf(dockIconGlyphPath(day));
    // Must match the fill-rule in the SVG text, as the digits are visible only as holes in the
    // panels.
    foreground.setFillRule(Qt::OddEvenFill);

    QImage image(dockIconSize, dockIconSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined pixels, and the area outside the background shape is
    // never painted.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is read for encoding.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.fillPath(background, QColor(0x22, 0x22, 0x22));
        // The painter applies the later call to a point first, so points are scaled and then
        // moved, as in the SVG's "translate(...) scale(...)".
        painter.translate(foregroundDx, foregroundDy);
        painter.scale(foregroundScale, foregroundScale);
        painter.fillPath(foreground, Qt::white);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Quality 80 is the PNG writer's fastest deflate level that still compresses: the icon is
    // decoded at once and kept nowhere, and the default level took 40 % longer to encode (while
    // the window builds its first frame) for 35 % fewer bytes.
    QImageWriter writer(&buffer, "PNG");
    writer.setQuality(80);
    if (!writer.write(image))
        throw std::runtime_error("the PNG encoder failed");
    return png;
}

// --- sinks --------------------------------------------------------------------------------

ChannelDockIconSink::ChannelDockIconSink(BinaryMessenger& messenger)
    : channel_(std::make_unique<MethodChannel>(messenger, dockChannelName))
{
}

ChannelDockIconSink::~ChannelDockIconSink()
{
    // The connection has no receiver object that would end it, and its lambda holds `this`, so it
    // has to be cut by hand.
    QObject::disconnect(languageFollower_);
}

void ChannelDockIconSink::prepare()
{
    sendTrayMenuTexts();
    // A repeated call sends the texts again but connects only once.
    if (!languageFollower_)
        languageFollower_ = QObject::connect(&LocalizationScope::application(), &LocalizationScope::localeChanged,
                                             [this] { sendTrayMenuTexts(); });
}

void ChannelDockIconSink::sendTrayMenuTexts()
{
    const auto texts = LocalizationScope::application().catalogue<AppLocalizations>();
    // Without loaded texts nothing is sent; the next change of locale tries again.
    if (!texts)
        return;
    EncodableMap menu;
    menu.push_back({std::string("show"), texts->menuShowOrvanta().toStdString()});
    menu.push_back({std::string("quit"), texts->menuQuit().toStdString()});
    // Nothing to wait for: a host without a tray menu has nothing to do with the texts.
    channel_->invokeMethod("setTrayMenu", EncodableValue(std::move(menu)));
}

// The host gets only the picture, so the day goes unused. False means the icon was not taken: for
// a null answer, a missing handler or a refusal, of which only the refusal is logged. A success
// that carries neither null nor a boolean is thrown as unexpected.
QCoro::Task<bool> ChannelDockIconSink::setIcon(QByteArray png, int)
{
    EncodableBytes bytes(png.begin(), png.end());
    const MethodResponse response = co_await channel_->call("setIcon", EncodableValue(std::move(bytes)));
    if (response.isSuccess()) {
        if (response.value.isNull())
            co_return false;
        if (const bool* taken = response.value.get<bool>())
            co_return *taken;
    } else if (isMissingHandler(response)) {
        co_return false;
    } else if (isPlatformError(response)) {
        qCWarning(lcDock).noquote() << QStringLiteral("dock: o sistema recusou o ícone: ")
                + QString::fromStdString(response.error.code);
        co_return false;
    }
    throwUnexpectedAnswer(dockChannelName, "setIcon", response);
}

FileDockIconSink::FileDockIconSink(QString folder) : folder_(std::move(folder)) {}

// Writes the same picture twice: "dock.png" is replaced each time, while the numbered file,
// "dock-07.png" for day 7, stays beside those of other days. A failed open or a short write is
// thrown.
QCoro::Task<bool> FileDockIconSink::setIcon(QByteArray png, int dayOfMonth)
{
    QDir().mkpath(folder_);
    const QString dayName = QStringLiteral("/dock-%1.png").arg(dayOfMonth, 2, 10, QLatin1Char('0'));
    for (const QString& name : {QStringLiteral("/dock.png"), dayName}) {
        QFile file(folder_ + name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(png) != png.size())
            throw std::runtime_error(("cannot write " + file.fileName()).toStdString());
    }
    // Counted only after both files have been written.
    ++deliveries_;
    co_return true;
}

// --- updater ------------------------------------------------------------------------------

struct DockIconUpdater::Queue {
    StepQueue steps;
};

DockIconUpdater::DockIconUpdater(ClockService& clockService, DockIconSink& sink, Render render)
    : clockService_(clockService), sink_(sink), render_(std::move(render)), queue_(std::make_unique<Queue>())
{
}

// The shared flag goes down first, so coroutines still waiting see that the members are gone; stop
// then keeps the day notifier from calling in again.
DockIconUpdater::~DockIconUpdater()
{
    *alive_ = false;
    stop();
}

void DockIconUpdater::start()
{
    // Starting twice keeps a single listener, yet each start asks for an update at once and does
    // not wait for the day to change.
    if (!listener_)
        listener_ = clockService_.dayNotifier().addListener([this] { update(); });
    update();
}

void DockIconUpdater::stop()
{
    if (listener_)
        clockService_.dayNotifier().removeListener(*listener_);
    // Makes a second stop, such as the destructor's, do nothing, and lets start listen again.
    listener_.reset();
}

QCoro::Task<> DockIconUpdater::update()
{
    // The place in the queue is taken before the first wait, so updates run in the order they were
    // asked for.
    const StepQueue::Turn turn = queue_->steps.enqueue();
    // The coroutine keeps its own reference to the flag, because `this` may be destroyed during
    // the wait.
    const auto alive = alive_;
    co_await turn.previous->wait();
    if (*alive)
        co_await redraw();
    // Done even when the updater is gone, since a later update may be waiting for this turn.
    turn.mine->complete();
}

QCoro::Task<> DockIconUpdater::redraw()
{
    // Read only once the turn has come, so an update that waited draws the day as it is now. The
    // icon shows nothing but the day number, which is therefore enough to compare.
    const int day = fieldsOf(clockService_.today()).day;
    if (lastDrawnDay_ == day)
        co_return;
    const auto alive = alive_;
    std::exception_ptr failure;
    try {
        // Drawing and encoding a 1024-px icon takes long enough to hold up the first frames of the
        // window at start-up: it runs on a worker thread (the drawing uses no shared state).
        struct Drawn {
            QByteArray png;
            std::exception_ptr failure;
        };
        // The worker gets copies of the render function and the day, so it does not touch the
        // updater, which may be destroyed meanwhile.
        QFuture<Drawn> drawing = QtConcurrent::run([render = render_, day]() -> Drawn {
            try {
                return {render(day), nullptr};
            } catch (...) {
                // The exception travels as a value, because QtConcurrent would hand over one that
                // is not a QException as QUnhandledException, and the log below names the failure
                // by its type.
                return {QByteArray(), std::current_exception()};
            }
        });
        const Drawn drawn = co_await drawing;
        // Each wait may outlive the updater, so the flag is checked before the next member is
        // used.
        if (!*alive)
            co_return;
        if (drawn.failure)
            std::rethrow_exception(drawn.failure);
        const QByteArray& png = drawn.png;
        const bool taken = co_await sink_.setIcon(png, day);
        if (!*alive)
            co_return;
        // When the sink declines, the old value stays and the next update draws the same day
        // again.
        if (taken)
            lastDrawnDay_ = day;
    } catch (...) {
        // A failure goes no further than the warning below and leaves lastDrawnDay_ unchanged, so
        // the next update tries again.
        failure = std::current_exception();
    }
    if (failure && *alive)
        qCWarning(lcDock).noquote() << QStringLiteral("dock: falha ao desenhar o ícone: ") + errorTypeName(failure);
}

} // namespace orvanta
