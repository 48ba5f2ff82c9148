#include "sync/account/device_json.h"

#include "app/host/client_identity.h"

#include <QTextBoundaryFinder>
#include <nlohmann/json.hpp>

namespace orvanta {

namespace {

// The identity's name is already cut when it is made; an identity built another way is cut here,
// never inside a character.
QString cutName(const QString& name)
{
    if (name.size() <= maxDeviceNameLength)
        return name;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    qsizetype cut = 0;
    for (qsizetype next = finder.toNextBoundary(); next != -1 && next <= maxDeviceNameLength;
         next = finder.toNextBoundary())
        cut = next;
    return name.left(cut);
}

} // namespace

nlohmann::ordered_json toDeviceJson(const ClientIdentity& identity, const QString& deviceId)
{
    return nlohmann::ordered_json{{"id", deviceId.toStdString()},
                                  {"app_id", identity.appId.toStdString()},
                                  {"platform", enumName(identity.platform).toStdString()},
                                  {"name", cutName(identity.deviceName).toStdString()},
                                  {"app_version", identity.version.toStdString()}};
}

} // namespace orvanta
