// The real executable against a store and a unit that misbehave on purpose, each run inside a
// network namespace of the test's own (loopback only): firmware images that are no image, an
// update list or image without end, a store that drips, a redirect to another protocol, and a
// preset name far longer than any screen. Caps and deadlines are reached with small limits given
// through RZ4_TRANSFER_LIMITS, never with gigabytes or minutes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/app/AppRun.h"
#include "tests/app/HostileRun.h"
#include "tests/peers/FtpPeer.h"
#include "tests/peers/HttpPeer.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/UnitTable.h"

namespace {

using apptest::anyStartsWith;
using apptest::Application;
using apptest::demoFolders;
using apptest::demoUnitText;
using apptest::kEndGuard;
using apptest::kReachGuard;
using apptest::kToManageTunings;
using apptest::kToUtilities;
using apptest::peakMemoryKiB;
using apptest::prepareRun;
using apptest::runToEnd;
using apptest::startDemoUnit;
using apptest::underXvfbWithErrors;  // the transfers' failures are read from the run's diagnostics
using apptest::updateList;

const std::string kUpdateList = "vexo-rz4-update/update.xml";

/// Sets RZ4_TRANSFER_LIMITS for the runs started while the object lives.
class ScopedLimits {
public:
    explicit ScopedLimits(std::string const& limits) {
        if (!limits.empty()) setenv("RZ4_TRANSFER_LIMITS", limits.c_str(), 1);
    }
    ~ScopedLimits() { unsetenv("RZ4_TRANSFER_LIMITS"); }
};

bool rebootSent(fakeunit::FakeUnit& unit) {
    for (fakeunit::ReceivedLine const& line : unit.receivedLines())
        if (line.text.find("Reboot") != std::string::npos) return true;
    return false;
}

/// Far above what the sanitized application holds at rest, far below what an endless answer kept
/// in memory would reach before its run's hang guard.
constexpr long kMemoryBoundKiB = 2L * 1024 * 1024;

/// The files the run left in its writable folder.
std::vector<std::string> writableFiles(std::filesystem::path const& scratch) {
    std::vector<std::string> names;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator(scratch / "cache/rz4control", error))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace

// Every way a store can hand over something that is no firmware image, or an update list that
// never ends: the utilities screen says why, nothing is stored on the unit, no reboot is sent, and
// no image and no partial list is left on disk. Each way is a run of the application and a case of
// its own, so that the ways run side by side.
namespace {

struct StoreImageRun {
    std::string name;
    std::string image;               ///< the image the store holds
    std::vector<std::string> rules;  ///< how the store misbehaves (hostilestore.py)
    std::string limits;              ///< RZ4_TRANSFER_LIMITS for the run
    std::string says;
    bool listKept;  ///< the update list was whole and read, so it may stay
};

std::vector<StoreImageRun> storeImageRuns() {
    std::string gzipped = "\x1f\x8b";
    gzipped.resize(10000, '\0');
    return {
        {"empty", "", {}, "", "The firmware image is not valid: the file is empty", true},
        {"html",
         "<html><body><h1>Not here, but status 200</h1></body></html>",
         {},
         "",
         "The firmware image is not valid: it is neither a tar archive nor a compressed one",
         true},
        {"oversized",
         gzipped,
         {},
         "maxBytes=4096",
         "The firmware did not download: the answer is larger than 4 KiB",
         true},
        {"endless_image",
         gzipped,
         {"/image.tar=endless"},
         "maxBytes=65536",
         "The firmware did not download: the answer is larger than 64 KiB",
         true},
        {"endless_list",
         gzipped,
         {"/" + kUpdateList + "=endless"},
         "",
         "The check failed: the answer is larger than 1 MiB",
         false},
        {"dripping_list",
         gzipped,
         {"/" + kUpdateList + "=drip"},
         "deadline=3",
         "The check failed: not done within 3 s",
         false},
    };
}

}  // namespace

class HostileStoreImage : public ::testing::TestWithParam<const char*> {};

TEST_P(HostileStoreImage, NoImageThatIsNotOneReachesTheUnitAndTheScreenSaysWhy) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::string host = "127.0.41.11";
    StoreImageRun run;
    for (StoreImageRun const& each : storeImageRuns())
        if (each.name == GetParam()) run = each;
    ASSERT_EQ(run.name, GetParam());
    {
        const std::filesystem::path scratch = prepareRun("hostile-store-firmware-" + run.name);
        const std::filesystem::path store = scratch / "store";
        std::filesystem::create_directories(store / "vexo-rz4-update");
        std::filesystem::create_directories(scratch / "ftp");
        std::ofstream(store / "image.tar", std::ios::binary) << run.image;
        ScopedLimits limits(run.limits);
        rz4test::HttpPeer http = rz4test::HttpPeer::hostileStore(host, store.string(), run.rules);
        std::ofstream(store / kUpdateList) << updateList(http.url() + "image.tar");
        rz4test::FtpPeer ftp(host, (scratch / "ftp").string(), {});
        const std::unique_ptr<fakeunit::FakeUnit> unit = startDemoUnit(host);

        // The failure shown ends the update: an upload or a reboot would have come before it.
        const std::string script = (scratch / "script.txt").string();
        std::ofstream(script) << kToUtilities
                              << "touch-id updateWithCheckButton\n"
                                 "wait-text "
                              << run.says << "\nscreenshot " << (scratch / "said.png").string()
                              << "\nwait-update\nsay done\nquit\n";
        Application app(underXvfbWithErrors({"--interface", host, "--ftp-port", std::to_string(ftp.port()),
                                             "--store-url", http.url(), "--script", script}));
        const bool done = app.waitForLine("script: done", kReachGuard);
        const long peak = peakMemoryKiB(app);
        const int code = app.wait(kEndGuard);
        unit->stop();
        ASSERT_TRUE(done) << app.output();
        EXPECT_EQ(code, 0) << app.output();
        EXPECT_LT(peak, kMemoryBoundKiB);
        std::printf("%s: peak memory %ld KiB\n", run.name.c_str(), peak);
        EXPECT_FALSE(anyStartsWith(ftp.commands(), "STOR")) << ::testing::PrintToString(ftp.commands());
        EXPECT_FALSE(std::filesystem::exists(scratch / "ftp/updRZ4Tar"));
        EXPECT_FALSE(rebootSent(*unit));
        const std::vector<std::string> left = writableFiles(scratch);
        EXPECT_EQ(left, run.listKept ? std::vector<std::string>{"update.xml"} : std::vector<std::string>{})
            << "a partial list or an image was left behind";
    }
}

INSTANTIATE_TEST_SUITE_P(EachWay, HostileStoreImage,
                         ::testing::Values("empty", "html", "oversized", "endless_image", "endless_list",
                                           "dripping_list"),
                         [](::testing::TestParamInfo<const char*> const& info) {
                             return std::string(info.param);
                         });

// A store whose update list redirects to an FTP address: the check fails without a connection to
// the FTP server named.
TEST(HostileStore, ARedirectToFtpIsRefusedWithoutConnectingToItsTarget) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::string host = "127.0.41.12";
    const std::string target = "127.0.41.13";
    const std::filesystem::path scratch = prepareRun("hostile-store-redirect");
    std::filesystem::create_directories(scratch / "store");
    std::filesystem::create_directories(scratch / "target");
    rz4test::FtpPeer trap(target, (scratch / "target").string(), {});
    const std::string ftpUrl =
        "ftp://rz4ftp:wokrunel%40907@" + target + ":" + std::to_string(trap.port()) + "/list";
    rz4test::HttpPeer http = rz4test::HttpPeer::hostileStore(host, (scratch / "store").string(),
                                                             {"/" + kUpdateList + "=redirect:" + ftpUrl});
    const std::unique_ptr<fakeunit::FakeUnit> unit = startDemoUnit(host);

    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToUtilities
                          << "touch-id updateWithCheckButton\n"
                             "wait-text The check failed: a redirect to another protocol was refused\n"
                             "say done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(runToEnd(
        *unit, underXvfbWithErrors({"--interface", host, "--store-url", http.url(), "--script", script}),
        "done"));
    EXPECT_EQ(http.requests(), std::vector<std::string>{"GET /" + kUpdateList + " HTTP/1.1"});
    EXPECT_EQ(trap.commands(), std::vector<std::string>{}) << "the FTP target was reached";
}

// The unit's current preset has a name of 200,000 characters: the home screen comes within the
// usual wait and the menu bar shows the name cut.
TEST(HostileStore, APresetNameOfTwoHundredThousandCharactersStillLetsTheHomeScreenCome) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::filesystem::path scratch = prepareRun("hostile-store-long-name");
    std::string fixture = demoUnitText();
    const std::string current = "text=\"Club Night\"";
    const size_t at = fixture.find(current);
    ASSERT_NE(at, std::string::npos);
    fixture.replace(at, current.size(), "text=\"" + std::string(200000, 'W') + "\"");
    const std::string unitFile = (scratch / "long-name-unit.xml").string();
    std::ofstream(unitFile, std::ios::binary) << fixture;
    fakeunit::FakeUnit::Options options;
    options.address = "127.0.41.14";
    fakeunit::FakeUnit unit(fakeunit::UnitTable::load(unitFile));
    unit.start(options);

    const std::string script = (scratch / "script.txt").string();
    // The changed flag is subscribed last (the name cannot be waited for by its text): the home
    // screen has the unit's state, and its update runs with the name in place.
    std::ofstream(script)
        << apptest::kToHomeScreen
        << "wait-value \\\\Storage\\Presets\\SV\\Changed Unchanged\nwait-update\nscreenshot "
        << (scratch / "home.png").string() << "\nwait-update\nsay home\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfbWithErrors({"--interface", options.address, "--script", script}), "home"));
}

namespace {

/// Until the page's operation has ended well: the brand filter's rows are made then.
const std::string kListed = "wait-text Show All\n";
/// Until the page's operation has ended in a failure, which the page's message box says.
const std::string kFailed = "wait-message Network error...\n";

/// The update from the store. Once it has ended, the page shows the tunings again (a file the store
/// could not hand over is left out) or, when it stopped it, says so as kFailed waits for.
const std::string kUpdateFromCloud = "touch-id UpdateFromCloud\nwait-update\n";
/// Until the update from the store has ended well.
const std::string kUpdated = "wait-shown TuningsTable 60\n";

/// The demonstration unit at `address` with its FTP server serving `folders`/ftp (started with
/// `ftpOptions`, by `ftpScript` of tests/peers): the unit of the tunings cases.
struct TuningsUnit {
    TuningsUnit(std::string address_, std::string const& folders,
                std::vector<std::string> const& ftpOptions = {},
                std::string const& ftpScript = "ftpserver.py")
        : address(std::move(address_)),
          unit(startDemoUnit(address)),
          ftp(address, folders + "/ftp", ftpOptions, ftpScript) {}

    /// The command that runs `script` against this unit, and against the store at `storeUrl` unless "".
    std::vector<std::string> command(std::string const& storeUrl, std::string const& script) const {
        std::vector<std::string> arguments = {"--interface", address, "--ftp-port",
                                              std::to_string(ftp.port())};
        if (!storeUrl.empty()) arguments.insert(arguments.end(), {"--store-url", storeUrl});
        arguments.insert(arguments.end(), {"--script", script});
        return underXvfbWithErrors(arguments);
    }

    std::string address;
    std::unique_ptr<fakeunit::FakeUnit> unit;
    rz4test::FtpPeer ftp;
};

}  // namespace

// A unit whose FTP server names each data file twice, or each as two names split by a lone CR:
// the manage-tunings page fetches what it lists and never deletes a file on the unit.
TEST(HostileStore, AUnitListingWithRepeatedOrCrSplitNamesNeverMakesTheApplicationDeleteOnTheUnit) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    for (const char* form : {"twice", "cr-split"}) {
        SCOPED_TRACE(form);
        const std::filesystem::path scratch = prepareRun(std::string("hostile-store-listing-") + form);
        const std::string folders = demoFolders(scratch);
        ASSERT_FALSE(folders.empty());
        TuningsUnit unit("127.0.41.15", folders, {"--nlst-form", form});
        rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(unit.address, folders + "/store");

        const std::string script = (scratch / "script.txt").string();
        std::ofstream(script) << kToManageTunings << kListed << "screenshot "
                              << (scratch / "tunings.png").string() << "\nsay done\nquit\n";
        ASSERT_NO_FATAL_FAILURE(runToEnd(*unit.unit, unit.command(store.url(), script), "done"));
        const std::vector<std::string> commands = unit.ftp.commands();
        EXPECT_TRUE(anyStartsWith(commands, "NLST")) << ::testing::PrintToString(commands);
        EXPECT_FALSE(anyStartsWith(commands, "DELE")) << ::testing::PrintToString(commands);
        EXPECT_TRUE(
            std::filesystem::exists(folders + "/ftp/SpeakerTunings/Lanterne_Arc_A12_2026_10_05_09_30.zmt"));
    }
}

// A store that drips a data file at 2 bytes a second, above any stall limit, or sends one without
// end: the download ends by its deadline, at once when Escape is pressed during it, or at its
// size cap, the page goes on, and no part of the file stays on disk.
TEST(HostileStore, ADrippingOrEndlessStoreFileEndsByItsDeadlineOnEscapeOrAtItsCap) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::string kDripped = "Borrow_Mini_M5_2026_11_20_08_15.zmt";
    struct Run {
        std::string name;
        std::string limits;
        std::string during;  ///< script steps given just before the store is asked
        std::string rule;    ///< how the store sends the file
        std::string ended;   ///< how the transfer's failure reads in the log
        std::string shown;   ///< the script step that waits for the update's end on the page
    };
    // A deadline or a cancel stops the whole update; a file over its cap is left out and the rest
    // goes on.
    for (Run const& run : std::vector<Run>{
             {"deadline", "deadline=4", "", "drip", "failed: not done within 4 s", kFailed},
             {"escape", "", "key-after 3 escape\n", "drip", "failed: cancelled", kFailed},
             {"endless", "maxBytes=65536", "", "endless", "failed: the answer is larger than 65536 bytes",
              kUpdated},
         }) {
        SCOPED_TRACE(run.name);
        const std::filesystem::path scratch = prepareRun("hostile-store-drip-" + run.name);
        const std::string folders = demoFolders(scratch);
        ASSERT_FALSE(folders.empty());
        ScopedLimits limits(run.limits);
        TuningsUnit unit("127.0.41.16", folders);
        rz4test::HttpPeer store = rz4test::HttpPeer::hostileStore(
            unit.address, folders + "/store", {"/vexo-speaker-tunings/" + kDripped + "=" + run.rule});

        const std::string script = (scratch / "script.txt").string();
        std::ofstream(script) << kToManageTunings << kListed << run.during << kUpdateFromCloud << run.shown
                              << "say done\nquit\n";
        Application app(unit.command(store.url(), script));
        const bool done = app.waitForLine("script: done", kReachGuard);
        const long peak = peakMemoryKiB(app);
        const int code = app.wait(kEndGuard);
        unit.unit->stop();
        ASSERT_TRUE(done) << app.output();
        EXPECT_EQ(code, 0) << app.output();
        EXPECT_LT(peak, kMemoryBoundKiB);
        std::printf("%s: peak memory %ld KiB\n", run.name.c_str(), peak);
        EXPECT_NE(app.output().find(kDripped + " " + run.ended), std::string::npos) << app.output();
        // Nothing of the file was kept, once its download had failed and the application had ended:
        // not where data files go (the data folder, which holds the unit's tunings fetched before),
        // not under a hidden temporary name, not in the cache.
        ASSERT_TRUE(std::filesystem::is_directory(scratch / "data/rz4control/SpeakerTunings"));
        for (char const* folder : {"data", "cache"})
            for (auto const& entry : std::filesystem::recursive_directory_iterator(scratch / folder))
                EXPECT_EQ(entry.path().filename().string().find("Borrow_Mini_M5"), std::string::npos)
                    << entry.path();
    }
}

namespace {

const std::string kUnitTuning = "Lanterne_Arc_A12_2026_10_05_09_30.zmt";

/// The demonstration's folders made from a copy of its fixtures that `change` may alter first;
/// "" on failure.
std::string demoFoldersChanged(std::filesystem::path const& scratch,
                               std::function<void(std::filesystem::path const&)> const& change) {
    const std::filesystem::path fixture = scratch / "fixture";
    std::filesystem::copy(RZ4_FIXTURES_DIR "/demo", fixture, std::filesystem::copy_options::recursive);
    change(fixture);
    const std::string folders = (scratch / "demo").string();
    const std::string command =
        RZ4_BINARY_DIR "/tools/demofiles/demofiles " + fixture.string() + " " + folders;
    return std::system(command.c_str()) == 0 ? folders : std::string();
}

std::string readWhole(std::filesystem::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// A store data file that redirects to another port of the same host: the update goes on without
// it, and the listener there is never reached.
TEST(HostileStore, AStoreRedirectToAnotherPortNeverConnectsThere) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::filesystem::path scratch = prepareRun("hostile-store-redirect-port");
    const std::string folders = demoFolders(scratch);
    ASSERT_FALSE(folders.empty());
    TuningsUnit unit("127.0.41.17", folders);
    std::filesystem::create_directories(scratch / "bystander");
    rz4test::HttpPeer bystander =
        rz4test::HttpPeer::hostileStore(unit.address, (scratch / "bystander").string(), {});
    const std::string redirected = "Borrow_Mini_M5_2026_11_20_08_15.zmt";
    rz4test::HttpPeer store = rz4test::HttpPeer::hostileStore(
        unit.address, folders + "/store",
        {"/vexo-speaker-tunings/" + redirected + "=redirect:" + bystander.url() + "x"});

    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToManageTunings << kListed << kUpdateFromCloud << kUpdated
                          << "say done\nquit\n";
    std::string output;
    ASSERT_NO_FATAL_FAILURE(runToEnd(*unit.unit, unit.command(store.url(), script), "done", &output));
    EXPECT_NE(output.find("a redirect outside the store was refused"), std::string::npos) << output;
    EXPECT_EQ(bystander.requests(), std::vector<std::string>{}) << "the other port was reached";
    EXPECT_FALSE(std::filesystem::exists(scratch / "data/rz4control/SpeakerTunings" / redirected));
}

// The unit lists a newer version of a tuning whose download brings 0 bytes: the user's older copy
// stays as it was, nothing empty lands beside it, and the listing names the file and goes on.
TEST(HostileStore, AnEmptyNewerFileOnTheUnitNeverRemovesTheOlderLocalCopy) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::filesystem::path scratch = prepareRun("hostile-store-empty-newer");
    const std::string folders = demoFolders(scratch);
    ASSERT_FALSE(folders.empty());
    const std::filesystem::path local = scratch / "data/rz4control/SpeakerTunings";
    std::filesystem::create_directories(local);
    std::filesystem::rename(folders + "/ftp/SpeakerTunings/" + kUnitTuning, local / kUnitTuning);
    const std::string kept = readWhole(local / kUnitTuning);
    ASSERT_FALSE(kept.empty());
    const std::string newer = "Lanterne_Arc_A12_2026_12_01_10_00.zmt";
    std::ofstream(folders + "/ftp/SpeakerTunings/" + newer, std::ios::binary).flush();
    TuningsUnit unit("127.0.41.18", folders);
    rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(unit.address, folders + "/store");

    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToManageTunings << kListed << "say done\nquit\n";
    std::string output;
    ASSERT_NO_FATAL_FAILURE(runToEnd(*unit.unit, unit.command(store.url(), script), "done", &output));
    EXPECT_TRUE(anyStartsWith(unit.ftp.commands(), "RETR " + newer))
        << ::testing::PrintToString(unit.ftp.commands());
    EXPECT_EQ(readWhole(local / kUnitTuning), kept) << "the older copy was lost";
    EXPECT_FALSE(std::filesystem::exists(local / newer)) << "an empty file was kept";
    EXPECT_NE(output.find("not fetched: " + newer + " (not a data file)"), std::string::npos) << output;
    EXPECT_EQ(output.find("Network error"), std::string::npos) << output;
}

// The unit lists a validly named file of 259 random bytes, and declares another tuning's size
// 100 bytes under its length, so that the transfer stops short: each is skipped and named with what
// happened, the good files are fetched, and nothing is called a network error.
TEST(HostileStore, AUnitFileThatIsNoDataFileOrComesCutByItsDeclaredSizeCostsOnlyItself) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::filesystem::path scratch = prepareRun("hostile-store-unit-no-data-file");
    const std::string folders = demoFolders(scratch);
    ASSERT_FALSE(folders.empty());
    const std::string noise = "Lanterne_Arc_B15_2026_10_05_09_30.zmt";
    std::ofstream(folders + "/ftp/SpeakerTunings/" + noise, std::ios::binary) << apptest::noise(259, 45);
    const auto length = std::filesystem::file_size(folders + "/ftp/SpeakerTunings/" + kUnitTuning);
    ASSERT_GT(length, 100u);
    const std::string declared = std::to_string(length - 100);
    TuningsUnit unit("127.0.41.45", folders, {"--declare-size", kUnitTuning + "=" + declared});
    rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(unit.address, folders + "/store");

    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToManageTunings << kListed << "screenshot "
                          << (scratch / "tunings.png").string() << "\nsay done\nquit\n";
    std::string output;
    ASSERT_NO_FATAL_FAILURE(runToEnd(*unit.unit, unit.command(store.url(), script), "done", &output));
    const std::filesystem::path local = scratch / "data/rz4control";
    EXPECT_TRUE(std::filesystem::exists(local / "SpeakerTunings/Lanterne_Arc_S18_2026_10_05_09_30.zmt"))
        << "the other tuning";
    EXPECT_TRUE(std::filesystem::exists(local / "AmpData/Ferrow_Drive_D2400_2026_09_14_16_00.zmt"))
        << "the amplifier data";
    EXPECT_FALSE(std::filesystem::exists(local / "SpeakerTunings" / noise));
    EXPECT_FALSE(std::filesystem::exists(local / "SpeakerTunings" / kUnitTuning));
    EXPECT_NE(output.find("not fetched: " + noise + " (not a data file)"), std::string::npos) << output;
    EXPECT_NE(output.find("not fetched: " + kUnitTuning + " (the unit declared " + declared +
                          " bytes and sent " + std::to_string(length) + ")"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("Network error"), std::string::npos) << output;
}

// The unit sends its Lanterne Arc A12 tuning whole, at the size it declared, and then answers 426
// (transfer aborted) to every try: the sync names that file with what the unit did, fetches the
// files before and after it, and ends as usual rather than with "Network error...".
TEST(HostileStore, ASyncWithOneFileAnswered426AfterItsDeclaredBytesNamesThatFileAndFetchesTheOthers) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::filesystem::path scratch = prepareRun("hostile-store-unit-426");
    const std::string folders = demoFolders(scratch);
    ASSERT_FALSE(folders.empty());
    const auto length = std::filesystem::file_size(folders + "/ftp/SpeakerTunings/" + kUnitTuning);
    TuningsUnit unit("127.0.41.47", folders, {"--abort-after-data", kUnitTuning}, "abortingftp.py");
    rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(unit.address, folders + "/store");

    const std::string cause = "the unit answered 426 after all " + std::to_string(length) + " bytes";
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToManageTunings << kListed << "wait-update\nscreenshot "
                          << (scratch / "tunings.png").string() << "\nsay done\nquit\n";
    std::string output;
    ASSERT_NO_FATAL_FAILURE(runToEnd(*unit.unit, unit.command(store.url(), script), "done", &output));
    const std::filesystem::path local = scratch / "data/rz4control";
    EXPECT_TRUE(std::filesystem::exists(local / "SpeakerTunings/Lanterne_Arc_S18_2026_10_05_09_30.zmt"))
        << "the tuning after it";
    EXPECT_TRUE(std::filesystem::exists(local / "AmpData/Ferrow_Drive_D2400_2026_09_14_16_00.zmt"))
        << "the amplifier data before it";
    EXPECT_FALSE(std::filesystem::exists(local / "SpeakerTunings" / kUnitTuning));
    EXPECT_NE(output.find("not fetched: " + kUnitTuning + " (" + cause + ")"), std::string::npos) << output;
    EXPECT_EQ(output.find("Network error"), std::string::npos) << output;
    const std::vector<std::string> commands = unit.ftp.commands();
    EXPECT_GE(std::count(commands.begin(), commands.end(), "RETR " + kUnitTuning), 3) << "tried again";
}

// The local folder of the tunings is a file, in a home folder deep enough that the reason takes
// many lines: the listing ends in "Network error..." over the whole reason, which the message box
// grows to hold, every line within the box's sides and within the screen, under the box's title.
TEST(HostileStore, AReasonOfManyLinesStaysWholeInsideItsMessageBox) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::filesystem::path scratch = prepareRun("hostile-store-long-reason-" + std::string(180, 'd'));
    const std::string folders = demoFolders(scratch);
    ASSERT_FALSE(folders.empty());
    const std::filesystem::path local = scratch / "data/rz4control/SpeakerTunings";
    std::filesystem::create_directories(local.parent_path());
    std::ofstream(local) << "in the way";
    TuningsUnit unit("127.0.41.48", folders);
    rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(unit.address, folders + "/store");

    const std::string frames = (scratch / "frames.txt").string();
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToManageTunings << kFailed << "wait-update\nscreenshot "
                          << (scratch / "reason.png").string() << "\nframes " << frames
                          << "\nsay done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(runToEnd(*unit.unit, unit.command(store.url(), script), "done"));

    struct Text {
        std::string text;
        float left = 0, top = 0, width = 0, height = 0;
    };
    std::vector<Text> shown;
    std::ifstream in(frames);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string word, owner;
        Text t;
        int shows = 0;
        if (!(fields >> word >> t.left >> t.top >> t.width >> t.height >> shows >> owner) || word != "text" ||
            shows != 1)
            continue;
        std::getline(fields >> std::ws, t.text);
        shown.push_back(t);
    }
    auto find = [&](std::string const& start) {
        for (Text const& t : shown)
            if (t.text.rfind(start, 0) == 0) return t;
        return Text();
    };
    const Text title = find("Network error...");
    const Text reason = find("Cannot write ");
    ASSERT_FALSE(title.text.empty());
    ASSERT_FALSE(reason.text.empty());
    EXPECT_NE(reason.text.find("SpeakerTunings/"), std::string::npos) << reason.text;
    EXPECT_EQ(reason.text.substr(reason.text.size() - 17), ": Not a directory") << "whole, to its end";
    EXPECT_EQ(reason.text.find("..."), std::string::npos) << reason.text;
    EXPECT_GT(reason.height, 100.f) << "in many lines";
    // The box spans 218 to 806 across the window, the reason's lines 24 in from its sides; from
    // under its title down, within the screen.
    EXPECT_GE(reason.left, 218.f + 24.f - 1.f);
    EXPECT_LE(reason.left + reason.width, 806.f - 24.f + 1.f);
    EXPECT_GE(reason.top, title.top + title.height - 1.f);
    EXPECT_GE(reason.top, 16.f);
    EXPECT_LE(reason.top + reason.height, 768.f - 16.f);
}

// The unit answers "450 Folder busy" to every name list, which the transfer library would read as
// an empty folder: the page says the unit's refusal, and shows no unit without files.
TEST(HostileStore, AListingTheUnitRefusesWith450IsSaidAsItsRefusal) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::filesystem::path scratch = prepareRun("hostile-store-listing-450");
    const std::string folders = demoFolders(scratch);
    ASSERT_FALSE(folders.empty());
    TuningsUnit unit("127.0.41.46", folders,
                     {"--refuse-command", "NLST", "--refusal-code", "450", "--refusal", "Folder busy"});
    rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(unit.address, folders + "/store");

    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToManageTunings
                          // The box says the refusal over the unit's whole reason.
                          << "wait-message The unit refused\nwait-text 450 Folder busy\nwait-update\n"
                          << "screenshot " << (scratch / "refused.png").string() << "\nsay done\nquit\n";
    std::string output;
    ASSERT_NO_FATAL_FAILURE(runToEnd(*unit.unit, unit.command(store.url(), script), "done", &output));
    EXPECT_TRUE(anyStartsWith(unit.ftp.commands(), "NLST")) << ::testing::PrintToString(unit.ftp.commands());
    EXPECT_FALSE(anyStartsWith(unit.ftp.commands(), "RETR")) << ::testing::PrintToString(unit.ftp.commands());
    EXPECT_EQ(output.find("Network error"), std::string::npos) << output;
}

// Each listed name is followed by a lone CR and an older version of the same name: half a line
// names nothing on the unit, so no DELE ever goes out for it.
TEST(HostileStore, ACrInsideAListedNameNeverLeadsToADelete) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::filesystem::path scratch = prepareRun("hostile-store-cr-older");
    const std::string folders = demoFolders(scratch);
    ASSERT_FALSE(folders.empty());
    TuningsUnit unit("127.0.41.19", folders, {"--nlst-form", "cr-older"});
    rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(unit.address, folders + "/store");

    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToManageTunings << kListed << "say done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(runToEnd(*unit.unit, unit.command(store.url(), script), "done"));
    const std::vector<std::string> commands = unit.ftp.commands();
    EXPECT_TRUE(anyStartsWith(commands, "NLST")) << ::testing::PrintToString(commands);
    EXPECT_FALSE(anyStartsWith(commands, "DELE")) << ::testing::PrintToString(commands);
    EXPECT_TRUE(std::filesystem::exists(folders + "/ftp/SpeakerTunings/" + kUnitTuning));
}

// A store file whose name has the 255 bytes a folder takes is saved under that name.
TEST(HostileStore, AStoreFileWithANameOf255BytesIsSaved) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::filesystem::path scratch = prepareRun("hostile-store-long-file-name");
    const std::string stem = "Lanterne_Arc_";
    const std::string tail = "_2026_11_20_08_15";
    const std::string name = stem + std::string(255 - stem.size() - tail.size() - 4, 'L') + tail + ".zmt";
    ASSERT_EQ(name.size(), 255u);
    const std::string folders = demoFoldersChanged(scratch, [&](std::filesystem::path const& fixture) {
        const std::filesystem::path container = fixture / "store/vexo-speaker-tunings";
        std::filesystem::copy_file(container / "Lanterne_Arc_A12_2026_11_20_08_15.xml",
                                   container / (name.substr(0, name.size() - 4) + ".xml"));
    });
    ASSERT_FALSE(folders.empty());
    TuningsUnit unit("127.0.41.20", folders);
    rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(unit.address, folders + "/store");

    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToManageTunings << kListed << kUpdateFromCloud << kUpdated
                          << "say done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(runToEnd(*unit.unit, unit.command(store.url(), script), "done"));
    const std::filesystem::path saved = scratch / "data/rz4control/SpeakerTunings" / name;
    EXPECT_EQ(readWhole(saved), readWhole(folders + "/store/vexo-speaker-tunings/" + name));
    EXPECT_TRUE(std::filesystem::exists(scratch /
                                        "data/rz4control/SpeakerTunings/Borrow_Mini_M5_2026_11_20_08_15.zmt"))
        << "the other store files came too";
}

// With every proxy variable set, the unit's transfers still go straight to the unit: the proxy
// hears nothing, and the unit's password appears nowhere in the output.
TEST(HostileStore, AUnitTransferWithAProxyInTheEnvironmentNeverReachesTheProxy) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::filesystem::path scratch = prepareRun("hostile-store-unit-proxy");
    const std::string folders = demoFolders(scratch);
    ASSERT_FALSE(folders.empty());
    TuningsUnit unit("127.0.41.21", folders);
    const std::string log = (scratch / "proxy.log").string();
    rz4test::HttpPeer proxy = rz4test::HttpPeer::proxy(unit.address, log);

    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToManageTunings << kListed << "say done\nquit\n";
    const std::string proxyUrl = "http://" + unit.address + ":" + std::to_string(proxy.port());
    const char* const variables[] = {"all_proxy", "ALL_PROXY", "ftp_proxy", "FTP_PROXY"};
    for (const char* variable : variables) setenv(variable, proxyUrl.c_str(), 1);
    Application app(unit.command("", script));
    for (const char* variable : variables) unsetenv(variable);
    const bool done = app.waitForLine("script: done", kReachGuard);
    const int code = app.wait(kEndGuard);
    unit.unit->stop();
    ASSERT_TRUE(done) << app.output();
    EXPECT_EQ(code, 0) << app.output();
    EXPECT_TRUE(anyStartsWith(unit.ftp.commands(), "NLST")) << ::testing::PrintToString(unit.ftp.commands());
    EXPECT_TRUE(anyStartsWith(unit.ftp.commands(), "RETR")) << ::testing::PrintToString(unit.ftp.commands());
    std::ifstream heard(log);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(heard), {}), "") << "the proxy was reached";
    for (const char* secret : {"wokrunel@907", "wokrunel%40907"})
        EXPECT_EQ(app.output().find(secret), std::string::npos) << secret << " in " << app.output();
}

// An update list naming its image on another port of the store's host: the download is refused
// before it is asked, the screen says why, and the listener there hears nothing.
TEST(HostileStore, AnImageAddressOutsideTheStoreIsNeverAsked) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::string host = "127.0.41.22";
    const std::filesystem::path scratch = prepareRun("hostile-store-image-elsewhere");
    std::filesystem::create_directories(scratch / "store/vexo-rz4-update");
    std::filesystem::create_directories(scratch / "bystander");
    std::filesystem::create_directories(scratch / "ftp");
    rz4test::HttpPeer bystander = rz4test::HttpPeer::hostileStore(host, (scratch / "bystander").string(), {});
    std::ofstream(scratch / "store" / kUpdateList) << updateList(bystander.url() + "x");
    rz4test::HttpPeer http = rz4test::HttpPeer::hostileStore(host, (scratch / "store").string(), {});
    rz4test::FtpPeer ftp(host, (scratch / "ftp").string(), {});
    const std::unique_ptr<fakeunit::FakeUnit> unit = startDemoUnit(host);

    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script)
        << kToUtilities
        << "touch-id updateWithCheckButton\n"
           "wait-text The firmware did not download: an address outside the store was refused\n"
           "say done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(*unit,
                 underXvfbWithErrors({"--interface", host, "--ftp-port", std::to_string(ftp.port()),
                                      "--store-url", http.url(), "--script", script}),
                 "done"));
    EXPECT_EQ(bystander.requests(), std::vector<std::string>{}) << "the other port was reached";
    EXPECT_FALSE(anyStartsWith(ftp.commands(), "STOR")) << ::testing::PrintToString(ftp.commands());
    EXPECT_FALSE(rebootSent(*unit));
}

namespace {

/// The peer bytes a terminal would act on: a clear screen, a title change, a bell, a lone CR.
const std::string kTerminalControls = "\x1b[2J\x1b]0;owned\x07\rover";

/// True when `output` holds a control byte other than the line ends and tabs our own lines use.
bool holdsControlBytes(std::string const& output) {
    for (size_t i = 0; i < output.size(); ++i) {
        const auto byte = static_cast<unsigned char>(output[i]);
        if (byte == '\n' || byte == '\t') continue;
        if (byte == '\r' && i + 1 < output.size() && output[i + 1] == '\n') continue;
        if (byte < 0x20 || byte == 0x7f) return true;
    }
    return false;
}

}  // namespace

// The unit lists a tuning it then refuses to serve, in a reply full of terminal controls, and the
// store redirects a data file to an address full of them: the listing fetches the unit's other
// files and names the one it could not, the update goes on, and no control byte of either peer
// reaches the run's output (the transcript shows them escaped).
TEST(HostileStore, AFileTheUnitCannotServeIsNamedAndNoPeerControlByteReachesTheOutput) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::filesystem::path scratch = prepareRun("hostile-store-unit-refusal");
    const std::string folders = demoFolders(scratch);
    ASSERT_FALSE(folders.empty());
    const std::string refused = "Lanterne_Arc_S18_2026_10_05_09_30.zmt";
    TuningsUnit unit("127.0.41.40", folders,
                     {"--refuse-file", refused, "--refusal", "Gone" + kTerminalControls});
    const std::string redirected = "Borrow_Mini_M5_2026_11_20_08_15.zmt";
    rz4test::HttpPeer store = rz4test::HttpPeer::hostileStore(
        unit.address, folders + "/store",
        {"/vexo-speaker-tunings/" + redirected + "=redirect:/x" + kTerminalControls});

    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToManageTunings << kListed << kUpdateFromCloud << kUpdated
                          << "say done\nquit\n";
    std::string output;
    ASSERT_NO_FATAL_FAILURE(runToEnd(*unit.unit, unit.command(store.url(), script), "done", &output));
    const std::filesystem::path local = scratch / "data/rz4control";
    // The unit's other tuning was fetched (the update may have replaced it by the store's newer one).
    bool otherTuning = false;
    for (auto const& entry : std::filesystem::directory_iterator(local / "SpeakerTunings"))
        otherTuning = otherTuning || entry.path().filename().string().rfind("Lanterne_Arc_A12_", 0) == 0;
    EXPECT_TRUE(otherTuning) << "the other tuning was not fetched";
    EXPECT_TRUE(std::filesystem::exists(local / "AmpData/Ferrow_Drive_D2400_2026_09_14_16_00.zmt"))
        << "the amplifier data was not fetched";
    EXPECT_FALSE(std::filesystem::exists(local / "SpeakerTunings" / refused));
    EXPECT_FALSE(std::filesystem::exists(local / "SpeakerTunings" / redirected));
    EXPECT_NE(output.find(refused + " failed: the unit refused: 550 Gone"), std::string::npos) << output;
    EXPECT_NE(output.find("not fetched: " + refused + " (refused: 550 Gone\\x1b[2J"), std::string::npos)
        << output;
    EXPECT_NE(output.find("Gone\\x1b[2J\\x1b]0;owned\\x07\\x0dover"), std::string::npos) << output;
    EXPECT_FALSE(holdsControlBytes(output)) << output;
}

// The unit lists three tunings and its amplifier data; it answers "450 File busy" to one tuning's
// SIZE and RETR and declares another far past the cap: those two are skipped and named with their
// causes, the unit's reason among them, the others are fetched, and the page ends its listing as
// usual rather than with "Network error...".
TEST(HostileStore, AFileTheUnitRefusesWith450OrDeclaresPastTheCapCostsOnlyItself) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::filesystem::path scratch = prepareRun("hostile-store-unit-450-and-cap");
    const std::string third = "Borrow_Mini_M5_2026_10_05_09_30";
    const std::string folders = demoFoldersChanged(scratch, [&](std::filesystem::path const& fixture) {
        std::filesystem::copy_file(fixture / "store/vexo-speaker-tunings/Borrow_Mini_M5_2026_11_20_08_15.xml",
                                   fixture / "unit/SpeakerTunings" / (third + ".xml"));
    });
    ASSERT_FALSE(folders.empty());
    const std::string refused = "Lanterne_Arc_S18_2026_10_05_09_30.zmt";
    TuningsUnit unit("127.0.41.42", folders,
                     {"--refuse-file", refused, "--refusal-code", "450", "--refusal", "File busy",
                      "--declare-size", kUnitTuning + "=99999999999"});
    rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(unit.address, folders + "/store");

    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToManageTunings << kListed << "screenshot "
                          << (scratch / "tunings.png").string() << "\nsay done\nquit\n";
    std::string output;
    ASSERT_NO_FATAL_FAILURE(runToEnd(*unit.unit, unit.command(store.url(), script), "done", &output));
    const std::filesystem::path local = scratch / "data/rz4control";
    EXPECT_TRUE(std::filesystem::exists(local / "SpeakerTunings" / (third + ".zmt"))) << "the third tuning";
    EXPECT_TRUE(std::filesystem::exists(local / "AmpData/Ferrow_Drive_D2400_2026_09_14_16_00.zmt"))
        << "the amplifier data";
    EXPECT_FALSE(std::filesystem::exists(local / "SpeakerTunings" / refused));
    EXPECT_FALSE(std::filesystem::exists(local / "SpeakerTunings" / kUnitTuning));
    EXPECT_NE(output.find("not fetched: " + refused + " (refused: 450 File busy)"), std::string::npos)
        << output;
    EXPECT_NE(output.find("not fetched: " + kUnitTuning + " (larger than 16 MiB)"), std::string::npos)
        << output;
}

// The unit answers "450 File busy" to every upload: applying a group the store brought says the
// unit's refusal with its reason and names the file, and never calls it a network error.
TEST(HostileStore, AnUploadTheUnitRefusesIsSaidAsItsRefusalNotAsANetworkError) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::filesystem::path scratch = prepareRun("hostile-store-upload-refused");
    const std::string folders = demoFolders(scratch);
    ASSERT_FALSE(folders.empty());
    TuningsUnit unit("127.0.41.44", folders,
                     {"--refuse-command", "STOR", "--refusal-code", "450", "--refusal", "File busy"});
    rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(unit.address, folders + "/store");

    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script)
        << kToManageTunings << kListed << kUpdateFromCloud << kUpdated
        << "touch-row 2 1\nwait-row 2 1\nwait-shown Action1\n"  // Borrow.Mini, from the store
           "touch-id Action1\nwait-update\ntouch-id MenuApply\n"
           "wait-message The unit refused\nwait-text 450 File busy\nwait-update\n"
        << "screenshot " << (scratch / "refused.png").string() << "\nsay done\nquit\n";
    std::string output;
    ASSERT_NO_FATAL_FAILURE(runToEnd(*unit.unit, unit.command(store.url(), script), "done", &output));
    EXPECT_NE(output.find("not changed: Borrow_Mini_M5_2026_11_20_08_15.zmt (refused: 450 File busy)"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("Network error"), std::string::npos) << output;
    EXPECT_FALSE(
        std::filesystem::exists(folders + "/ftp/SpeakerTunings/Borrow_Mini_M5_2026_11_20_08_15.zmt"));
}

// The unit takes no file into its preset folder ("550 Permission denied."): an upload of a local
// preset says "Error uploading NAME" over the unit's reason with the slot, not the message alone.
TEST(HostileStore, APresetUploadTheUnitRefusesSaysTheUnitsReasonUnderItsMessage) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::filesystem::path scratch = prepareRun("hostile-store-preset-denied");
    const std::string folders = demoFolders(scratch);
    ASSERT_FALSE(folders.empty());
    TuningsUnit unit("127.0.41.49", folders, {"--refuse-command", "STOR", "--refusal", "Permission denied."});

    // Slot 12 is fetched into a local file, which then goes back to slot 5.
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script)
        << apptest::kToPresets
        << "touch-row 1 12\nwait-row 1 12\nwait-enabled 1001\ntouch-node 1001\nwait-row 2 1\n"
           "touch-row 1 5\nwait-row 1 5\nwait-enabled 1000\ntouch-node 1000\n"
           "wait-text Overwrite preset 05\nkey return\n"
           "wait-message Error uploading Club Night\n"
           "wait-text slot 5: the unit refused: 550 Permission denied.\nwait-update\n"
        << "screenshot " << (scratch / "denied.png").string() << "\nsay done\nquit\n";
    std::string output;
    ASSERT_NO_FATAL_FAILURE(runToEnd(*unit.unit, unit.command("", script), "done", &output));
    EXPECT_TRUE(anyStartsWith(unit.ftp.commands(), "STOR")) << ::testing::PrintToString(unit.ftp.commands());
}

// While the first copy downloads a firmware image into the cache folder, a second copy starts with
// the same folders and ends: the first copy's download stays whole, the image is stored on the unit
// and the unit rebooted.
TEST(HostileStore, ASecondStartWhileAFirmwareImageDownloadsLeavesTheFirstUpdateWhole) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::string host = "127.0.41.43";
    const std::filesystem::path scratch = prepareRun("hostile-store-second-copy");
    const std::filesystem::path store = scratch / "store";
    std::filesystem::create_directories(store / "vexo-rz4-update");
    std::filesystem::create_directories(scratch / "ftp");
    const std::string image = apptest::tarOf("rootfs.img", apptest::noise(300000, 41));
    std::ofstream(store / "image.tar", std::ios::binary) << image;
    // The store sends half the image, then holds the rest back until the gate opens.
    const std::string gate = (scratch / "gate").string();
    rz4test::HttpPeer http =
        rz4test::HttpPeer::hostileStore(host, store.string(), {"/image.tar=gate:" + gate});
    std::ofstream(store / kUpdateList) << updateList(http.url() + "image.tar");
    rz4test::FtpPeer ftp(host, (scratch / "ftp").string(), {});
    const std::unique_ptr<fakeunit::FakeUnit> unit = startDemoUnit(host);

    const std::string script = (scratch / "first.txt").string();
    std::ofstream(script) << kToUtilities
                          << "touch-id updateWithCheckButton\nwait-screen 1 120\nsay done\nquit\n";
    Application first(underXvfbWithErrors({"--interface", host, "--ftp-port", std::to_string(ftp.port()),
                                           "--store-url", http.url(), "--script", script}));
    const auto guard = std::chrono::steady_clock::now() + kReachGuard;
    while (!std::filesystem::exists(gate + ".reached") && std::chrono::steady_clock::now() < guard)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::filesystem::exists(gate + ".reached")) << first.output();
    const std::vector<std::string> inFlight = apptest::temporaryFilesIn(scratch);
    ASSERT_EQ(inFlight.size(), 1u) << "the first copy's download is under way";

    const std::string again = (scratch / "second.txt").string();
    std::ofstream(again) << "say second\nquit\n";
    Application second(underXvfbWithErrors({"--interface", host, "--script", again}));
    const bool secondSaid = second.waitForLine("script: second", kReachGuard);
    const int secondCode = second.wait(kEndGuard);
    ASSERT_TRUE(secondSaid) << second.output();
    EXPECT_EQ(secondCode, 0) << second.output();
    EXPECT_EQ(apptest::temporaryFilesIn(scratch), inFlight)
        << "the second start removed the first copy's download";

    std::ofstream(gate).flush();
    const bool done = first.waitForLine("script: done", kReachGuard);
    const int code = first.wait(kEndGuard);
    unit->stop();
    ASSERT_TRUE(done) << first.output();
    EXPECT_EQ(code, 0) << first.output();
    std::ifstream stored(scratch / "ftp/updRZ4Tar", std::ios::binary);
    const std::string storedImage{std::istreambuf_iterator<char>(stored), {}};
    EXPECT_TRUE(storedImage == image) << "the unit got " << storedImage.size() << " bytes";
    EXPECT_TRUE(rebootSent(*unit));
}
