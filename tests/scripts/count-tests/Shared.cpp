// A suite whose cases are shared out between the sanitized tree and the tree of unsanitized runs.
#include <gtest/gtest.h>

TEST(Shared, UnderTheSanitizers) {}
TEST(Shared, Unsanitized) {}
TEST(Shared, AlsoUnsanitized) {}
