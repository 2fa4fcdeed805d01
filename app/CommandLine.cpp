/*
 * Turns the argument list into a CommandLine by looking up each argument in one table. A row holds
 * an option's help and the function that checks its value and stores it, or throws. parse() walks
 * the arguments from left to right and calls these functions; usage() prints the same rows, so an
 * added row is parsed and documented at once. A repeated option overwrites its earlier value,
 * except --interface, which collects them.
 */
#include "app/CommandLine.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

/// One option: its name, the name of its value (nullptr for a flag), its help lines, what it does
/// to the command line with its value, and the short form it also answers to (nullptr for none).
struct Option {
    char const* name;
    char const* value;
    char const* help;
    // `option` is the name as typed, for error messages. The rows use lambdas without captures,
    // since only those convert to a plain function pointer.
    void (*apply)(CommandLine& line, std::string const& option, std::string const& value);
    char const* shortName = nullptr;
};

int positiveNumber(std::string const& option, std::string const& text) {
    // strtol() reports overflow through errno but does not reset it on success, so an old ERANGE
    // would otherwise refuse a good number.
    errno = 0;
    const long number = std::strtol(text.c_str(), nullptr, 10);
    // The digit test refuses forms strtol() would accept or cut short, such as " 5", "+5" and
    // "5x". "007" passes as 7. The INT_MAX bound keeps the cast below from changing the value.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || errno == ERANGE ||
        number <= 0 || number > INT_MAX)
        throw CommandLine::Error(option + ": '" + text + "' is not a whole number above 0");
    return int(number);
}

/// Whether an http:// or https:// address names a host between its "//" and its path, past any
/// user part and before any port. Without one every store request would fail later, each with a
/// message about the network rather than about the option.
bool hasHost(std::string const& url) {
    const size_t start = url.find("//") + 2;
    const std::string authority = url.substr(start, url.find_first_of("/?#", start) - start);
    // The last '@' ends the user part, so an earlier one inside it does no harm.
    const size_t at = authority.rfind('@');
    const std::string hostPort = at == std::string::npos ? authority : authority.substr(at + 1);
    // A bracketed IPv6 host contains colons of its own, so it is judged by its brackets: in
    // "[::1]:80" the closing one is at 4, in "[]" at 1, which means no host.
    if (!hostPort.empty() && hostPort[0] == '[') {
        const size_t close = hostPort.find(']');
        return close != std::string::npos && close > 1;
    }
    return !hostPort.empty() && hostPort[0] != ':';
}

// The order of the rows is the order of the options in the usage text.
const Option kOptions[] = {
    {"--interface", "ADDRESS[/MASK]",
     "look for units only on this network (repeatable); MASK is a prefix length\n"
     "(24) or a dotted net mask (255.255.255.0); a lone address stands for itself",
     [](CommandLine& line, std::string const& option, std::string const& value) {
         InterfaceAddress entry;
         std::string problem;
         if (!NetworkInterfaces::parseInterface(value, entry, &problem))
             throw CommandLine::Error(option + ": " + problem);
         // Reached only after a successful parse, so the list holds no half-read entry.
         line.interfaces.push_back(entry);
     }},
    {"--frames", "N", "draw N frames, then exit",
     [](CommandLine& line, std::string const& option, std::string const& value) {
         line.loop.frames = positiveNumber(option, value);
     }},
    {"--screenshot", "FILE", "with --frames: write the last frame to FILE as a PNG image",
     [](CommandLine& line, std::string const&, std::string const& value) { line.loop.screenshot = value; }},
    {"--script", "FILE", "drive the application by the steps in FILE (for tests)",
     [](CommandLine& line, std::string const&, std::string const& value) { line.script = value; }},
    {"--ftp-port", "N", "the unit's FTP port for presets, firmware and data files (default 21)",
     [](CommandLine& line, std::string const& option, std::string const& value) {
         const int port = positiveNumber(option, value);
         // Zero is already refused by positiveNumber(), so 0 in ftpPort keeps meaning that no port
         // was given.
         if (port > 65535) throw CommandLine::Error(option + ": " + value + " is not a port (1 to 65535)");
         line.ftpPort = port;
     }},
    {"--store-url", "URL", "the download store's base address (http:// or https://)",
     [](CommandLine& line, std::string const& option, std::string const& value) {
         const bool web = value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0;
         if (!web) throw CommandLine::Error(option + ": '" + value + "' is not an http:// or https:// address");
         if (!hasHost(value)) throw CommandLine::Error(option + ": '" + value + "' names no host");
         // Store listings are classified by their path, so the address itself must not look like one.
         if (value.find("Amp") != std::string::npos || value.find("amplifier") != std::string::npos)
             throw CommandLine::Error(option + ": '" + value + "' must not contain \"Amp\" or \"amplifier\"");
         line.storeUrl = value;
     }},
    {"--help", nullptr, "print this help and exit",
     [](CommandLine& line, std::string const&, std::string const&) {
         // Only records the request. Later arguments are still read, so a wrong one after --help
         // throws, and the last of --help and --version wins.
         line.action = CommandLine::Action::HELP;
     },
     "-h"},
    {"--version", nullptr, "print the version and exit",
     [](CommandLine& line, std::string const&, std::string const&) {
         line.action = CommandLine::Action::VERSION;
     }},
};

// Matches whole names, without abbreviations. The result points into the static table, or is
// nullptr for an unknown name.
Option const* find(std::string const& name) {
    for (Option const& option : kOptions)
        if (name == option.name || (option.shortName && name == option.shortName)) return &option;
    return nullptr;
}

}  // namespace

// ============================================================================================
// Reading
// ============================================================================================

CommandLine CommandLine::parse(std::vector<std::string> const& arguments) {
    CommandLine line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string const& argument = arguments[i];
        const size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        Option const* option = find(name);
        if (!option && argument.compare(0, 2, "--") != 0) throw Error("unexpected argument '" + argument + "'");
        if (!option) throw Error("unknown option '" + name + "'");

        std::string value;
        if (!option->value) {
            if (equals != std::string::npos) throw Error(name + " takes no value");
        } else if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // Advancing i consumes the value, so the loop does not read it as an option. Whatever
            // comes next is taken, even a text that starts with "--".
            value = arguments[++i];
        } else {
            throw Error(name + " needs a value (" + option->value + ")");
        }
        option->apply(line, name, value);
    }
    // Tested after the loop so that the two options may come in either order, and only for RUN so
    // that --help and --version still get their answer. A frame count of 0 means --frames was
    // absent.
    if (line.action == Action::RUN && !line.loop.screenshot.empty() && line.loop.frames == 0)
        throw Error("--screenshot needs --frames");
    return line;
}

// ============================================================================================
// Texts
// ============================================================================================

std::string CommandLine::usage() {
    std::string text =
        "usage: rz4control [OPTION]...\n"
        "Finds RZ4 processors on the local network and controls them.\n\n"
        "Options:\n";
    for (Option const& option : kOptions) {
        text += "  ";
        if (option.shortName) text += std::string(option.shortName) + ", ";
        text += option.name;
        if (option.value) text += std::string(" ") + option.value;
        text += "\n        ";
        // Each line break in the help is followed by eight spaces, so continuation lines align
        // with the first.
        for (char const* c = option.help; *c; ++c)
            text += *c == '\n' ? std::string("\n        ") : std::string(1, *c);
        text += "\n";
    }
    return text;
}

std::string CommandLine::version() {
    // Adjacent string literals are joined at compile time, so RZ4_VERSION has to be defined as a
    // quoted string.
    return "rz4control " RZ4_VERSION;
}
