/*
 * Answers script commands about the main window: capture, state, close, maximise, quit, menus and
 * focus. registerWindowDevExtensions() moves the services into a shared context, adds a
 * line-writing saver to the close guard and registers the handlers under the common prefix.
 * Handlers are coroutines that take the context by value, so the services outlive their waits.
 * State comes from the window, from Qt and, over the "orvanta/dev" channel, from the host. Several
 * commands write a log line before they act, and the saver writes one when it runs, so the order
 * of the lines shows whether saving followed a command.
 */
#include "devtools/window_extensions.h"

#include "app/window/qv_close_guard.h"
#include "app/window/qv_window.h"
#include "design/interaction/qv_interaction.h"
#include "design/interaction/qv_interactive.h"
#include "design/overlays/qv_menu_model.h"
#include "devtools/recording_menu_delegate.h"
#include "engine/method_channel.h"
#include "engine/type_names.h"

#include <QApplication>
#include <QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPixmap>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <chrono>

// The category is neither "default" nor under "qt.", so warnings logged here do not enter the list
// kept by recordDevError().
Q_LOGGING_CATEGORY(lcDevHarness, "orvanta.devtools")

namespace orvanta {

namespace {

using namespace std::chrono_literals;

// The log path is worked out once at registration, so the handlers and the guard's saver write to
// the same file.
struct WindowDevContext {
    WindowDevServices services;
    QString logPath;
};
using Context = std::shared_ptr<WindowDevContext>;

QString providedName(QvProvidedMenuItemType type)
{
    switch (type) {
    case QvProvidedMenuItemType::about: return QStringLiteral("about");
    case QvProvidedMenuItemType::quit: return QStringLiteral("quit");
    case QvProvidedMenuItemType::services: return QStringLiteral("services");
    case QvProvidedMenuItemType::hide: return QStringLiteral("hide");
    case QvProvidedMenuItemType::hideOthers: return QStringLiteral("hideOthers");
    case QvProvidedMenuItemType::showAll: return QStringLiteral("showAll");
    case QvProvidedMenuItemType::minimize: return QStringLiteral("minimize");
    case QvProvidedMenuItemType::zoom: return QStringLiteral("zoom");
    case QvProvidedMenuItemType::bringAllToFront: return QStringLiteral("bringAllToFront");
    case QvProvidedMenuItemType::toggleFullScreen: return QStringLiteral("toggleFullScreen");
    }
    return QString();
}

// Tries each type in turn and calls itself for lists and maps. A value of none of these types
// becomes null, which keeps the positions of a list's other items.
QJsonValue jsonOf(const EncodableValue& value)
{
    if (const bool* b = value.get<bool>())
        return *b;
    if (const std::int64_t* i = value.get<std::int64_t>())
        return qint64(*i);
    if (const double* d = value.get<double>())
        return *d;
    if (const std::string* s = value.get<std::string>())
        return QString::fromStdString(*s);
    if (const EncodableList* list = value.get<EncodableList>()) {
        QJsonArray array;
        for (const EncodableValue& item : *list)
            array.append(jsonOf(item));
        return array;
    }
    if (const EncodableMap* map = value.get<EncodableMap>()) {
        QJsonObject object;
        for (const EncodableEntry& entry : *map) {
            // JSON object keys are strings, so a map entry with any other kind of key is left out.
            if (const std::string* key = entry.key.get<std::string>())
                object.insert(QString::fromStdString(*key), jsonOf(entry.value));
        }
        return object;
    }
    return QJsonValue::Null;
}

QJsonValue boundsOf(const QvWindow& window)
{
    const std::optional<QvWindowBounds> state = window.currentState();
    if (!state)
        return QJsonValue::Null;
    // The state's JSON text is parsed back into an object, so the bounds are nested in the answer
    // as an object instead of a quoted string.
    return QJsonDocument::fromJson(state->toJson().toUtf8()).object();
}

QString lifecycleName(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive: return QStringLiteral("resumed");
    case Qt::ApplicationInactive: return QStringLiteral("inactive");
    case Qt::ApplicationHidden: return QStringLiteral("hidden");
    case Qt::ApplicationSuspended: return QStringLiteral("paused");
    }
    return QString();
}

// The host's own state keys; none when it does not serve "orvanta/dev" or refuses.
QCoro::Task<QJsonObject> hostDevState(BinaryMessenger* host)
{
    if (!host)
        co_return QJsonObject();
    // The channel is a local of the coroutine, so it lives until the reply has come.
    MethodChannel channel(*host, "orvanta/dev");
    auto asking = channel.call("state");
    const MethodResponse response = co_await asking;
    if (!response.isSuccess())
        co_return QJsonObject();
    // toObject() gives an empty object for a reply that is not a map, so the caller then merges
    // nothing.
    co_return jsonOf(response.value).toObject();
}

QCoro::Task<DevAnswer> capture(Context context, DevParams params)
{
    // Cleaned before it becomes part of a path: "a/b" turns into "a_b", so the image lands
    // directly in the captures folder.
    const QString name = devCaptureName(params.value(QStringLiteral("name")));
    // Waits for frames so that the image shows the settled screen and not one in the middle of a
    // change.
    QCoro::Task<> settling = pumpDevFrames(12);
    co_await settling;
    QWidget* boundary = context->services.captureBoundary ? context->services.captureBoundary() : nullptr;
    // Nothing to capture is not an error: the answer is an empty object without a width or height.
    if (!boundary)
        co_return devJsonAnswer({});
    // grab() renders at the device pixel ratio of the widget's screen.
    const QImage image = boundary->grab().toImage();
    const QString path = context->services.config.outputDir + QStringLiteral("/captures/") + name + QStringLiteral(".png");
    // image.save() does not create missing folders, so the first capture of a run depends on this.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "PNG"))
        throw std::runtime_error("cannot write " + path.toStdString());
    co_return devJsonAnswer({{QStringLiteral("width"), image.width()}, {QStringLiteral("height"), image.height()}});
}

QCoro::Task<DevAnswer> windowState(Context context, DevParams)
{
    const QvWindow& window = *context->services.window;
    QWidget* native = window.nativeWindow();
    QJsonObject map;
    map.insert(QStringLiteral("bounds"), boundsOf(window));
    map.insert(QStringLiteral("visible"), window.isVisible());
    map.insert(QStringLiteral("title"), native ? native->windowTitle() : QString());
    // Widget sizes are in logical pixels, while "view" is in device pixels: 1200 by 800 at a ratio
    // of 1.5 gives 1800 by 1200. Without a native window the view is 0 by 0.
    const double ratio = native ? native->devicePixelRatioF() : 1.0;
    map.insert(QStringLiteral("view"), native ? QJsonArray{double(native->width()) * ratio, double(native->height()) * ratio}
                                              : QJsonArray{0.0, 0.0});
    map.insert(QStringLiteral("lifecycle"), lifecycleName(QGuiApplication::applicationState()));
    // Both a missing callback and an empty result leave the three display values null, so unknown
    // is not confused with false.
    const std::optional<DevDisplayState> display =
        context->services.display ? context->services.display() : std::nullopt;
    map.insert(QStringLiteral("display"),
               QJsonObject{{QStringLiteral("highContrast"), display ? QJsonValue(display->highContrast) : QJsonValue()},
                           {QStringLiteral("disableAnimations"),
                            display ? QJsonValue(display->disableAnimations) : QJsonValue()},
                           {QStringLiteral("brightness"), display ? QJsonValue(display->brightness) : QJsonValue()}});
    QCoro::Task<QJsonObject> asking = hostDevState(context->services.host);
    const QJsonObject host = co_await asking;
    // Merged last on purpose of the order: insert() replaces an existing key, so a host key with
    // the same name overrides the value gathered above.
    for (auto it = host.begin(); it != host.end(); ++it)
        map.insert(it.key(), it.value());
    co_return devJsonAnswer(map);
}

QCoro::Task<DevAnswer> closeWindow(Context context, DevParams)
{
    // Written before close(), so this line comes ahead of the one the guard's saver adds.
    logWindowCommand(context->logPath, QStringLiteral("comando: close"));
    const std::shared_ptr<QvWindow> window = context->services.window;
    window->close();
    // The close request runs the guard's confirmers and savers before the window goes: hidden,
    // or minimised when no tray icon can bring it back. A refused close leaves it as it was, so
    // the wait is bounded.
    const auto gone = [&window] {
        const QWidget* native = window->nativeWindow();
        return !window->isVisible() || (native && native->isMinimized());
    };
    // Looks before each sleep and makes at most 150 sleeps of 20 ms, so a window already gone is
    // answered at once and a refused close after about three seconds.
    for (int waited = 0; waited < 3000 && !gone(); waited += 20)
        co_await QCoro::sleepFor(20ms);
    co_return devJsonAnswer({{QStringLiteral("visible"), window->isVisible()}});
}

QCoro::Task<DevAnswer> maximize(Context context, DevParams)
{
    context->services.window->toggleMaximized();
    // Gives the window system time to apply the new size; bounds read at once could still be the
    // old ones.
    co_await QCoro::sleepFor(300ms);
    co_return devJsonAnswer({{QStringLiteral("bounds"), boundsOf(*context->services.window)}});
}

QCoro::Task<DevAnswer> quit(Context context, DevParams params)
{
    logWindowCommand(context->logPath, QStringLiteral("comando: quit"));
    // The lambda below takes its own reference, because this coroutine has ended by the time the
    // timer fires.
    const std::shared_ptr<QvCloseGuard> guard = context->services.closeGuard;
    // Only the exact text "false" asks for the early answer; a missing parameter or any other text
    // waits for the guard.
    if (params.value(QStringLiteral("wait")) == QStringLiteral("false")) {
        // The answer leaves first: a quit that goes through ends the process, and no answer
        // would leave after it. The quit starts once this turn, which writes the answer, is over.
        QTimer::singleShot(0, qApp, [guard] {
            guard->quit(); // runs on by itself
        });
        co_return devJsonAnswer({{QStringLiteral("quit"), QStringLiteral("pedido")}});
    }
    QCoro::Task<> quitting = guard->quit();
    co_await quitting;
    co_return devJsonAnswer({{QStringLiteral("quit"), true}});
}

QCoro::Task<DevAnswer> requestExit(Context context, DevParams)
{
    logWindowCommand(context->logPath, QStringLiteral("comando: requestExit"));
    QCoro::Task<bool> sending = invokeDevChannel(context->services.host, QStringLiteral("requestExit"));
    const bool sent = co_await sending;
    co_return devJsonAnswer({{QStringLiteral("sent"), sent}});
}

QCoro::Task<DevAnswer> reopen(Context context, DevParams)
{
    QCoro::Task<bool> sending = invokeDevChannel(context->services.host, QStringLiteral("reopen"));
    const bool sent = co_await sending;
    // The host's reply says the request was passed on, not that the window is back, so the
    // visibility is read after a pause.
    co_await QCoro::sleepFor(500ms);
    co_return devJsonAnswer({{QStringLiteral("sent"), sent}, {QStringLiteral("visible"), context->services.window->isVisible()}});
}

QCoro::Task<DevAnswer> menuState(Context context, DevParams)
{
    QJsonArray menus;
    // Must stay a named local: flattenMenuGroups() returns pointers into this vector, and they
    // would dangle if it were a temporary that ended before the loop.
    const std::vector<QvNativeMenuItem> entries = context->services.menus->menus();
    for (const QvNativeMenuItem* entry : flattenMenuGroups(entries))
        menus.append(menuDevTree(*entry));
    co_return devJsonAnswer({{QStringLiteral("textFieldFocused"), hasEditableTextFocus()}, {QStringLiteral("menus"), menus}});
}

QCoro::Task<DevAnswer> runMenu(Context context, DevParams params)
{
    // `item` points into this vector, which therefore has to live until the action has run.
    const std::vector<QvNativeMenuItem> menus = context->services.menus->menus();
    const QvNativeMenuItem* item = menuItemAtPath(menus, params.value(QStringLiteral("path")));
    // An empty answer means the path leads nowhere. An entry that exists but has no action, such
    // as a disabled item, is answered with "ran" false instead.
    if (!item)
        co_return devJsonAnswer({});
    if (!item->onSelected)
        co_return devJsonAnswer({{QStringLiteral("ran"), false}, {QStringLiteral("enabled"), false}});
    logWindowCommand(context->logPath, QStringLiteral("comando: menu"));
    const std::function<void()> action = item->onSelected;
    action();
    co_return devJsonAnswer({{QStringLiteral("ran"), true}});
}

QCoro::Task<DevAnswer> focus(Context, DevParams)
{
    QWidget* focused = QApplication::focusWidget();
    QJsonObject map{{QStringLiteral("label"), QJsonValue()}, {QStringLiteral("spoken"), QJsonValue()}};
    if (!focused) {
        map.insert(QStringLiteral("widget"), QJsonValue());
        map.insert(QStringLiteral("target"), QJsonValue());
        map.insert(QStringLiteral("rect"), QJsonValue());
        map.insert(QStringLiteral("scope"), false);
    } else {
        map.insert(QStringLiteral("widget"), shortTypeName(typeid(*focused)));
        QJsonValue target;
        // Starts at the focused widget itself and climbs to the nearest QvInteractive, since the
        // focus may sit on an inner part of a control. The target stays null when no ancestor is
        // one.
        for (QWidget* w = focused; w; w = w->parentWidget()) {
            if (auto* interactive = qobject_cast<QvInteractive*>(w)) {
                target = interactive->accessibleText();
                break;
            }
        }
        map.insert(QStringLiteral("target"), target);
        const QWidget* top = focused->window();
        // The rectangle is in the logical coordinates of the widget's own top-level window, not of
        // the screen. A hidden or zero-sized widget gives null.
        if (focused->isVisible() && focused->width() > 0 && focused->height() > 0) {
            const QPoint origin = focused->mapTo(top, QPoint(0, 0));
            map.insert(QStringLiteral("rect"), QJsonArray{origin.x(), origin.y(), focused->width(), focused->height()});
        } else {
            map.insert(QStringLiteral("rect"), QJsonValue());
        }
        // A window or a container that takes no focus itself holds it for its children.
        map.insert(QStringLiteral("scope"), focused->isWindow() || focused->focusPolicy() == Qt::NoFocus);
    }
    map.insert(QStringLiteral("textFieldFocused"), hasEditableTextFocus());
    co_return devJsonAnswer(map);
}

} // namespace

QString devCaptureName(const QString& name)
{
    // An empty name becomes "captura". Each character outside the set becomes one underscore, so
    // "tela 1" gives "tela_1", and different names can end up the same.
    QString cleaned = name.isEmpty() ? QStringLiteral("captura") : name;
    static const QRegularExpression outside(QStringLiteral("[^A-Za-z0-9_.-]"));
    cleaned.replace(outside, QStringLiteral("_"));
    return cleaned;
}

void logWindowCommand(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // The commands that log do so before they act, so a log that cannot be opened stops them with
    // an exception before anything has happened.
    if (!file.open(QIODevice::Append | QIODevice::Text))
        throw std::runtime_error("cannot append to " + path.toStdString());
    // The file is opened for appending on each call, so earlier lines stay and each new one starts
    // with the local time in milliseconds.
    file.write((QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + text + QLatin1Char('\n'))
                   .toUtf8());
    file.flush();
}

QJsonObject menuDevTree(const QvNativeMenuItem& entry)
{
    switch (entry.kind) {
    case QvNativeMenuItem::Kind::provided:
        // An entry of this kind is described by its standard name alone; label, shortcut and
        // enabled state are not reported for it.
        return {{QStringLiteral("provided"), entry.provided ? providedName(*entry.provided) : QString()}};
    case QvNativeMenuItem::Kind::submenu:
    case QvNativeMenuItem::Kind::group: {
        QJsonArray items;
        // Groups among the members are replaced by their contents, while a nested submenu keeps
        // its own level through the recursive call.
        for (const QvNativeMenuItem* member : flattenMenuGroups(entry.members))
            items.append(menuDevTree(*member));
        return {{QStringLiteral("label"), entry.label}, {QStringLiteral("items"), items}};
    }
    case QvNativeMenuItem::Kind::item:
        break;
    }
    // An item counts as enabled exactly when it has an action, the same test runMenu() uses. The
    // shortcut is written as PortableText, so it reads the same on every platform.
    QJsonObject item{{QStringLiteral("label"), entry.label}, {QStringLiteral("enabled"), bool(entry.onSelected)}};
    if (entry.shortcut)
        item.insert(QStringLiteral("shortcut"), entry.shortcut->toKeySequence().toString(QKeySequence::PortableText));
    return item;
}

// The command is taken by value because the coroutine suspends and could outlast a string owned by
// the caller.
QCoro::Task<bool> invokeDevChannel(BinaryMessenger* host, QString command)
{
    if (!host)
        co_return false;
    MethodChannel channel(*host, "orvanta/dev");
    auto sending = channel.call(command.toStdString());
    const MethodResponse response = co_await sending;
    switch (response.kind) {
    case MethodResponse::Kind::success: {
        // A success reply counts as sent only if it carries a bool that is true; an empty reply or
        // another type gives false.
        const bool* sent = response.value.get<bool>();
        co_return sent && *sent;
    }
    case MethodResponse::Kind::error:
        // A refusal by the host is logged, while a host that does not know the command or has no
        // handler gives a quiet false.
        qCWarning(lcDevHarness).noquote()
            << QStringLiteral("prova: o runner recusou ") + QString::fromStdString(response.error.message);
        co_return false;
    case MethodResponse::Kind::notImplemented:
    case MethodResponse::Kind::missingHandler:
        break;
    }
    co_return false;
}

void registerWindowDevExtensions(DevExtensionRegistry& registry, WindowDevServices services)
{
    auto context = std::make_shared<WindowDevContext>();
    // Read from `services` before the move on the next line, which leaves its strings unspecified.
    context->logPath = services.config.outputDir + QStringLiteral("/flushers.log");
    context->services = std::move(services);
    // Every run of the guard's savers, before a close or a quit, leaves a line.
    const std::weak_ptr<QvWindow> window = context->services.window;
    // The saver holds the window weakly, so the guard does not keep it alive through this handler.
    // A window already destroyed is logged as not visible.
    context->services.closeGuard->addSaveHandler([window, path = context->logPath]() -> QCoro::Task<bool> {
        const auto w = window.lock();
        const bool visible = w && w->isVisible();
        logWindowCommand(path, QStringLiteral("gravou (visível=%1)").arg(visible ? QStringLiteral("true") : QStringLiteral("false")));
        co_return true;
    });
    const auto add = [&registry, context](const char* name,
                                          QCoro::Task<DevAnswer> (*handler)(Context, DevParams)) {
        // The stored function copies the shared context and the handler pointer. The registry is
        // captured by reference only in `add`, which does not leave this function.
        registry.registerExtension(QString::fromLatin1(devExtensionPrefix) + QLatin1String(name),
                                   [context, handler](DevParams params) { return handler(context, std::move(params)); });
    };
    add("capture", &capture);
    add("window", &windowState);
    add("close", &closeWindow);
    add("maximize", &maximize);
    add("quit", &quit);
    add("requestExit", &requestExit);
    add("reopen", &reopen);
    add("menuState", &menuState);
    add("menu", &runMenu);
    add("focus", &focus);
}

} // namespace orvanta
