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
        {"touch-tile Settings\n",
         "cannot read \"touch-tile Settings\"; the command is \"touch-tile NAME [SECONDS]\""},
        {"touch-row 0 1\n", "cannot read \"touch-row 0 1\""},
    };
    testsupport::TempDir scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        const std::string script = scratch.file("script.txt");
        std::ofstream(script) << c.steps;
        // No display: a script that loads would fail later, at the window, with another message.
        const auto result =
            runCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_CONFIG_HOME=" +
                       shellQuoted(scratch.path()) + " XDG_DATA_HOME=" + shellQuoted(scratch.path()) +
                       " XDG_CACHE_HOME=" + shellQuoted(scratch.path()) + " " +
                       shellQuoted(kScriptLoadExecutable) + " --script " + shellQuoted(script));
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    }
}

}  // namespace
