#pragma once
// The computer's name, read once at start-up for the client identity.
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QDBusConnection;

namespace orvanta {

// The user-chosen name of the computer: hostnamed's PrettyHostname on the given bus (the system
// bus in the application). Any failure writes "aparelho: falha ao ler o nome do computador: "
// with the error's name and gives absent. An empty pretty name is returned as it is.
QCoro::Task<std::optional<QString>> readComputerName(QDBusConnection bus);
QCoro::Task<std::optional<QString>> readComputerName();

// The operating system's host name, or "" when it cannot be read.
QString localHostName();

// The name the entry read, kept for the life of the process; ClientIdentity reads it.
void setProcessComputerName(std::optional<QString> name);
std::optional<QString> processComputerName();

} // namespace orvanta
