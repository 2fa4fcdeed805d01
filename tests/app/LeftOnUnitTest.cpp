// What a failed upload left on the unit is said where the user looks, in the real executable against
// the demonstration unit, its FTP server and store, each case in a network of its own: the preset
// screen's message, the tunings page's failure and the firmware's outcome say the earlier file the
// unit kept, or the file it emptied or made empty before it refused the data.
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

namespace left_on_unit {

using unitupload::contentOf;
using unitupload::shown;

enum class Upload { Preset, Tunings, Firmware };

/// A server that makes (and empties) the file before it refuses the data connection, as vsftpd
/// does behind a port forward; one that keeps the earlier file when the disk fills under a STOR.
const std::vector<std::string> kEmptiesFirst = {"--plain", "--refuse-data-after-create"};
const std::vector<std::string> kKeepsEarlier = {"--plain", "--keep-earlier-on-cut", "--disk-full", "451:20"};

struct Case {
    const char* name;
    std::vector<std::string> options;  ///< the unit's FTP server
    Upload upload;                     ///< the preset Club Night into slot 5, Borrow Mini, the image
    bool keptEarlier;                  ///< the unit keeps its earlier file, else holds it empty
};

void PrintTo(Case const& c, std::ostream* out) {
    *out << c.name;
}

const Case kCases[] = {
    {"PresetKeptEarlier", kKeepsEarlier, Upload::Preset, true},
    {"PresetEmptied", kEmptiesFirst, Upload::Preset, false},
    {"TuningsEmpty", kEmptiesFirst, Upload::Tunings, false},
    {"FirmwareEmptied", kEmptiesFirst, Upload::Firmware, false},
};

/// The failure said for a refused data connection, before what the unit kept.
const std::string k425 = "the unit answered 425 Security: Bad IP connecting";

class LeftOnUnit : public ::testing::TestWithParam<Case> {};

TEST_P(LeftOnUnit, AFailedUploadSaysWhatTheUnitKept) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const Case c = GetParam();
    const std::string host = "127.0.68.1";
    const unitupload::RunFolders run = unitupload::freshRunFolders(std::string("left-on-unit-") + c.name);
    ASSERT_FALSE(run.demo.empty());
    // Another program's image under the unit's name, as a unit holds after an earlier update.
    const std::string otherImage = apptest::tarOf("rootfs.img", apptest::noise(300000, 69));
    if (c.upload == Upload::Firmware) std::ofstream(run.ftp() / "updRZ4Tar", std::ios::binary) << otherImage;
    const std::filesystem::path slot = run.ftp() / "presets/Preset_5.preset";
    const std::string slotBefore = contentOf(slot);
    rz4test::FtpPeer ftp(host, run.ftp().string(), c.options);
    rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(host, run.store().string());
    unitupload::offerImage(run.store(), store, apptest::tarOf("rootfs.img", apptest::noise(400000, 68)));
    const std::unique_ptr<fakeunit::FakeUnit> unit = unitupload::startUnit(host, run.ftp());

    std::string steps;
    std::string says;
    switch (c.upload) {
        case Upload::Preset:
            says = c.keptEarlier
                       ? "slot 5: the unit refused: 451 Failure writing to local file; the unit kept its "
                         "earlier Preset_5.preset (" +
                             std::to_string(slotBefore.size()) + " bytes)"
                       : "slot 5: " + k425 + "; the unit kept Preset_5.preset empty (0 bytes)";
            steps = unitupload::presetUploadStarted(5) +
                    "wait-message Error uploading Club Night\nwait-text " + says + "\n";
            break;
        case Upload::Tunings: {
            // Applied up to the tunings page's failure in place of "Changes applied".
            std::string apply = unitupload::kApplyTunings;
            apply.erase(apply.rfind("wait-page SetupMenu\n"));
            steps = apply + "wait-message Network error...\n";
            says = "Data files: " + k425 + "; the unit kept ";
            break;
        }
        case Upload::Firmware:
            says =
                "The firmware did not reach the unit: " + k425 + "; the unit kept updRZ4Tar empty (0 bytes)";
            steps = unitupload::kStartFirmwareUpdate + "wait-text " + says + "\n";
            break;
    }
    const std::filesystem::path script = run.scratch / "script.txt";
    std::ofstream(script) << steps << "screenshot " << (run.scratch / "said.png").string()
                          << "\nsay done\nquit\n";
    const auto [done, code, out, commands] = unitupload::runScript(host, *unit, ftp, store, script, "0");
    ASSERT_TRUE(done) << out << shown(commands);
    EXPECT_EQ(code, 0) << out;
    switch (c.upload) {
        case Upload::Preset:
            EXPECT_EQ(contentOf(slot), c.keptEarlier ? slotBefore : std::string()) << shown(commands);
            break;
        case Upload::Tunings:
            // The page's failure says it whole; the log line names the file.
            EXPECT_NE(out.find(says), std::string::npos) << out;
            EXPECT_NE(out.find(" empty (0 bytes)"), std::string::npos) << out;
            EXPECT_EQ(out.find("Changes applied"), std::string::npos) << out;
            break;
        case Upload::Firmware:
            EXPECT_EQ(contentOf(run.ftp() / "updRZ4Tar"), std::string()) << shown(commands);
            EXPECT_EQ(unitupload::reboots(*unit), 0u) << out;
            break;
    }
    std::printf("screen: %s\n", (run.scratch / "said.png").c_str());
}

INSTANTIATE_TEST_SUITE_P(EachCase, LeftOnUnit, ::testing::ValuesIn(kCases),
                         [](::testing::TestParamInfo<Case> const& info) {
                             return std::string(info.param.name);
                         });

}  // namespace left_on_unit
