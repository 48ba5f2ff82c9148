/*
 * Defines the log category lcWindow under the name "orvanta.janela".
 */
#include "app/window/window_errors.h"

namespace orvanta {

Q_LOGGING_CATEGORY(lcWindow, "orvanta.janela")

} // namespace orvanta
