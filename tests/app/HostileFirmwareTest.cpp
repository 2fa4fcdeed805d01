// The firmware update of the real executable against a store and a unit that misbehave on purpose,
// each case in a network namespace of its own (loopback only): images that only look like one, or
// come cut, partial or as a bomb, are never stored on the unit and never followed by a reboot; a
// whole image is; a unit that refuses the image after taking all its data is never shown as a
// success; a store that drips the image is left at once on Escape; and a settings key that sends
// the update straight to a download that has nothing to fetch ends with the screen free again.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/model/resources/CCUserDefault.h"
#include "presets/FirmwareUpdate.h"
#include "tests/app/AppRun.h"
#include "tests/peers/FtpPeer.h"
#include "tests/peers/HttpPeer.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"

// A namespace of its own, not an unnamed one: the unity build puts this file beside the other
// hostile cases, whose helpers have the same names.
namespace hostile_firmware {

using apptest::Application;
using apptest::kEndGuard;
using apptest::kReachGuard;
using apptest::kToUtilities;
using apptest::prepareRun;
using apptest::startDemoUnit;
using apptest::underXvfbWithErrors;

const std::string kUpdateList = "vexo-rz4-update/update.xml";
const std::string kNotValid = FirmwareUpdate::kInvalidImageText;
/// The image's cap of the executable (no RZ4_TRANSFER_LIMITS in these runs).
constexpr unsigned long long kImageCap = 256ull << 20;

/// Bytes that do not compress, the same for the same seed.
std::string noise(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    return bytes;
}

/// A tar archive of one member (libarchive's writer), gzipped unless `plain`.
std::string tarOf(std::string const& name, std::string const& content, bool plain = false) {
    std::string out;
    archive* a = archive_write_new();
    archive_write_set_format_ustar(a);
    if (!plain) archive_write_add_filter_gzip(a);
    auto write = [](archive*, void* data, void const* bytes, size_t n) -> la_ssize_t {
        static_cast<std::string*>(data)->append(static_cast<char const*>(bytes), n);
        return static_cast<la_ssize_t>(n);
    };
    if (archive_write_open(a, &out, nullptr, write, nullptr) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
    archive_write_header(a, entry);
    archive_write_data(a, content.data(), content.size());
    archive_entry_free(entry);
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

/// An update list offering version 9 at `imageUrl`.
std::string updateList(std::string const& imageUrl) {
    return "<?xml version=\"1.0\"?>\n<xml><config><Maker Name=\"kov\"><Product Name=\"RZ4 Firmware\">\n"
           "<Revision Version=\"9.0.0.0\" ImageUrl=\"" +
           imageUrl + "\"/>\n</Product></Maker></config></xml>\n";
}

/// What the screen says of an image the store hands over whole: the check's own words.
std::string refusalOf(std::filesystem::path const& scratch, std::string const& bytes) {
    const std::string file = (scratch / "expected-image").string();
    std::ofstream(file, std::ios::binary) << bytes;
    const std::string problem = FirmwareUpdate::imageProblem(file, kImageCap);
    std::filesystem::remove(file);
    return problem.empty() ? std::string() : kNotValid + problem;
}

bool anyStartsWith(std::vector<std::string> const& lines, std::string const& start) {
    for (std::string const& line : lines)
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

/// One run of the executable: a store serving `image` as "image.tar" (misbehaving by `rules`), a
/// unit with its FTP server (started with `ftpOptions`), and a script that goes to the utilities
/// screen and then takes `steps`.
struct FirmwareRun {
    FirmwareRun(std::string name_, std::string host_, std::string image_, std::vector<std::string> rules_,
                std::vector<std::string> ftpOptions_, std::string steps_)
        : name(std::move(name_)),
          host(std::move(host_)),
          image(std::move(image_)),
          rules(std::move(rules_)),
          ftpOptions(std::move(ftpOptions_)),
          steps(std::move(steps_)) {}

    std::string name;
    std::string host;
    std::string image;
    std::vector<std::string> rules;
    std::vector<std::string> ftpOptions;
    std::string steps;

    // --- After run() ---
    std::filesystem::path scratch;
    std::string output;
    std::vector<std::string> ftpCommands;
    bool stored = false;      ///< the unit's FTP folder holds "updRZ4Tar"
    std::string storedImage;  ///< and this is what it holds
    bool rebooted = false;    ///< the unit's "Reboot" was set
    std::vector<std::string> leftInCache;

    /// Sets up the scratch folder; settings may be written between this and run().
    void prepare() { scratch = prepareRun("hostile-firmware-" + name); }

    void run() {
        const std::filesystem::path store = scratch / "store";
        std::filesystem::create_directories(store / "vexo-rz4-update");
        std::filesystem::create_directories(scratch / "ftp");
        std::ofstream(store / "image.tar", std::ios::binary) << image;
        rz4test::HttpPeer http = rz4test::HttpPeer::hostileStore(host, store.string(), rules);
        std::ofstream(store / kUpdateList) << updateList(http.url() + "image.tar");
        rz4test::FtpPeer ftp(host, (scratch / "ftp").string(), ftpOptions);
        const std::unique_ptr<fakeunit::FakeUnit> unit = startDemoUnit(host);

        const std::string script = (scratch / "script.txt").string();
        std::ofstream(script) << kToUtilities << steps << "screenshot " << (scratch / "end.png").string()
                              << "\nsay done\nquit\n";
        Application app(underXvfbWithErrors({"--interface", host, "--ftp-port", std::to_string(ftp.port()),
                                             "--store-url", http.url(), "--script", script}));
        const bool done = app.waitForLine("script: done", kReachGuard);
        const int code = app.wait(kEndGuard);
        unit->stop();
        output = app.output();
        ASSERT_TRUE(done) << output;
        EXPECT_EQ(code, 0) << output;

        ftpCommands = ftp.commands();
        const std::filesystem::path uploaded = scratch / "ftp/updRZ4Tar";
        stored = std::filesystem::exists(uploaded);
        if (stored) {
            std::ifstream in(uploaded, std::ios::binary);
            storedImage.assign(std::istreambuf_iterator<char>(in), {});
        }
        for (fakeunit::ReceivedLine const& line : unit->receivedLines())
            rebooted = rebooted || line.text.find("Reboot") != std::string::npos;
        std::error_code error;
        for (auto const& entry : std::filesystem::directory_iterator(scratch / "cache/rz4control", error))
            if (entry.is_regular_file()) leftInCache.push_back(entry.path().filename().string());
    }
};

// Each way of handing over something that is no whole firmware image: the screen says why, no
// STOR reaches the unit, no reboot, and no image is left in the cache.
TEST(HostileFirmware, NoImageThatIsNotWholeIsStoredOnTheUnitOrFollowedByAReboot) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::string valid = tarOf("rootfs.img", noise(300000, 1));
    std::string blockedTar = tarOf("rootfs.img", noise(300000, 2), /*plain=*/true);
    blockedTar.resize(307200, '\0');
    const std::string tarHeaderThenJunk =
        tarOf("empty", "", /*plain=*/true).substr(0, 512) + noise(300000, 3);
    // A tar of 64 MiB of zeros packs to some 64 kB.
    const std::string bomb = tarOf("zeros", std::string(64u << 20, '\0'));
    const std::string notDownloaded = "The firmware did not download: the store answered with status ";
    struct Case {
        std::string name;
        std::string image;
        std::vector<std::string> rules;  ///< how the store sends it (hostilestore.py)
        std::string says;                ///< empty: the image check's own words for it
    };
    const std::vector<Case> cases = {
        {"gzip-magic", std::string("\x1f\x8b", 2) + noise(300000, 4), {}, ""},
        {"xz-magic",
         std::string("\xfd"
                     "7zXZ\0",
                     6) +
             noise(300000, 5),
         {},
         ""},
        {"bzip2-magic", "BZh91AY&SY" + noise(300000, 6), {}, ""},
        {"tar-header-then-junk", tarHeaderThenJunk, {}, ""},
        {"tar-head", blockedTar.substr(0, 1536), {}, ""},
        {"cut-at-half", valid, {"/image.tar=cut"}, ""},
        {"partial", valid, {"/image.tar=partial"}, notDownloaded + "206 instead of the file"},
        {"choices", valid, {"/image.tar=choices"}, "The firmware did not download: HTTP error 300"},
        {"gzip-bomb", bomb, {}, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareRun run{"junk-" + c.name, "127.0.42.11", c.image, c.rules, {}, ""};
        run.prepare();
        std::string says = c.says;
        if (says.empty())
            says = refusalOf(run.scratch,
                             c.name == "cut-at-half" ? c.image.substr(0, c.image.size() / 2) : c.image);
        ASSERT_FALSE(says.empty()) << "the image check takes it";
        std::printf("%s: %s\n", c.name.c_str(), says.c_str());
        run.steps = "touch-id updateWithCheckButton\nwait-text " + says + "\n";
        ASSERT_NO_FATAL_FAILURE(run.run());
        EXPECT_FALSE(anyStartsWith(run.ftpCommands, "STOR")) << ::testing::PrintToString(run.ftpCommands);
        EXPECT_FALSE(run.stored);
        EXPECT_FALSE(run.rebooted);
        EXPECT_EQ(run.leftInCache, std::vector<std::string>{"update.xml"}) << "an image was left behind";
    }
}

// A whole image still goes to the unit byte for byte, the unit is rebooted and the start screen
// follows.
TEST(HostileFirmware, AWholeImageIsStoredOnTheUnitAndTheUnitRebooted) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    FirmwareRun run{"whole",
                    "127.0.42.12",
                    tarOf("rootfs.img", noise(300000, 7)),
                    {},
                    {},
                    "touch-id updateWithCheckButton\nwait-screen 1 120\n"};
    run.prepare();
    ASSERT_NO_FATAL_FAILURE(run.run());
    EXPECT_TRUE(run.stored);
    EXPECT_TRUE(run.storedImage == run.image) << "the unit got " << run.storedImage.size() << " bytes";
    EXPECT_TRUE(run.rebooted);
    EXPECT_EQ(run.leftInCache, std::vector<std::string>{"update.xml"}) << "the sent image is kept";
}

// The unit takes all the data, writes to flash for 2 s and then refuses (552 or 451): the screen
// shows the refusal, never the success, stays, and the unit is not rebooted.
TEST(HostileFirmware, AUnitRefusingTheImageAfterItsDataIsNeverShownAsASuccess) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    for (const char* refusal : {"552:2", "451:2"}) {
        SCOPED_TRACE(refusal);
        FirmwareRun run{std::string("refused-") + refusal[0] + refusal[1] + refusal[2],
                        "127.0.42.13",
                        tarOf("rootfs.img", noise(307200, 8)),
                        {},
                        {"--refuse-stored", refusal},
                        // The refusal must still show 3 s on, on the same screen, with no reboot sent.
                        "touch-id updateWithCheckButton\nwait-text The unit refused the firmware\nwait 3\n"
                        "wait-text The unit refused the firmware\nwait-screen 5 1\n"};
        run.prepare();
        ASSERT_NO_FATAL_FAILURE(run.run());
        EXPECT_TRUE(anyStartsWith(run.ftpCommands, "STOR updRZ4Tar"))
            << ::testing::PrintToString(run.ftpCommands);
        EXPECT_EQ(run.output.find("0 response (success)"), std::string::npos) << run.output;
        EXPECT_FALSE(run.stored);
        EXPECT_FALSE(run.rebooted);
    }
}

// A store that drips the image at 2 bytes a second: Escape ends the download at once, the menu
// bar works again, and nothing reaches the unit.
TEST(HostileFirmware, EscapeDuringADrippingImageDownloadEndsItAtOnce) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    FirmwareRun run{"drip-escape",
                    "127.0.42.14",
                    tarOf("rootfs.img", noise(1000, 9)),
                    {"/image.tar=drip"},
                    {},
                    // Escape acts while the cancel button shows; a frame later the menu bar is free.
                    "touch-id updateWithCheckButton\nwait-text Downloading the firmware\nwait-shown CancelButton\n"
                    "key escape\nwait-update\ntouch-tile Wizard\nwait-screen 20 30\n"};
    run.prepare();
    ASSERT_NO_FATAL_FAILURE(run.run());
    EXPECT_NE(run.output.find("image.tar failed: cancelled"), std::string::npos) << run.output;
    EXPECT_TRUE(run.ftpCommands.empty()) << ::testing::PrintToString(run.ftpCommands);
    EXPECT_FALSE(run.rebooted);
    EXPECT_EQ(run.leftInCache, std::vector<std::string>{"update.xml"});
}

// "FWUpdateAvailable" on in the settings with no update known: the update button goes straight to
// a download that has nothing to fetch; the screen says so and the menu bar works again.
TEST(HostileFirmware, TheUpdateAvailableSettingWithoutAKnownUpdateReportsAndUnlocks) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    FirmwareRun run{"settings-key",
                    "127.0.42.15",
                    tarOf("rootfs.img", noise(1000, 10)),
                    {},
                    {},
                    std::string("touch-id updateWithCheckButton\nwait-text ") +
                        FirmwareUpdate::kNoImageUrlText + "\nwait-update\ntouch-tile Wizard\nwait-screen 20 30\n"};
    run.prepare();
    fw::CCUserDefault::sharedUserDefault()->setBoolForKey("FWUpdateAvailable", true);
    fw::CCUserDefault::sharedUserDefault()->flush();
    fw::CCUserDefault::purgeSharedUserDefault();
    ASSERT_NO_FATAL_FAILURE(run.run());
    EXPECT_TRUE(run.ftpCommands.empty());
    EXPECT_FALSE(run.rebooted);
}

}  // namespace hostile_firmware
