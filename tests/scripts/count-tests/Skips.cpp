/*
 * Pairs a passing case with one that reports itself skipped.
 */
#include <gtest/gtest.h>

TEST(Skips, Passes) {}
TEST(Skips, SkipsItself) { GTEST_SKIP() << "nothing to check here"; }
