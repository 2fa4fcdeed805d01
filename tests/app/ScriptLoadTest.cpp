// A script the executable cannot read ends it before any window opens: exit code 1 and one line that
// names the script's line and what is wrong with it, with the commands or the form it knows.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::runCommand;
using testsupport::shellQuoted;

const std::string kScriptLoadExecutable = RZ4_BINARY_DIR "/app/rz4control";

// No display: a script that loads fails later, at the window, with another message.
testsupport::CommandResult runWithoutDisplay(const std::string& steps) {
    testsupport::TempDir scratch;
    const std::string script = scratch.file("script.txt");
    std::ofstream(script) << steps;
    return runCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_CONFIG_HOME=" +
                      shellQuoted(scratch.path()) + " XDG_DATA_HOME=" + shellQuoted(scratch.path()) +
                      " XDG_CACHE_HOME=" + shellQuoted(scratch.path()) +
                      " XDG_STATE_HOME=" + shellQuoted(scratch.path()) + " " +
                      shellQuoted(kScriptLoadExecutable) + " --script " + shellQuoted(script));
}

TEST(ScriptLoad, AStepTheScriptCannotReadEndsTheRunNamingItsLineAndWhatIsKnown) {
    struct Case {
        const char* steps;
        const char* said;
    };
    const Case cases[] = {
        {"say hello\n\n# a comment\nwait-scren 3\n",
         "script: line 4: no command \"wait-scren\"; the commands are wait-screen, wait-node,"},
        {"touch 10\n",
         "script: line 1: \"touch 10\": a wrong count of arguments (1); the command is \"touch X Y\""},
        {"  quit now # at once\n",
         "script: line 1: \"quit now\": a wrong count of arguments (1); the command is \"quit\""},
        {"key enter\n", "script: line 1: cannot read \"key enter\"; the command is \"key NAME\": a press of"},
        // A chord names its modifiers, each known, then one key.
        {"key ctrl+enter\n", "cannot read \"key ctrl+enter\""},
        {"key hyper+a\n", "cannot read \"key hyper+a\""},
        {"key ctrl+\n", "cannot read \"key ctrl+\""},
        {"key a+ctrl\n", "cannot read \"key a+ctrl\""},
        {"touch-tile Settings\n",
         "cannot read \"touch-tile Settings\"; the command is \"touch-tile NAME [SECONDS]\""},
        {"touch-row 0 1\n", "cannot read \"touch-row 0 1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        const auto result = runWithoutDisplay(c.steps);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    }
}

TEST(ScriptLoad, AStepThatWaitsTakesTheTimeOutItsFormOffers) {
    const char* const steps[] = {"touch-row 1 2 5\n", "wait-row 1 2 5\n", "touch-tile Home 5\n",
                                 "wait-dialog 5\n"};
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        const auto result = runWithoutDisplay(step);
        EXPECT_EQ(result.err.find("script: line"), std::string::npos) << result.err;
    }
}

}  // namespace
