// A test program that the support tests run as a child process: one test needs a private bus,
// one fails when asked to (ORVANTA_PROBE_FAIL=1). Not registered with ctest itself.
#include "tests/support/private_bus.h"

#include <gtest/gtest.h>

namespace {

class ProbeBus : public orvanta::testing::PrivateBusTest {};

TEST_F(ProbeBus, ConnectsToItsBus)
{
    EXPECT_TRUE(bus().connect().isConnected());
}

TEST(Probe, PassesUnlessAskedToFail)
{
    EXPECT_FALSE(qEnvironmentVariableIsSet("ORVANTA_PROBE_FAIL")) << "asked to fail";
}

} // namespace
