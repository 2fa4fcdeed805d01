// Every case passes, then the process ends with status 1 (as a leak reported at exit ends it).
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct FailsAtExit {
    ~FailsAtExit() {
        if (!GTEST_FLAG_GET(list_tests)) std::_Exit(1);
    }
} failsAtExit;

}  // namespace

TEST(BadExit, Passes) {}
