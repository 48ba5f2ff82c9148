/*
 * Turns a window frame into JSON text and back, and judges whether a frame still fits the given
 * screens. Frames are held as four edges but written as position and size, so parsing rebuilds
 * right and bottom by adding. doubleText supplies the numbers for the JSON and the readable texts
 * alike. Parsing checks the data alone; fitting the screens is a separate step through
 * isUsableWindowBounds.
 */
#include "app/window/window_bounds.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace orvanta {

WindowRect WindowRect::intersected(const WindowRect& other) const
{
    // Rectangles that do not meet come out inverted, not zeroed: spans 0..100 and 150..200 give
    // left 150 and right 100. Test isEmpty() before multiplying the sides, since two negative
    // sides would give a positive area.
    return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
            std::min(bottom, other.bottom)};
}

QString WindowRect::toText() const
{
    return QStringLiteral("Rect.fromLTRB(%1, %2, %3, %4)")
        .arg(doubleText(left), doubleText(top), doubleText(right), doubleText(bottom));
}

QString doubleText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // 260 prints as "260" and becomes "260.0"; a text with an exponent, such as "1e+30", stays as
    // it is.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString QvWindowBounds::toJson() const
{
    return QStringLiteral("{\"x\":%1,\"y\":%2,\"width\":%3,\"height\":%4,\"maximized\":%5}")
        .arg(doubleText(frame.left), doubleText(frame.top), doubleText(frame.width()), doubleText(frame.height()),
             maximized ? QStringLiteral("true") : QStringLiteral("false"));
}

QString QvWindowBounds::toText() const
{
    return QStringLiteral("QvWindowBounds(%1, maximized: %2)")
        .arg(frame.toText(), maximized ? QStringLiteral("true") : QStringLiteral("false"));
}

bool isUsableWindowBounds(const WindowRect& frame, const std::vector<WindowRect>& screens)
{
    if (frame.isEmpty() || screens.empty())
        return false;
    const double area = frame.width() * frame.height();
    const WindowRect strip{frame.left, frame.top, frame.right, frame.top + windowTopStripHeight};
    bool covered = false;
    bool reachable = false;
    for (const WindowRect& screen : screens) {
        const WindowRect shown = screen.intersected(frame);
        // Shares are not added across screens: a 1000 by 800 frame showing 220 px of its width at
        // full height has 22% on that screen, which is too little.
        if (!shown.isEmpty() && shown.width() * shown.height() >= 0.25 * area)
            covered = true;
        if (!screen.intersected(strip).isEmpty())
            reachable = true;
    }
    return covered && reachable;
}

std::optional<QvWindowBounds> parseWindowBounds(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue x = object.value(QStringLiteral("x"));
    const QJsonValue y = object.value(QStringLiteral("y"));
    const QJsonValue width = object.value(QStringLiteral("width"));
    const QJsonValue height = object.value(QStringLiteral("height"));
    if (!x.isDouble() || !y.isDouble() || !width.isDouble() || !height.isDouble())
        return std::nullopt;
    const double w = width.toDouble();
    const double h = height.toDouble();
    if (!(w > 0) || !(h > 0) || !std::isfinite(x.toDouble()) || !std::isfinite(y.toDouble()) || !std::isfinite(w)
        || !std::isfinite(h))
        return std::nullopt;
    // A missing or non-boolean flag counts as not maximised instead of discarding the frame.
    const QJsonValue maximized = object.value(QStringLiteral("maximized"));
    return QvWindowBounds{WindowRect::fromXywh(x.toDouble(), y.toDouble(), w, h),
                          maximized.isBool() && maximized.toBool()};
}

} // namespace orvanta
