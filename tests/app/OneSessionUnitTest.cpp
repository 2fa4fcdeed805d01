// A unit that serves one FTP session per client at a time, against the real executable inside a
// network namespace of the test's own (loopback only): a preset upload the unit cuts short (it takes
// the data, then refuses the rename) leaves no temporary file on it, since the removal runs on the
// upload's own session, never on a second one the unit would turn away.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/app/AppRun.h"
#include "tests/peers/FtpPeer.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/PresetNames.h"

namespace one_session_unit {

using apptest::Application;
using apptest::demoFolders;
using apptest::demoUnit;
using apptest::kEndGuard;
using apptest::kReachGuard;
using apptest::kToPresets;
using apptest::prepareRun;
using apptest::underXvfbWithErrors;

std::string contentOf(std::filesystem::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(OneSessionUnit, ACutPresetUploadLeavesNoTemporaryFileOnTheUnit) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::filesystem::path scratch = prepareRun("one-session-preset-upload");
    const std::string demo = demoFolders(scratch);
    ASSERT_FALSE(demo.empty());
    const std::filesystem::path presets = demo + "/ftp/presets";
    const std::string slotBefore = contentOf(presets / "Preset_5.preset");
    fakeunit::FakeUnit::Options options;
    options.address = "127.0.42.41";
    options.ftpRoot = demo + "/ftp";
    options.presetNameReader = &fakeunit::readPresetName;
    fakeunit::FakeUnit unit(demoUnit());
    unit.start(options);
    rz4test::FtpPeer ftp(options.address, options.ftpRoot, {"--one-session", "--refuse-command", "RNTO", "--refusal-code", "450"});

    // Slot 12 is fetched into a local file, which then goes back to slot 5: the unit takes its data
    // and refuses the rename for a while (a rename refused for good sends the file under its own
    // name instead).
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToPresets
                          << "touch-row 1 12\n"
                             "wait-row 1 12\n"
                             "wait-enabled 1001\n"
                             "touch-node 1001\n"
                             "wait-row 2 1\n"
                             "touch-row 1 5\n"
                             "wait-row 1 5\n"
                             "wait-enabled 1000\n"
                             "touch-node 1000\n"
                             "wait-text Overwrite preset 05\n"
                             "key return\n"
                             "wait-message Error uploading Club Night\n"
                             "say done\nquit\n";
    Application app(underXvfbWithErrors(
        {"--interface", options.address, "--ftp-port", std::to_string(ftp.port()), "--script", script}));
    const bool done = app.waitForLine("script: done", kReachGuard);
    const int code = app.wait(kEndGuard);
    unit.stop();
    const std::string out = app.output();
    ASSERT_TRUE(done) << out;
    EXPECT_EQ(code, 0) << out;

    std::vector<std::string> removals;
    for (std::string const& command : ftp.commands())
        if (command.rfind("DELE .rz4-upload-", 0) == 0) removals.push_back(command);
    EXPECT_EQ(removals.size(), 1u) << out;
    for (auto const& entry : std::filesystem::directory_iterator(presets))
        EXPECT_NE(entry.path().filename().string().rfind(".rz4-", 0), 0u) << "left on the unit: " << entry.path();
    EXPECT_EQ(contentOf(presets / "Preset_5.preset"), slotBefore);
    EXPECT_EQ(out.find("Too many connections"), std::string::npos) << "a second session was opened:\n" << out;
}

}  // namespace one_session_unit
