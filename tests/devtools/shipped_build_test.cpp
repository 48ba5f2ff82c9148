// The program as shipped holds no developer harness: none of its extension names, its
// environment switch or its socket name is in the executable or the application library. The
// developer variant built next to it does hold them, which shows the search finds them.
#include "tests/support/shipped_binaries.h"

namespace {

using orvanta::testing::expectAllHeld;
using orvanta::testing::expectNoneHeld;

const QList<QByteArray> harnessMarks = {"ext.orvanta.dev", "ORVANTA_DEV_OUTPUT_DIR", "orvanta-dev/harness.sock",
                                        "DevRpcServer", "registerWindowDevExtensions"};

TEST(ShippedBuild, TheExecutableAndTheApplicationLibraryHoldNoHarness)
{
    expectNoneHeld({ORVANTA_SHIPPED_EXECUTABLE, ORVANTA_SHIPPED_LIBRARY}, harnessMarks);
}

TEST(ShippedBuild, TheDeveloperVariantHoldsTheHarness)
{
    expectAllHeld(ORVANTA_HARNESS_LIBRARY, harnessMarks);
}

} // namespace
