// The program as shipped holds no developer harness: none of its extension names, its
// environment switch or its socket name is in the executable or the application library, nor
// any of the switches automated runs use (a hidden click-through window, a quit after a delay,
// a line once the calendar is painted). The developer variant built next to it does hold them,
// which shows the search finds them.
#include "tests/support/shipped_binaries.h"

namespace {

using orvanta::testing::expectAllHeld;
using orvanta::testing::expectNoneHeld;

const QList<QByteArray> harnessMarks = {"ext.orvanta.dev", "ORVANTA_DEV_OUTPUT_DIR", "orvanta-dev/harness.sock",
                                        "DevRpcServer", "registerWindowDevExtensions"};

// The executable's switches and the application library's.
const QList<QByteArray> hostTestSwitches = {"ORVANTA_PROVA_FUNDO", "ORVANTA_TEST_QUIT_AFTER_MS"};
const QList<QByteArray> appTestSwitches = {"ORVANTA_TEST_REPORT_FIRST_FRAME"};

TEST(ShippedBuild, TheExecutableAndTheApplicationLibraryHoldNoHarness)
{
    expectNoneHeld({ORVANTA_SHIPPED_EXECUTABLE, ORVANTA_SHIPPED_LIBRARY}, harnessMarks);
}

TEST(ShippedBuild, TheDeveloperVariantHoldsTheHarness)
{
    expectAllHeld(ORVANTA_HARNESS_LIBRARY, harnessMarks);
}

TEST(ShippedBuild, TheExecutableAndTheApplicationLibraryHoldNoTestSwitch)
{
    expectNoneHeld({ORVANTA_SHIPPED_EXECUTABLE, ORVANTA_SHIPPED_LIBRARY}, hostTestSwitches + appTestSwitches);
}

TEST(ShippedBuild, TheDeveloperVariantHoldsTheTestSwitches)
{
    expectAllHeld(ORVANTA_HARNESS_EXECUTABLE, hostTestSwitches);
    expectAllHeld(ORVANTA_HARNESS_LIBRARY, appTestSwitches);
}

} // namespace
