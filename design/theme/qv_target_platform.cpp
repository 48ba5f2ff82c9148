/*
 * Keeps one process-wide optional platform; while it is empty, qvTargetPlatform answers linux.
 */
#include "design/theme/qv_target_platform.h"

namespace orvanta {
namespace {
std::optional<QvTargetPlatform> g_override;
}

QvTargetPlatform qvTargetPlatform()
{
    return g_override.value_or(QvTargetPlatform::linux);
}

void setQvTargetPlatform(std::optional<QvTargetPlatform> platform)
{
    g_override = platform;
}

} // namespace orvanta
