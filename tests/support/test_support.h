#pragma once
// Small helpers shared by the test suites.
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace orvanta::testing {

// Runs the Qt event loop until `done` returns true or `timeoutMs` passes; returns done().
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// The source tree (for fixtures and assets) and the build tree (for built binaries).
QString sourceDir();
QString binaryDir();

} // namespace orvanta::testing
