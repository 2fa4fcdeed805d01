// A suite whose cases are shared out between the sanitized tree and the tree of optimised runs.
#include <gtest/gtest.h>

TEST(Shared, UnderTheSanitizers) {}
TEST(Shared, Optimised) {}
TEST(Shared, AlsoOptimised) {}
