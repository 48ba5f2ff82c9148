#pragma once
// The cloud service this build talks to, fixed when the build is configured.
#include <QString>

namespace orvanta {

// The build's ORVANTA_CLOUD_BASE_URL; empty when this build has no cloud.
QString configuredCloudBaseUrl();

} // namespace orvanta
