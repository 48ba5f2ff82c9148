#pragma once
// Every test runs in a home of its own. Before the QApplication exists, the program's HOME and
// XDG folders (config, data, cache, state, runtime) are pointed into a temporary folder, and the
// session bus address at a socket that does not exist, so nothing a test writes (nor what Qt
// writes for it, such as QtProject.conf) reaches the user's real folders or desktop session.
// Each test then gets fresh folders of its own, and every environment variable a test sets,
// changes or removes is put back when the test ends.
#include <QString>

namespace orvanta::testing {

// Installs the isolation; main() calls it once, before the QApplication is created, since Qt
// reads some of these folders once per process.
void isolateTestEnvironment();

// The temporary home of the running test (of the program outside a test). It is removed when the
// test ends.
QString testHome();

} // namespace orvanta::testing
