// With FAKE_LISTING_FAILS set, listing its cases ends badly (as a leak reported at exit would end
// it); its cases pass whenever they run.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct FailsAfterListing {
    ~FailsAfterListing() {
        if (GTEST_FLAG_GET(list_tests) && std::getenv("FAKE_LISTING_FAILS")) std::_Exit(23);
    }
} failsAfterListing;

}  // namespace

TEST(Unlisted, Passes) {}
TEST(Unlisted, PassesToo) {}
