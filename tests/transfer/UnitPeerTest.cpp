// The unit's side of the transfers against a plain FTP server (log in, change folder, list, RETR,
// STOR, DELE and nothing more) and a capable one: where an upload lands, how a size is read, what a
// cut upload leaves, what a unit that never answers QUIT costs, and the removal of what an earlier
// run left on the unit.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/Diagnostics.h"
#include "tests/peers/FtpPeer.h"
#include "tests/transfer/UnitPeerLog.h"
#include "transfer/CurlHandle.h"
#include "transfer/CurlTransfer.h"
#include "transfer/UnitFtp.h"
#include "transfer/UnitUpload.h"
#include "transfer/TransferLimits.h"
#include "transfer/UnitAbilities.h"
#include "transfer/UnitFileJudgement.h"
#include "transfer/UnitNotices.h"
#include "transfer/UnitUploadRecords.h"

namespace fs = std::filesystem;

namespace {

using Outcome = CurlTransfer::Outcome;

TransferLimits limits(double deadline, long stall) {
    TransferLimits l;
    l.maxBytes = 64 * 1024 * 1024;
    l.deadlineSeconds = deadline;
    l.stallSeconds = stall;
    l.connectSeconds = 5;
    return l;
}

std::string readFile(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// Ends the test program with a message when a case is not over within `seconds`: a case that
/// hangs must not hold the suite, and nothing it runs can keep the guard from firing.
class CaseGuard {
public:
    CaseGuard(int seconds, std::string what)
        : _watch([this, seconds, what = std::move(what)] {
              std::unique_lock<std::mutex> lock(_mutex);
              if (_over.wait_for(lock, std::chrono::seconds(seconds), [this] { return _done; })) return;
              std::fprintf(stderr, "FAILED after %d s: %s\n", seconds, what.c_str());
              std::fflush(stderr);
              std::_Exit(1);
          }) {}
    ~CaseGuard() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _done = true;
        }
        _over.notify_all();
        _watch.join();
    }
    CaseGuard(CaseGuard const&) = delete;
    CaseGuard& operator=(CaseGuard const&) = delete;

private:
    std::mutex _mutex;
    std::condition_variable _over;
    bool _done = false;
    std::thread _watch;
};

class UnitPeerTest : public ::testing::Test {
protected:
    void SetUp() override { _temp = unitpeer::scratchWithRecords("rz4unitpeer"); }
    void TearDown() override {
        _peer.reset();
        diag::setHandler({});
        unitpeer::dropScratch(_temp);
    }
    /// The FTP server on `host` over a fresh root holding the folder "presets".
    void serve(std::string const& host, std::vector<std::string> options = {}) {
        _peer.reset();
        std::error_code ec;
        fs::remove_all(_temp / "ftp", ec);
        // Each peer is a unit this process has not met yet.
        UnitAbilities::forgetAllForTests();
        fs::create_directories(_temp / "ftp");
        options.insert(options.begin(), {"--mkdir", "presets"});
        _peer = std::make_unique<rz4test::FtpPeer>(host, (_temp / "ftp").string(), options);
    }
    std::unique_ptr<CurlTransfer> unitTransfer(CURL* handle, std::string const& path,
                                               TransferLimits const& l = limits(20, 5)) {
        return CurlTransfer::unit(handle, _peer->host(), _peer->port(), path, l);
    }
    /// The names in the served presets folder, hidden ones included.
    std::vector<std::string> onUnit() const { return unitpeer::namesIn(_temp / "ftp/presets"); }
    /// The log's commands that start a session or name a file, a temporary name written as
    /// "<temporary>".
    std::vector<std::string> fileCommands() const {
        return unitpeer::commandsOf(_peer->commands(), {"USER", "STOR", "RNFR", "RNTO", "DELE", "SIZE"});
    }
    std::vector<std::string> recordsLeft() const {
        std::vector<std::string> names;
        for (auto const& entry : fs::directory_iterator(_temp / "records"))
            names.push_back(entry.path().filename());
        return names;
    }
    /// An upload of `bytes` (the caller's) to presets/`name`, cancelled once 256 KiB went.
    std::unique_ptr<CurlTransfer> cancelledUpload(std::string const& name, std::string const& bytes) {
        auto upload = unitTransfer(nullptr, "presets/" + name);
        upload->send(bytes.data(), bytes.size());
        upload->onProgress([](long long done, long long) { return done < 256 * 1024; });
        return upload;
    }
    /// The first transfer of a run to the unit: a name list of "presets/".
    void listPresets() {
        std::string listing;
        auto list = unitTransfer(nullptr, "presets/");
        list->listNamesOnly();
        list->receiveListingInto(listing);
        EXPECT_EQ(UnitUpload(*list).perform(), Outcome::Done) << list->failureText();
    }

    fs::path _temp;
    std::unique_ptr<rz4test::FtpPeer> _peer;
};

// Every kind of upload (bytes on a handle of its own, a file as the firmware image goes, two on a
// lent handle as the data files go) reaches its final name: by a rename where the unit renames,
// else straight, with one question asked of the unit and nothing sent twice.
TEST_F(UnitPeerTest, EachKindOfUploadLandsUnderItsFinalNameOnAPlainUnitAndOnOneThatRenames) {
    struct Case {
        const char* name;
        const char* host;
        std::vector<std::string> options;
        std::vector<std::string> commands;
    };
    auto renamed = [](std::string const& name) {
        return std::vector<std::string>{"STOR <temporary>", "SIZE <temporary>", "RNFR <temporary>",
                                        "RNTO " + name};
    };
    // A session per handle: the preset's (which asks), the image's, the data files'.
    std::vector<std::string> full = {"USER rz4ftp", "RNFR presets/<temporary>"};
    for (const char* name : {"Preset_1.preset", "updRZ4Tar", "a.zmt", "b.zmt"}) {
        if (name == std::string("updRZ4Tar") || name == std::string("a.zmt")) full.push_back("USER rz4ftp");
        for (std::string const& command : renamed(name)) full.push_back(command);
    }
    const Case cases[] = {
        {"renames", "127.0.27.1", {}, full},
        {"plain",
         "127.0.27.2",
         {"--plain"},
         {"USER rz4ftp", "RNFR presets/<temporary>", "STOR Preset_1.preset", "SIZE Preset_1.preset",
          "USER rz4ftp", "STOR updRZ4Tar", "SIZE updRZ4Tar", "USER rz4ftp", "STOR a.zmt", "SIZE a.zmt",
          "STOR b.zmt", "SIZE b.zmt"}},
    };
    for (Case const& c : cases) {
        serve(c.host, c.options);
        std::ofstream(_temp / "ftp/presets/Preset_1.preset") << "the slot before";
        std::string const preset(70000, 'p');
        auto own = unitTransfer(nullptr, "presets/Preset_1.preset");
        own->send(preset.data(), preset.size());
        EXPECT_EQ(UnitUpload(*own).perform(), Outcome::Done) << c.name << ": " << own->failureText();

        std::string const image(3 * 1024 * 1024 + 17, 'i');
        fs::path const local = _temp / "image";
        std::ofstream(local, std::ios::binary) << image;
        FILE* file = std::fopen(local.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        auto fromFile = unitTransfer(nullptr, "presets/updRZ4Tar");
        fromFile->sendFile(file, static_cast<long long>(image.size()));
        EXPECT_EQ(UnitUpload(*fromFile).perform(), Outcome::Done) << c.name << ": " << fromFile->failureText();
        std::fclose(file);

        CurlHandle lent = CurlHandle::make();
        for (std::string name : {"a.zmt", "b.zmt"}) {
            auto onLent = unitTransfer(lent.get(), "presets/" + name);
            onLent->send(name.data(), name.size());
            EXPECT_EQ(UnitUpload(*onLent).perform(), Outcome::Done) << c.name << ": " << onLent->failureText();
        }
        lent.reset();

        EXPECT_EQ(fileCommands(), c.commands) << c.name;
        EXPECT_EQ(onUnit(), (std::vector<std::string>{"Preset_1.preset", "a.zmt", "b.zmt", "updRZ4Tar"}))
            << c.name;
        EXPECT_EQ(readFile(_temp / "ftp/presets/Preset_1.preset"), preset) << c.name;
        EXPECT_EQ(readFile(_temp / "ftp/presets/updRZ4Tar"), image) << c.name;
        EXPECT_EQ(readFile(_temp / "ftp/presets/b.zmt"), "b.zmt") << c.name;
        EXPECT_TRUE(recordsLeft().empty()) << c.name;
    }
}

// On a plain unit the file goes under its own name: a cut upload must not pass for the unit's
// file, so it is removed, on the upload's session once the unit has answered the STOR; a STOR the
// unit refused wrote nothing, and the unit's file stays. Neither leaves a record.
TEST_F(UnitPeerTest, OnAPlainUnitACutUploadIsRemovedAndARefusedOneLeavesTheUnitsFile) {
    struct Case {
        const char* name;
        const char* host;
        std::vector<std::string> options;
        Outcome outcome;
        std::vector<std::string> commands;
        std::vector<std::string> onUnit;
    };
    const Case cases[] = {
        // Asked what it holds under that name (its size, its bytes, and, from a unit without SIZE,
        // its bytes again a moment later) before the delete.
        {"cancelled",
         "127.0.27.3",
         {"--plain"},
         Outcome::Cancelled,
         {"USER rz4ftp", "RNFR presets/<temporary>", "STOR Preset_7.preset", "SIZE Preset_7.preset",
          "DELE Preset_7.preset", "SIZE Preset_7.preset"},
         {}},
        {"refused",
         "127.0.27.4",
         {"--plain", "--refuse-command", "STOR"},
         Outcome::Refused,
         {"USER rz4ftp", "RNFR presets/<temporary>", "STOR Preset_7.preset"},
         {"Preset_7.preset"}},
    };
    for (Case const& c : cases) {
        serve(c.host, c.options);
        std::ofstream(_temp / "ftp/presets/Preset_7.preset") << "the slot before";
        std::string const bytes(8 * 1024 * 1024, 'p');
        auto upload = unitTransfer(nullptr, "presets/Preset_7.preset");
        upload->send(bytes.data(), bytes.size());
        upload->onProgress([](long long done, long long) { return done < 256 * 1024; });
        EXPECT_EQ(UnitUpload(*upload).perform(), c.outcome) << c.name << ": " << upload->failureText();
        upload.reset();
        EXPECT_EQ(fileCommands(), c.commands) << c.name;
        EXPECT_EQ(onUnit(), c.onUnit) << c.name;
        EXPECT_TRUE(recordsLeft().empty()) << c.name;
    }
}

// A unit that never answers the question would not take the upload either: nothing is sent, and
// the failure says why.
TEST_F(UnitPeerTest, AnUploadToAUnitThatNeverAnswersWhetherItRenamesSendsNothing) {
    serve("127.0.27.15", {"--stall", "RNFR"});
    std::string const bytes = "a preset";
    auto upload = unitTransfer(nullptr, "presets/Preset_7.preset");
    upload->send(bytes.data(), bytes.size());
    EXPECT_NE(UnitUpload(*upload).perform(), Outcome::Done);
    EXPECT_FALSE(upload->failureText().empty());
    upload.reset();
    EXPECT_EQ(fileCommands(), (std::vector<std::string>{"USER rz4ftp", "RNFR presets/<temporary>"}));
    EXPECT_TRUE(onUnit().empty());
    EXPECT_TRUE(recordsLeft().empty());
}

TEST(UnitSizeReplyTest, TheFormsUnitsSendReadAsTheSizeAndNothingElseDoes) {
    struct Case {
        const char* reply;
        long long size;
    };
    const Case cases[] = {
        {"213 4003840", 4003840},
        {"213 4003840 bytes", 4003840},
        {"213 4003840.0", 4003840},
        {"213 4003840.000 bytes", 4003840},
        {"213   4003840  ", 4003840},
        {"213 0", 0},
        {"213 4003840\r\n", 4003840},
        {"213 9223372036854775807", 9223372036854775807LL},
        {"213 9223372036854775808", -1},
        {"213 4003840.5", -1},
        {"213 4003840 kB", -1},
        {"213 -4003840", -1},
        {"213 ", -1},
        {"213 bytes", -1},
        {"550 4003840", -1},
    };
    for (Case const& c : cases) EXPECT_EQ(unitftp::sizeOfReply(c.reply), c.size) << c.reply;
}

// The unit's own SIZE answer, read whatever its form; a unit without SIZE says so without passing
// for a size, and one that does not have the file refuses.
TEST_F(UnitPeerTest, ASizeQueryReadsTheUnitsFormsAndTellsAMissingCommandFromAMissingFile) {
    struct Case {
        const char* name;
        const char* host;
        std::vector<std::string> options;
        const char* path;
        Outcome outcome;
        long long size;
        bool lacks;
        const char* text;
    };
    const Case cases[] = {
        {"real", "127.0.27.5", {}, "presets/updRZ4Tar", Outcome::Done, 4003840, false, ""},
        {"bytes",
         "127.0.27.5",
         {"--declare-size", "updRZ4Tar=4003840 bytes"},
         "presets/updRZ4Tar",
         Outcome::Done,
         4003840,
         false,
         ""},
        {"fraction",
         "127.0.27.5",
         {"--declare-size", "updRZ4Tar=4003840.0"},
         "presets/updRZ4Tar",
         Outcome::Done,
         4003840,
         false,
         ""},
        {"blanks",
         "127.0.27.5",
         {"--declare-size", "updRZ4Tar=  4003840  "},
         "presets/updRZ4Tar",
         Outcome::Done,
         4003840,
         false,
         ""},
        {"no SIZE", "127.0.27.6", {"--plain"}, "presets/updRZ4Tar", Outcome::Done, -1, true, ""},
        {"no file", "127.0.27.5", {}, "presets/none", Outcome::Refused, -1, false, "the unit refused: 550 "},
        {"not a size",
         "127.0.27.5",
         {"--declare-size", "updRZ4Tar=4003840.5"},
         "presets/updRZ4Tar",
         Outcome::Failed,
         -1,
         false,
         "the unit's size reply was not understood: 4003840.5"},
    };
    for (Case const& c : cases) {
        serve(c.host, c.options);
        std::ofstream(_temp / "ftp/presets/updRZ4Tar", std::ios::binary) << std::string(4003840, 'i');
        auto size = unitTransfer(nullptr, c.path);
        size->askSizeOnly();
        EXPECT_EQ(UnitUpload(*size).perform(), c.outcome) << c.name << ": " << size->failureText();
        EXPECT_EQ(size->unitFileSize(), c.size) << c.name;
        EXPECT_EQ(unitftp::lacksCommand(size->replyTo("SIZE ")), c.lacks) << c.name;
        EXPECT_EQ(size->failureText().compare(0, std::string(c.text).size(), c.text), 0)
            << c.name << ": " << size->failureText();
        EXPECT_EQ(size->failureText().find("-1"), std::string::npos) << c.name;
        std::vector<std::string> const commands = _peer->commands();
        EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                                [](std::string const& line) { return line.rfind("RETR", 0) == 0; }),
                  0)
            << c.name;
    }
}

// A session cut while the unit still owes a reply (the 226 of a unit writing to flash, the answer to
// a rename) is dropped unheard: nothing more is sent on it, and the removal opens a session of its
// own, after it, which a unit of one session per client takes. What cannot be removed in time is
// left on record for the next run, and so is what is removed while the STOR may still be under way
// (its reply unheard, and no session turned away until the unit ended it): the next start finds it
// gone and drops the record.
TEST_F(UnitPeerTest, ACutUploadIsRemovedOnASessionOfItsOwnWithNothingSentIntoAReplyStillDue) {
    struct Case {
        const char* name;
        const char* host;
        std::vector<std::string> options;
        bool cancelWhenSent;  ///< cancelled once the unit has the file, else the stall limit ends it
        std::vector<std::string> commands;
        bool removed;
        bool recordStays;  ///< removed, but kept on record until the next start
    };
    const std::vector<std::string> held = {"USER rz4ftp", "RNFR presets/<temporary>", "STOR <temporary>",
                                           "USER rz4ftp", "DELE <temporary>",         "SIZE <temporary>"};
    // The rename unanswered may have been done: the unit is asked what it holds (a read-back on a
    // session of its own). Not done, the whole temporary is renamed on a session of its own; that
    // rename stalled too, the temporary is removed.
    const std::vector<std::string> stalled = {
        "USER rz4ftp",      "RNFR presets/<temporary>", "STOR <temporary>",     "SIZE <temporary>",
        "RNFR <temporary>", "RNTO Preset_7.preset",     "USER rz4ftp",          "USER rz4ftp",
        "SIZE <temporary>", "RNFR <temporary>",         "RNTO Preset_7.preset", "USER rz4ftp",
        "DELE <temporary>", "SIZE <temporary>"};
    const Case cases[] = {
        {"226 held", "127.0.27.7", {"--hold-final", "60"}, true, held, true, true},
        {"226 held, one session",
         "127.0.27.8",
         {"--hold-final", "60", "--one-session"},
         true,
         held,
         true,
         true},
        {"RNTO stalled", "127.0.27.9", {"--stall", "RNTO"}, false, stalled, true, false},
        {"RNTO stalled, one session",
         "127.0.27.10",
         {"--stall", "RNTO", "--one-session"},
         false,
         stalled,
         true,
         false},
        {"226 held, DELE stalled",
         "127.0.27.11",
         {"--hold-final", "60", "--stall", "DELE"},
         true,
         std::vector<std::string>(held.begin(), held.end() - 1),
         false,
         false},
    };
    for (Case const& c : cases) {
        serve(c.host, c.options);
        std::ofstream(_temp / "ftp/presets/Preset_7.preset") << "the slot before";
        std::string const bytes(512 * 1024, 'p');
        auto upload = unitTransfer(nullptr, "presets/Preset_7.preset", limits(30, 1));
        upload->send(bytes.data(), bytes.size());
        // The stop comes while the unit holds the 226 of a file it has whole.
        auto wholeOnUnit = [&] {
            for (auto const& entry : fs::directory_iterator(_temp / "ftp/presets"))
                if (entry.path().filename().string().rfind(".rz4-upload-", 0) == 0 &&
                    entry.file_size() == bytes.size())
                    return true;
            return false;
        };
        if (c.cancelWhenSent) upload->onProgress([&](long long, long long) { return !wholeOnUnit(); });
        Outcome const outcome = UnitUpload(*upload).perform();
        EXPECT_EQ(outcome, c.cancelWhenSent ? Outcome::Cancelled : Outcome::Stalled)
            << c.name << ": " << upload->failureText();
        upload.reset();
        EXPECT_EQ(fileCommands(), c.commands) << c.name;
        // Not even a QUIT: whatever the unit still owes, the next thing it hears is a new log-in.
        std::vector<std::string> const commands = _peer->commands();
        auto last = std::find_if(commands.rbegin(), commands.rend(), [](std::string const& line) {
            return line.rfind("STOR", 0) == 0 || line.rfind("RNTO", 0) == 0;
        });
        ASSERT_NE(last, commands.rend()) << c.name;
        ASSERT_NE(last, commands.rbegin()) << c.name;
        EXPECT_EQ(*std::prev(last), "USER rz4ftp") << c.name << ": " << ::testing::PrintToString(commands);
        std::vector<std::string> const after = onUnit();
        if (c.removed) {
            EXPECT_EQ(after, std::vector<std::string>{"Preset_7.preset"}) << c.name;
            EXPECT_EQ(recordsLeft().size(), c.recordStays ? 1u : 0u) << c.name;
            if (c.recordStays) {
                UnitAbilities::forgetAllForTests();
                listPresets();
                EXPECT_TRUE(recordsLeft().empty()) << c.name << ": the next start finds it gone";
            }
        } else {
            EXPECT_EQ(after.size(), 2u) << c.name;
            EXPECT_EQ(UnitUploadRecords::leftovers(_peer->host(), _peer->port()).size(), 1u)
                << c.name << ": the file left on the unit is on record";
        }
        EXPECT_EQ(readFile(_temp / "ftp/presets/Preset_7.preset"), "the slot before") << c.name;
    }
}

// A unit that never answers QUIT costs nothing: the reply is never waited for, neither when a
// transfer ends nor when its handle is released. The stall limit is far above the guard, which
// only keeps a regression from hanging the suite: it ends the program, whatever still runs.
TEST_F(UnitPeerTest, AUnitThatNeverAnswersQuitHoldsNoTransferNorTheReleaseOfItsHandle) {
    serve("127.0.27.12", {"--mute-quit"});
    std::ofstream(_temp / "ftp/presets/updRZ4Tar") << "image";
    auto run = [this] {
        std::string const bytes = "a preset";
        auto upload = unitTransfer(nullptr, "presets/Preset_2.preset", limits(600, 100));
        upload->send(bytes.data(), bytes.size());
        Outcome const uploaded = UnitUpload(*upload).perform();
        upload.reset();
        auto size = unitTransfer(nullptr, "presets/updRZ4Tar", limits(600, 100));
        size->askSizeOnly();
        Outcome const sized = UnitUpload(*size).perform();
        size.reset();
        CurlHandle lent = CurlHandle::make();
        std::string listing;
        auto list = unitTransfer(lent.get(), "presets/", limits(600, 100));
        list->listNamesOnly();
        list->receiveListingInto(listing);
        Outcome const listed = UnitUpload(*list).perform();
        list.reset();
        lent.reset();
        return uploaded == Outcome::Done && sized == Outcome::Done && listed == Outcome::Done;
    };
    {
        CaseGuard guard(50, "a QUIT reply was waited for");
        EXPECT_TRUE(run());
    }
    // The goodbye went out all the same; the unit logs it when it reads it.
    EXPECT_TRUE(rz4test::waitUntilPeerListens([this] {
        std::vector<std::string> const commands = _peer->commands();
        return std::count(commands.begin(), commands.end(), "QUIT") == 3;
    })) << ::testing::PrintToString(_peer->commands());
}

// What an earlier run left under a temporary name goes at the first transfer to that unit, before
// it and on its session; an upload still in flight (its record locked) and the user's files stay.
TEST_F(UnitPeerTest, TheFirstTransferToAUnitRemovesWhatADeadUploadLeftThereAndNothingElse) {
    serve("127.0.27.13");
    std::string const dead = UnitUploadRecords::newTemporaryName();
    std::string const live = UnitUploadRecords::newTemporaryName();
    std::string const unrecorded = UnitUploadRecords::newTemporaryName();
    for (std::string const& name : {dead, live, unrecorded, std::string("Preset_1.preset")})
        std::ofstream(_temp / "ftp/presets" / name) << name;
    UnitUploadRecords::begin(_peer->host(), static_cast<long>(_peer->port()), "presets/", dead, -1).reset();
    auto inFlight =
        UnitUploadRecords::begin(_peer->host(), static_cast<long>(_peer->port()), "presets/", live, -1);
    ASSERT_NE(inFlight, nullptr);
    // Another unit's record is not this one's business.
    UnitUploadRecords::begin("127.0.27.14", static_cast<long>(_peer->port()), "presets/", unrecorded, -1)
        .reset();

    for (int i = 0; i < 2; ++i) {
        std::string listing;
        auto list = unitTransfer(nullptr, "presets/");
        list->listNamesOnly();
        list->receiveListingInto(listing);
        EXPECT_EQ(UnitUpload(*list).perform(), Outcome::Done) << list->failureText();
    }
    std::vector<std::string> const commands = _peer->commands();
    std::vector<std::string> sent;
    std::copy_if(commands.begin(), commands.end(), std::back_inserter(sent), [](std::string const& line) {
        return line.rfind("DELE", 0) == 0 || line.rfind("LIST", 0) == 0 || line == "NLST";
    });
    // Listed to find a file the unit holds (its SIZE then speaks for absence), deleted, asked again.
    EXPECT_EQ(sent, (std::vector<std::string>{"NLST", "LIST -a", "DELE " + dead, "NLST", "NLST"}))
        << "once, before the first transfer";
    std::vector<std::string> expected = {"Preset_1.preset", live, unrecorded};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(onUnit(), expected);
    EXPECT_TRUE(UnitUploadRecords::leftovers(_peer->host(), _peer->port()).empty());
    inFlight.reset();
    EXPECT_EQ(UnitUploadRecords::leftovers(_peer->host(), _peer->port()).size(), 1u)
        << "the upload that was in flight is on record still";
}

}  // namespace

namespace {

// A unit that refuses the temporary name (a server set to refuse names starting with a dot) or the
// rename (RNFR or RNTO refused) takes the upload once more under the target's own name, as a plain
// unit gets it, read again from its first byte; a temporary left whole by a refused rename is
// deleted first. The unit is remembered: the next upload goes straight under its own name.
TEST_F(UnitPeerTest, AnUploadTheUnitTakesNoOtherWayGoesOnceMoreUnderItsOwnNameAndTheUnitIsRemembered) {
    struct Case {
        const char* name;
        const char* host;
        std::vector<std::string> options;
        std::vector<std::string> firstUpload;
        bool remembered;  ///< the unit refuses the way as such: later uploads go straight
    };
    const std::vector<std::string> nameRefused = {"USER rz4ftp", "RNFR presets/<temporary>",
                                                  "STOR <temporary>", "STOR Preset_7.preset",
                                                  "SIZE Preset_7.preset"};
    const std::vector<std::string> rnfrRefused = {
        "USER rz4ftp",      "RNFR presets/<temporary>", "STOR <temporary>",
        "SIZE <temporary>", "RNFR <temporary>",         "DELE <temporary>",
        "SIZE <temporary>", "STOR Preset_7.preset",     "SIZE Preset_7.preset"};
    const std::vector<std::string> rntoRefused = {
        "USER rz4ftp",          "RNFR presets/<temporary>", "STOR <temporary>", "SIZE <temporary>",
        "RNFR <temporary>",     "RNTO Preset_7.preset",     "DELE <temporary>", "SIZE <temporary>",
        "STOR Preset_7.preset", "SIZE Preset_7.preset"};
    // A refused RNTO may say no more than that this target may not be replaced by a rename: the
    // next upload renames again.
    const Case cases[] = {
        {"dot name 550", "127.0.27.20", {"--refuse-dot-names", "550"}, nameRefused, true},
        {"dot name 553", "127.0.27.21", {"--refuse-dot-names", "553"}, nameRefused, true},
        {"rename refused", "127.0.27.22", {"--refuse-rename"}, rnfrRefused, true},
        {"rename refused, one session",
         "127.0.27.23",
         {"--refuse-rename", "--one-session"},
         rnfrRefused,
         true},
        {"RNTO 502", "127.0.27.24", {"--rnto-reply", "502"}, rntoRefused, true},
        {"RNTO 550", "127.0.27.25", {"--rnto-reply", "550"}, rntoRefused, false},
    };
    std::string const image(3 * 1024 * 1024 + 17, 'i');
    fs::path const local = _temp / "image";
    std::ofstream(local, std::ios::binary) << image;
    // Nothing here tests a stall: the limit only guards against a hang, and stays far above what a
    // server starved on a loaded machine takes for one reply (its start alone can take 15 s there).
    TransferLimits const unhurried = limits(120, 60);
    for (Case const& c : cases) {
        serve(c.host, c.options);
        std::ofstream(_temp / "ftp/presets/Preset_7.preset") << "the slot before";
        FILE* file = std::fopen(local.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        auto first = unitTransfer(nullptr, "presets/Preset_7.preset", unhurried);
        first->sendFile(file, static_cast<long long>(image.size()));
        UnitUpload firstWay(*first);
        EXPECT_EQ(firstWay.perform(), Outcome::Done) << c.name << ": " << first->failureText();
        EXPECT_TRUE(firstWay.landedUnderOwnName()) << c.name;
        first.reset();
        std::fclose(file);
        EXPECT_EQ(fileCommands(), c.firstUpload) << c.name;

        std::string const preset = "a preset";
        auto second = unitTransfer(nullptr, "presets/Preset_8.preset", unhurried);
        second->send(preset.data(), preset.size());
        UnitUpload secondWay(*second);
        EXPECT_EQ(secondWay.perform(), Outcome::Done) << c.name << ": " << second->failureText();
        EXPECT_TRUE(secondWay.landedUnderOwnName()) << c.name;
        second.reset();
        std::vector<std::string> const all = fileCommands();
        std::vector<std::string> const secondUpload =
            c.remembered
                ? std::vector<std::string>{"USER rz4ftp", "STOR Preset_8.preset", "SIZE Preset_8.preset"}
                : std::vector<std::string>{
                      "USER rz4ftp",      "STOR <temporary>",     "SIZE <temporary>",
                      "RNFR <temporary>", "RNTO Preset_8.preset", "DELE <temporary>",
                      "SIZE <temporary>", "STOR Preset_8.preset", "SIZE Preset_8.preset"};
        EXPECT_EQ(
            std::vector<std::string>(all.begin() + std::min(all.size(), c.firstUpload.size()), all.end()),
            secondUpload)
            << c.name << ": the unit is remembered or asked again";

        // A unit whose firmware was replaced is asked again.
        CurlTransfer::forgetUnit(_peer->host(), static_cast<long>(_peer->port()));
        auto third = unitTransfer(nullptr, "presets/Preset_8.preset", unhurried);
        third->send(preset.data(), preset.size());
        EXPECT_EQ(UnitUpload(*third).perform(), Outcome::Done) << c.name << ": " << third->failureText();
        third.reset();
        std::vector<std::string> const asked = fileCommands();
        size_t const question = c.firstUpload.size() + secondUpload.size() + 1;
        ASSERT_GE(asked.size(), question + 1) << c.name;
        EXPECT_EQ(asked[question], "RNFR presets/<temporary>") << c.name;

        EXPECT_EQ(onUnit(), (std::vector<std::string>{"Preset_7.preset", "Preset_8.preset"})) << c.name;
        EXPECT_EQ(readFile(_temp / "ftp/presets/Preset_7.preset"), image) << c.name;
        EXPECT_EQ(readFile(_temp / "ftp/presets/Preset_8.preset"), preset) << c.name;
        EXPECT_TRUE(recordsLeft().empty()) << c.name;
    }
}

// A cancelled upload ends its data, so the unit ends the STOR and answers it before anything is
// removed; a unit that stays busy past a while is dropped, and its new session, turned away while
// the unit ends the old one's STOR, is asked again. The file is gone when the unit's listing no
// longer shows it: a delete answered "550 File busy" is tried again, and a server that writes to a
// temporary of its own renames it over the name before the delete comes. Never a rename of a part.
TEST_F(UnitPeerTest, ACutUploadIsRemovedOnceTheUnitEndedItsStoreAndItsListingShowsItGone) {
    struct Case {
        const char* name;
        const char* host;
        std::vector<std::string> options;
        std::vector<std::string> commands;
    };
    // Under the target's own name the unit is asked what it holds (its size, its bytes, and, from a
    // unit without SIZE, its bytes again a moment later) before the delete.
    const std::vector<std::string> plain = {"USER rz4ftp",          "RNFR presets/<temporary>",
                                            "STOR Preset_7.preset", "SIZE Preset_7.preset",
                                            "DELE Preset_7.preset", "SIZE Preset_7.preset"};
    const std::vector<std::string> renamed = {"USER rz4ftp", "RNFR presets/<temporary>", "STOR <temporary>",
                                              "DELE <temporary>", "SIZE <temporary>"};
    const std::vector<std::string> plainDropped = {
        "USER rz4ftp",          "RNFR presets/<temporary>", "STOR Preset_7.preset", "USER rz4ftp",
        "SIZE Preset_7.preset", "DELE Preset_7.preset",     "SIZE Preset_7.preset"};
    const std::vector<std::string> renamedDropped = {"USER rz4ftp",      "RNFR presets/<temporary>",
                                                     "STOR <temporary>", "USER rz4ftp",
                                                     "DELE <temporary>", "SIZE <temporary>"};
    const Case cases[] = {
        {"plain, one session, answered late",
         "127.0.27.30",
         {"--plain", "--one-session", "--slow-end", "0.3"},
         plain},
        {"plain, one session, busy past the wait",
         "127.0.27.31",
         {"--plain", "--one-session", "--slow-end", "3"},
         plainDropped},
        {"renames, one session, busy past the wait",
         "127.0.27.32",
         {"--one-session", "--slow-end", "3"},
         renamedDropped},
        {"plain, delete busy twice",
         "127.0.27.33",
         {"--plain", "--dele-busy", "2"},
         {"USER rz4ftp", "RNFR presets/<temporary>", "STOR Preset_7.preset", "SIZE Preset_7.preset",
          "DELE Preset_7.preset", "SIZE Preset_7.preset", "DELE Preset_7.preset",
          "SIZE Preset_7.preset", "DELE Preset_7.preset", "SIZE Preset_7.preset"}},
        {"plain, the server's own temporary", "127.0.27.34", {"--plain", "--own-temporary"}, plain},
        {"renames, the server's own temporary", "127.0.27.35", {"--own-temporary"}, renamed},
    };
    std::string const bytes(8 * 1024 * 1024, 'p');
    for (Case const& c : cases) {
        serve(c.host, c.options);
        std::ofstream(_temp / "ftp/presets/Preset_1.preset") << "another slot";
        auto upload = cancelledUpload("Preset_7.preset", bytes);
        EXPECT_EQ(UnitUpload(*upload).perform(), Outcome::Cancelled) << c.name << ": " << upload->failureText();
        upload.reset();
        EXPECT_EQ(fileCommands(), c.commands) << c.name;
        EXPECT_EQ(onUnit(), std::vector<std::string>{"Preset_1.preset"}) << c.name;
        EXPECT_TRUE(recordsLeft().empty()) << c.name;
    }
}

// A unit that writes a STOR to a temporary of its own puts the file under its name only as the STOR
// ends. Cancelled past the wait for the unit's reply, the session is dropped while the unit still
// writes: under the target's own name nothing is there yet to delete, and under a temporary one
// the delete finds nothing; the listing lacks the name, which proves nothing yet. The record stays,
// and the next start removes the file that appeared since where it is ours by name; under the
// target's own name, which the unit could not date while the upload ran, it is said and kept.
TEST_F(UnitPeerTest, ACutUploadTheUnitMayStillWriteStaysOnRecordAndTheNextStartRemovesIt) {
    struct Case {
        const char* name;
        const char* host;
        std::vector<std::string> options;
        std::vector<std::string> commands;
        bool removedAtNextStart;
    };
    const Case cases[] = {
        {"plain",
         "127.0.27.42",
         {"--plain", "--own-temporary", "--slow-end", "3"},
         {"USER rz4ftp", "RNFR presets/<temporary>", "STOR Preset_7.preset", "USER rz4ftp",
          "SIZE Preset_7.preset"},
         false},
        {"renames",
         "127.0.27.43",
         {"--own-temporary", "--slow-end", "3"},
         {"USER rz4ftp", "RNFR presets/<temporary>", "STOR <temporary>", "USER rz4ftp", "DELE <temporary>",
          "SIZE <temporary>"},
         true},
    };
    // The sessions that asked the unit's time while the upload ran, each a log-in before the next.
    auto withoutWatch = [](std::vector<std::string> commands) {
        for (size_t i = 0; i + 1 < commands.size();)
            if (commands[i] == "USER rz4ftp" && commands[i + 1] == "USER rz4ftp")
                commands.erase(commands.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        return commands;
    };
    std::string const bytes(8 * 1024 * 1024, 'p');
    for (Case const& c : cases) {
        serve(c.host, c.options);
        std::ofstream(_temp / "ftp/presets/Preset_1.preset") << "another slot";
        auto upload = cancelledUpload("Preset_7.preset", bytes);
        EXPECT_EQ(UnitUpload(*upload).perform(), Outcome::Cancelled) << c.name << ": " << upload->failureText();
        upload.reset();
        EXPECT_EQ(withoutWatch(fileCommands()), c.commands) << c.name;
        // The unit ends the STOR and puts the cut file under the name asked for.
        EXPECT_TRUE(rz4test::waitUntilPeerListens([this] {
            std::vector<std::string> const names = onUnit();
            return names.size() == 2 && names[0].rfind(".upload-", 0) != 0 &&
                   names[1].rfind(".upload-", 0) != 0;
        })) << c.name
            << ": " << ::testing::PrintToString(onUnit());
        {
            std::vector<std::unique_ptr<UnitUploadRecords::Record>> const kept =
                UnitUploadRecords::leftovers(_peer->host(), _peer->port());
            ASSERT_EQ(kept.size(), 1u) << c.name;
            if (!kept[0]->temporary()) {
                EXPECT_EQ(kept[0]->wholeSize(), static_cast<long long>(bytes.size())) << c.name;
                EXPECT_EQ(kept[0]->cutSize(), -1) << c.name << ": the size listed was no cut size yet";
            }
        }
        UnitNotices::take();
        UnitAbilities::forgetAllForTests();
        listPresets();
        if (c.removedAtNextStart) {
            EXPECT_EQ(onUnit(), std::vector<std::string>{"Preset_1.preset"}) << c.name;
            EXPECT_TRUE(recordsLeft().empty()) << c.name;
        } else {
            EXPECT_EQ(onUnit(), (std::vector<std::string>{"Preset_1.preset", "Preset_7.preset"})) << c.name;
            EXPECT_EQ(recordsLeft().size(), 1u) << c.name;
            std::vector<UnitNotices::Notice> const told = UnitNotices::take();
            ASSERT_EQ(told.size(), 1u) << c.name;
            EXPECT_EQ(told[0].text, UnitNotices::kUndecidedText) << c.name;
            for (auto& record : UnitUploadRecords::leftovers(_peer->host(), _peer->port())) record->gone();
        }
    }
}

// A delete the unit refuses for good (a 5xx other than 550, the file still listed) is said once,
// naming the unit, the folder, the name and the reply, and its record dropped: it is not sent again
// at every start. One answered with a passing refusal (4xx) stays on record, with the size the unit
// lists for the cut file, for the next start.
TEST_F(UnitPeerTest, ADeleteRefusedForGoodIsSaidOnceAndDroppedAndAPassingRefusalStaysOnRecord) {
    std::vector<std::string> said;
    std::mutex saidLock;
    diag::setHandler([&](diag::Level, std::string const& text) {
        std::lock_guard<std::mutex> hold(saidLock);
        if (text.find("will not delete") != std::string::npos) said.push_back(text);
    });
    std::string const bytes(8 * 1024 * 1024, 'p');
    serve("127.0.27.36", {"--plain", "--dele-reply", "553"});
    auto refused = cancelledUpload("Preset_7.preset", bytes);
    EXPECT_EQ(UnitUpload(*refused).perform(), Outcome::Cancelled) << refused->failureText();
    refused.reset();
    EXPECT_EQ(fileCommands(),
              (std::vector<std::string>{"USER rz4ftp", "RNFR presets/<temporary>", "STOR Preset_7.preset",
                                        "SIZE Preset_7.preset", "DELE Preset_7.preset", "SIZE Preset_7.preset"}));
    EXPECT_TRUE(recordsLeft().empty());
    std::string const unitName = _peer->host() + ":" + std::to_string(_peer->port());
    EXPECT_EQ(said, std::vector<std::string>{"The unit at " + unitName +
                                             " will not delete presets/Preset_7.preset: 553 Could not delete "
                                             "file.\n"});

    serve("127.0.27.37", {"--plain", "--dele-reply", "450"});
    auto passing = cancelledUpload("Preset_7.preset", bytes);
    EXPECT_EQ(UnitUpload(*passing).perform(), Outcome::Cancelled) << passing->failureText();
    passing.reset();
    std::vector<std::unique_ptr<UnitUploadRecords::Record>> kept =
        UnitUploadRecords::leftovers(_peer->host(), _peer->port());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]->name(), "Preset_7.preset");
    EXPECT_EQ(kept[0]->wholeSize(), static_cast<long long>(bytes.size()));
    EXPECT_EQ(kept[0]->cutSize(),
              static_cast<long long>(fs::file_size(_temp / "ftp/presets/Preset_7.preset")));
    EXPECT_LT(kept[0]->cutSize(), static_cast<long long>(bytes.size()));
}

/// Records an upload of `sent` to presets/`name` under the target's own name, as one cut by a kill.
void recordOwnNameUpload(std::string const& host, long port, std::string const& name,
                         std::string const& sent) {
    auto record = UnitUploadRecords::begin(
        host, port, "presets/", name, static_cast<long long>(sent.size()),
        UnitUploadRecords::proofOfBytes(reinterpret_cast<unsigned char const*>(sent.data()), sent.size()));
    ASSERT_NE(record, nullptr) << name;
    // The unit's time while the upload ran (the stand-in's clock is this machine's).
    record->timeKeeper()(static_cast<long long>(std::time(nullptr)));
    UnitUploadRecords::flush();
}

// What a run left on the unit under the target's own name goes at the next start only where the
// unit's own bytes show it is the cut upload: the start of what was sent, shorter than all of it. A
// whole file, a larger one, or another program's file below the whole size (even at the cut size
// the unit listed once) is spared, and the record dropped either way. A temporary name of ours goes
// whatever it holds.
TEST_F(UnitPeerTest, TheNextStartRemovesAFileUnderItsOwnNameOnlyWhereItsBytesShowItIsOurCutUpload) {
    std::string const sent = unitpeer::noise(1000, 7);
    struct Case {
        const char* name;
        std::string recordName;
        std::string onUnit;
        long long cut;  ///< the cut size the unit listed once, -1: none
        bool removed;
    };
    const Case cases[] = {
        {"our cut", "Preset_7.preset", sent.substr(0, 400), -1, true},
        {"our cut at the size listed", "Preset_7.preset", sent.substr(0, 400), 400, true},
        {"another program's file at the cut size listed", "Preset_7.preset", unitpeer::noise(400, 8), 400,
         false},
        {"another program's file below the whole size", "Preset_7.preset", unitpeer::noise(999, 9), -1,
         false},
        // Past the longest power of two a digest of first bytes would have covered.
        {"another program's file sharing our first bytes", "Preset_7.preset",
         sent.substr(0, 600) + unitpeer::noise(100, 13), -1, false},
        {"ours whole", "Preset_7.preset", sent, -1, false},
        {"larger since", "Preset_7.preset", sent + sent, -1, false},
        {"a temporary name", UnitUploadRecords::newTemporaryName(), unitpeer::noise(1000, 10), -1, true},
    };
    for (Case const& c : cases) {
        // A unit that dates its files (MDTM): a later start can tell a cut of ours by when it was written.
        serve("127.0.27.38");
        std::ofstream(_temp / "ftp/presets" / c.recordName, std::ios::binary) << c.onUnit;
        std::ofstream(_temp / "ftp/presets/Preset_1.preset") << "another slot";
        if (UnitUploadRecords::isTemporaryName(c.recordName)) {
            UnitUploadRecords::begin(_peer->host(), _peer->port(), "presets/", c.recordName, -1).reset();
        } else {
            recordOwnNameUpload(_peer->host(), _peer->port(), c.recordName, sent);
            if (c.cut >= 0) {
                auto kept = UnitUploadRecords::leftovers(_peer->host(), _peer->port());
                ASSERT_EQ(kept.size(), 1u);
                ASSERT_TRUE(kept[0]->setCutSize(c.cut)) << c.name;
            }
        }
        listPresets();
        std::vector<std::string> expected = {"Preset_1.preset"};
        if (!c.removed) expected.push_back(c.recordName);
        EXPECT_EQ(onUnit(), expected) << c.name;
        EXPECT_TRUE(recordsLeft().empty()) << c.name;
    }
}

// Whatever form of listing a unit gives (a LIST that reads its argument as a path, so that "LIST -a"
// lists an empty folder "-a"; names only, with or without SIZE; no LIST at all, only the name list),
// the next start removes what killed runs left there and only that, proving each file gone by a
// listing that speaks for it; an empty listing is no answer. Once done, a later start asks nothing.
TEST_F(UnitPeerTest, TheNextStartRemovesLeftoversOnWhatTheUnitSaysOfThoseVeryFilesWhateverItsListing) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"plain", {"--plain"}},
        {"LIST reads its argument as a path", {"--plain", "--list-path-arg"}},
        {"names only, no SIZE", {"--plain", "--list-names-only"}},
        {"names only, SIZE offered", {"--list-names-only"}},
        {"only a name list", {"--plain", "--no-list"}},
    };
    std::string const sent = unitpeer::noise(300000, 11);
    for (Case const& c : cases) {
        serve("127.0.27.44", c.options);
        std::string const leftover = UnitUploadRecords::newTemporaryName();
        std::string const alreadyGone = UnitUploadRecords::newTemporaryName();
        std::ofstream(_temp / "ftp/presets" / leftover) << "a part";
        std::ofstream(_temp / "ftp/presets/Preset_8.preset", std::ios::binary) << unitpeer::noise(200000, 12);
        std::ofstream(_temp / "ftp/presets/Preset_1.preset") << "another slot";
        for (std::string const& name : {leftover, alreadyGone})
            UnitUploadRecords::begin(_peer->host(), _peer->port(), "presets/", name, -1).reset();
        recordOwnNameUpload(_peer->host(), _peer->port(), "Preset_8.preset", sent);

        listPresets();
        EXPECT_EQ(onUnit(), (std::vector<std::string>{"Preset_1.preset", "Preset_8.preset"})) << c.name;
        EXPECT_TRUE(recordsLeft().empty()) << c.name;
        std::vector<std::string> const first = fileCommands();
        EXPECT_EQ(std::count_if(first.begin(), first.end(),
                                [](std::string const& command) { return command.rfind("DELE ", 0) == 0; }),
                  1)
            << c.name << ": " << ::testing::PrintToString(first);

        // A later start finds nothing on record, and asks nothing.
        UnitAbilities::forgetAllForTests();
        listPresets();
        EXPECT_EQ(fileCommands().size(), first.size() + 1) << c.name << ": only a log-in";
    }
}

// A unit that refuses every delete ("550 Delete refused.", as a server set to deny DELE answers) is
// asked once right after the cut, the file still there: the refusal is the unit's word for good,
// said with the upload's failure and to the user at once, and the record dropped. A later start
// asks nothing.
TEST_F(UnitPeerTest, AUnitThatRefusesEveryDeleteIsSaidWithTheFailureAndNotAskedAgain) {
    serve("127.0.27.46", {"--plain", "--refuse-dele"});
    UnitNotices::take();
    std::string const bytes(8 * 1024 * 1024, 'p');
    auto upload = cancelledUpload("Preset_7.preset", bytes);
    UnitUpload way(*upload);
    EXPECT_EQ(way.perform(), Outcome::Cancelled) << upload->failureText();
    std::string const cause = "the unit will not delete presets/Preset_7.preset: 550 Delete refused.";
    EXPECT_EQ(way.keptOnUnit(), cause);
    upload.reset();
    auto deletes = [this] {
        std::vector<std::string> const commands = fileCommands();
        return std::count(commands.begin(), commands.end(), "DELE Preset_7.preset");
    };
    EXPECT_EQ(deletes(), 1) << "a refusal is not asked again and again";
    EXPECT_TRUE(recordsLeft().empty());
    std::vector<UnitNotices::Notice> const told = UnitNotices::take();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, UnitNotices::kNotDeletedText);
    EXPECT_EQ(told[0].cause, cause);

    for (int start = 0; start < 2; ++start) {
        UnitAbilities::forgetAllForTests();
        listPresets();
    }
    EXPECT_EQ(deletes(), 1) << "nothing is asked at a later start";
    EXPECT_EQ(onUnit(), std::vector<std::string>{"Preset_7.preset"});
    EXPECT_TRUE(UnitNotices::take().empty()) << "said once";
}

// A unit that could not be reached at the first transfer to it is not taken as swept: the next
// transfer to it, once it answers, removes what earlier runs left there.
TEST_F(UnitPeerTest, AUnitUnreachableAtTheFirstTransferIsSweptAtTheNextOne) {
    serve("127.0.27.47");
    std::string const host = _peer->host();
    long const port = static_cast<long>(_peer->port());
    std::string const leftover = UnitUploadRecords::newTemporaryName();
    std::ofstream(_temp / "ftp/presets" / leftover) << "a part";
    UnitUploadRecords::begin(host, port, "presets/", leftover, -1).reset();
    _peer.reset();

    auto unreachable = CurlTransfer::unit(nullptr, host, port, "presets/", limits(5, 2));
    unreachable->listNamesOnly();
    std::string listing;
    unreachable->receiveListingInto(listing);
    EXPECT_EQ(UnitUpload(*unreachable).perform(), Outcome::NoConnection) << unreachable->failureText();
    EXPECT_FALSE(UnitAbilities::of(host, port).swept);

    _peer = std::make_unique<rz4test::FtpPeer>(host, (_temp / "ftp").string(),
                                               std::vector<std::string>{"--port", std::to_string(port)});
    listPresets();
    EXPECT_EQ(onUnit(), std::vector<std::string>{});
    EXPECT_TRUE(recordsLeft().empty());
}

// A leftover whose delete the unit refuses for a while (4xx) stays on record for a later start;
// one it refuses for good (a 5xx other than 550, the file still listed) is dropped, not asked again.
TEST_F(UnitPeerTest, TheNextStartKeepsALeftoverTheUnitWouldNotDeleteForAWhileAndDropsOneRefusedForGood) {
    struct Case {
        const char* reply;
        bool kept;
    };
    const Case cases[] = {{"450", true}, {"553", false}};
    for (Case const& c : cases) {
        serve("127.0.27.41", {"--dele-reply", c.reply});
        std::string const name = UnitUploadRecords::newTemporaryName();
        std::ofstream(_temp / "ftp/presets" / name) << "a part";
        UnitUploadRecords::begin(_peer->host(), _peer->port(), "presets/", name, -1).reset();
        listPresets();
        EXPECT_EQ(onUnit(), std::vector<std::string>{name}) << c.reply;
        EXPECT_EQ(UnitUploadRecords::leftovers(_peer->host(), _peer->port()).size(), c.kept ? 1u : 0u)
            << c.reply;
        std::vector<std::string> const commands = fileCommands();
        EXPECT_GE(std::count(commands.begin(), commands.end(), "DELE <temporary>"), 1) << c.reply;
    }
}

// A run killed outright mid-upload to a plain unit leaves the part sent under the target's own
// name, and the record written once the unit took the STOR: the next start removes it.
// On a unit that cannot date a file by MDTM, the next start cannot tell the cut from another
// program's upload since: it is said and kept, never deleted.
TEST_F(UnitPeerTest, AnUploadUnderItsOwnNameKilledMidwayOnAUnitWithoutMdtmIsSaidAndKeptAtTheNextStart) {
    serve("127.0.27.39", {"--plain", "--read-limit", "262144"});
    std::ofstream(_temp / "ftp/presets/Preset_1.preset") << "another slot";
    std::string const host = _peer->host();
    long const port = static_cast<long>(_peer->port());
    pid_t const child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string const bytes(16 * 1024 * 1024, 'p');
        auto upload = CurlTransfer::unit(nullptr, host, port, "presets/Preset_9.preset", limits(600, 100));
        upload->send(bytes.data(), bytes.size());
        UnitUpload(*upload).perform();
        ::_exit(0);
    }
    fs::path const partial = _temp / "ftp/presets/Preset_9.preset";
    bool const midway = rz4test::waitUntilPeerListens([&] {
        std::error_code ec;
        return !recordsLeft().empty() && fs::file_size(partial, ec) > 0 && !ec;
    });
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(midway) << "the upload never got under way";
    EXPECT_EQ(recordsLeft().size(), 1u);

    // The next start: a process that knows nothing of the unit yet.
    UnitNotices::take();
    UnitAbilities::forgetAllForTests();
    listPresets();
    EXPECT_EQ(onUnit(), (std::vector<std::string>{"Preset_1.preset", "Preset_9.preset"}));
    EXPECT_EQ(recordsLeft().size(), 1u);
    std::vector<UnitNotices::Notice> const told = UnitNotices::take();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, UnitNotices::kUndecidedText);
    EXPECT_NE(told[0].cause.find("presets/Preset_9.preset"), std::string::npos) << told[0].cause;
}

// The unit's reason is said whole, escaped: only a line past any real unit's (a hostile peer's) is
// cut, on a whole character, and says so.
TEST_F(UnitPeerTest, TheUnitsReasonIsSaidWholeAndOnlyAnEndlessOneIsCut) {
    std::string const start = "Refused, because: ";                 // 18 bytes
    std::string const word = "Permission denied \xc3\xa9\x1b[2J ";  // 25 bytes, with a two-byte character
    std::string const shown = "Permission denied \xc3\xa9\\x1b[2J ";
    struct Case {
        const char* name;
        int words;
        std::string said;
    };
    std::string whole = start;
    for (int i = 0; i < 19; ++i) whole += shown;
    whole.pop_back();
    // 18 + 19 * 25 bytes are 493: the cap of 512 falls inside the next word's two-byte character,
    // which goes whole.
    std::string cut = start;
    for (int i = 0; i < 19; ++i) cut += shown;
    cut += "Permission denied ... (cut)";
    const Case cases[] = {
        {"492 bytes", 19, "the unit refused: 550 " + whole},
        {"2,518 bytes", 100, "the unit refused: 550 " + cut},
    };
    for (Case const& c : cases) {
        std::string reason = start;
        for (int i = 0; i < c.words; ++i) reason += word;
        reason.pop_back();
        serve("127.0.27.40", {"--plain", "--refuse-command", "STOR", "--refusal", reason});
        std::string const bytes = "a preset";
        auto upload = unitTransfer(nullptr, "presets/Preset_7.preset");
        upload->send(bytes.data(), bytes.size());
        EXPECT_EQ(UnitUpload(*upload).perform(), Outcome::Refused) << c.name;
        EXPECT_EQ(upload->failureText(), c.said) << c.name;
    }
}

}  // namespace

namespace {

// On a unit whose listings hide dot-names (and show "." and ".." in their place), the name itself is
// asked: what a killed upload left under a temporary name goes at the next start, and one whose
// delete the unit refuses stays, said with the upload's failure, never dropped as gone unasked.
TEST_F(UnitPeerTest, OnAUnitThatHidesDotNamesTheNameItselfIsAsked) {
    serve("127.0.27.60", {"--hide-dot-names"});
    std::string const killed = UnitUploadRecords::newTemporaryName();
    std::ofstream(_temp / "ftp/presets" / killed) << std::string(300000, 'k');
    std::ofstream(_temp / "ftp/presets/Preset_1.preset") << "another slot";
    UnitUploadRecords::begin(_peer->host(), _peer->port(), "presets/", killed, -1).reset();
    listPresets();
    EXPECT_EQ(onUnit(), std::vector<std::string>{"Preset_1.preset"}) << "the killed upload's part is removed";
    EXPECT_TRUE(recordsLeft().empty());

    serve("127.0.27.61", {"--hide-dot-names", "--disk-full", "451:100000", "--dele-reply", "550"});
    UnitNotices::take();
    std::string const bytes(600000, 'p');
    auto upload = unitTransfer(nullptr, "presets/Preset_7.preset");
    upload->send(bytes.data(), bytes.size());
    UnitUpload way(*upload);
    EXPECT_NE(way.perform(), Outcome::Done);
    EXPECT_EQ(way.keptOnUnit().rfind("the unit will not delete presets/.rz4-upload-", 0), 0u) << way.keptOnUnit();
    upload.reset();
    std::vector<std::string> const left = onUnit();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(UnitUploadRecords::isTemporaryName(left[0])) << "the unit kept it";
    std::vector<UnitNotices::Notice> const told = UnitNotices::take();
    ASSERT_EQ(told.size(), 1u) << "the user is told, at the time";
    EXPECT_EQ(told[0].cause, "the unit will not delete presets/" + left[0] + ": 550 Could not delete file.");
}

// A file is what was sent only where every byte is, and no more: the start of it is a cut copy, a
// byte changed anywhere or one byte more is another file. Listings in a form the application cannot
// read say nothing; a group column missing or a folder before each name is still read.
TEST_F(UnitPeerTest, TheJudgementComparesEveryByteAndReadsTheUnitsListingForms) {
    std::string const sent = unitpeer::noise(100000, 21);
    struct Case {
        const char* what;
        std::string onUnit;
        UnitFileJudgement::Bytes bytes;
    };
    std::string changedLate = sent;
    changedLate[99990] ^= 1;
    const Case cases[] = {
        {"every byte", sent, UnitFileJudgement::Bytes::Same},
        {"the start only", sent.substr(0, 99999), UnitFileJudgement::Bytes::StartOnly},
        {"a byte changed near the end", changedLate, UnitFileJudgement::Bytes::Other},
        {"one byte more", sent + "x", UnitFileJudgement::Bytes::Other},
    };
    serve("127.0.27.62", {"--list-no-group", "--nlst-prefix"});
    auto const deadline = UnitFileJudgement::Clock::now() + std::chrono::seconds(10);
    for (Case const& c : cases) {
        std::ofstream(_temp / "ftp/presets/Preset_5.preset", std::ios::binary) << c.onUnit;
        UnitFileJudgement judge(nullptr, _peer->host(), _peer->port());
        UnitFileJudgement::Sent what;
        what.bytes = reinterpret_cast<unsigned char const*>(sent.data());
        what.size = sent.size();
        UnitFileJudgement::Compared const compared =
            judge.compare("presets/", "Preset_5.preset", what, deadline);
        EXPECT_EQ(compared.bytes, c.bytes) << c.what;
    }
    std::ofstream(_temp / "ftp/presets/Preset_1.preset") << "12345";
    UnitFileJudgement judge(nullptr, _peer->host(), _peer->port());
    UnitFileJudgement::Said const shown = judge.listed("presets/", "Preset_1.preset", deadline);
    EXPECT_EQ(shown.holds, UnitFileJudgement::Holds::Yes);
    EXPECT_EQ(shown.size, 5) << "read from a line without its group column";
    EXPECT_EQ(judge.listed("presets/", "Preset_9.preset", deadline).holds, UnitFileJudgement::Holds::No)
        << "a name list giving \"./NAME\" speaks for a plain name";
}

}  // namespace
