// ScriptCommand, ScriptStep: one command a test script knows, and one step of a script read.
//
// The commands are a table (TestScriptCommands.cpp): each entry gives its word, the arguments it
// takes, how it paces the script and the function that runs it. ScriptParser checks a script's
// lines against the table; TestScript runs the steps. Plain data, shared by those three.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class TestScript;  // runs the steps, a tick at a time
struct ScriptStep;

struct ScriptCommand {
    /// How the command paces the script.
    enum Pace {
        AT_ONCE,  ///< done in the tick that reaches it
        WAITS,    ///< keeps its place over ticks until its moment comes or its time-out passes
    };
    static constexpr size_t kAny = size_t(-1);        ///< no upper bound on the count of arguments
    static constexpr size_t kNoSeconds = size_t(-1);  ///< the time-out is the default one

    char const* word;
    char const* form;  ///< its arguments, as a script writes them ([...] optional)
    size_t least;      ///< the count of arguments: at least
    size_t most;       ///< at most
    Pace pace;
    size_t secondsAt;  ///< the argument that holds the time-out, when given
    char const* does;
    /// Runs the step once a tick; true when it is done.
    bool (*run)(TestScript& script, ScriptStep const& step);
    /// Checks the arguments further at load (names, positive numbers); null when the count suffices.
    bool (*accepts)(std::vector<std::string> const& a) = nullptr;
    /// Whether the arguments may be "quoted" to hold spaces (a backslash is no escape).
    bool quoted = false;
};

struct ScriptStep {
    ScriptCommand const* command = nullptr;
    std::string word;
    std::vector<std::string> arguments;
    int line = 0;  ///< of the script, from 1
};
