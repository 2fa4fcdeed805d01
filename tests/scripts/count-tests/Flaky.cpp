// Fails the first time it runs and passes after: the first run leaves the file FAKE_FLAKY_MARK names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

TEST(Flaky, FailsOnlyTheFirstTime) {
    const char* mark = std::getenv("FAKE_FLAKY_MARK");
    ASSERT_NE(mark, nullptr);
    if (std::ifstream(mark)) return;
    std::ofstream{mark};
    FAIL() << "the first run";
}
