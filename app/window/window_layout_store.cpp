/*
 * Loads and saves the layout as separate preference keys. load reads five texts in turn and parses
 * them; a malformed value costs just its own field, while an exception during the reads costs the
 * whole layout. The save methods format a value and pass it to writeKey, which turns an exception
 * into a call of the reporter.
 */
#include "app/window/window_layout_store.h"

#include "app/window/window_errors.h"
#include "settings/preference_keys.h"
#include "settings/preferences_backend.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

void logLayoutError(std::exception_ptr error)
{
    // The type name is logged; the exception's own message is left out.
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
    const double value = c.toDouble(text.value_or(QString()).trimmed(), &ok);
    // Clamping would pass a NaN through and turn infinity into a limit, so both go to the fallback
    // first. Missing text ends here as well, since an empty string is no number.
    if (!ok || !std::isfinite(value))
        return fallback;
    // With limits 200 and 480, "900" gives 480 and "150" gives 200; minimum must not exceed
    // maximum.
    return std::clamp(value, minimum, maximum);
}

bool parseStoredVisibility(const std::optional<QString>& text)
{
    // The match is exact and untrimmed: missing text, "False" and " false" leave the panel shown.
    return !(text && *text == QStringLiteral("false"));
}

// An empty reporter is replaced by the logger, so reporter_ can be called without a check.
WindowLayoutStore::WindowLayoutStore(std::shared_ptr<PreferencesBackend> preferences, ErrorReporter reporter)
    : preferences_(std::move(preferences)), reporter_(reporter ? std::move(reporter) : ErrorReporter(logLayoutError))
{
}

QString WindowLayoutStore::keyPrefix()
{
    return QString::fromLatin1(preference_keys::desktopPrefix);
}

namespace {

// Failures are not caught here but pass to load, which gives up on the remaining keys.
QCoro::Task<std::optional<QString>> readKey(std::shared_ptr<PreferencesBackend> preferences, QString name)
{
    QCoro::Task<std::optional<QString>> read = preferences->read(WindowLayoutStore::keyPrefix() + name);
    co_return co_await read;
}

QCoro::Task<> writeKey(std::shared_ptr<PreferencesBackend> preferences, WindowLayoutStore::ErrorReporter reporter,
                       QString name, QString text)
{
    try {
        QCoro::Task<> write = preferences->write(WindowLayoutStore::keyPrefix() + name, std::move(text));
        co_await write;
    } catch (...) {
        // The exception ends here, so a waiting caller sees normal completion even when the write
        // failed.
        reporter(std::current_exception());
    }
}

} // namespace

// Both coroutines keep what they use, so a store dropped while they wait does no harm.
QCoro::Task<QvWindowLayout> WindowLayoutStore::load()
{
    const auto preferences = preferences_;
    const auto reporter = reporter_;
    try {
        QCoro::Task<std::optional<QString>> boundsRead = readKey(preferences, QStringLiteral("window_bounds"));
        const auto bounds = co_await boundsRead;
        QCoro::Task<std::optional<QString>> sidebarWidthRead = readKey(preferences, QStringLiteral("sidebar_width"));
        const auto sidebarWidth = co_await sidebarWidthRead;
        QCoro::Task<std::optional<QString>> inspectorWidthRead = readKey(preferences, QStringLiteral("inspector_width"));
        const auto inspectorWidth = co_await inspectorWidthRead;
        QCoro::Task<std::optional<QString>> sidebarVisibleRead = readKey(preferences, QStringLiteral("sidebar_visible"));
        const auto sidebarVisible = co_await sidebarVisibleRead;
        QCoro::Task<std::optional<QString>> inspectorVisibleRead =
            readKey(preferences, QStringLiteral("inspector_visible"));
        const auto inspectorVisible = co_await inspectorVisibleRead;
        const QvWindowLayout defaults = defaultLayout();
        QvWindowLayout layout;
        layout.bounds = parseWindowBounds(bounds);
        layout.sidebarWidth = parseStoredWidth(sidebarWidth, defaults.sidebarWidth, sidebarMinWidth, sidebarMaxWidth);
        layout.sidebarVisible = parseStoredVisibility(sidebarVisible);
        layout.inspectorWidth =
            parseStoredWidth(inspectorWidth, defaults.inspectorWidth, inspectorMinWidth, inspectorMaxWidth);
        layout.inspectorVisible = parseStoredVisibility(inspectorVisible);
        co_return layout;
    } catch (...) {
        reporter(std::current_exception());
    }
    // Reached after a reported failure; values read before it are discarded.
    co_return defaultLayout();
}

QCoro::Task<> WindowLayoutStore::saveBounds(QvWindowBounds bounds)
{
    QCoro::Task<> task = writeKey(preferences_, reporter_, QStringLiteral("window_bounds"), bounds.toJson());
    co_await task;
}

QCoro::Task<> WindowLayoutStore::saveSidebarVisible(bool visible)
{
    QCoro::Task<> task = writeKey(preferences_, reporter_, QStringLiteral("sidebar_visible"),
                                  visible ? QStringLiteral("true") : QStringLiteral("false"));
    co_await task;
}

QCoro::Task<> WindowLayoutStore::saveSidebarWidth(double width)
{
    // The width is stored as given and clamped on load: 600 is written as "600.0" and comes back
    // as 480.
    QCoro::Task<> task = writeKey(preferences_, reporter_, QStringLiteral("sidebar_width"), doubleText(width));
    co_await task;
}

QCoro::Task<> WindowLayoutStore::saveString(QString key, QString text)
{
    // The key is given without the prefix, which writeKey adds; the text is written unchecked.
    QCoro::Task<> task = writeKey(preferences_, reporter_, std::move(key), std::move(text));
    co_await task;
}

} // namespace orvanta
