// Two copies of the real executable, each with a home of its own, updating the firmware of one plain
// unit (no rename, no SIZE) at the same time, in a network of the test's own: the unit writes both
// uploads into one file, yet it is rebooted only on exactly one copy's image, by that copy alone, and
// never on a mix of both; each copy's screen says what became of its update; and a unit not rebooted
// keeps nothing of either image.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "presets/FirmwareUpdate.h"
#include "tests/app/AppRun.h"
#include "tests/app/HostileRun.h"
#include "tests/app/UnitUploadRun.h"
#include "tests/peers/FtpPeer.h"
#include "tests/peers/HttpPeer.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"

namespace two_copies_update {

using apptest::Application;
using apptest::kEndGuard;
using apptest::kReachGuard;
using unitupload::contentOf;
using unitupload::shown;

const std::string kRestarts = "The unit restarts with its new firmware";

/// What the update's outcome on a copy's screen says, as its last frames file has it: the word that
/// the unit restarts, the error shown, the word that the connection was lost (the other copy
/// rebooted the unit), or "" while none shows.
std::string outcomeIn(std::filesystem::path const& frames) {
    const std::map<std::string, std::vector<std::string>> texts = apptest::textsByComponent(frames.string());
    for (auto const& [owner, lines] : texts) {
        for (std::string const& line : lines) {
            if (line == kRestarts) return line;
            if (line.rfind("Connection to ", 0) == 0 && line.size() > 5 &&
                line.substr(line.size() - 5) == " lost")
                return line;
        }
    }
    auto error = texts.find("errorLabel");
    if (error == texts.end()) return {};
    std::string text;
    for (std::string const& line : error->second) text += (text.empty() ? "" : " ") + line;
    return text;
}

struct Copy {
    unitupload::RunFolders run;
    std::string image;
    std::unique_ptr<rz4test::HttpPeer> store;
    std::unique_ptr<Application> app;
    std::filesystem::path frames() const { return run.scratch / "outcome.txt"; }
    std::filesystem::path screenshot() const { return run.scratch / "outcome.png"; }
};

// A plain unit takes both images into its one `updRZ4Tar` at once: the second copy waits on the
// utilities screen until the first copy's STOR has gone out, then starts its own update. Each
// upload takes some 15 to 20 s (a transfer library sees no byte move once the socket holds the
// whole image, and gives up after 30 s). Neither reboot waits on the screen (the pause before it
// outlasts the run): each copy, once its screen shows the outcome, is ended in turn, which sends at
// once the reboot its screen promised, so each reboot is known by the copy that sent it.
TEST(TwoCopiesUpdate, APlainUnitIsRebootedOnlyOnExactlyTheImageOfTheCopyThatRebootsIt) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::string host = "127.0.58.3";
    Copy first;
    first.run = unitupload::freshRunFolders("two-copies-first");
    first.image = apptest::tarOf("rootfs.img", apptest::noise(600000, 60));
    ASSERT_FALSE(first.run.demo.empty());
    Copy second;
    second.run = unitupload::freshRunFolders("two-copies-second");
    second.image = apptest::tarOf("rootfs.img", apptest::noise(800000, 61));
    ASSERT_FALSE(second.run.demo.empty());
    const std::filesystem::path unitFolder = first.run.ftp();
    rz4test::FtpPeer ftp(host, unitFolder.string(), {"--plain", "--read-limit", "40000"});
    const std::unique_ptr<fakeunit::FakeUnit> unit = unitupload::startUnit(host, unitFolder);
    // The unit's value the second copy waits for before its update (a slot's name nobody shows).
    const std::string gate = "\\\\Storage\\Presets\\SV\\Name_99";

    // Up to the outcome, the screen's texts are written out twice a second, so the last frames file
    // shows whichever outcome came.
    auto start = [&](Copy& copy, std::string const& beforeUpdate) {
        copy.store = std::make_unique<rz4test::HttpPeer>(
            rz4test::HttpPeer::serveFolder(host, copy.run.store().string()));
        unitupload::offerImage(copy.run.store(), *copy.store, copy.image);
        std::string loop;
        for (int i = 0; i < 1200; ++i)
            loop += "frames " + copy.frames().string() + "\nscreenshot " + copy.screenshot().string() +
                    "\nwait 0.5\n";
        const std::filesystem::path script = copy.run.scratch / "script.txt";
        std::ofstream(script)
            << apptest::kToUtilities << beforeUpdate
            << "touch-id updateWithCheckButton\nwait-text Sending the firmware to the unit\n"
               "say sending\n"
            << loop;
        unitupload::useRunFolders(copy.run.scratch);
        setenv("RZ4_RESTART_DELAY", "600", 1);
        copy.app = std::make_unique<Application>(unitupload::commandOf(host, ftp, *copy.store, script));
        unsetenv("RZ4_RESTART_DELAY");
    };
    start(first, "");
    start(second, "say waiting\nwait-value " + gate + " Go 600\n");
    ASSERT_TRUE(second.app->waitForLine("script: waiting", kReachGuard)) << second.app->output();
    ASSERT_TRUE(unitupload::waitFor(
        [&] { return !unitupload::commandsStarting(ftp.commands(), "STOR updRZ4Tar").empty(); }, kReachGuard))
        << first.app->output() << shown(ftp.commands());
    unit->changeValue(gate, "", {"Go"});
    ASSERT_TRUE(second.app->waitForLine("script: sending", kReachGuard)) << second.app->output();

    // Each copy's outcome, then its end, and whether the unit was rebooted meanwhile: by that copy.
    struct Ending {
        std::string outcome;
        size_t reboots = 0;
        std::string unitImage;  ///< what the unit holds once the copy has ended
    };
    auto end = [&](Copy& copy) {
        Ending ending;
        unitupload::waitFor([&] { return !(ending.outcome = outcomeIn(copy.frames())).empty(); },
                            kReachGuard);
        // The screenshot that follows those frames shows the outcome too.
        std::error_code error;
        const auto outcomeWritten = std::filesystem::last_write_time(copy.frames(), error);
        unitupload::waitFor(
            [&] {
                std::error_code e;
                return std::filesystem::last_write_time(copy.screenshot(), e) >= outcomeWritten && !e;
            },
            kEndGuard);
        const size_t before = unitupload::reboots(*unit);
        unitupload::signalApplication(*copy.app, SIGTERM);
        EXPECT_EQ(copy.app->wait(kEndGuard), 0) << copy.app->output();
        ending.reboots = unitupload::reboots(*unit) - before;
        ending.unitImage = contentOf(unitFolder / "updRZ4Tar");
        return ending;
    };
    const Ending firstEnd = end(first);
    const Ending secondEnd = end(second);
    unit->stop();
    const std::vector<std::string> commands = ftp.commands();
    const std::string outputs = "\nthe first copy:\n" + first.app->output() + "\nthe second copy:\n" +
                                second.app->output() + shown(commands);

    // Both STORs went out before either copy asked anything more of the image: the uploads met.
    std::vector<size_t> stors;
    size_t firstQuestion = commands.size();
    for (size_t i = 0; i < commands.size(); ++i) {
        if (commands[i] == "STOR updRZ4Tar") stors.push_back(i);
        for (char const* question : {"RETR updRZ4Tar", "SIZE updRZ4Tar", "DELE updRZ4Tar"})
            if (commands[i] == question) firstQuestion = std::min(firstQuestion, i);
    }
    ASSERT_EQ(stors.size(), 2u) << outputs;
    ASSERT_LT(stors[1], firstQuestion) << "the second upload began after the first had ended" << outputs;

    EXPECT_LE(firstEnd.reboots + secondEnd.reboots, 1u) << outputs;
    for (auto const& [copy, ending] :
         {std::pair<Copy const*, Ending const*>{&first, &firstEnd}, {&second, &secondEnd}}) {
        const std::string which = copy == &first ? "the first copy" : "the second copy";
        if (ending->reboots > 0) {
            // Its reboot came on its own image, whole: the other copy had ended its upload by then.
            EXPECT_TRUE(ending->unitImage == copy->image)
                << which << " rebooted the unit on " << ending->unitImage.size() << " bytes that are not its "
                << copy->image.size() << outputs;
            EXPECT_EQ(ending->outcome, kRestarts) << which << outputs;
        } else {
            EXPECT_EQ(ending->outcome.rfind(FirmwareUpdate::kNotConfirmedText, 0), 0u)
                << which << " said \"" << ending->outcome << "\"" << outputs;
        }
    }
    // A unit not rebooted keeps nothing of either image; one rebooted keeps the image it took.
    const std::string held = contentOf(unitFolder / "updRZ4Tar");
    if (firstEnd.reboots + secondEnd.reboots == 0)
        EXPECT_FALSE(std::filesystem::exists(unitFolder / "updRZ4Tar"))
            << "the unit keeps " << held.size() << " bytes" << outputs;
    else
        EXPECT_TRUE(held == first.image || held == second.image)
            << "the unit keeps " << held.size() << " bytes";
    EXPECT_EQ(unitupload::hiddenFilesIn(unitFolder), std::vector<std::string>{}) << outputs;
}

}  // namespace two_copies_update
