// Every upload the screens make lands whole on a plain unit (one that renames nothing and answers no
// SIZE, only "502 Command not implemented.") as on a full one, in the real executable against the
// demonstration unit, its FTP server and store, each case in a network of its own: a preset sent
// into a slot, the tunings page's apply, and a firmware update that reboots the unit. On the full
// unit each goes under a temporary name renamed when whole; on the plain one under its own name, once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/AppRun.h"
#include "tests/app/HostileRun.h"
#include "tests/app/UnitUploadRun.h"
#include "tests/peers/FtpPeer.h"
#include "tests/peers/HttpPeer.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"

namespace plain_unit {

using unitupload::commandsStarting;
using unitupload::contentOf;
using unitupload::shown;

enum class Unit { Plain, Full };
enum class Upload { Preset, Tunings, Firmware };

struct Case {
    Unit unit;
    Upload upload;
};

std::string nameOf(Case const& c) {
    const std::string unit = c.unit == Unit::Plain ? "Plain" : "Full";
    switch (c.upload) {
        case Upload::Preset:
            return unit + "UnitPreset";
        case Upload::Tunings:
            return unit + "UnitTunings";
        case Upload::Firmware:
            return unit + "UnitFirmware";
    }
    return unit;
}

/// On the full unit `name` went as one temporary STOR renamed over it; on the plain unit as one
/// STOR under its own name, with nothing tried before or after it.
void expectSentOnceAs(Unit unit, std::vector<std::string> const& commands, std::string const& name) {
    const std::vector<std::string> stors = commandsStarting(commands, "STOR ");
    if (unit == Unit::Plain) {
        EXPECT_EQ(stors, std::vector<std::string>{"STOR " + name}) << shown(commands);
        return;
    }
    ASSERT_EQ(stors.size(), 1u) << shown(commands);
    const std::string temporary = stors[0].substr(5);
    EXPECT_EQ(temporary.rfind(".rz4-upload-", 0), 0u) << temporary;
    EXPECT_EQ(temporary.size(), 12u + 16u) << temporary;
    const std::vector<std::string> renames = {"RNFR " + temporary, "RNTO " + name};
    auto at = std::search(commands.begin(), commands.end(), renames.begin(), renames.end());
    EXPECT_NE(at, commands.end()) << "no rename of the whole file: " << shown(commands);
}

void PrintTo(Case const& c, std::ostream* out) {
    *out << nameOf(c);
}

class PlainUnit : public ::testing::TestWithParam<Case> {};

TEST_P(PlainUnit, AnUploadLandsWholeUnderItsNameAndTheScreenSaysNoError) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const Case c = GetParam();
    const std::string host = "127.0.57.1";
    const unitupload::RunFolders run = unitupload::freshRunFolders("plain-unit-" + nameOf(c));
    ASSERT_FALSE(run.demo.empty());
    std::vector<std::string> ftpOptions;
    if (c.unit == Unit::Plain) ftpOptions.push_back("--plain");
    rz4test::FtpPeer ftp(host, run.ftp().string(), ftpOptions);
    rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(host, run.store().string());
    const std::string image = apptest::tarOf("rootfs.img", apptest::noise(300000, 57));
    unitupload::offerImage(run.store(), store, image);
    const std::unique_ptr<fakeunit::FakeUnit> unit = unitupload::startUnit(host, run.ftp());

    std::string steps;
    switch (c.upload) {
        case Upload::Preset:
            steps = unitupload::kPresetIntoSlot5;
            break;
        case Upload::Tunings:
            steps = unitupload::kApplyTunings;
            break;
        case Upload::Firmware:
            // After the reboot the application goes back to its start screen.
            steps = unitupload::kStartFirmwareUpdate + "wait-screen 1 120\n";
            break;
    }
    const std::filesystem::path script = run.scratch / "script.txt";
    std::ofstream(script) << steps << "say done\nquit\n";
    const auto [done, code, out, commands] = unitupload::runScript(host, *unit, ftp, store, script, "0");
    ASSERT_TRUE(done) << out << shown(commands);
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(out.find("Error uploading"), std::string::npos) << out;
    EXPECT_EQ(unitupload::temporaryUploadsIn(run.ftp()), std::vector<std::string>{});

    switch (c.upload) {
        case Upload::Preset:
            expectSentOnceAs(c.unit, commands, "Preset_5.preset");
            EXPECT_EQ(contentOf(run.ftp() / "presets/Preset_5.preset"),
                      contentOf(run.scratch / "data/rz4control/Presets/Club Night"));
            EXPECT_EQ(unit->variable("\\\\Storage\\Presets\\SV\\ReloadPreset").units, 5.0);
            break;
        case Upload::Tunings: {
            // Each file sent is on the unit under its name, as the store has it.
            const std::vector<std::string> stors = commandsStarting(commands, "STOR ");
            ASSERT_FALSE(stors.empty()) << shown(commands);
            const std::vector<std::string> named =
                c.unit == Unit::Plain ? stors : commandsStarting(commands, "RNTO ");
            EXPECT_EQ(named.size(), stors.size())
                << "a file sent twice or never renamed: " << shown(commands);
            bool borrowMini = false;
            for (std::string const& command : named) {
                const std::string name = command.substr(5);
                borrowMini = borrowMini || name == "Borrow_Mini_M5_2026_11_20_08_15.zmt";
                EXPECT_FALSE(contentOf(run.store() / "vexo-speaker-tunings" / name).empty()) << name;
                EXPECT_EQ(contentOf(run.ftp() / "SpeakerTunings" / name),
                          contentOf(run.store() / "vexo-speaker-tunings" / name))
                    << name;
            }
            EXPECT_TRUE(borrowMini) << shown(commands);
            break;
        }
        case Upload::Firmware:
            expectSentOnceAs(c.unit, commands, "updRZ4Tar");
            EXPECT_TRUE(contentOf(run.ftp() / "updRZ4Tar") == image)
                << "the unit holds " << contentOf(run.ftp() / "updRZ4Tar").size() << " bytes";
            EXPECT_TRUE(unitupload::rebooted(*unit)) << out;
            // The full unit's copy is measured before the reboot; the plain one has no SIZE to ask.
            if (c.unit == Unit::Full)
                EXPECT_FALSE(commandsStarting(commands, "SIZE updRZ4Tar").empty()) << shown(commands);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachUpload, PlainUnit,
    ::testing::Values(Case{Unit::Plain, Upload::Preset}, Case{Unit::Full, Upload::Preset},
                      Case{Unit::Plain, Upload::Tunings}, Case{Unit::Full, Upload::Tunings},
                      Case{Unit::Plain, Upload::Firmware}, Case{Unit::Full, Upload::Firmware}),
    [](::testing::TestParamInfo<Case> const& info) { return nameOf(info.param); });

}  // namespace plain_unit
