#pragma once
// What the cloud service is told about this installation when the user signs in.
#include <QString>
#include <nlohmann/json_fwd.hpp>

namespace orvanta {

struct ClientIdentity;

// {"id": the device id, "app_id", "platform": the platform's name ("linux"), "name": the device
// name cut to 80 UTF-16 code units on a character boundary, "app_version"}.
nlohmann::ordered_json toDeviceJson(const ClientIdentity& identity, const QString& deviceId);

} // namespace orvanta
