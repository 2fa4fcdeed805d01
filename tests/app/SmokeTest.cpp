// The real executable under a virtual X server: it must draw a full window and exit cleanly.
// The screenshot stays in the test's output folder for a person to look at.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <set>
#include <string>

#include "FrameImage.h"

namespace {

const std::string kExecutable = RZ4_BINARY_DIR "/app/rz4control";
const std::string kOutputFolder = RZ4_BINARY_DIR "/tests/app/output";

// Runs a shell command line; its exit status, or -1 when it did not exit normally.
int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

TEST(Smoke, ThirtyFramesUnderXvfbGiveAFullWindowScreenshotThatIsNotOneColour) {
    mkdir(kOutputFolder.c_str(), 0755);
    const std::string screenshot = kOutputFolder + "/thirty-frames.png";
    std::remove(screenshot.c_str());
    // Sanitized builds report what the GL driver keeps until exit; those reports are suppressed.
    setenv("LSAN_OPTIONS", "suppressions=" RZ4_SOURCE_DIR "/tests/lsan-gl.supp", 1);
    const std::string command = "env -u SDL_VIDEODRIVER xvfb-run -a -s '-screen 0 1280x1024x24' " +
                                quoted(kExecutable) + " --frames 30 --screenshot " + quoted(screenshot);
    ASSERT_EQ(run(command), 0) << command;

    const fw::FrameImage image = fw::FrameImage::loadPng(screenshot);
    EXPECT_EQ(image.width(), 1024);
    EXPECT_EQ(image.height(), 768);
    std::set<uint32_t> colours;
    for (int y = 0; y < image.height(); y += 8)
        for (int x = 0; x < image.width(); x += 8) {
            const auto p = image.pixel(x, y);
            colours.insert(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b);
        }
    EXPECT_GT(colours.size(), 1u) << "the screenshot is one colour";
}

}  // namespace
