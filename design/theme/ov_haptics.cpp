/*
 * Passes each feedback request to one process-wide listener, which starts out empty; while it is
 * empty, requests are dropped.
 */
#include "design/theme/ov_haptics.h"

namespace orvanta {
namespace {

std::function<void(OvHapticFeedback)>& listener()
{
    static std::function<void(OvHapticFeedback)> l;
    return l;
}

} // namespace

void requestHapticFeedback(OvHapticFeedback feedback)
{
    if (listener())
        listener()(feedback);
}

void setHapticFeedbackListener(std::function<void(OvHapticFeedback)> l)
{
    listener() = std::move(l);
}

} // namespace orvanta
