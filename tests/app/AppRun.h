// What every run of the real executable in these suites shares: where it is, where its runs keep
// their files, the process that runs it, the command that puts it on a virtual X server, the
// environment a run starts from, the ways to the home screen and on to the screens, the demonstration
// unit and files, and readers of what a run sent the unit and of the frames it wrote.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/peers/FtpPeer.h"
#include "tests/support/ChildProcess.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/UnitTable.h"

namespace apptest {

inline const std::string kExecutable = RZ4_BINARY_DIR "/app/rz4control";
/// Runs a command on a virtual X server of its own, on a display no other run can take meanwhile.
inline const std::string kOnOwnDisplay = RZ4_SOURCE_DIR "/tests/support/on-own-display";
inline const std::string kOutputFolder = RZ4_BINARY_DIR "/tests/app/output";

// Hang guards only, generous for a loaded machine: every wait ends at its event, well before CTest's.
inline const std::chrono::seconds kReachGuard{420};  ///< from the start to a line, or through a whole run
inline const std::chrono::seconds kEndGuard{180};    ///< from that line to the end of the run

/// Script steps from the start screen through the search and the default login to the home screen.
inline const char* const kToHomeScreen =
    "wait-screen 1\n"
    "touch-id SearchForDevices\n"
    "wait-screen 2\n"
    "wait-node 1000 30\n"
    "touch-node 1000\n"
    "wait-screen 3 30\n";

/// Script steps from the start screen through the search to the password dialog of a unit whose
/// password is not the default one.
inline const char* const kToPasswordDialog =
    "wait-screen 1\n"
    "touch-id SearchForDevices\n"
    "wait-screen 2\n"
    "wait-node 1000 30\n"
    "touch-node 1000\n"
    "wait-text Enter password to login\n";

/// Then on until the changed flag (subscribed last) and the name of the current preset have come.
inline const std::string kToHomeSettled = std::string(kToHomeScreen) +
                                          "wait-value \\\\Storage\\Presets\\SV\\Changed Unchanged\n"
                                          "wait-value \\\\Storage\\Presets\\SV\\Name_12 \"Club Night\"\n";

/// The table of the demonstration unit, as a fake unit serves it.
inline fakeunit::UnitTable demoUnit() {
    return fakeunit::UnitTable::load(RZ4_FIXTURES_DIR "/demo-unit.xml");
}

/// Then on to the utilities screen by the menu bar's tile, once that screen's update has run.
inline const std::string kToUtilities =
    kToHomeSettled + "touch-tile Utilities\nwait-screen 5 30\nwait-update\n";

/// Then on to the preset screen by the menu bar's tile, until the unit's names fill its table.
inline const std::string kToPresets =
    kToHomeSettled + "touch-tile Presets\nwait-screen 6 30\nwait-text Club Night\n";

/// Then on to the unit's slot 13 there (User 13: named, but no file on the unit) chosen, with its
/// "Transfer >" enabled.
inline const std::string kToSlot13 =
    kToPresets +
    "drag 218 560 218 380 60   # the unit's table, up by five rows and a little\n"
    "touch-row 1 13\n"
    "wait-row 1 13\n"
    "wait-enabled 1001         # Transfer >\n";

/// Then on to the wizard's set-up menu by the menu bar's tile.
inline const std::string kToSetUpMenu = kToHomeSettled +
                                        "touch-tile Wizard\nwait-screen 20 30\nwait-page MainMenu\n"
                                        "touch-id WizardSelectSetup\nwait-page SetupMenu\n";

/// Then on to the manage-tunings page, whose operation (listings, fetches, and any removal) then runs.
inline const std::string kToManageTunings =
    kToSetUpMenu + "touch-id SetupManageTunings\nwait-page ManageTunings\n";

/// Script steps until the unit's wizard is at `step` and the screen shows that step's page.
inline std::string reach(char const* step) {
    return std::string("wait-wizard ") + step + " 30\nwait-page " + step + "\n";
}

/// A fake unit serving the demonstration unit's table at `address`, started.
inline std::unique_ptr<fakeunit::FakeUnit> startDemoUnit(std::string const& address) {
    auto unit = std::make_unique<fakeunit::FakeUnit>(demoUnit());
    fakeunit::FakeUnit::Options options;
    options.address = address;
    unit->start(options);
    return unit;
}

/// The demonstration unit's table file as text, for a run to serve altered.
inline std::string demoUnitText() {
    std::ifstream in(RZ4_FIXTURES_DIR "/demo-unit.xml", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The path of the demonstration unit's back-line delay (milliseconds).
inline const std::string kBackLine = R"(\\Preset\Back Line Delay\SV\Amount)";

/// The unit's text of a delay of `ms` milliseconds: milliseconds, feet and metres.
inline std::string delayText(double ms) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f/%.2f/%.2f", ms, ms * fakeunit::UnitVariable::kFeetPerMs,
                  ms * fakeunit::UnitVariable::kMetresPerMs);
    return text;
}

/// The "set" lines the unit received for the back-line delay.
inline std::vector<std::string> delayWrites(fakeunit::FakeUnit const& unit) {
    std::vector<std::string> writes;
    for (auto const& line : unit.receivedLines())
        if (line.text.rfind("set \"" + kBackLine, 0) == 0) writes.push_back(line.text);
    return writes;
}

/// The demonstration unit's table with each text of `edits` (the first of each pair) made the other.
inline fakeunit::UnitTable demoUnitEdited(std::vector<std::pair<std::string, std::string>> const& edits) {
    std::string text = demoUnitText();
    for (auto const& [was, now] : edits) {
        const size_t at = text.find(was);
        EXPECT_NE(at, std::string::npos) << was;
        if (at != std::string::npos) text.replace(at, was.size(), now);
    }
    return fakeunit::UnitTable::parse(text, "demo-unit.xml");
}

/// The names the unit was sent for a preset slot, in order.
inline std::vector<std::string> namesSent(fakeunit::FakeUnit const& unit, int slot) {
    const std::string variable = "\\Name_" + std::to_string(slot) + "\\";
    std::vector<std::string> names;
    for (auto const& line : unit.receivedLines()) {
        if (line.text.rfind("set ", 0) != 0 || line.text.find(variable) == std::string::npos) continue;
        // set "PATH\$" "NAME": the name is the last quoted text.
        const size_t close = line.text.rfind('"');
        const size_t open =
            close == std::string::npos || close == 0 ? std::string::npos : line.text.rfind('"', close - 1);
        if (open != std::string::npos) names.push_back(line.text.substr(open + 1, close - open - 1));
    }
    return names;
}

/// The values the application wrote to the unit's variable, in order.
inline std::vector<std::string> writesTo(fakeunit::FakeUnit const& unit, std::string const& path) {
    std::vector<std::string> values;
    for (fakeunit::ReceivedLine const& line : unit.receivedLines()) {
        std::vector<std::string> tokens = fakeunit::tokenise(line.text);
        if (tokens.size() >= 3 && tokens[0] == "set" && fakeunit::splitSuffix(tokens[1]).first == path)
            values.push_back(tokens[2]);
    }
    return values;
}

/// The command that runs the executable with `arguments` on a virtual X server of its own.
inline std::vector<std::string> underXvfb(std::vector<std::string> const& arguments) {
    std::vector<std::string> command = {kOnOwnDisplay, kExecutable};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

/// As underXvfb, with the run's standard error joined to its output, where failures are read.
inline std::vector<std::string> underXvfbWithErrors(std::vector<std::string> const& arguments) {
    std::vector<std::string> command = {"sh", "-c", "exec \"$@\" 2>&1", "sh"};
    for (std::string const& part : underXvfb(arguments)) command.push_back(part);
    return command;
}

/// The path of a file in the output folder (made if missing), with what a run before left there removed.
inline std::string outputFile(std::string const& name) {
    std::filesystem::create_directories(kOutputFolder);
    const std::string file = kOutputFolder + "/" + name;
    std::remove(file.c_str());
    return file;
}

/// Script steps that press the key `name` `count` times.
inline std::string keyPresses(std::string const& name, size_t count) {
    std::string steps;
    for (size_t i = 0; i < count; ++i) steps += "key " + name + "\n";
    return steps;
}

/// The demonstration's folders (ftp/ for the unit, store/ for the store) in `scratch`/demo; "" on failure.
inline std::string demoFolders(std::filesystem::path const& scratch) {
    const std::string folders = (scratch / "demo").string();
    const std::string command =
        RZ4_BINARY_DIR "/tools/demofiles/demofiles " RZ4_FIXTURES_DIR "/demo " + folders;
    return std::system(command.c_str()) == 0 ? folders : std::string();
}

/// The application (under whatever runs it) in a process group of its own that never outlives the
/// test; a hang guard that fires prints every thread's stack of the executable.
class Application : public testsupport::ChildProcess {
public:
    explicit Application(std::vector<std::string> const& command) : ChildProcess(command) {
        diagnose("rz4control");
    }
};

/// A folder of one run's own under the output folder, holding its settings, data and cache folders,
/// and the environment of the run: no proxy, a real X server, drawing on change, the GL leak
/// suppressions.
inline std::filesystem::path prepareRun(std::string const& name) {
    const std::filesystem::path scratch = std::filesystem::path(kOutputFolder) / name;
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch / "config");
    std::filesystem::create_directories(scratch / "data");
    std::filesystem::create_directories(scratch / "cache");
    std::filesystem::create_directories(scratch / "state");
    setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);
    setenv("XDG_STATE_HOME", (scratch / "state").c_str(), 1);
    rz4test::clearProxyVariables();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("RZ4_FULL_REDRAW");
    setenv("LSAN_OPTIONS", "suppressions=" RZ4_SOURCE_DIR "/tests/lsan-gl.supp", 1);
    return scratch;
}

/// Runs `command` until its script has said each of `said` in turn and to its end, stops `unit`;
/// fails with the run's output (at once when it never said the first), which `output` (unless null)
/// receives.
inline void runSaying(fakeunit::FakeUnit& unit, std::vector<std::string> const& command,
                      std::vector<std::string> const& said, std::string* output = nullptr) {
    Application app(command);
    std::vector<bool> reached;
    for (std::string const& line : said)
        reached.push_back((reached.empty() || reached.back()) &&
                          app.waitForLine("script: " + line, kReachGuard));
    const int code = app.wait(kEndGuard);
    unit.stop();
    if (output) *output = app.output();
    ASSERT_TRUE(reached.front()) << app.output();
    for (size_t i = 1; i < said.size(); ++i)
        EXPECT_TRUE(reached[i]) << "script: " << said[i] << "\n" << app.output();
    EXPECT_EQ(code, 0) << app.output();
}

/// As runSaying, for a script that says one line.
inline void runToEnd(fakeunit::FakeUnit& unit, std::vector<std::string> const& command,
                     std::string const& said, std::string* output = nullptr) {
    runSaying(unit, command, {said}, output);
}

/// A frame as the script's "frames" step writes it: design points, origin top-left.
struct Frame {
    float x = 0.f, y = 0.f, w = 0.f, h = 0.f;
};

inline std::map<std::string, Frame> readFrames(std::string const& file) {
    std::map<std::string, Frame> frames;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        Frame f;
        if (fields >> name >> f.x >> f.y >> f.w >> f.h) frames[name] = f;
    }
    return frames;
}

/// The ids of the components the frames file says show, among `ids`.
inline std::set<std::string> shownAmong(std::string const& framesFile, std::set<std::string> const& ids) {
    std::set<std::string> out;
    std::ifstream in(framesFile);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id;
        float x, y, w, h;
        int shows;
        if (fields >> id >> x >> y >> w >> h >> shows && shows == 1 && ids.count(id)) out.insert(id);
    }
    return out;
}

/// The texts the frames file says show, by the id of the component each belongs to ("-" for none).
inline std::map<std::string, std::vector<std::string>> textsByComponent(std::string const& framesFile) {
    std::map<std::string, std::vector<std::string>> out;
    std::ifstream in(framesFile);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string word, owner, text;
        float x, y, w, h;
        int shows;
        if (!(fields >> word >> x >> y >> w >> h >> shows >> owner) || word != "text" || shows != 1) continue;
        std::getline(fields >> std::ws, text);
        out[owner].push_back(text);
    }
    return out;
}

}  // namespace apptest
