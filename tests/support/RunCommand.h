// Runs a shell command line and keeps what it wrote, for tests of the real executable.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TempDir.h"

namespace testsupport {

struct CommandResult {
    int exitCode = -1;  ///< -1 when the command did not exit normally
    std::string out;
    std::string err;
};

/// `text` as one word of a shell command line, whatever it holds.
inline std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

/// Runs `command` through /bin/sh with its standard output and error captured.
inline CommandResult runCommand(const std::string& command) {
    TempDir capture;
    const std::string out = capture.file("out");
    const std::string err = capture.file("err");
    const int status =
        std::system(("{ " + command + "\n} > " + shellQuoted(out) + " 2> " + shellQuoted(err)).c_str());
    CommandResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readWholeFile(out);
    result.err = readWholeFile(err);
    return result;
}

}  // namespace testsupport
