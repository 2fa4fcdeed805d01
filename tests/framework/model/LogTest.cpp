/*
 * Checks that the logger formats its message printf-style and hands it to a handler without a
 * newline, and that once the handler is reset to null the line goes to standard error with one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/model/base/CCLog.h"

namespace {

TEST(Log, LinesAreFormattedForTheHandlerAndGoToStandardErrorWithoutOne) {
    std::vector<std::string> lines;
    fw::setLogHandler([&lines](std::string const& line) { lines.push_back(line); });
    fw::CCLog("CCLabelTTF: no font file for \"%s\"", "Arial");
    fw::setLogHandler(nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{"CCLabelTTF: no font file for \"Arial\""});

    testing::internal::CaptureStderr();
    fw::CCLog("screenshot: %s", "cannot write");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "screenshot: cannot write\n");
}

}  // namespace
