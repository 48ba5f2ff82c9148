#pragma once
// The platform's haptic feedback that kit controls ask for on a selection or a tap. Desktop Linux
// has no haptic device, so the requests go nowhere; a listener can be set to observe them.
#include <functional>

namespace orvanta {

enum class OvHapticFeedback { selectionClick, tap };

// Asks for the feedback (nothing happens on this platform beyond telling the listener).
void requestHapticFeedback(OvHapticFeedback feedback);

// Replaces the listener told of every request (none: requests are dropped). For tests.
void setHapticFeedbackListener(std::function<void(OvHapticFeedback)> listener);

} // namespace orvanta
