// The executable's options: what a good command line asks for, and what the real executable says
// and returns for a wrong one, for --help and for --version.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "tests/support/RunCommand.h"

namespace {

using testsupport::runCommand;
using testsupport::shellQuoted;

// The test programs run the built executable from the build tree, so it must be built before them.
// RZ4_BINARY_DIR has to be a string literal, since it is joined to the path by the preprocessor's
// neighbouring-literal rule.
const std::string kExecutable = RZ4_BINARY_DIR "/app/rz4control";

// Without a newline find() gives npos and substr keeps the whole text, so an empty output gives an
// empty line rather than an exception.
std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

TEST(CommandLine, AGoodCommandLineGivesEveryOptionInOrderWithValuesAfterASpaceOrAnEqualsSign) {
    // parse() takes the arguments without the program's name. The three --interface options stand
    // apart and mix both ways of giving a value, so the checks below also show that a repeated
    // option adds to the list in order.
    const CommandLine line = CommandLine::parse(
        {"--interface", "127.0.0.2", "--frames=30", "--interface=10.0.0.0/8", "--screenshot", "shot.png",
         "--interface", "192.168.1.0/255.255.255.0", "--script", "steps.txt", "--ftp-port", "2121",
         "--store-url=http://127.0.0.1:8000/store"});
    EXPECT_EQ(line.action, CommandLine::Action::RUN);
    EXPECT_EQ(line.loop.frames, 30);
    EXPECT_EQ(line.loop.screenshot, "shot.png");
    EXPECT_EQ(line.script, "steps.txt");
    EXPECT_EQ(line.ftpPort, 2121);
    EXPECT_EQ(line.storeUrl, "http://127.0.0.1:8000/store");
    // This must stop the test when it fails, because the next lines index the list.
    ASSERT_EQ(line.interfaces.size(), 3u);
    // An address without a mask stands for that one host, so its mask has all 32 bits set.
    EXPECT_EQ(line.interfaces[0].address + "/" + line.interfaces[0].netmask, "127.0.0.2/255.255.255.255");
    // A prefix length is turned into a dotted mask: 8 leading one bits give 255.0.0.0.
    EXPECT_EQ(line.interfaces[1].address + "/" + line.interfaces[1].netmask, "10.0.0.0/255.0.0.0");
    EXPECT_EQ(line.interfaces[2].address + "/" + line.interfaces[2].netmask, "192.168.1.0/255.255.255.0");

    const CommandLine none = CommandLine::parse({});
    EXPECT_EQ(none.action, CommandLine::Action::RUN);
    // Zero marks the option as not given. It cannot be mistaken for a request, because "--frames
    // 0" and "--ftp-port 0" are refused, as the next test checks.
    EXPECT_EQ(none.loop.frames, 0);
    EXPECT_TRUE(none.interfaces.empty());
    EXPECT_TRUE(none.script.empty());
    EXPECT_EQ(none.ftpPort, 0);
    EXPECT_TRUE(none.storeUrl.empty());

    // A host may come after a user part, in brackets, or with nothing after it.
    for (const char* url : {"https://user@[::1]:8443/s", "http://store", "http://127.0.0.1:8000?x=/"})
        EXPECT_EQ(CommandLine::parse({"--store-url", url}).storeUrl, url) << url;
}

TEST(CommandLine, EveryWrongCommandLineSaysWhatIsWrongWithTheUsageAndExitsTwo) {
    struct Case {
        const char* arguments;  ///< shell words
        const char* message;    ///< the first line on standard error
    };
    // Near misses stand side by side: "--frames" lacks a value while "--frames=" has an empty one,
    // and "--ftp-port 0" fails as a number while 65536 is a number but fails the port range. The
    // last case shows that --version does not end the parsing, so a wrong option after it still
    // counts.
    const Case cases[] = {
        {"--bogus", "rz4control: unknown option '--bogus'"},
        {"-x", "rz4control: unexpected argument '-x'"},
        {"-h=yes", "rz4control: -h takes no value"},
        {"start", "rz4control: unexpected argument 'start'"},
        {"--frames", "rz4control: --frames needs a value (N)"},
        {"--frames x", "rz4control: --frames: 'x' is not a whole number above 0"},
        {"--frames 0", "rz4control: --frames: '0' is not a whole number above 0"},
        {"--frames -3", "rz4control: --frames: '-3' is not a whole number above 0"},
        {"--frames 12abc", "rz4control: --frames: '12abc' is not a whole number above 0"},
        {"--frames=", "rz4control: --frames: '' is not a whole number above 0"},
        {"--frames 99999999999", "rz4control: --frames: '99999999999' is not a whole number above 0"},
        {"--screenshot shot.png", "rz4control: --screenshot needs --frames"},
        {"--interface 999.1.1.1", "rz4control: --interface: '999.1.1.1' is not an IPv4 address"},
        {"--interface 127.0.0.0/33", "rz4control: --interface: prefix length 33 is out of range (0 to 32)"},
        {"--interface 127.0.0.0/255.0.255.0",
         "rz4control: --interface: '255.0.255.0' is not a net mask (its one bits must come first)"},
        {"--interface 127.0.0.2 --interface", "rz4control: --interface needs a value (ADDRESS[/MASK])"},
        {"--help=yes", "rz4control: --help takes no value"},
        {"--ftp-port 0", "rz4control: --ftp-port: '0' is not a whole number above 0"},
        {"--ftp-port 65536", "rz4control: --ftp-port: 65536 is not a port (1 to 65535)"},
        {"--store-url ftp://127.0.0.1/", "rz4control: --store-url: 'ftp://127.0.0.1/' is not an http:// or https:// address"},
        {"--store-url http://", "rz4control: --store-url: 'http://' names no host"},
        {"--store-url https:///store", "rz4control: --store-url: 'https:///store' names no host"},
        {"--store-url http://:8000/", "rz4control: --store-url: 'http://:8000/' names no host"},
        {"--store-url http://user@/", "rz4control: --store-url: 'http://user@/' names no host"},
        {"--store-url http://[]/", "rz4control: --store-url: 'http://[]/' names no host"},
        {"--store-url http://127.0.0.1/Amp", "rz4control: --store-url: 'http://127.0.0.1/Amp' must not contain \"Amp\" or \"amplifier\""},
        {"--frames 30 --version --bogus", "rz4control: unknown option '--bogus'"},
    };
    for (const Case& c : cases) {
        // Only the executable's path is quoted. The arguments go to the shell bare, so that it
        // splits them into words; a case with a blank inside a value or a shell character needs
        // its own quotes.
        const auto result = runCommand(shellQuoted(kExecutable) + " " + c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.arguments;
        EXPECT_EQ(firstLine(result.err), c.message) << c.arguments;
        // The leading newline makes the usage start a line of its own below the message.
        EXPECT_NE(result.err.find("\nusage: rz4control [OPTION]...\n"), std::string::npos) << c.arguments;
        EXPECT_EQ(result.out, "") << c.arguments;
    }
}

TEST(CommandLine, HelpListsEveryOptionOnStandardOutputAndVersionPrintsOneLineBothExitingZero) {
    for (const char* asked : {"--help", "-h"}) {
        const auto help = runCommand(shellQuoted(kExecutable) + " " + asked);
        EXPECT_EQ(help.exitCode, 0) << asked;
        EXPECT_EQ(help.err, "") << asked;
        // The text is compared with the usage() linked into this test, so both programs must come
        // from the same build.
        EXPECT_EQ(help.out, CommandLine::usage()) << asked;
    }
    const std::string usage = CommandLine::usage();
    for (const char* option : {"--interface ADDRESS[/MASK]", "--frames N", "--screenshot FILE",
                               "--script FILE", "--ftp-port N", "--store-url URL", "-h, --help", "--version"})
        EXPECT_NE(usage.find(std::string("\n  ") + option + "\n"), std::string::npos) << option;

    const auto version = runCommand(shellQuoted(kExecutable) + " --version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.err, "");
    // regex_match must cover the whole output, so a second line or a missing final newline fails.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("rz4control [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.out;
}

// The manual page is written by hand: every option the usage lists must have its entry there, in
// the page's own escaped form (".BI \-\-ftp\-port").
TEST(CommandLine, TheManualPageDescribesEveryOptionTheUsageLists) {
    std::ifstream in(RZ4_SOURCE_DIR "/dist/rz4control.1.in");
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A page that could not be opened also reads as empty, and is caught here.
    ASSERT_FALSE(page.empty());
    std::istringstream usage(CommandLine::usage());
    std::vector<std::string> names;
    // "  -h, --help" gives "-h, " and "--help"; "  --ftp-port N" leaves the first group unmatched.
    // A line indented deeper does not match, as its third character is a blank.
    const std::regex entry("  (-[a-z], )?(--[a-z-]+).*");
    for (std::string line; std::getline(usage, line);) {
        std::smatch match;
        if (!std::regex_match(line, match, entry)) continue;
        // Keeps "-h" of "-h, ".
        if (match[1].matched) names.push_back(match[1].str().substr(0, 2));
        names.push_back(match[2]);
    }
    // If the pattern stopped matching the usage, the loop over the names would pass with nothing
    // checked. These two prove that short names and hyphenated long ones were found.
    ASSERT_NE(std::find(names.begin(), names.end(), "-h"), names.end());
    ASSERT_NE(std::find(names.begin(), names.end(), "--store-url"), names.end());
    // The heading lines of the page's entries: the line after each ".TP".
    std::vector<std::string> headings;
    std::istringstream lines(page);
    // The blank added at the end lets a name that closes its heading be found by the same search
    // as one followed by a value.
    for (std::string line, previous; std::getline(lines, line); previous = line)
        if (previous == ".TP") headings.push_back(line + " ");
    for (std::string const& name : names) {
        std::string escaped;
        // "--ftp-port" becomes "\-\-ftp\-port".
        for (char c : name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        // The blank or quote after the name keeps a shorter name from being found inside a longer
        // one: "--frame" would not pass for "--frames".
        const bool listed = std::any_of(headings.begin(), headings.end(), [&](std::string const& heading) {
            return heading.find(escaped + " ") != std::string::npos || heading.find(escaped + "\"") != std::string::npos;
        });
        EXPECT_TRUE(listed) << name << " has no entry of its own";
    }
}

}  // namespace
