// The firmware image check of the real executable against images made to cost it or to slip past
// it, each case in a network namespace of its own (loopback only): an xz image whose every second
// byte could end a stream footer is left at once on Escape and on a quit, and the process then
// ends; a gzip image whose header checksum is wrong is never stored on the unit and never followed
// by a reboot.
#include <gtest/gtest.h>

#include <boost/crc.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "presets/FirmwareImageCheck.h"
#include "presets/FirmwareUpdate.h"
#include "tests/app/AppRun.h"
#include "tests/app/HostileRun.h"
#include "tests/peers/FtpPeer.h"
#include "tests/peers/HttpPeer.h"
#include "tests/presets/ImageMaking.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"

// A namespace of its own, not an unnamed one: the unity build puts this file beside the other
// hostile cases, whose helpers have the same names.
namespace hostile_image_check {

using apptest::anyStartsWith;
using apptest::Application;
using apptest::kReachGuard;
using apptest::kToUtilities;
using apptest::noise;
using apptest::prepareRun;
using apptest::startDemoUnit;
using apptest::tarOf;
using apptest::temporaryFilesIn;
using apptest::underXvfbWithErrors;
using apptest::updateList;

const std::string kUpdateList = "vexo-rz4-update/update.xml";
/// From the script's last line to the end of the process: a hang guard, far above what an ending
/// takes, far below what the check of the image took when it did not listen.
const std::chrono::seconds kQuitGuard{10};

/// The xz magic, then "YZ" over and over (16 MiB, which took the check some 15 s when it read each
/// candidate footer on its own).
std::string xzMagicThenYz() {
    const rz4test::Bytes bytes = rz4test::xzMagicThenYz(16u << 20);
    return std::string(bytes.begin(), bytes.end());
}

/// A whole gzipped tar whose header says it carries its checksum (FHCRC) and carries a wrong one.
std::string gzipWithAWrongHeaderChecksum() {
    std::string image = tarOf("rootfs.img", noise(300000, 31));
    image[3] = static_cast<char>(image[3] | 0x02);
    boost::crc_32_type crc;
    crc.process_bytes(image.data(), 10);
    const unsigned wrong = (crc.checksum() & 0xffff) ^ 0x0100;
    return image.insert(10, {static_cast<char>(wrong & 0xff), static_cast<char>(wrong >> 8)});
}

/// One run of the executable: a store serving `image` as "image.tar", a unit with its FTP server, and
/// a script that goes to the utilities screen, takes `steps`, says "done" and quits.
struct ImageCheckRun {
    ImageCheckRun(std::string name_, std::string host_, std::string image_, std::string steps_)
        : name(std::move(name_)),
          host(std::move(host_)),
          image(std::move(image_)),
          steps(std::move(steps_)) {}

    std::string name;
    std::string host;
    std::string image;
    std::string steps;

    // --- After run() ---
    std::filesystem::path scratch;
    std::string output;
    int code = -1;  ///< the exit status; -1 when the process outlived the hang guard
    std::vector<std::string> ftpCommands;
    bool stored = false;
    bool rebooted = false;

    void run() {
        scratch = prepareRun("hostile-image-check-" + name);
        const std::filesystem::path store = scratch / "store";
        std::filesystem::create_directories(store / "vexo-rz4-update");
        std::filesystem::create_directories(scratch / "ftp");
        std::ofstream(store / "image.tar", std::ios::binary) << image;
        rz4test::HttpPeer http = rz4test::HttpPeer::hostileStore(host, store.string(), {});
        std::ofstream(store / kUpdateList) << updateList(http.url() + "image.tar");
        rz4test::FtpPeer ftp(host, (scratch / "ftp").string(), {});
        const std::unique_ptr<fakeunit::FakeUnit> unit = startDemoUnit(host);

        const std::string script = (scratch / "script.txt").string();
        std::ofstream(script) << kToUtilities << steps << "say done\nquit\n";
        Application app(underXvfbWithErrors({"--interface", host, "--ftp-port", std::to_string(ftp.port()),
                                             "--store-url", http.url(), "--script", script}));
        const bool done = app.waitForLine("script: done", kReachGuard);
        code = app.wait(kQuitGuard);
        unit->stop();
        output = app.output();
        ASSERT_TRUE(done) << output;

        ftpCommands = ftp.commands();
        stored = std::filesystem::exists(scratch / "ftp/updRZ4Tar");
        for (fakeunit::ReceivedLine const& line : unit->receivedLines())
            rebooted = rebooted || line.text.find("Reboot") != std::string::npos;
    }
};

/// Steps that start the update and wait until the image is whole and its check runs (the meter
/// stands at 99 until the check has passed).
const std::string kToTheCheck =
    "touch-id updateWithCheckButton\nwait-text Downloading the firmware\nwait-shown CancelButton\n"
    "wait-meter progressMeter 99\n";

// Escape, or a quit, while the "YZ" image is checked: the check ends, and the quit that follows ends
// the process within the hang guard; nothing reaches the unit and nothing is left in the cache.
TEST(HostileImageCheck, EscapeOrAQuitDuringTheCheckOfAnXzImageOfFootersEndsItAndTheProcess) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::string image = xzMagicThenYz();
    struct Case {
        std::string name;
        std::string steps;
    };
    const Case cases[] = {
        {"escape", kToTheCheck + "key escape\nwait-update\n"},
        {"quit", kToTheCheck},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ImageCheckRun run{"yz-" + c.name, "127.0.42.31", image, c.steps};
        ASSERT_NO_FATAL_FAILURE(run.run());
        EXPECT_EQ(run.code, 0) << "the process did not end: " << run.output;
        // Whether the stop or the check's own end came first is the machine's business; say which.
        std::printf("%s: %s\n", c.name.c_str(),
                    run.output.find("The firmware image check was stopped") != std::string::npos
                        ? "the check was stopped"
                        : "the check ended before the stop");
        EXPECT_NE(run.output.find("Checking the firmware image"), std::string::npos) << run.output;
        EXPECT_TRUE(run.ftpCommands.empty()) << ::testing::PrintToString(run.ftpCommands);
        EXPECT_FALSE(run.rebooted);
        EXPECT_TRUE(temporaryFilesIn(run.scratch).empty());
    }
}

// A gzip image whose header checksum is wrong is refused with that reason: no STOR, no reboot.
TEST(HostileImageCheck, AGzipImageWithAWrongHeaderChecksumIsNeverStoredOnTheUnit) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    ImageCheckRun run{"wrong-fhcrc", "127.0.42.32", gzipWithAWrongHeaderChecksum(),
                      std::string("touch-id updateWithCheckButton\nwait-text ") +
                          FirmwareUpdate::kInvalidImageText +
                          "it is damaged: the gzip header checksum does not match\n"};
    ASSERT_NO_FATAL_FAILURE(run.run());
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_FALSE(anyStartsWith(run.ftpCommands, "STOR")) << ::testing::PrintToString(run.ftpCommands);
    EXPECT_FALSE(run.stored);
    EXPECT_FALSE(run.rebooted);
    EXPECT_TRUE(temporaryFilesIn(run.scratch).empty());
}

}  // namespace hostile_image_check
