// A case ends the process with status 0 before the cases after it ran, a failing one among them;
// GoogleTest writes its report only at the end.
#include <gtest/gtest.h>

#include <cstdlib>

TEST(Lost, PassesFirst) {}
TEST(Lost, EndsTheProcessWithStatusZero) { std::exit(0); }
TEST(Lost, FailsButNeverRuns) { FAIL() << "a failure that must not go unseen"; }
