// CommandLine: the executable's options, read from its arguments.
//
// Pure: it reads the argument list and returns what was asked, or throws CommandLine::Error saying
// what was wrong; printing, exit codes and acting on the options are main's. Each option is one row
// of a table in CommandLine.cpp, which also writes the usage text.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "framework/platform/MainLoop.h"
#include "shell/discovery/NetworkInterfaces.h"

struct CommandLine {
    /// A wrong command line; what() says what was wrong, without the program's name.
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    enum class Action {
        RUN,      ///< open the window
        HELP,     ///< print the usage on standard output
        VERSION,  ///< print the version on standard output
    };

    // --- Reading ---
    /// Reads `arguments` (without the program's name). An option's value is the next argument or
    /// follows "=" ("--frames=30"). Throws Error for an unknown option, a missing or bad value, a
    /// stray argument, or --screenshot without --frames.
    static CommandLine parse(std::vector<std::string> const& arguments);

    // --- Texts ---
    /// "usage: rz4control [OPTION]..." and one line or two per option.
    static std::string usage();
    /// "rz4control <version>".
    static std::string version();

    // --- What was asked ---
    Action action = Action::RUN;
    fw::MainLoop::Options loop;                ///< --frames, --screenshot
    std::vector<InterfaceAddress> interfaces;  ///< --interface, in order; empty: every network
    std::string script;                        ///< --script; empty: none
    int ftpPort = 0;                           ///< --ftp-port; 0: the unit's default
    std::string storeUrl;                      ///< --store-url; empty: the built-in store
};
