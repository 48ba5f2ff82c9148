/*
 * Turns the build's ORVANTA_CLOUD_BASE_URL string literal into a QString.
 */
#include "sync/cloud/cloud_config.h"

namespace orvanta {

QString configuredCloudBaseUrl()
{
    return QStringLiteral(ORVANTA_CLOUD_BASE_URL);
}

} // namespace orvanta
