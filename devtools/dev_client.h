#pragma once
// The client side of the harness's socket, for scripts, tests and people.
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvanta {

struct DevCallResult {
    enum class Kind { result, error, unreachable };
    Kind kind = Kind::unreachable;
    QJsonObject result;  // result
    int code = 0;        // error
    QString message;     // error, or why the program could not be reached
};

// The full extension name: a short name gets the harness prefix, a name beginning with "ext."
// stays as it is.
QString devExtensionName(const QString& name);

// "key=value" words as parameters; the first "=" separates (a value may hold more); a word
// without "=" is a flag set to "true". Texts stay texts.
QMap<QString, QString> devParamsFromWords(const QStringList& words);

// Sends one request and waits up to `timeoutMs` for its answer.
DevCallResult callDevExtension(const QString& socketPath, const QString& name, const QMap<QString, QString>& params,
                               int timeoutMs = 30000);

} // namespace orvanta
