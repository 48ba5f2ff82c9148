/*
 * Reads the harness configuration from the environment, readies the output folder and keeps the
 * map of named handlers through which calls are dispatched. A handler registered by short name is
 * wrapped in a guard that turns its exceptions into error answers before the catch in the
 * registry's call can see them; one registered by full name has only that catch. The remaining
 * functions repaint or search the live widgets, so they belong on the GUI thread.
 */
#include "devtools/dev_harness.h"

#include "design/interaction/qv_interaction.h"
#include "engine/type_names.h"

#include <QApplication>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWidget>
#include <cerrno>
#include <chrono>
#include <sys/stat.h>

namespace orvanta {

std::optional<DevHarnessConfig> DevHarnessConfig::fromEnvironment()
{
    const QString output = qEnvironmentVariable("ORVANTA_DEV_OUTPUT_DIR");
    if (output.isEmpty())
        return std::nullopt;
    DevHarnessConfig config;
    // Made absolute at once, so a later change of the working directory does not move the output.
    config.outputDir = QDir(output).absolutePath();
    const QString socket = qEnvironmentVariable("ORVANTA_DEV_SOCKET");
    config.socketPath = socket.isEmpty() ? defaultSocketPath() : socket;
    return config;
}

QString DevHarnessConfig::defaultSocketPath()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(runtime).filePath(QStringLiteral("orvanta-dev/harness.sock"));
}

bool prepareDevOutputFolder(const QString& folder, QString& error, uid_t owner)
{
    const QByteArray native = QFile::encodeName(folder);
    // Parents get the process's usual permissions; only the last folder is made with 0700. EEXIST
    // is let through because the checks below decide whether what is already there is acceptable.
    // The mask changes only after they pass, so a refusal leaves it as it was.
    if (!QDir().mkpath(QFileInfo(folder).absolutePath())
        || (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)) {
        error = QStringLiteral("cannot create ") + folder;
        return false;
    }
    struct stat info {};
    // lstat does not follow a symbolic link, so a link is refused here even when it points to a
    // folder.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = folder + QStringLiteral(" is not a folder");
        return false;
    }
    if (info.st_uid != owner) {
        error = folder + QStringLiteral(" belongs to another user");
        return false;
    }
    // Captures, logs and the test doubles' files (a session, secrets, the sign-in address) are
    // written by many parts of the program: one mask keeps every one of them private.
    ::umask(077);
    return true;
}

DevAnswer devJsonAnswer(QJsonObject map)
{
    DevAnswer answer;
    answer.result = std::move(map);
    return answer;
}

DevAnswer devErrorAnswer(const QString& detail)
{
    DevAnswer answer;
    answer.ok = false;
    answer.code = devExtensionErrorCode;
    answer.detail = detail;
    return answer;
}

DevHandler guardDevHandler(DevHandler handler)
{
    // This lambda is a coroutine that reads the captured handler through the closure itself, so
    // the returned function must stay alive until its task has finished. An entry in the
    // registry's map meets that.
    return [handler = std::move(handler)](DevParams params) -> QCoro::Task<DevAnswer> {
        try {
            // Both the call and the await sit inside the try: a plain function may throw before it
            // returns a task, while a coroutine's exception surfaces at co_await.
            QCoro::Task<DevAnswer> running = handler(std::move(params));
            co_return co_await running;
        } catch (const std::exception& error) {
            co_return devErrorAnswer(errorTypeName(error) + QStringLiteral(": ") + QString::fromUtf8(error.what()));
        } catch (...) {
            co_return devErrorAnswer(QStringLiteral("unknown: "));
        }
    };
}

void DevExtensionRegistry::registerExtension(const QString& fullName, DevHandler handler)
{
    if (!fullName.startsWith(QStringLiteral("ext.")))
        throw std::invalid_argument("extension names begin with \"ext.\": " + fullName.toStdString());
    // Checked explicitly because emplace would silently keep the old handler and drop the new one.
    if (handlers_.count(fullName))
        throw std::invalid_argument("extension already registered: " + fullName.toStdString());
    handlers_.emplace(fullName, std::move(handler));
}

void DevExtensionRegistry::registerNamed(const QString& name, DevHandler handler)
{
    registerExtension(QString::fromLatin1(devExtensionPrefix) + name, guardDevHandler(std::move(handler)));
}

QStringList DevExtensionRegistry::names() const
{
    QStringList list;
    // The map is ordered by key, so the names come out sorted, not in order of registration.
    for (const auto& [name, handler] : handlers_)
        list.append(name);
    return list;
}

// Both parameters are taken by value: the coroutine may suspend, and a reference could outlive the
// caller's string or map.
QCoro::Task<DevAnswer> DevExtensionRegistry::call(QString fullName, DevParams params)
{
    const auto found = handlers_.find(fullName);
    if (found == handlers_.end()) {
        DevAnswer answer;
        answer.ok = false;
        answer.code = devMethodNotFoundCode;
        answer.detail = QStringLiteral("unknown method: ") + fullName;
        co_return answer;
    }
    // Handlers are never removed, so the stored one outlives the call.
    const DevHandler& handler = found->second;
    try {
        QCoro::Task<DevAnswer> running = handler(std::move(params));
        co_return co_await running;
    } catch (const std::exception& error) {
        DevAnswer answer;
        answer.ok = false;
        answer.code = devServerErrorCode;
        answer.detail = errorTypeName(error) + QStringLiteral(": ") + QString::fromUtf8(error.what());
        co_return answer;
    }
}

QCoro::Task<> pumpDevFrames(int count)
{
    // Each round ends by giving control back to the event loop, so timers and queued work can run
    // before the next repaint. The default of 4 rounds takes at least 4 × 30 = 120 ms; a count of
    // zero or less finishes without painting.
    for (int i = 0; i < count; ++i) {
        // Layout requests and deferred deletions first, so the frame shows the settled tree.
        QCoreApplication::sendPostedEvents();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible())
                top->repaint();
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(30));
    }
}

namespace {

void collectInto(QWidget* widget, const std::function<bool(QWidget*)>& test, QList<QWidget*>& found)
{
    // A match does not end the descent, so a matching parent and its matching children are all
    // listed, parent first. The pointers are borrowed: a widget deleted later leaves a dangling
    // entry, so use the list before the event loop runs again.
    if (test(widget))
        found.append(widget);
    for (QObject* child : widget->children()) {
        if (auto* w = qobject_cast<QWidget*>(child))
            collectInto(w, test, found);
    }
}

} // namespace

bool hasEditableTextFocus()
{
    return isEditableText(QApplication::focusWidget());
}

QList<QWidget*> collectDevElements(QWidget* root, const std::function<bool(QWidget*)>& test)
{
    QList<QWidget*> found;
    if (root)
        collectInto(root, test, found);
    return found;
}

QList<QWidget*> collectDevElements(const std::function<bool(QWidget*)>& test)
{
    QList<QWidget*> found;
    // Qt lists windows that have a parent here too, so without the parent check a dialog's widgets
    // would appear twice.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->parentWidget()) // a dialog is visited under its parent
            collectInto(top, test, found);
    }
    return found;
}

} // namespace orvanta
