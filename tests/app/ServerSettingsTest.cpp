// Uploads against FTP servers set up as units really run them, in the real executable against the
// demonstration unit, its FTP server and store, each case in a network of its own. A server that
// refuses the temporary name (dot-files hidden: 550 or 553) or the rename (550 to RNFR and RNTO, or
// 350 then 502 to RNTO) still gets every upload whole under its name: a preset sent into a slot, the
// tunings page's apply and a firmware update that reboots the unit. An upload cut by the end of the
// application, against a server that still takes the cut STOR while it turns the next session away,
// answers a delete "550 File busy.", or writes to a temporary of its own renamed when the STOR ends
// (or a copy killed outright against a plain unit), leaves nothing of itself on the unit once the
// next start has made one transfer there (but a part under the target's own name on a unit that
// cannot date its files, which that start says the unit may keep), and never reboots the unit.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/app/AppRun.h"
#include "tests/app/HostileRun.h"
#include "tests/app/UnitUploadRun.h"
#include "tests/peers/FtpPeer.h"
#include "tests/peers/HttpPeer.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"

namespace server_settings {

using apptest::Application;
using apptest::kEndGuard;
using apptest::kReachGuard;
using unitupload::commandsStarting;
using unitupload::contentOf;
using unitupload::hiddenFilesIn;
using unitupload::shown;

enum class Upload { Preset, Tunings, Firmware };

std::string nameOf(Upload upload) {
    switch (upload) {
        case Upload::Preset:
            return "Preset";
        case Upload::Tunings:
            return "Tunings";
        case Upload::Firmware:
            return "Firmware";
    }
    return {};
}

void PrintTo(Upload upload, std::ostream* out) {
    *out << nameOf(upload);
}

/// The steps of a whole upload, to the screen that says it went well, and a screenshot of that.
std::string stepsOf(Upload upload, std::filesystem::path const& screenshot) {
    switch (upload) {
        case Upload::Preset:
            return unitupload::kPresetIntoSlot5 + "screenshot " + screenshot.string() + "\n";
        case Upload::Tunings:
            return unitupload::kApplyTunings + "screenshot " + screenshot.string() + "\n";
        case Upload::Firmware:
            // After the reboot the application goes back to its start screen.
            return unitupload::kStartFirmwareUpdate +
                   "wait-text Sending the firmware to the unit\nwait-text The unit restarts with its new "
                   "firmware\n" +
                   "screenshot " + screenshot.string() + "\nwait-screen 1 120\n";
    }
    return {};
}

// --- Servers that refuse what the temporary name or the rename needs ---

/// A server's set-up that refuses the temporary name or the rename, as the peer's options.
struct Setting {
    const char* name;
    std::vector<std::string> options;
};

void PrintTo(Setting const& setting, std::ostream* out) {
    *out << setting.name;
}

const Setting kSettings[] = {
    {"DotNames550", {"--refuse-dot-names", "550"}},
    {"DotNames553", {"--refuse-dot-names", "553"}},
    {"RenameRefused", {"--refuse-rename"}},
    {"RntoNotImplemented", {"--rnto-reply", "502"}},
};

using WholeCase = std::tuple<Setting, Upload>;

std::string nameOf(WholeCase const& c) {
    return std::string(std::get<0>(c).name) + nameOf(std::get<1>(c));
}

class RefusingServer : public ::testing::TestWithParam<WholeCase> {};

// Each upload lands whole under its name, with nothing of ours left beside it, and the screen says
// no error: what the server refused is tried once a run at most, then the upload goes under its own
// name.
TEST_P(RefusingServer, AnUploadLandsWholeUnderItsName) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const Setting setting = std::get<0>(GetParam());
    const Upload upload = std::get<1>(GetParam());
    const std::string host = "127.0.58.1";
    const unitupload::RunFolders run = unitupload::freshRunFolders("server-settings-" + nameOf(GetParam()));
    ASSERT_FALSE(run.demo.empty());
    ASSERT_EQ(hiddenFilesIn(run.ftp()), std::vector<std::string>{});
    rz4test::FtpPeer ftp(host, run.ftp().string(), setting.options);
    rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(host, run.store().string());
    const std::string image = apptest::tarOf("rootfs.img", apptest::noise(300000, 58));
    unitupload::offerImage(run.store(), store, image);
    const std::unique_ptr<fakeunit::FakeUnit> unit = unitupload::startUnit(host, run.ftp());

    const std::filesystem::path script = run.scratch / "script.txt";
    std::ofstream(script) << stepsOf(upload, run.scratch / "landed.png") << "say done\nquit\n";
    // The screen's word that the unit restarts stays long enough to be seen, and no longer.
    const auto [done, code, out, commands] = unitupload::runScript(host, *unit, ftp, store, script, "3");
    ASSERT_TRUE(done) << out << shown(commands);
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(out.find("Error uploading"), std::string::npos) << out;
    EXPECT_EQ(hiddenFilesIn(run.ftp()), std::vector<std::string>{}) << shown(commands);
    // Learnt once for the unit: a tunings apply sends several files, only the first of which may
    // try the temporary name.
    EXPECT_LE(commandsStarting(commands, "STOR .").size(), 1u) << shown(commands);

    switch (upload) {
        case Upload::Preset:
            EXPECT_EQ(contentOf(run.ftp() / "presets/Preset_5.preset"),
                      contentOf(run.scratch / "data/rz4control/Presets/Club Night"));
            EXPECT_EQ(unit->variable("\\\\Storage\\Presets\\SV\\ReloadPreset").units, 5.0);
            break;
        case Upload::Tunings: {
            // Every file sent is on the unit under its name, as the store has it.
            std::vector<std::string> names;
            for (std::string const& stor : commandsStarting(commands, "STOR "))
                if (stor.rfind("STOR .", 0) != 0) names.push_back(stor.substr(5));
            for (std::string const& rename : commandsStarting(commands, "RNTO "))
                names.push_back(rename.substr(5));
            ASSERT_FALSE(names.empty()) << shown(commands);
            EXPECT_NE(std::find(names.begin(), names.end(), "Borrow_Mini_M5_2026_11_20_08_15.zmt"),
                      names.end())
                << shown(commands);
            for (std::string const& name : names) {
                EXPECT_FALSE(contentOf(run.store() / "vexo-speaker-tunings" / name).empty()) << name;
                EXPECT_EQ(contentOf(run.ftp() / "SpeakerTunings" / name),
                          contentOf(run.store() / "vexo-speaker-tunings" / name))
                    << name;
            }
            break;
        }
        case Upload::Firmware:
            EXPECT_TRUE(contentOf(run.ftp() / "updRZ4Tar") == image)
                << "the unit holds " << contentOf(run.ftp() / "updRZ4Tar").size() << " bytes";
            EXPECT_EQ(unitupload::reboots(*unit), 1u) << out;
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(EachSetting, RefusingServer,
                         ::testing::Combine(::testing::ValuesIn(kSettings),
                                            ::testing::Values(Upload::Preset, Upload::Tunings,
                                                              Upload::Firmware)),
                         [](::testing::TestParamInfo<WholeCase> const& info) { return nameOf(info.param); });

// --- Uploads cut against servers that finish a STOR in their own time ---

/// A preset file as `preset` is, with an opaque text of `size` bytes for the unit (the file's first
/// text, which the application copies unchanged): large enough that a slow server takes it for a
/// while.
std::string withUnitText(std::string const& preset, uint32_t size) {
    // The header's properties fill the first 32 bytes; the first text's length follows.
    std::string grown = preset.substr(0, 32);
    for (int shift = 24; shift >= 0; shift -= 8) grown += static_cast<char>((size >> shift) & 0xff);
    grown += std::string(size, 'u');
    const uint32_t had = (uint32_t(uint8_t(preset[32])) << 24) | (uint32_t(uint8_t(preset[33])) << 16) |
                         (uint32_t(uint8_t(preset[34])) << 8) | uint32_t(uint8_t(preset[35]));
    return grown + preset.substr(36 + had);
}

/// A server's behaviour while an upload is cut, and how the upload is cut.
struct CutCase {
    const char* name;
    Upload upload;
    int signal;                          ///< sent to the application mid-upload
    std::vector<std::string> options;    ///< the server during the cut upload (slow, so it is cut)
    std::vector<std::string> nextStart;  ///< the same server as the next start finds it
    bool unitDates;                      ///< the unit gives a file's time (MDTM); a plain unit does not
};

void PrintTo(CutCase const& c, std::ostream* out) {
    *out << c.name;
}

// A firmware image of 1 MB goes at 50 kB/s; a preset of 60 kB at 1 kB/s, so that the end of the
// application (or the preset's own 5 s deadline) cuts it.
const CutCase kCutCases[] = {
    {"OneSessionPlainFirmware",
     Upload::Firmware,
     SIGTERM,
     {"--plain", "--one-session", "--slow-end", "3", "--read-limit", "50000"},
     {"--plain", "--one-session"},
     false},
    {"OneSessionPlainPreset",
     Upload::Preset,
     SIGTERM,
     {"--plain", "--one-session", "--slow-end", "3", "--read-limit", "1000"},
     {"--plain", "--one-session"},
     false},
    {"OneSessionFirmware",
     Upload::Firmware,
     SIGTERM,
     {"--one-session", "--slow-end", "3", "--read-limit", "50000"},
     {"--one-session"},
     true},
    {"DeleBusyFirmware", Upload::Firmware, SIGTERM, {"--dele-busy", "1", "--read-limit", "50000"}, {}, true},
    {"DeleBusyPlainPreset",
     Upload::Preset,
     SIGTERM,
     {"--plain", "--dele-busy", "1", "--read-limit", "1000"},
     {"--plain"},
     false},
    {"OwnTemporaryPlainFirmware",
     Upload::Firmware,
     SIGTERM,
     {"--plain", "--own-temporary", "--slow-end", "3", "--read-limit", "50000"},
     {"--plain", "--own-temporary"},
     false},
    {"OwnTemporaryFirmware",
     Upload::Firmware,
     SIGTERM,
     {"--own-temporary", "--slow-end", "3", "--read-limit", "50000"},
     {"--own-temporary"},
     true},
    {"KilledPlainFirmware",
     Upload::Firmware,
     SIGKILL,
     {"--plain", "--read-limit", "50000"},
     {"--plain"},
     false},
};

class CutUpload : public ::testing::TestWithParam<CutCase> {};

/// Whether a line of the application's output says that the unit may keep a cut upload in `file`
/// (the cause of the "Unit may keep cut uploads" notice).
bool saysItMayKeep(std::string const& output, std::string const& file) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.find("it may keep a cut upload") != std::string::npos &&
            line.find(file) != std::string::npos)
            return true;
    return false;
}

// Ended mid-upload, the application leaves on the unit neither part of what it sent nor anything
// under a hidden name, at the latest once the next start (same home, the same server) has sent a
// preset into another slot; a slot holds what it held, the whole preset or (a plain unit's, which
// the STOR itself overwrote) no file; the unit is never rebooted. A part under the target's own
// name that the next start finds on a unit that cannot date its files may be another program's
// upload since: it stays only where that start said that the unit may keep it, naming it.
TEST_P(CutUpload, NothingOfItStaysOnTheUnitAfterTheNextStart) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const CutCase c = GetParam();
    const std::string host = "127.0.58.2";
    const unitupload::RunFolders run = unitupload::freshRunFolders(std::string("cut-upload-") + c.name);
    ASSERT_FALSE(run.demo.empty());
    ASSERT_EQ(hiddenFilesIn(run.ftp()), std::vector<std::string>{});
    const std::string slotBefore = contentOf(run.ftp() / "presets/Preset_5.preset");
    const std::filesystem::path local = run.scratch / "data/rz4control/Presets/Club Night";
    ASSERT_GE(contentOf(local).size(), 36u);
    // 60 kB: a minute at 1 kB/s, so that the upload is cut.
    const std::string preset = withUnitText(contentOf(local), 60000);
    std::ofstream(local, std::ios::binary | std::ios::trunc) << preset;
    auto ftp = std::make_unique<rz4test::FtpPeer>(host, run.ftp().string(), c.options);
    const unsigned int port = ftp->port();
    rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(host, run.store().string());
    const std::string image = apptest::tarOf("rootfs.img", apptest::noise(1000000, 59));
    unitupload::offerImage(run.store(), store, image);
    const std::unique_ptr<fakeunit::FakeUnit> unit = unitupload::startUnit(host, run.ftp());

    const std::filesystem::path script = run.scratch / "cut.txt";
    if (c.upload == Upload::Firmware) {
        std::ofstream(script) << unitupload::kStartFirmwareUpdate
                              << "wait-text Sending the firmware to the unit\nwait-update\n"
                                 "wait-meter progressMeter 10 120\nsay sending\nwait 600\n";
    } else {
        std::ofstream(script) << unitupload::presetUploadStarted(5) << "say sending\nwait 600\n";
    }
    {
        Application app(unitupload::commandOf(host, *ftp, store, script));
        ASSERT_TRUE(app.waitForLine("script: sending", kReachGuard)) << app.output();
        // The preset's upload blocks the screen, whose script says so before it begins: the STOR
        // on the server's record marks it under way.
        ASSERT_TRUE(unitupload::waitFor([&] { return !commandsStarting(ftp->commands(), "STOR ").empty(); },
                                        kReachGuard))
            << app.output() << shown(ftp->commands());
        ASSERT_NO_FATAL_FAILURE(unitupload::signalApplication(app, c.signal));
        const int code = app.wait(kEndGuard);
        if (c.signal == SIGTERM) EXPECT_EQ(code, 0) << app.output() << shown(ftp->commands());
    }
    // The server ends the cut STOR in its own time: it takes a new session again, and has renamed
    // its own temporary, only then.
    ASSERT_TRUE(unitupload::waitFor(
        [&] {
            for (std::string const& name : hiddenFilesIn(run.ftp()))
                if (name.find(".upload-") != std::string::npos) return false;
            return unitupload::greetsANewSession(host, port);
        },
        kReachGuard));
    const std::vector<std::string> cutCommands = ftp->commands();
    const std::vector<std::string> leftByTheCut = hiddenFilesIn(run.ftp());

    // The next start, on the same port (what it knows of the unit is kept by address and port).
    ftp.reset();
    std::vector<std::string> nextOptions = c.nextStart;
    nextOptions.insert(nextOptions.end(), {"--port", std::to_string(port)});
    ftp = std::make_unique<rz4test::FtpPeer>(host, run.ftp().string(), nextOptions);
    unitupload::useRunFolders(run.scratch);
    const std::filesystem::path again = run.scratch / "again.txt";
    std::ofstream(again) << unitupload::presetIntoSlot(6) << "screenshot "
                         << (run.scratch / "again.png").string() << "\nsay done\nquit\n";
    std::string nextOutput;
    {
        Application app(unitupload::commandOf(host, *ftp, store, again));
        const bool done = app.waitForLine("script: done", kReachGuard);
        const int code = app.wait(kEndGuard);
        nextOutput = app.output();
        ASSERT_TRUE(done) << nextOutput << shown(ftp->commands());
        EXPECT_EQ(code, 0) << nextOutput;
    }
    unit->stop();
    const std::string commands = shown(cutCommands) + "then, at the next start:" + shown(ftp->commands());
    // A part of what was sent that the next start said the unit may keep, where the unit cannot
    // date it.
    auto keptAndSaid = [&](std::string const& part, std::string const& sent, std::string const& file) {
        return !c.unitDates && !part.empty() && sent.compare(0, part.size(), part) == 0 &&
               saysItMayKeep(nextOutput, file);
    };

    EXPECT_EQ(hiddenFilesIn(run.ftp()), std::vector<std::string>{})
        << "the cut left " << ::testing::PrintToString(leftByTheCut) << commands;
    EXPECT_EQ(contentOf(run.ftp() / "presets/Preset_6.preset"), preset) << commands;
    if (c.upload == Upload::Firmware) {
        const bool held = std::filesystem::exists(run.ftp() / "updRZ4Tar");
        const std::string part = contentOf(run.ftp() / "updRZ4Tar");
        EXPECT_TRUE(!held || part == image || keptAndSaid(part, image, "updRZ4Tar"))
            << "a part of the image stays: " << part.size() << " of " << image.size() << " bytes" << commands
            << nextOutput;
    } else {
        // A plain unit's slot was overwritten by the STOR itself: once the cut file is removed, the
        // slot has none.
        const bool held = std::filesystem::exists(run.ftp() / "presets/Preset_5.preset");
        const std::string slot = contentOf(run.ftp() / "presets/Preset_5.preset");
        EXPECT_TRUE(!held || slot == slotBefore || slot == preset ||
                    keptAndSaid(slot, preset, "presets/Preset_5.preset"))
            << "slot 5 holds " << slot.size() << " bytes, neither its " << slotBefore.size()
            << " before nor the preset's " << preset.size() << commands << nextOutput;
    }
    EXPECT_EQ(unitupload::reboots(*unit), 0u);
}

INSTANTIATE_TEST_SUITE_P(EachServer, CutUpload, ::testing::ValuesIn(kCutCases),
                         [](::testing::TestParamInfo<CutCase> const& info) {
                             return std::string(info.param.name);
                         });

}  // namespace server_settings
