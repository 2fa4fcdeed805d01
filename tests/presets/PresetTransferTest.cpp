/*
 * Runs preset uploads and downloads against an FTP server on a loopback address and compares both
 * ends: the files in the server's folder, the local files, and what the transfer's callbacks
 * reported. Each test calls serve() to start a server and point the transfer at it, places files
 * on one side, transfers, and checks the other side. The callbacks append to the fixture's lists,
 * so loops that expect one message per row clear that list first. Both sides live below one
 * temporary folder that stays for the whole test, so files from one table row are still there in
 * the next unless removed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

#include "controls/binding/ControlServices.h"
#include "formats/presets/FileSystem.h"
#include "formats/presets/RZ4File.h"
#include "presets/PresetNameRules.h"
#include "presets/PresetTransfer.h"
#include "shell/RZ4MessageBox.h"
#include "tests/peers/FtpPeer.h"
#include "tests/presets/PresetTestSupport.h"

namespace fs = std::filesystem;
using rz4test::Bytes;

namespace {

// Each test serves its own loopback address, so the suites run in parallel.
class PresetTransferTest : public ::testing::Test {
protected:
    // Clears the proxy variables first, since a proxy set in the developer's environment could
    // draw the loopback transfers away from the server.
    void SetUp() override {
        rz4test::clearProxyVariables();
        FileSystem::setWritablePath(_temp / "writable");
        fs::create_directories(_temp / "ftp");
    }

    /// Starts the unit's FTP server on 127.0.22.<n> and points the transfer at it.
    void serve(int n, std::vector<std::string> options = {}) {
        // The presets folder is requested in front of the row's own options; uploads need it, and
        // so do the checks that list it.
        options.insert(options.begin(), {"--mkdir", "presets"});
        // Ends the old server before the next is built. Assignment alone would construct the new
        // one first, and for a moment two would serve the same folder.
        _peer.reset();
        _peer = std::make_unique<rz4test::FtpPeer>("127.0.22." + std::to_string(n), _temp / "ftp", options);
        // The same transfer object serves all rows of a test, so address and port must be set
        // again for each server.
        _transfer.setUnitAddress(_peer->host());
        _transfer.setPort(_peer->port());
    }
    // Mirrors where the transfer looks for a name in a folder below the writable path; it builds
    // the path and creates nothing.
    std::string local(std::string const& folder, std::string const& name) const {
        return _temp / ("writable/" + folder + "/" + name);
    }
    // Must agree with PresetTransfer::slotPath(), below the server's root: slot 7 gives
    // ftp/presets/Preset_7.preset.
    std::string remote(int slot) const {
        return _temp / ("ftp/presets/Preset_" + std::to_string(slot) + ".preset");
    }
    // Matches a whole command line, and only among those of the current server, since serve()
    // replaces it. Call serve() first, as the pointer is null until then.
    bool sawCommand(std::string const& command) const {
        auto commands = _peer->commands();
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    }

    // One call of the message callback, with its arguments in order.
    struct Message {
        std::string text;
        unsigned int flags;
        std::string cause;
    };
    // Declared first so that it is destroyed last: the server and the transfer are gone before
    // their folders are removed.
    rz4test::TempFolder _temp;
    std::unique_ptr<rz4test::FtpPeer> _peer;
    std::vector<Message> _messages;
    std::vector<int> _reloads;
    std::vector<std::string> _downloaded;
    // Declared after the lists its callbacks fill, so those exist for as long as the transfer
    // does.
    PresetTransfer _transfer{[this](std::string const& text, unsigned int flags, std::string const& cause) {
                                 _messages.push_back({text, flags, cause});
                             },
                             [this](int slot) { _reloads.push_back(slot); },
                             [this](std::string const& name) { _downloaded.push_back(name); }};
};

// --- Addresses ---

TEST_F(PresetTransferTest, ASlotLiesInThePresetsFolderOfTheUnitsFtpPortWithoutLeadingZeros) {
    EXPECT_EQ(PresetTransfer::slotPath(7), "presets/Preset_7.preset");
    EXPECT_EQ(PresetTransfer::slotPath(100), "presets/Preset_100.preset");

    // A transfer made while the unit's FTP server listens elsewhere (--ftp-port) goes there.
    serve(14);
    // The port is picked up when a transfer is constructed. This one never gets setPort(), and its
    // upload still arrives after the value is put back.
    ControlServices::unitFtpPort = _peer->port();
    PresetTransfer moved([](std::string const&, unsigned int, std::string const&) {}, [](int) {},
                         [](std::string const&) {});
    // This value is shared by the whole process, so it returns to 21, the standard FTP port,
    // before anything can fail.
    ControlServices::unitFtpPort = 21;
    moved.setUnitAddress(_peer->host());
    rz4test::writeBytes(local("PresetsTemp", "Moved"), rz4test::pattern(10));
    EXPECT_TRUE(moved.uploadPreset(7, "Moved", "PresetsTemp"));
    EXPECT_EQ(rz4test::readBytes(remote(7)), rz4test::pattern(10));
}

// --- Upload ---

TEST_F(PresetTransferTest, UploadSendsTheFileByteForByteThenReloadsTheSlot) {
    serve(1);
    struct Case {
        int slot;
        size_t size;
    };
    // 100000 bytes is the largest preset accepted, as the next test refuses 100001; an empty file
    // is a valid upload too.
    const Case cases[] = {{7, 4321}, {100, 100000}, {1, 0}};
    for (auto const& c : cases) {
        // The slot number shifts the pattern, so the bytes of one row cannot pass for those of
        // another.
        Bytes bytes = rz4test::pattern(c.size, static_cast<unsigned>(c.slot));
        rz4test::writeBytes(local("PresetsTemp", "Show"), bytes);
        // Cleared per row, so the comparison below proves exactly one reload for each upload.
        _reloads.clear();
        EXPECT_TRUE(_transfer.uploadPreset(c.slot, "Show", "PresetsTemp")) << c.slot;
        EXPECT_EQ(rz4test::readBytes(remote(c.slot)), bytes) << c.slot;
        EXPECT_EQ(_reloads, std::vector<int>{c.slot});
    }
    EXPECT_TRUE(sawCommand("USER rz4ftp"));
    EXPECT_TRUE(sawCommand("PASS wokrunel@907"));
    // Each lands under a temporary name and is renamed over the slot's file when whole.
    EXPECT_FALSE(sawCommand("STOR Preset_100.preset"));
    EXPECT_TRUE(sawCommand("RNTO Preset_100.preset"));
    std::set<std::string> names;
    // Listing the folder shows that no temporary file stayed behind after the renames.
    for (auto const& entry : fs::directory_iterator(_temp / "ftp/presets"))
        names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"Preset_1.preset", "Preset_7.preset", "Preset_100.preset"}));
    EXPECT_TRUE(_messages.empty());
}

TEST_F(PresetTransferTest, AnOversizedFileFailsBeforeConnectingAndIsDeleted) {
    serve(2);
    // One byte over the limit. The local copy is deleted here as well, although nothing was sent.
    rz4test::writeBytes(local("PresetsTemp", "Huge"), rz4test::pattern(100001));
    EXPECT_FALSE(_transfer.uploadPreset(7, "Huge", "PresetsTemp"));
    EXPECT_FALSE(fs::exists(local("PresetsTemp", "Huge")));
    EXPECT_TRUE(_peer->commands().empty()) << "no connection was made";
    EXPECT_TRUE(_reloads.empty());
    ASSERT_EQ(_messages.size(), 1u);
    EXPECT_EQ(_messages[0].text, "Error uploading Huge");
    EXPECT_EQ(_messages[0].cause, "Filing system file too big");
    EXPECT_EQ(_messages[0].flags, unsigned(RZ4MessageBox::kUntilDismissed));
}

// Each failure says its cause under the message, the unit's reason whole among them.
TEST_F(PresetTransferTest, AFailedUploadDeletesTheLocalCopyNeverReloadsAndSaysItsCause) {
    struct Case {
        const char* why;
        int address;
        std::vector<std::string> options;
        bool localFile;
        std::string cause;  ///< how the cause under the message starts
    };
    // The causes are compared by their start only, because what follows is the server's own
    // wording.
    const Case cases[] = {
        {"login refused", 3, {"--password", "other"}, true, "slot 12: the unit refused: 530"},
        {"store refused", 4, {"--fail-stor", "1"}, true, "slot 12: "},
        {"store denied",
         17,
         {"--refuse-command", "STOR", "--refusal", "Permission denied."},
         true,
         "slot 12: the unit refused: 550 Permission denied."},
        {"no local file", 5, {}, false, "Filing system error opening file"},
        // The temporary file is removed on the upload's own session: a unit that takes one session
        // per client refuses a second. (A rename refused for good sends the file under its own name.)
        {"rename refused for a while by a one-session unit",
         16,
         {"--refuse-command", "RNTO", "--refusal-code", "450", "--one-session"},
         true,
         "slot 12: "},
    };
    for (auto const& c : cases) {
        serve(c.address, c.options);
        // The row without a local file relies on the row before it having deleted "Gig", which the
        // check below confirms.
        if (c.localFile) rz4test::writeBytes(local("PresetsTemp", "Gig"), rz4test::pattern(10));
        _messages.clear();
        EXPECT_FALSE(_transfer.uploadPreset(12, "Gig", "PresetsTemp")) << c.why;
        EXPECT_FALSE(fs::exists(local("PresetsTemp", "Gig"))) << c.why;
        EXPECT_FALSE(fs::exists(remote(12))) << c.why;
        EXPECT_TRUE(fs::is_empty(_temp / "ftp/presets")) << c.why << ": a temporary file stayed on the unit";
        // Never cleared, so a reload in any row fails all rows after it as well.
        EXPECT_TRUE(_reloads.empty()) << c.why;
        ASSERT_EQ(_messages.size(), 1u) << c.why;
        EXPECT_EQ(_messages[0].text, "Error uploading Gig") << c.why;
        // rfind with position 0 tests whether the cause starts with the expected text, without
        // searching further.
        EXPECT_EQ(_messages[0].cause.rfind(c.cause, 0), 0u) << c.why << ": " << _messages[0].cause;
    }
}

// A failed upload says, under its message, what the unit holds in the slot now where the upload may
// have changed it: the earlier preset a server kept, the slot emptied by a server that made the
// file before it refused the data, our cut removed, or that part of the upload may still be there.
TEST_F(PresetTransferTest, AFailedUploadSaysWhatTheSlotHoldsNow) {
    struct Case {
        const char* why;
        int address;
        std::vector<std::string> options;
        const char* failure;  ///< how the cause starts
        const char* left;     ///< how it ends
        bool slotKept;        ///< the slot still holds the earlier preset
        long long slotSize;   ///< what the slot holds after, -1: no file
    };
    // The upload is 56 bytes and the earlier preset 30, so the size left tells the outcomes apart:
    // 30 is the earlier preset, 0 an emptied slot, 20 a cut upload, and -1 no file.
    const Case cases[] = {
        {"earlier preset kept on a cut",
         40,
         {"--plain", "--keep-earlier-on-cut", "--disk-full", "451:20"},
         "slot 12: ",
         "; the unit kept its earlier Preset_12.preset (30 bytes)",
         true,
         30},
        {"slot emptied before the data",
         41,
         {"--plain", "--refuse-data-after-create"},
         "slot 12: the unit answered 425 Security: Bad IP connecting; ",
         "; the unit kept Preset_12.preset empty (0 bytes)",
         false,
         0},
        {"our cut removed",
         42,
         {"--plain", "--disk-full", "451:20"},
         "slot 12: ",
         "; the unit now holds no presets/Preset_12.preset",
         false,
         -1},
        {"the cut's delete busy to the end",
         43,
         {"--plain", "--disk-full", "451:20", "--dele-busy", "100"},
         "slot 12: ",
         "; the unit may still hold part of the upload (presets/Preset_12.preset)",
         false,
         20},
    };
    // Seed 7 makes these bytes differ from the upload's from the first one on, so a cut upload
    // cannot pass for the earlier preset.
    Bytes const earlier = rz4test::pattern(30, 7);
    for (auto const& c : cases) {
        serve(c.address, c.options);
        // Put back for every row, because the row before may have emptied, removed or cut it.
        rz4test::writeBytes(remote(12), earlier);
        rz4test::writeBytes(local("PresetsTemp", "Gig"), rz4test::pattern(56));
        _messages.clear();
        EXPECT_FALSE(_transfer.uploadPreset(12, "Gig", "PresetsTemp")) << c.why;
        ASSERT_EQ(_messages.size(), 1u) << c.why;
        std::string const& cause = _messages[0].cause;
        EXPECT_EQ(cause.rfind(c.failure, 0), 0u) << c.why << ": " << cause;
        std::string const left = c.left;
        // Stops here if the cause is too short, since the unsigned subtraction below would wrap
        // and substr would throw.
        ASSERT_GE(cause.size(), left.size()) << c.why << ": " << cause;
        EXPECT_EQ(cause.substr(cause.size() - left.size()), left) << c.why << ": " << cause;
        std::error_code error;
        long long const size =
            fs::exists(remote(12)) ? static_cast<long long>(fs::file_size(remote(12), error)) : -1;
        EXPECT_EQ(size, c.slotSize) << c.why;
        if (c.slotKept) EXPECT_TRUE(rz4test::readBytes(remote(12)) == earlier) << c.why;
    }
}

// After a failed upload the slot is read back: only a 550 that means the file is absent shows an
// empty slot; a passing one says nothing of the slot and is the unit's reply.
TEST_F(PresetTransferTest, ReadingASlotBackTellsAnAbsentFileFromABusyOne) {
    struct Case {
        const char* why;
        int address;
        std::vector<std::string> options;
        PresetTransfer::SlotHolds::Kind kind;
        std::string said;
    };
    // The busy row is answered with 550 as well, so the code alone cannot decide between Empty and
    // Unknown.
    const Case cases[] = {
        {"absent", 18, {}, PresetTransfer::SlotHolds::Empty, ""},
        {"busy",
         19,
         {"--refuse-file", "Preset_3.preset", "--refusal", "File busy."},
         PresetTransfer::SlotHolds::Unknown,
         "the unit refused: 550 File busy."},
    };
    for (auto const& c : cases) {
        serve(c.address, c.options);
        // The server folder outlives the row, so slot 3 is emptied first; removing an absent file
        // is no error.
        fs::remove(remote(3));
        if (c.kind != PresetTransfer::SlotHolds::Empty) rz4test::writeBytes(remote(3), rz4test::pattern(10));
        PresetTransfer::SlotHolds const holds = _transfer.readSlot(3, "PresetsTemp");
        EXPECT_EQ(holds.kind, c.kind) << c.why;
        EXPECT_EQ(holds.said, c.said) << c.why;
    }
}

// --- Download ---

TEST_F(PresetTransferTest, DownloadStoresTheSlotByteForByteAndHandsTheNameOn) {
    serve(6);
    struct Case {
        int slot;
        size_t size;
        const char* name;
    };
    const Case cases[] = {{7, 777, "Live"}, {100, 100000, "Live 02"}, {3, 0, "Empty"}};
    // All slots are filled before the first download and differ in size, so fetching the wrong
    // slot shows.
    for (auto const& c : cases) rz4test::writeBytes(remote(c.slot), rz4test::pattern(c.size, 5));
    for (auto const& c : cases) {
        EXPECT_TRUE(_transfer.downloadPreset(c.slot, c.name)) << c.slot;
        EXPECT_EQ(rz4test::readBytes(local("Presets", c.name)), rz4test::pattern(c.size, 5)) << c.slot;
    }
    // Collected over all rows: each name is handed on once, in the order of the downloads.
    EXPECT_EQ(_downloaded, (std::vector<std::string>{"Live", "Live 02", "Empty"}));
    EXPECT_TRUE(sawCommand("RETR Preset_7.preset"));
    EXPECT_TRUE(sawCommand("RETR Preset_100.preset"));
    EXPECT_TRUE(_messages.empty());
}

// The transcript of a transfer lands in terminals and session logs: the unit's password never does.
TEST_F(PresetTransferTest, TheTransferTranscriptHidesTheUnitsPassword) {
    serve(77);
    rz4test::writeBytes(remote(4), rz4test::pattern(64, 3));
    // Standard error is redirected until the captured text is fetched, so the result is kept and
    // checked only afterwards.
    testing::internal::CaptureStderr();
    bool done = _transfer.downloadPreset(4, "Seen");
    std::string transcript = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(done);
    EXPECT_NE(transcript.find("> USER rz4ftp"), std::string::npos) << transcript;
    // The command has to appear with its argument masked; leaving the line out would fail too.
    EXPECT_NE(transcript.find("> PASS ****"), std::string::npos) << transcript;
    // Looks for a part of the word, so a transcript that shows it incompletely is caught as well.
    EXPECT_EQ(transcript.find("wokrunel"), std::string::npos) << transcript;
}

// The silent listener case waits out the five-second limit; the suite's own time-out guards a hang.
TEST_F(PresetTransferTest, AFailedDownloadLeavesNoFileAndSaysSoWithItsCause) {
    struct Case {
        const char* why;
        int address;
        std::vector<std::string> options;
        const char* cause;  ///< how the cause under the message starts
    };
    const Case cases[] = {
        {"missing slot", 7, {}, "the unit has no preset in slot 42"},
        {"login refused", 8, {"--password", "other"}, "slot 9: the unit refused: 530"},
        {"oversized preset", 9, {}, "slot 9: the answer is larger than 100000 bytes"},
        {"silent listener", 10, {"--silent"}, "slot 9: "},
        // Only a 550 says the slot is empty: a passing refusal of the fetch says itself.
        {"busy unit",
         16,
         {"--refuse-file", "Preset_9.preset", "--refusal-code", "450", "--refusal", "File busy"},
         "slot 9: the unit refused: 450 File busy"},
    };
    for (auto const& c : cases) {
        serve(c.address, c.options);
        // Slot 9 is one byte over the limit in every row, but only the oversized row gets as far
        // as its size.
        rz4test::writeBytes(remote(9), rz4test::pattern(100001));
        _messages.clear();
        // Address 7 marks the row for the empty slot, here and in the last check of the loop.
        // Changing that address in the table means changing both.
        int slot = c.address == 7 ? 42 : 9;
        EXPECT_FALSE(_transfer.downloadPreset(slot, "Night")) << c.why;
        EXPECT_FALSE(fs::exists(local("Presets", "Night"))) << c.why;
        EXPECT_TRUE(_downloaded.empty()) << c.why;
        ASSERT_EQ(_messages.size(), 1u) << c.why;
        EXPECT_EQ(_messages[0].text, "Error downloading Night") << c.why;
        EXPECT_EQ(_messages[0].flags, unsigned(RZ4MessageBox::kUntilDismissed)) << c.why;
        EXPECT_EQ(_messages[0].cause.rfind(c.cause, 0), 0u) << c.why << ": " << _messages[0].cause;
        // Slot 9 does hold a file, so none of its failures may claim that the slot has no preset.
        if (c.address != 7) EXPECT_EQ(_messages[0].cause.find("no preset"), std::string::npos) << c.why;
    }
}

TEST_F(PresetTransferTest, ADownloadThatCannotBeSavedOrShownIsRemoved) {
    serve(11);
    rz4test::writeBytes(remote(5), rz4test::pattern(50));
    // The fetch itself succeeds and the name callback then throws. downloadPreset() has to catch
    // that, return false and remove the file it has just saved.
    PresetTransfer throwing(
        [this](std::string const& text, unsigned int flags, std::string const& cause) {
            _messages.push_back({text, flags, cause});
        },
        nullptr, [](std::string const&) { throw std::runtime_error("table refresh failed"); });
    // serve() points only the fixture's own transfer at the server, so this one needs its address
    // and port set by hand.
    throwing.setUnitAddress(_peer->host());
    throwing.setPort(_peer->port());
    EXPECT_FALSE(throwing.downloadPreset(5, "Broken"));
    EXPECT_FALSE(fs::exists(local("Presets", "Broken")));

    fs::create_directories(local("Presets", "Folder"));
    // A file inside shows whether the clean-up after the failure emptied or removed a folder it
    // did not create.
    rz4test::writeBytes(local("Presets", "Folder/inner"), {1});
    EXPECT_FALSE(_transfer.downloadPreset(5, "Folder")) << "a folder of that name cannot be written";
    EXPECT_TRUE(fs::exists(local("Presets", "Folder/inner")));
    // Both transfers report into the same list: index 0 is "Broken" and index 1 "Folder".
    ASSERT_EQ(_messages.size(), 2u);
    EXPECT_EQ(_messages[1].text, "Error downloading Folder");
}

// Joined with an empty name, a path is the folder itself, so deleting "the file" after a failure
// would aim at the whole folder. A file in each folder shows that both survive.
TEST_F(PresetTransferTest, AFailedTransferWithAnEmptyNameKeepsTheFolder) {
    serve(12);
    rz4test::writeBytes(local("Presets", "Keep"), {1});
    rz4test::writeBytes(local("PresetsTemp", "Keep"), {1});
    EXPECT_FALSE(_transfer.downloadPreset(42, ""));
    EXPECT_FALSE(_transfer.uploadPreset(42, "", "PresetsTemp"));
    EXPECT_TRUE(fs::exists(local("Presets", "Keep")));
    EXPECT_TRUE(fs::exists(local("PresetsTemp", "Keep")));
}

TEST_F(PresetTransferTest, ANameTheRuleRefusesFetchesNothingAndMakesNoFile) {
    serve(15);
    // The slot holds a valid preset, so only the name can be the reason for the refusal.
    rz4test::writeBytes(remote(4), rz4test::pattern(30));
    // The first name would leave the Presets folder and land beside it, which is where the check
    // at the end looks.
    const std::string names[] = {"../Outside", ".hidden", "Tab\tKey", "Caf\xC3\xA9", std::string(129, 'x')};
    for (std::string const& name : names) {
        _messages.clear();
        EXPECT_FALSE(_transfer.downloadPreset(4, name)) << name;
        ASSERT_EQ(_messages.size(), 1u) << name;
        EXPECT_EQ(_messages[0].text, "Error downloading " + name);
        // Compared with the rule's own answer, so the transfer must pass that reason on unchanged.
        EXPECT_EQ(_messages[0].cause, PresetNameRules::refusal(name)) << name;
    }
    EXPECT_FALSE(sawCommand("RETR Preset_4.preset"));
    EXPECT_FALSE(fs::exists(_temp / "writable/Outside"));
    EXPECT_TRUE(_downloaded.empty());
}

// Clean-up may remove only what the download itself wrote. Slot 42 is empty, so nothing arrives
// and the local file of that name must keep its 20 bytes.
TEST_F(PresetTransferTest, AFailedDownloadKeepsAFileItNeverWrote) {
    serve(13);
    rz4test::writeBytes(local("Presets", "Mine"), rz4test::pattern(20));
    EXPECT_FALSE(_transfer.downloadPreset(42, "Mine"));
    EXPECT_EQ(rz4test::readBytes(local("Presets", "Mine")), rz4test::pattern(20));
}

}  // namespace
