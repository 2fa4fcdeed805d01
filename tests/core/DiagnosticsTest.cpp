/*
 * Pins where diagnostics go: to the installed handler, or without one to standard output for info
 * and standard error for errors. The handler is state shared by the whole process, so the fixture
 * installs a recording one before each test and clears it afterwards. The last test uses no
 * fixture and depends on no handler being left installed.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/Diagnostics.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

struct Received {
    diag::Level level;
    std::string text;
};

// Captures the sink for the test's lifetime and restores the default streams after it.
class DiagnosticsCapture : public testing::Test {
protected:
    void SetUp() override {
        // The handler holds a pointer to this fixture, so it must be removed before the fixture is
        // destroyed; TearDown does that.
        diag::setHandler([this](diag::Level level, std::string const& text) {
            received.push_back({level, text});
        });
    }
    void TearDown() override { diag::setHandler(nullptr); }

    std::vector<Received> received;
};

TEST_F(DiagnosticsCapture, TheHandlerReceivesEachTextWithItsLevelExactlyAsItWouldBeWritten) {
    diag::info("PHASE END ");
    diag::error("Reboot request failed");
    diag::write(diag::Level::Info, "Button Not Found!");
    // The formatted calls return the length written, line end included: "Layout=2\n" has 9
    // characters. They add no line end of their own, and neither does write, whereas info and
    // error do.
    EXPECT_EQ(diag::infof("Layout=%d\n", 2), 9);
    EXPECT_EQ(diag::errorf("script: line %d (%s): %s\n", 3, "wait", "timed out"), 33);

    struct Case {
        diag::Level level;
        const char* text;
    };
    const Case expected[] = {
        {diag::Level::Info, "PHASE END \n"},
        {diag::Level::Error, "Reboot request failed\n"},
        {diag::Level::Info, "Button Not Found!"},
        {diag::Level::Info, "Layout=2\n"},
        {diag::Level::Error, "script: line 3 (wait): timed out\n"},
    };
    // Stops the test on a mismatch, since the loop below would otherwise index past the end of
    // expected.
    ASSERT_EQ(received.size(), std::size(expected));
    for (size_t i = 0; i < received.size(); ++i) {
        EXPECT_EQ(received[i].level, expected[i].level) << expected[i].text;
        EXPECT_EQ(received[i].text, expected[i].text);
    }
}

TEST_F(DiagnosticsCapture, AHandlerThatThrowsNeverReachesTheCaller) {
    // Takes the place of the recording handler; TearDown clears this one just the same.
    diag::setHandler([](diag::Level, std::string const&) { throw std::runtime_error("handler failed"); });
    EXPECT_NO_THROW(diag::info("lost"));
    EXPECT_NO_THROW(diag::errorf("lost %d\n", 1));
}

TEST(Diagnostics, WithoutAHandlerInfoGoesToStandardOutputAndErrorToStandardError) {
    // Both streams are captured before anything is written, so a text sent to the wrong one shows
    // up in the comparison.
    CaptureStdout();
    CaptureStderr();
    diag::info("connect IPC ");
    diag::error("curl_easy_perform() failed: Couldn't connect to server");
    diag::write(diag::Level::Info, "Button Not Found!");
    const std::string err = GetCapturedStderr();
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(out, "connect IPC \nButton Not Found!");
    EXPECT_EQ(err, "curl_easy_perform() failed: Couldn't connect to server\n");
}

}  // namespace
