#pragma once
// Small helpers shared by the test suites. The other helpers of this folder:
//   isolated_environment.h  every test in a temporary HOME and XDG folders, environment restored
//   channel_call.h          call a method channel and wait for the answer
//   private_bus.h           a private D-Bus daemon and the fixture that skips when it cannot start
// README.md in this folder says how to use them.
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <functional>

namespace orvanta::testing {

// Runs the Qt event loop until `done` returns true or `timeoutMs` passes; returns done().
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// The ordering event for "nothing else happens" checks driven by timers: runs the event loop until
// every Qt timer of at most `interval` (coarse ones with their 5 % slack) started before this call
// has fired and what it posted has been delivered. Qt fires expired timers in the order they
// expire, so this holds however late the loop runs; a fixed sleep does not.
void waitPastTimers(std::chrono::milliseconds interval);

// The source tree (for fixtures and assets) and the build tree (for built binaries and
// screenshots), both fixed when the build was configured.
QString sourceDir();
QString binaryDir();

// Exit status of a test program when nothing failed but a part of it could not run here (ctest
// shows the program as skipped, not passed). See markSkippedForMissingFacility.
inline constexpr int skippedExitCode = 77;
// Records that a test was skipped because this machine lacks what it needs (a D-Bus daemon, for
// instance); the program then ends with skippedExitCode unless a test failed. Call it next to
// GTEST_SKIP().
void markSkippedForMissingFacility(const QString& what);
// The exit status for a run whose tests gave `status` (0 passed, else failed).
int programExitStatus(int status);

// build/screenshots/<area>, created when missing: where render tests leave their pictures.
QString screenshotDir(const QString& area);

} // namespace orvanta::testing
