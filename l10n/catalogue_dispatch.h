#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace orvanta {

class AppLocalizations;
class OrvantaCoreLocalizations;
class VeradyneSyncLocalizations;
class QuorvelLocalizations;
class DraskelLocalizations;

// Calls a catalogue member by its name with named arguments (library orvanta_l10n_dispatch, for
// tools and tests that replay texts from data files). Throws std::invalid_argument for an unknown member.
QString invokeMember(const AppLocalizations& catalogue, const QString& member, const QVariantMap& args);
QString invokeMember(const OrvantaCoreLocalizations& catalogue, const QString& member, const QVariantMap& args);
QString invokeMember(const VeradyneSyncLocalizations& catalogue, const QString& member, const QVariantMap& args);
QString invokeMember(const QuorvelLocalizations& catalogue, const QString& member, const QVariantMap& args);
QString invokeMember(const DraskelLocalizations& catalogue, const QString& member, const QVariantMap& args);

// The member names in declaration order.
QStringList memberNames(const AppLocalizations& catalogue);
QStringList memberNames(const OrvantaCoreLocalizations& catalogue);
QStringList memberNames(const VeradyneSyncLocalizations& catalogue);
QStringList memberNames(const QuorvelLocalizations& catalogue);
QStringList memberNames(const DraskelLocalizations& catalogue);

} // namespace orvanta
