// The unit's side of the transfers against a plain FTP server (log in, change folder, list, RETR,
// STOR, DELE and nothing more) and a capable one: where an upload lands, how a size is read, what a
// cut upload leaves, what a unit that never answers QUIT costs, and the removal of what an earlier
// run left on the unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/peers/FtpPeer.h"
#include "tests/transfer/UnitPeerLog.h"
#include "transfer/CurlHandle.h"
#include "transfer/CurlTransfer.h"
#include "transfer/TransferLimits.h"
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

class UnitPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "rz4unitpeer.XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        _temp = pattern;
        fs::create_directories(_temp / "records");
        UnitUploadRecords::setFolder((_temp / "records").string());
    }
    void TearDown() override {
        _peer.reset();
        UnitUploadRecords::setFolder("");
        std::error_code ec;
        fs::remove_all(_temp, ec);
    }
    /// The FTP server on `host` over a fresh root holding the folder "presets".
    void serve(std::string const& host, std::vector<std::string> options = {}) {
        _peer.reset();
        std::error_code ec;
        fs::remove_all(_temp / "ftp", ec);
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
        return std::vector<std::string>{"STOR <temporary>", "RNFR <temporary>", "RNTO " + name};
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
         {"USER rz4ftp", "RNFR presets/<temporary>", "STOR Preset_1.preset", "USER rz4ftp", "STOR updRZ4Tar",
          "USER rz4ftp", "STOR a.zmt", "STOR b.zmt"}},
    };
    for (Case const& c : cases) {
        serve(c.host, c.options);
        std::ofstream(_temp / "ftp/presets/Preset_1.preset") << "the slot before";
        std::string const preset(70000, 'p');
        auto own = unitTransfer(nullptr, "presets/Preset_1.preset");
        own->send(preset.data(), preset.size());
        EXPECT_EQ(own->perform(), Outcome::Done) << c.name << ": " << own->failureText();

        std::string const image(3 * 1024 * 1024 + 17, 'i');
        fs::path const local = _temp / "image";
        std::ofstream(local, std::ios::binary) << image;
        FILE* file = std::fopen(local.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        auto fromFile = unitTransfer(nullptr, "presets/updRZ4Tar");
        fromFile->sendFile(file, static_cast<long long>(image.size()));
        EXPECT_EQ(fromFile->perform(), Outcome::Done) << c.name << ": " << fromFile->failureText();
        std::fclose(file);

        CurlHandle lent = CurlHandle::make();
        for (std::string name : {"a.zmt", "b.zmt"}) {
            auto onLent = unitTransfer(lent.get(), "presets/" + name);
            onLent->send(name.data(), name.size());
            EXPECT_EQ(onLent->perform(), Outcome::Done) << c.name << ": " << onLent->failureText();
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
// file, so it is removed; a STOR the unit refused wrote nothing, and the unit's file stays.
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
        {"cancelled",
         "127.0.27.3",
         {"--plain"},
         Outcome::Cancelled,
         {"USER rz4ftp", "RNFR presets/<temporary>", "STOR Preset_7.preset", "USER rz4ftp",
          "DELE Preset_7.preset"},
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
        EXPECT_EQ(upload->perform(), c.outcome) << c.name << ": " << upload->failureText();
        upload.reset();
        EXPECT_EQ(fileCommands(), c.commands) << c.name;
        EXPECT_EQ(onUnit(), c.onUnit) << c.name;
    }
}

// A unit that never answers the question would not take the upload either: nothing is sent, and
// the failure says why.
TEST_F(UnitPeerTest, AnUploadToAUnitThatNeverAnswersWhetherItRenamesSendsNothing) {
    serve("127.0.27.15", {"--stall", "RNFR"});
    std::string const bytes = "a preset";
    auto upload = unitTransfer(nullptr, "presets/Preset_7.preset");
    upload->send(bytes.data(), bytes.size());
    EXPECT_NE(upload->perform(), Outcome::Done);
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
    for (Case const& c : cases) EXPECT_EQ(CurlTransfer::sizeOfReply(c.reply), c.size) << c.reply;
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
        EXPECT_EQ(size->perform(), c.outcome) << c.name << ": " << size->failureText();
        EXPECT_EQ(size->unitFileSize(), c.size) << c.name;
        EXPECT_EQ(size->unitLacksCommand(), c.lacks) << c.name;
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
// left on record for the next run.
TEST_F(UnitPeerTest, ACutUploadIsRemovedOnASessionOfItsOwnWithNothingSentIntoAReplyStillDue) {
    struct Case {
        const char* name;
        const char* host;
        std::vector<std::string> options;
        bool cancelWhenSent;  ///< cancelled once the unit has the file, else the stall limit ends it
        std::vector<std::string> commands;
        bool removed;
    };
    const std::vector<std::string> held = {"USER rz4ftp", "RNFR presets/<temporary>", "STOR <temporary>",
                                           "USER rz4ftp", "DELE <temporary>"};
    const std::vector<std::string> stalled = {"USER rz4ftp",          "RNFR presets/<temporary>",
                                              "STOR <temporary>",     "RNFR <temporary>",
                                              "RNTO Preset_7.preset", "USER rz4ftp",
                                              "DELE <temporary>"};
    const Case cases[] = {
        {"226 held", "127.0.27.7", {"--hold-final", "60"}, true, held, true},
        {"226 held, one session", "127.0.27.8", {"--hold-final", "60", "--one-session"}, true, held, true},
        {"RNTO stalled", "127.0.27.9", {"--stall", "RNTO"}, false, stalled, true},
        {"RNTO stalled, one session",
         "127.0.27.10",
         {"--stall", "RNTO", "--one-session"},
         false,
         stalled,
         true},
        {"226 held, DELE stalled",
         "127.0.27.11",
         {"--hold-final", "60", "--stall", "DELE"},
         true,
         held,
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
        Outcome const outcome = upload->perform();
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
            EXPECT_TRUE(recordsLeft().empty()) << c.name;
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
// only keeps a regression from hanging the suite.
TEST_F(UnitPeerTest, AUnitThatNeverAnswersQuitHoldsNoTransferNorTheReleaseOfItsHandle) {
    serve("127.0.27.12", {"--mute-quit"});
    std::ofstream(_temp / "ftp/presets/updRZ4Tar") << "image";
    auto run = [this] {
        std::string const bytes = "a preset";
        auto upload = unitTransfer(nullptr, "presets/Preset_2.preset", limits(600, 100));
        upload->send(bytes.data(), bytes.size());
        Outcome const uploaded = upload->perform();
        upload.reset();
        auto size = unitTransfer(nullptr, "presets/updRZ4Tar", limits(600, 100));
        size->askSizeOnly();
        Outcome const sized = size->perform();
        size.reset();
        CurlHandle lent = CurlHandle::make();
        std::string listing;
        auto list = unitTransfer(lent.get(), "presets/", limits(600, 100));
        list->listNamesOnly();
        list->receiveListingInto(listing);
        Outcome const listed = list->perform();
        list.reset();
        lent.reset();
        return uploaded == Outcome::Done && sized == Outcome::Done && listed == Outcome::Done;
    };
    auto finished = std::async(std::launch::async, run);
    ASSERT_EQ(finished.wait_for(std::chrono::seconds(50)), std::future_status::ready)
        << "a QUIT reply was waited for";
    EXPECT_TRUE(finished.get());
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
    UnitUploadRecords::begin(_peer->host(), static_cast<long>(_peer->port()), "presets/", dead).reset();
    auto inFlight =
        UnitUploadRecords::begin(_peer->host(), static_cast<long>(_peer->port()), "presets/", live);
    ASSERT_NE(inFlight, nullptr);
    // Another unit's record is not this one's business.
    UnitUploadRecords::begin("127.0.27.14", static_cast<long>(_peer->port()), "presets/", unrecorded).reset();

    for (int i = 0; i < 2; ++i) {
        std::string listing;
        auto list = unitTransfer(nullptr, "presets/");
        list->listNamesOnly();
        list->receiveListingInto(listing);
        EXPECT_EQ(list->perform(), Outcome::Done) << list->failureText();
    }
    std::vector<std::string> const commands = _peer->commands();
    std::vector<std::string> const deletes = {"DELE presets/" + dead};
    std::vector<std::string> sent;
    std::copy_if(commands.begin(), commands.end(), std::back_inserter(sent),
                 [](std::string const& line) { return line.rfind("DELE", 0) == 0 || line == "NLST"; });
    EXPECT_EQ(sent, (std::vector<std::string>{"DELE presets/" + dead, "NLST", "NLST"}))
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
