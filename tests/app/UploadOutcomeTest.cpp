// What the screen says of an upload is what the unit did with it, in the real executable against the
// demonstration unit, its FTP server and store, each case in a network of its own: a rename done
// whose answer was lost with the connection is a whole upload, a disk that fills while the image
// still flows is said with the unit's own reason, nothing of the image left on the unit, and a store
// the unit kept short is said with what it holds, the slot's preset kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/AppRun.h"
#include "tests/app/UnitUploadRun.h"
#include "tests/peers/FtpPeer.h"
#include "tests/peers/HttpPeer.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"

namespace upload_outcome {

using unitupload::contentOf;
using unitupload::hiddenFilesIn;
using unitupload::shown;

struct Case {
    const char* name;
    std::vector<std::string> options;  ///< the unit's FTP server
    bool firmware;                     ///< the firmware image, else the preset Club Night into slot 5
    std::string says;  ///< the screen's word of a failure (a preset's: its start); empty: the upload landed
};

void PrintTo(Case const& c, std::ostream* out) {
    *out << c.name;
}

const Case kCases[] = {
    {"LostRenameAnswerPreset", {"--lose-rename-answer"}, false, ""},
    {"LostRenameAnswerFirmware", {"--lose-rename-answer"}, true, ""},
    {"DiskFull552Firmware",
     {"--disk-full", "552:65536"},
     true,
     "The unit refused the firmware: 552 Quota exceeded."},
    // The unit kept only the first 20 bytes and answered 226: its size says so, and the slot keeps
    // the preset it held.
    {"ShortStorePreset", {"--short-store", "20"}, false, "slot 5: the unit holds only 20 of the "},
    {"DiskFull451SessionClosedFirmware",
     {"--disk-full", "451:65536:close"},
     true,
     "The unit refused the firmware: 451 Failure writing to local file."},
};

class UploadOutcome : public ::testing::TestWithParam<Case> {};

TEST_P(UploadOutcome, TheUnitHoldsTheWholeFileOrNothingOfOursAndTheScreenSaysWhatItDid) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const Case c = GetParam();
    const std::string host = "127.0.67.1";
    const unitupload::RunFolders run = unitupload::freshRunFolders(std::string("upload-outcome-") + c.name);
    ASSERT_FALSE(run.demo.empty());
    const std::string slotBefore = contentOf(run.ftp() / "presets/Preset_5.preset");
    rz4test::FtpPeer ftp(host, run.ftp().string(), c.options);
    rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(host, run.store().string());
    // Far more than the sockets buffer, so the unit's disk fills while the image still flows.
    const std::string image = apptest::tarOf("rootfs.img", apptest::noise(4000000, 67));
    unitupload::offerImage(run.store(), store, image);
    const std::unique_ptr<fakeunit::FakeUnit> unit = unitupload::startUnit(host, run.ftp());

    std::string steps;
    const std::string preset = contentOf(run.scratch / "data/rz4control/Presets/Club Night");
    if (!c.firmware && c.says.empty()) {
        steps = unitupload::kPresetIntoSlot5;
    } else if (!c.firmware) {
        steps = unitupload::presetUploadStarted(5) + "wait-message Error uploading Club Night\nwait-text " +
                c.says + std::to_string(preset.size()) + " bytes sent\nwait-update\n";
    } else if (c.says.empty()) {
        // After the reboot the application goes back to its start screen.
        steps = unitupload::kStartFirmwareUpdate + "wait-screen 1 120\n";
    } else {
        steps = unitupload::kStartFirmwareUpdate + "wait-text " + c.says + "\nwait-update\nscreenshot " +
                (run.scratch / "said.png").string() + "\n";
    }
    const std::filesystem::path script = run.scratch / "script.txt";
    std::ofstream(script) << steps << "say done\nquit\n";
    const auto [done, code, out, commands] = unitupload::runScript(host, *unit, ftp, store, script, "0");
    ASSERT_TRUE(done) << out << shown(commands);
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(hiddenFilesIn(run.ftp()), std::vector<std::string>{}) << shown(commands);
    // The screen never gives the transfer library's guess for the unit's word.
    EXPECT_EQ(out.find("did not reach the unit"), std::string::npos) << out;

    if (!c.firmware && !c.says.empty()) {
        EXPECT_EQ(contentOf(run.ftp() / "presets/Preset_5.preset"), slotBefore) << shown(commands);
        EXPECT_EQ(unitupload::commandsStarting(commands, "RNTO"), std::vector<std::string>{})
            << shown(commands);
    } else if (!c.firmware) {
        EXPECT_EQ(out.find("Error uploading"), std::string::npos) << out;
        EXPECT_NE(contentOf(run.ftp() / "presets/Preset_5.preset"), slotBefore);
        EXPECT_EQ(contentOf(run.ftp() / "presets/Preset_5.preset"),
                  contentOf(run.scratch / "data/rz4control/Presets/Club Night"));
        EXPECT_EQ(unit->variable("\\\\Storage\\Presets\\SV\\ReloadPreset").units, 5.0);
    } else if (c.says.empty()) {
        EXPECT_TRUE(contentOf(run.ftp() / "updRZ4Tar") == image)
            << "the unit holds " << contentOf(run.ftp() / "updRZ4Tar").size() << " bytes";
        EXPECT_EQ(unitupload::reboots(*unit), 1u) << out;
    } else {
        EXPECT_FALSE(std::filesystem::exists(run.ftp() / "updRZ4Tar")) << shown(commands);
        EXPECT_EQ(unitupload::reboots(*unit), 0u) << out;
        // Refused for the storage, not for the temporary name: never tried under its own name.
        EXPECT_EQ(unitupload::commandsStarting(commands, "STOR updRZ4Tar"), std::vector<std::string>{})
            << shown(commands);
    }
}

INSTANTIATE_TEST_SUITE_P(EachCase, UploadOutcome, ::testing::ValuesIn(kCases),
                         [](::testing::TestParamInfo<Case> const& info) {
                             return std::string(info.param.name);
                         });

}  // namespace upload_outcome
