// What an upload that does not end well leaves on the unit, in the real executable against the
// demonstration unit and its FTP server, each case in a network of its own: a copy killed outright
// mid-upload leaves its temporary file, which the next start with the same home removes at its first
// transfer to that unit; a second copy with that home, started while the first still uploads, spares
// the first's file; an upload cut while the unit holds its final reply sends nothing more on that
// session and is deleted on a new one; and a unit that never answers QUIT delays neither the reboot
// nor the end of the application. Whatever listing the unit gives (a LIST that reads its argument as
// a path, names only, only a name list), a killed image upload leaves nothing of ours after the next
// start, which removes only what its bytes show to be ours and tells the user of a leftover the unit
// will not delete.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

namespace unit_leftovers {

using apptest::Application;
using apptest::kEndGuard;
using apptest::kReachGuard;
using unitupload::commandsStarting;
using unitupload::shown;
using unitupload::temporaryUploadsIn;

/// The bound the README gives the shutdown is 10 s; this only ends a run that hangs, with room for
/// a sanitized exit on a loaded machine.
const std::chrono::seconds kCloseGuard{30};

/// Sends `signal` to the application's own process (not the display server around it).
void signalApplication(Application& app, int signal) {
    const std::vector<pid_t> executable = app.members("rz4control");
    ASSERT_EQ(executable.size(), 1u);
    EXPECT_EQ(kill(executable[0], signal), 0);
}

/// The name the first upload to a temporary name went under, once the unit's record shows it.
std::string temporaryNameSent(rz4test::FtpPeer const& ftp) {
    std::string name;
    unitupload::waitFor(
        [&] {
            const std::vector<std::string> stors = commandsStarting(ftp.commands(), "STOR .rz4-upload-");
            if (!stors.empty()) name = stors.front().substr(5);
            return !name.empty();
        },
        kReachGuard);
    return name;
}

/// A run of the preset upload into slot 5 with the folders of the run before, to its end.
void sendPresetAgain(unitupload::RunFolders const& run, std::string const& host, rz4test::FtpPeer const& ftp,
                     rz4test::HttpPeer const& store, std::string const& script) {
    unitupload::useRunFolders(run.scratch);
    const std::filesystem::path file = run.scratch / script;
    std::ofstream(file) << unitupload::kPresetIntoSlot5 << "say done\nquit\n";
    Application app(unitupload::commandOf(host, ftp, store, file));
    const bool done = app.waitForLine("script: done", kReachGuard);
    const int code = app.wait(kEndGuard);
    ASSERT_TRUE(done) << app.output() << shown(ftp.commands());
    EXPECT_EQ(code, 0) << app.output();
}

// Killed outright while the unit takes the image slowly, the application leaves the part sent under
// its temporary name; the next start with the same home, sending a preset, removes it.
TEST(UnitLeftovers, AKilledUploadIsRemovedByTheNextStartsFirstTransferToTheUnit) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::string host = "127.0.57.11";
    const unitupload::RunFolders run = unitupload::freshRunFolders("unit-leftovers-killed");
    ASSERT_FALSE(run.demo.empty());
    // 1 MB at 50 kB/s: some 20 s of upload, of which the first tenth is waited for.
    rz4test::FtpPeer ftp(host, run.ftp().string(), {"--read-limit", "50000"});
    rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(host, run.store().string());
    unitupload::offerImage(run.store(), store, apptest::tarOf("rootfs.img", apptest::noise(1000000, 61)));
    const std::unique_ptr<fakeunit::FakeUnit> unit = unitupload::startUnit(host, run.ftp());

    const std::filesystem::path script = run.scratch / "killed.txt";
    std::ofstream(script) << unitupload::kStartFirmwareUpdate
                          << "wait-text Sending the firmware to the unit\nwait-update\n"
                             "wait-meter progressMeter 10 120\nsay sending\nwait 600\n";
    {
        Application app(unitupload::commandOf(host, ftp, store, script));
        ASSERT_TRUE(app.waitForLine("script: sending", kReachGuard)) << app.output();
        signalApplication(app, SIGKILL);
        app.wait(kEndGuard);
    }
    const std::string sentAs = temporaryNameSent(ftp);
    ASSERT_FALSE(sentAs.empty()) << shown(ftp.commands());
    ASSERT_EQ(temporaryUploadsIn(run.ftp()), std::vector<std::string>{sentAs}) << "the kill left no part";

    ASSERT_NO_FATAL_FAILURE(sendPresetAgain(run, host, ftp, store, "again.txt"));
    unit->stop();
    EXPECT_EQ(temporaryUploadsIn(run.ftp()), std::vector<std::string>{}) << shown(ftp.commands());
    EXPECT_FALSE(unitupload::rebooted(*unit));
}

// A second copy with the same home whose first transfer to the unit comes while the first copy's
// image is still going there: the first's temporary file is not the leftover of a run that ended,
// and stays until the first copy itself ends its upload.
TEST(UnitLeftovers, ASecondCopySparesTheTemporaryFileOfTheFirstCopysUploadUnderWay) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::string host = "127.0.57.12";
    const unitupload::RunFolders run = unitupload::freshRunFolders("unit-leftovers-two-copies");
    ASSERT_FALSE(run.demo.empty());
    // 32 MB at 20 kB/s, far longer than the second copy takes; the first is ended as soon as the
    // second has done. The image is larger than what loopback's socket buffers take at once: a
    // smaller one sits whole in them, nothing moves for the application, and its stall limit cuts
    // the upload while a loaded machine still runs the second copy.
    rz4test::FtpPeer ftp(host, run.ftp().string(), {"--read-limit", "20000"});
    rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(host, run.store().string());
    unitupload::offerImage(run.store(), store, apptest::tarOf("rootfs.img", apptest::noise(32000000, 62)));
    const std::unique_ptr<fakeunit::FakeUnit> unit = unitupload::startUnit(host, run.ftp());

    const std::filesystem::path script = run.scratch / "first.txt";
    std::ofstream(script) << unitupload::kStartFirmwareUpdate
                          << "wait-text Sending the firmware to the unit\nwait-update\n"
                             "wait-meter progressMeter 1 120\nsay sending\nwait 600\n";
    Application first(unitupload::commandOf(host, ftp, store, script));
    ASSERT_TRUE(first.waitForLine("script: sending", kReachGuard)) << first.output();
    const std::string firstSentAs = temporaryNameSent(ftp);
    ASSERT_FALSE(firstSentAs.empty()) << shown(ftp.commands());

    ASSERT_NO_FATAL_FAILURE(sendPresetAgain(run, host, ftp, store, "second.txt"));
    const std::vector<std::string> commands = ftp.commands();
    // Had the first's upload ended meanwhile, the case would not have happened.
    ASSERT_TRUE(commandsStarting(commands, "RNFR " + firstSentAs).empty())
        << "the first copy's upload ended before the second copy's transfer" << shown(commands);
    EXPECT_TRUE(commandsStarting(commands, "DELE " + firstSentAs).empty()) << shown(commands);
    EXPECT_TRUE(std::filesystem::exists(run.ftp() / firstSentAs)) << shown(commands);

    // The first copy, ended, cuts its own upload and removes what it sent.
    signalApplication(first, SIGTERM);
    EXPECT_EQ(first.wait(kEndGuard), 0) << first.output();
    unit->stop();
    EXPECT_EQ(temporaryUploadsIn(run.ftp()), std::vector<std::string>{}) << shown(ftp.commands());
    EXPECT_FALSE(unitupload::rebooted(*unit));
    // What became of the first copy's upload, when the second copy's run went wrong.
    if (::testing::Test::HasFailure()) ADD_FAILURE() << "the first copy said:\n" << first.output();
}

// The unit has all of the image and holds its final reply (writing to flash) when the application
// is ended: nothing more is sent on that session, which would be read as the answer to something
// else, and the part is deleted on a session of its own (or, failing that, by the next start).
TEST(UnitLeftovers, AnUploadCutWhileTheUnitHoldsItsFinalReplySendsNothingMoreOnThatSession) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::string host = "127.0.57.13";
    const unitupload::RunFolders run = unitupload::freshRunFolders("unit-leftovers-held-reply");
    ASSERT_FALSE(run.demo.empty());
    rz4test::FtpPeer ftp(host, run.ftp().string(), {"--hold-final", "30"});
    rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(host, run.store().string());
    const std::string image = apptest::tarOf("rootfs.img", apptest::noise(300000, 63));
    unitupload::offerImage(run.store(), store, image);
    const std::unique_ptr<fakeunit::FakeUnit> unit = unitupload::startUnit(host, run.ftp());

    const std::filesystem::path script = run.scratch / "held.txt";
    std::ofstream(script) << unitupload::kStartFirmwareUpdate
                          << "wait-text Sending the firmware to the unit\nsay sending\nwait 600\n";
    std::string sentAs;
    {
        Application app(unitupload::commandOf(host, ftp, store, script));
        ASSERT_TRUE(app.waitForLine("script: sending", kReachGuard)) << app.output();
        sentAs = temporaryNameSent(ftp);
        ASSERT_FALSE(sentAs.empty()) << shown(ftp.commands());
        // All of the image is on the unit: its 226 is what the application now waits for.
        ASSERT_TRUE(unitupload::waitFor(
            [&] { return unitupload::contentOf(run.ftp() / sentAs).size() == image.size(); }, kReachGuard))
            << app.output();
        signalApplication(app, SIGTERM);
        EXPECT_EQ(app.wait(kEndGuard), 0) << app.output();
    }

    // The upload's session goes on to its end with no command; any other command comes on a new
    // session, which begins with its log-in.
    const std::vector<std::string> commands = ftp.commands();
    const auto stor = std::find(commands.begin(), commands.end(), "STOR " + sentAs);
    ASSERT_NE(stor, commands.end()) << shown(commands);
    const auto nextLogin =
        std::find_if(stor + 1, commands.end(), [](std::string const& c) { return c.rfind("USER ", 0) == 0; });
    for (auto it = stor + 1; it != nextLogin; ++it)
        EXPECT_EQ(*it, "QUIT") << "sent into the pending reply" << shown(commands);
    const auto removal = std::find(stor, commands.end(), "DELE " + sentAs);
    if (removal != commands.end())
        EXPECT_LT(nextLogin - commands.begin(), removal - commands.begin())
            << "the removal came on the upload's session" << shown(commands);

    // Gone at once, or by the next start's first transfer to the unit.
    if (!temporaryUploadsIn(run.ftp()).empty())
        ASSERT_NO_FATAL_FAILURE(sendPresetAgain(run, host, ftp, store, "again.txt"));
    unit->stop();
    EXPECT_EQ(temporaryUploadsIn(run.ftp()), std::vector<std::string>{}) << shown(ftp.commands());
    EXPECT_FALSE(std::filesystem::exists(run.ftp() / "updRZ4Tar"));
    EXPECT_FALSE(unitupload::rebooted(*unit));
}

/// A unit and what happens to its image after a kill mid-STOR, before the next start.
struct KilledCase {
    const char* name;
    std::vector<std::string> options;
    bool anotherImageSince;  ///< another program puts a whole image, smaller than ours, there
    bool laterStart;         ///< a start after the next one asks the unit nothing more
};

void PrintTo(KilledCase const& c, std::ostream* out) {
    *out << c.name;
}

class KilledImageUpload : public ::testing::TestWithParam<KilledCase> {};

// Killed outright 10 % into the image's STOR, the application leaves a part on the unit, under a
// temporary name or (a unit that renames nothing or refuses a dot-name) under "updRZ4Tar" itself.
// The next start, sending a preset, asks about that very file in a form the unit has shown it
// understands: it removes the part, and only that (another program's image put there since is
// spared), and nothing stays on record to be asked after at a later start. A part under
// "updRZ4Tar" that the unit never dated while the upload ran (no MDTM, or killed before the first
// look) may as well be another program's upload since: it is kept, never deleted.
TEST_P(KilledImageUpload, TheNextStartLeavesTheUnitNothingOfOurs) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const KilledCase c = GetParam();
    const std::string host = "127.0.57.15";
    const unitupload::RunFolders run = unitupload::freshRunFolders(std::string("unit-leftovers-") + c.name);
    ASSERT_FALSE(run.demo.empty());
    std::vector<std::string> options = {"--read-limit", "50000"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    rz4test::FtpPeer ftp(host, run.ftp().string(), options);
    rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(host, run.store().string());
    unitupload::offerImage(run.store(), store, apptest::tarOf("rootfs.img", apptest::noise(1000000, 65)));
    const std::unique_ptr<fakeunit::FakeUnit> unit = unitupload::startUnit(host, run.ftp());

    const std::filesystem::path script = run.scratch / "killed.txt";
    std::ofstream(script) << unitupload::kStartFirmwareUpdate
                          << "wait-text Sending the firmware to the unit\nwait-update\n"
                             "wait-meter progressMeter 10 120\nsay sending\nwait 600\n";
    {
        Application app(unitupload::commandOf(host, ftp, store, script));
        ASSERT_TRUE(app.waitForLine("script: sending", kReachGuard)) << app.output();
        signalApplication(app, SIGKILL);
        app.wait(kEndGuard);
    }
    const std::vector<std::string> killedRun = ftp.commands();
    const std::vector<std::string> stors = commandsStarting(killedRun, "STOR ");
    ASSERT_FALSE(stors.empty()) << shown(ftp.commands());
    const std::string part = stors.back().substr(5);
    ASSERT_TRUE(std::filesystem::exists(run.ftp() / part))
        << "the kill left no part" << shown(ftp.commands());
    const std::string another = apptest::tarOf("rootfs.img", apptest::noise(600000, 66));
    if (c.anotherImageSince) {
        ASSERT_EQ(part, "updRZ4Tar");
        std::ofstream(run.ftp() / part, std::ios::binary | std::ios::trunc) << another;
    }

    ASSERT_NO_FATAL_FAILURE(sendPresetAgain(run, host, ftp, store, "again.txt"));
    const size_t deletesAfterTheFirstStart = commandsStarting(ftp.commands(), "DELE ").size();
    if (c.laterStart) ASSERT_NO_FATAL_FAILURE(sendPresetAgain(run, host, ftp, store, "later.txt"));
    unit->stop();
    const std::vector<std::string> commands = ftp.commands();
    EXPECT_EQ(temporaryUploadsIn(run.ftp()), std::vector<std::string>{}) << shown(commands);
    const bool undatable =
        part == "updRZ4Tar" && (std::find(c.options.begin(), c.options.end(), "--plain") != c.options.end() ||
                                std::count(killedRun.begin(), killedRun.end(), "MDTM updRZ4Tar") == 0);
    if (c.anotherImageSince) {
        EXPECT_TRUE(unitupload::contentOf(run.ftp() / "updRZ4Tar") == another)
            << "another's image" << shown(commands);
    } else if (undatable) {
        EXPECT_TRUE(std::filesystem::exists(run.ftp() / "updRZ4Tar"))
            << "a part it cannot date" << shown(commands);
    } else {
        EXPECT_FALSE(std::filesystem::exists(run.ftp() / "updRZ4Tar")) << shown(commands);
    }
    EXPECT_EQ(commandsStarting(commands, "DELE ").size(), deletesAfterTheFirstStart)
        << "a later start asked again" << shown(commands);
    EXPECT_FALSE(unitupload::rebooted(*unit));
}

INSTANTIATE_TEST_SUITE_P(
    EachListing, KilledImageUpload,
    ::testing::Values(
        KilledCase{"ListReadsItsArgumentAsAPath", {"--list-path-arg"}, false, false},
        KilledCase{"PlainUnitListReadsItsArgumentAsAPath", {"--plain", "--list-path-arg"}, false, false},
        KilledCase{"PlainUnitListsNamesOnly", {"--plain", "--list-names-only"}, false, false},
        KilledCase{"NamesOnlyWithSize", {"--list-names-only", "--refuse-dot-names", "553"}, false, false},
        KilledCase{"OnlyANameList", {"--plain", "--no-list"}, false, true},
        KilledCase{"AnotherProgramsImageSince", {"--plain"}, true, false}),
    [](::testing::TestParamInfo<KilledCase> const& info) { return std::string(info.param.name); });

// A unit that refuses every delete keeps the part a killed run left: the next start asks once, drops
// the record and says on the screen which file the unit would not delete and why; a later start
// asks nothing.
TEST(UnitLeftovers, ALeftoverTheUnitWillNotDeleteIsToldOnTheScreenOnce) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::string host = "127.0.57.16";
    const unitupload::RunFolders run = unitupload::freshRunFolders("unit-leftovers-refused");
    ASSERT_FALSE(run.demo.empty());
    rz4test::FtpPeer ftp(host, run.ftp().string(), {"--read-limit", "50000", "--refuse-dele"});
    rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(host, run.store().string());
    unitupload::offerImage(run.store(), store, apptest::tarOf("rootfs.img", apptest::noise(1000000, 67)));
    const std::unique_ptr<fakeunit::FakeUnit> unit = unitupload::startUnit(host, run.ftp());
    const std::filesystem::path script = run.scratch / "killed.txt";
    std::ofstream(script) << unitupload::kStartFirmwareUpdate
                          << "wait-text Sending the firmware to the unit\nwait-update\n"
                             "wait-meter progressMeter 10 120\nsay sending\nwait 600\n";
    {
        Application app(unitupload::commandOf(host, ftp, store, script));
        ASSERT_TRUE(app.waitForLine("script: sending", kReachGuard)) << app.output();
        signalApplication(app, SIGKILL);
        app.wait(kEndGuard);
    }
    const std::string sentAs = temporaryNameSent(ftp);
    ASSERT_FALSE(sentAs.empty()) << shown(ftp.commands());

    unitupload::useRunFolders(run.scratch);
    const std::filesystem::path again = run.scratch / "again.txt";
    const std::filesystem::path screen = run.scratch / "told.png";
    std::ofstream(again) << unitupload::kPresetIntoSlot5 << "wait-message Unit kept a cut upload\n"
                         << "screenshot " << screen.string() << "\nsay done\nquit\n";
    Application app(unitupload::commandOf(host, ftp, store, again));
    const bool done = app.waitForLine("script: done", kReachGuard);
    EXPECT_EQ(app.wait(kEndGuard), 0) << app.output();
    ASSERT_TRUE(done) << app.output() << shown(ftp.commands());
    EXPECT_NE(app.output().find("will not delete " + sentAs + ": 550 Delete refused."), std::string::npos)
        << app.output();
    EXPECT_EQ(commandsStarting(ftp.commands(), "DELE " + sentAs).size(), 1u) << shown(ftp.commands());

    ASSERT_NO_FATAL_FAILURE(sendPresetAgain(run, host, ftp, store, "later.txt"));
    unit->stop();
    EXPECT_EQ(commandsStarting(ftp.commands(), "DELE " + sentAs).size(), 1u)
        << "asked again" << shown(ftp.commands());
}

/// When the close comes in a run against a unit that never answers QUIT.
struct MuteCase {
    const char* name;
    const char* restartDelay;  ///< RZ4_RESTART_DELAY: the pause before the reboot
    const char* steps;         ///< after the update has started, up to the close
};

void PrintTo(MuteCase const& c, std::ostream* out) {
    *out << c.name;
}

class MuteQuitUnit : public ::testing::TestWithParam<MuteCase> {};

// A unit that never answers QUIT and keeps the session open: once it holds the whole image it is
// told to reboot without the application waiting for those answers, and a close of the window ends
// the process, whether it comes after the reboot or while the screen says the unit restarts (the
// reboot then goes at once).
TEST_P(MuteQuitUnit, NeitherTheRebootNorTheEndWaitsForTheAnswerToQuit) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const MuteCase c = GetParam();
    const std::string host = "127.0.57.14";
    const unitupload::RunFolders run =
        unitupload::freshRunFolders(std::string("unit-leftovers-mute-") + c.name);
    ASSERT_FALSE(run.demo.empty());
    rz4test::FtpPeer ftp(host, run.ftp().string(), {"--mute-quit"});
    rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(host, run.store().string());
    const std::string image = apptest::tarOf("rootfs.img", apptest::noise(300000, 64));
    unitupload::offerImage(run.store(), store, image);
    const std::unique_ptr<fakeunit::FakeUnit> unit = unitupload::startUnit(host, run.ftp());

    const std::filesystem::path script = run.scratch / "script.txt";
    std::ofstream(script) << unitupload::kStartFirmwareUpdate << c.steps << "say closing\nclose-window\n";
    setenv("RZ4_RESTART_DELAY", c.restartDelay, 1);
    Application app(unitupload::commandOf(host, ftp, store, script));
    unsetenv("RZ4_RESTART_DELAY");
    const bool closing = app.waitForLine("script: closing", kReachGuard);
    const int code = app.wait(kCloseGuard);
    if (code == -1) app.wait(kEndGuard);
    const bool reboot = unitupload::waitFor([&] { return unitupload::rebooted(*unit); }, kEndGuard);
    unit->stop();
    const std::vector<std::string> commands = ftp.commands();
    ASSERT_TRUE(closing) << app.output() << shown(commands);
    EXPECT_NE(code, -1) << "the process outlived the close by " << kCloseGuard.count() << " s\n"
                        << app.output() << shown(commands);
    if (code != -1) EXPECT_EQ(code, 0) << app.output();
    EXPECT_TRUE(reboot) << app.output() << shown(commands);
    EXPECT_TRUE(unitupload::contentOf(run.ftp() / "updRZ4Tar") == image);
    std::printf("%s: %zu QUIT left unanswered\n", c.name, commandsStarting(commands, "QUIT").size());
}

// The close comes after the reboot (the start screen shows again), or while the screen says the
// unit restarts, before the pause that keeps it readable is over (the reboot then goes at once).
INSTANTIATE_TEST_SUITE_P(EachMoment, MuteQuitUnit,
                         ::testing::Values(MuteCase{"AfterTheReboot", "0", "wait-screen 1 120\n"},
                                           MuteCase{"WhileTheScreenSaysTheUnitRestarts", "600",
                                                    "wait-text The unit restarts with its new firmware\n"}),
                         [](::testing::TestParamInfo<MuteCase> const& info) {
                             return std::string(info.param.name);
                         });

}  // namespace unit_leftovers
