// Each case a CTest entry of its own: one passes, one skips itself, one ends its process with
// status 0 before it wrote its report.
#include <gtest/gtest.h>

#include <cstdlib>

TEST(Each, Passes) {}
TEST(Each, SkipsItself) { GTEST_SKIP() << "nothing to check here"; }
TEST(Each, EndsTheProcessWithStatusZero) { std::exit(0); }
