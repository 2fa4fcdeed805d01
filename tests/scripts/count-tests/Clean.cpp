/*
 * Passes as a whole: one plain case, two parameter values and a disabled case that would fail.
 */
#include <gtest/gtest.h>

TEST(Clean, Passes) { EXPECT_EQ(1 + 1, 2); }

class CleanParam : public ::testing::TestWithParam<int> {};
TEST_P(CleanParam, Passes) { EXPECT_GE(GetParam(), 0); }
INSTANTIATE_TEST_SUITE_P(Values, CleanParam, ::testing::Values(0, 1));

TEST(Clean, DISABLED_NeverRuns) { FAIL(); }
