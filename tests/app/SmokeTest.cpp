// The real executable under a virtual X server: it must show the start screen and exit cleanly.
// The screenshot stays in the test's output folder for a person to look at.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/gl/FrameImage.h"
#include "tests/app/StartScreenCheck.h"

namespace {

const std::string kExecutable = RZ4_BINARY_DIR "/app/rz4control";
const std::string kOutputFolder = RZ4_BINARY_DIR "/tests/app/output";
const std::string kOnOwnDisplay = RZ4_SOURCE_DIR "/tests/support/on-own-display";

// Runs a shell command line; its exit status, or -1 when it did not exit normally.
int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Each case runs the executable itself, its files named after the case: CTest runs the cases side by
// side, each in a process of its own.
class Smoke : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string files =
            kOutputFolder + "/smoke-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::string screenshot = files + "-start-screen.png";
        const std::string stdoutFile = files + "-stdout.txt";
        const std::string home = files + "-home";
        screenshot_ = screenshot;
        stdoutFile_ = stdoutFile;
        mkdir(kOutputFolder.c_str(), 0755);
        mkdir(home.c_str(), 0755);
        std::remove(screenshot.c_str());
        // Sanitized builds report what the GL driver keeps until exit; those reports are suppressed.
        setenv("LSAN_OPTIONS", "suppressions=" RZ4_SOURCE_DIR "/tests/lsan-gl.supp", 1);
        // The application's settings, files and caches stay in the output folder.
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("XDG_CACHE_HOME", home.c_str(), 1);
        setenv("XDG_STATE_HOME", home.c_str(), 1);
        const std::string command = "env -u SDL_VIDEODRIVER " + quoted(kOnOwnDisplay) + " " +
                                    quoted(kExecutable) + " --frames 30 --screenshot " +
                                    quoted(screenshot) + " > " + quoted(stdoutFile);
        exitCode_ = run(command);
    }
    std::string screenshot_;
    std::string stdoutFile_;
    int exitCode_ = -1;
};

TEST_F(Smoke, ThirtyFramesExitCleanlyAndPrintTheLayoutOnce) {
    EXPECT_EQ(exitCode_, 0);
    const std::string out = readFile(stdoutFile_);
    EXPECT_EQ(count(out, "Layout=1\n"), 1u) << out;
    EXPECT_EQ(count(out, "Layout="), 1u) << out;
}

TEST_F(Smoke, TheScreenshotShowsTheStartScreenWithTheMenuBarHidden) {
    ASSERT_EQ(exitCode_, 0);
    testsupport::expectStartScreen(fw::FrameImage::loadPng(screenshot_));
}

TEST(NoDisplay, WithoutAReachableDisplayTheApplicationSaysSoOnOneLineAndExits1) {
    mkdir(kOutputFolder.c_str(), 0755);
    const std::string errors = kOutputFolder + "/no-display-stderr.txt";
    setenv("LSAN_OPTIONS", "suppressions=" RZ4_SOURCE_DIR "/tests/lsan-gl.supp", 1);
    // The folders the start makes stay in the output folder, as the smoke runs' do.
    const std::string home = kOutputFolder + "/no-display-home";
    mkdir(home.c_str(), 0755);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        setenv(variable, home.c_str(), 1);
    struct Case {
        const char* environment;  // for env(1), after no driver was asked for by name
        const char* said;
    };
    const Case cases[] = {
        {"-u DISPLAY -u WAYLAND_DISPLAY",
         "rz4control: no display: neither DISPLAY nor WAYLAND_DISPLAY is set\n"},
        // A socket path no server listens on: SDL's offscreen fallback must not be taken.
        {"-u WAYLAND_DISPLAY DISPLAY=/nonexistent/rz4-no-display:0",
         "rz4control: no display: cannot connect to display \"/nonexistent/rz4-no-display:0\"\n"},
    };
    for (const Case& c : cases) {
        std::remove(errors.c_str());
        const int code = run(std::string("env -u SDL_VIDEODRIVER ") + c.environment + " timeout 60 " +
                             quoted(kExecutable) + " 2> " + quoted(errors));
        EXPECT_EQ(code, 1) << c.environment;
        // A sanitized build may add its leak report's summary after the application's own line.
        const std::string said = readFile(errors);
        EXPECT_EQ(said.substr(0, said.find('\n') + 1), c.said) << c.environment;
    }
}

}  // namespace
