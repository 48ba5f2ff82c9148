#pragma once
// The common machinery of the developer harness: its configuration, the registry of named
// extensions, the shape of their answers and the error guard, the settle step and the walk of
// the live widget tree. Compiled only into developer builds.
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <sys/types.h>

class QWidget;

namespace orvanta {

// Where the harness writes (captures, logs) and where its socket listens. Present only in a
// developer build started with an output folder (ORVANTA_DEV_OUTPUT_DIR).
struct DevHarnessConfig {
    QString outputDir;
    QString socketPath;

    // The configuration of this process: none without an output folder in the environment.
    static std::optional<DevHarnessConfig> fromEnvironment();
    // The socket in a folder of the user's runtime directory that only the user can enter.
    static QString defaultSocketPath();
};

// Makes the harness's output folder ready before anything is written there: made with its
// parents when missing, closed to other users; refused when it is not a real folder owned by
// `owner`, for another user could read or replace what the harness writes there. From then on
// everything this process creates is the user's alone (files 0600, folders 0700). False with the
// reason in `error` when refused.
bool prepareDevOutputFolder(const QString& folder, QString& error, uid_t owner);

// Every extension is named with this prefix followed by a short lower-camel-case name.
inline constexpr char devExtensionPrefix[] = "ext.orvanta.dev.";

// Parameters arrive as texts; numbers and flags are parsed by the handler.
using DevParams = QMap<QString, QString>;

// Error codes of the JSON-RPC answers.
inline constexpr int devExtensionErrorCode = -32000; // a refusal or a guarded failure
inline constexpr int devServerErrorCode = -32603;    // an unguarded handler failed
inline constexpr int devMethodNotFoundCode = -32601;
inline constexpr int devInvalidRequestCode = -32600;
inline constexpr int devParseErrorCode = -32700;

struct DevAnswer {
    bool ok = true;
    QJsonObject result; // ok
    int code = 0;       // !ok
    QString detail;     // !ok
};

using DevHandler = std::function<QCoro::Task<DevAnswer>(DevParams)>;

// `handler` of an extension group with the group's shared services bound in.
template <typename Services>
DevHandler bindDevHandler(std::shared_ptr<Services> services,
                          QCoro::Task<DevAnswer> (*handler)(std::shared_ptr<Services>, DevParams))
{
    return [services, handler](DevParams params) { return handler(services, std::move(params)); };
}

DevAnswer devJsonAnswer(QJsonObject map);
// A refusal: a precondition of the handler failed.
DevAnswer devErrorAnswer(const QString& detail);
// Runs `handler`; a failure it throws answers the failure's type name, ": " and its text.
DevHandler guardDevHandler(DevHandler handler);

// The registry of the process's extensions: each full name once, never removed.
class DevExtensionRegistry {
public:
    // Throws std::invalid_argument when the name does not begin with "ext." or is taken.
    void registerExtension(const QString& fullName, DevHandler handler);
    // "ext.orvanta.dev." + name with the guard around the handler.
    void registerNamed(const QString& name, DevHandler handler);
    bool contains(const QString& fullName) const { return handlers_.count(fullName) > 0; }
    QStringList names() const;
    // Runs the extension; an unknown name answers method-not-found, a failure that escapes the
    // handler the registry's own error.
    QCoro::Task<DevAnswer> call(QString fullName, DevParams params);

private:
    std::map<QString, DevHandler> handlers_;
};

// `count` times: asks every shown top-level widget for a frame now (a hidden one gets its
// pending layout done) and waits 30 ms.
QCoro::Task<> pumpDevFrames(int count = 4);

// Every widget under `root` (itself first) that passes `test`, depth first in child order.
QList<QWidget*> collectDevElements(QWidget* root, const std::function<bool(QWidget*)>& test);
// The same over every top-level widget of the application, in their order.
QList<QWidget*> collectDevElements(const std::function<bool(QWidget*)>& test);

// Whether the keyboard focus is in a text the user can edit.
bool hasEditableTextFocus();

// "true" is the only text that turns a flag on.
inline bool devFlag(const DevParams& params, const QString& key)
{
    return params.value(key) == QStringLiteral("true");
}

} // namespace orvanta
