#pragma once
// Tells the host whether the application's theme is dark or light ("orvanta/appearance").
#include <QCoro/QCoroTask>

namespace orvanta {

class BinaryMessenger;

// Sends "set" with "dark" or "light". A host that does not serve the channel, or refuses, is
// ignored without a log; any other failure is thrown.
QCoro::Task<> sendAppearance(BinaryMessenger& messenger, bool dark);

} // namespace orvanta
