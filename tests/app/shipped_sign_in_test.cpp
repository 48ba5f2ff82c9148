// The program as shipped has no way to sign in anywhere but at the provider it was built for, to
// use another cloud, or to trust another certificate: the test builds' environment switches and
// the fetch that plays the browser are not in the executable or the application library. The
// developer variant holds them, which shows the search finds them.
#include "tests/support/shipped_binaries.h"

namespace {

using orvanta::testing::expectAllHeld;
using orvanta::testing::expectNoneHeld;

const QList<QByteArray> localSignInMarks = {"ORVANTA_TEST_SIGN_IN_URL", "ORVANTA_TEST_CA_FILE", "ORVANTA_TEST_CLOUD_URL",
                                            "FetchingBrowserOpener", "/oauth/authorize"};

TEST(ShippedSignIn, TheExecutableAndTheApplicationLibraryHoldNoLocalSignIn)
{
    expectNoneHeld({ORVANTA_SHIPPED_EXECUTABLE, ORVANTA_SHIPPED_LIBRARY}, localSignInMarks);
}

TEST(ShippedSignIn, TheDeveloperVariantHoldsTheLocalSignIn)
{
    expectAllHeld(ORVANTA_HARNESS_LIBRARY, localSignInMarks);
}

} // namespace
