/*
 * Turns stored text into a window layout and window changes back into text, through the
 * WindowPreferences it is given. load() fetches all five values before it parses any, so one
 * failed read gives the whole default layout, while a missing or malformed width falls back alone.
 * The saves go through saveString(), which adds the key prefix. Exceptions from reads and writes
 * end at the reporter.
 */
#include "app/window_layout_store.h"

#include "app/window_errors.h"
#include "app/window_preferences.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

void logLayoutError(std::exception_ptr error)
{
    qCWarning(lcWindow).noquote() << QStringLiteral("janela: falha nas preferências do leiaute: ")
            + errorTypeName(error);
}

} // namespace

double parseStoredWidth(const std::optional<QString>& text, double fallback, double minimum, double maximum)
{
    // A plain number only: "1,000" is not a thousand but no number at all.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    // A missing value becomes empty text, which fails to convert and so takes the fallback.
    const double value = c.toDouble(text.value_or(QString()).trimmed(), &ok);
    // Text such as "nan" can convert with ok set, and the clamp below would let a NaN through.
    if (!ok || !std::isfinite(value))
        return fallback;
    // With the sidebar's limits of 200 and 480, "900" gives 480 and "50" gives 200; the fallback
    // above is returned unclamped.
    return std::clamp(value, minimum, maximum);
}

bool parseStoredVisibility(const std::optional<QString>& text)
{
    // The text is neither trimmed nor case-folded, so "False" shows the panel, as a missing value
    // does.
    return !(text && *text == QStringLiteral("false"));
}

// An empty reporter is replaced here because calling an empty std::function throws, and load() and
// saveString() call it from inside their handlers.
WindowLayoutStore::WindowLayoutStore(std::shared_ptr<WindowPreferences> preferences, ErrorReporter reporter)
    : preferences_(std::move(preferences)), reporter_(reporter ? std::move(reporter) : ErrorReporter(logLayoutError))
{
}

QvWindowLayout WindowLayoutStore::load()
{
    try {
        const QString prefix = keyPrefix();
        const auto bounds = preferences_->read(prefix + QStringLiteral("window_bounds"));
        const auto sidebarWidth = preferences_->read(prefix + QStringLiteral("sidebar_width"));
        const auto inspectorWidth = preferences_->read(prefix + QStringLiteral("inspector_width"));
        const auto sidebarVisible = preferences_->read(prefix + QStringLiteral("sidebar_visible"));
        const auto inspectorVisible = preferences_->read(prefix + QStringLiteral("inspector_visible"));
        const QvWindowLayout defaults = defaultLayout();
        QvWindowLayout layout;
        layout.bounds = parseWindowBounds(bounds);
        layout.sidebarWidth = parseStoredWidth(sidebarWidth, defaults.sidebarWidth, sidebarMinWidth, sidebarMaxWidth);
        layout.sidebarVisible = parseStoredVisibility(sidebarVisible);
        layout.inspectorWidth =
            parseStoredWidth(inspectorWidth, defaults.inspectorWidth, inspectorMinWidth, inspectorMaxWidth);
        layout.inspectorVisible = parseStoredVisibility(inspectorVisible);
        return layout;
    } catch (...) {
        reporter_(std::current_exception());
        return defaultLayout();
    }
}

void WindowLayoutStore::saveBounds(const QvWindowBounds& bounds)
{
    saveString(QStringLiteral("window_bounds"), bounds.toJson());
}

void WindowLayoutStore::saveSidebarVisible(bool visible)
{
    saveString(QStringLiteral("sidebar_visible"), visible ? QStringLiteral("true") : QStringLiteral("false"));
}

void WindowLayoutStore::saveSidebarWidth(double width)
{
    saveString(QStringLiteral("sidebar_width"), doubleText(width));
}

void WindowLayoutStore::saveString(const QString& key, const QString& text)
{
    try {
        preferences_->write(keyPrefix() + key, text);
    } catch (...) {
        reporter_(std::current_exception());
    }
}

} // namespace orvanta
