// What is deleted from the unit, and what is left alone: a cut upload's removal asks what the unit
// holds under the target's own name before any delete, and a start's removal of what earlier runs
// left decides each record on what the unit said about that very file. Against the FTP stand-in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/FtpPeer.h"
#include "tests/transfer/UnitPeerLog.h"
#include "transfer/CurlHandle.h"
#include "transfer/CurlTransfer.h"
#include "transfer/TransferLimits.h"
#include "transfer/UnitAbilities.h"
#include "transfer/UnitCleanup.h"
#include "transfer/UnitFileJudgement.h"
#include "transfer/UnitFtp.h"
#include "transfer/UnitNotices.h"
#include "transfer/UnitReplies.h"
#include "transfer/UnitUpload.h"
#include "transfer/UnitUploadRecords.h"

namespace fs = std::filesystem;

namespace unitcleanuptest {

using Removal = UnitCleanup::Removal;

std::string readFile(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class UnitCleanupTest : public ::testing::Test {
protected:
    void SetUp() override {
        _temp = unitpeer::scratchWithRecords("rz4unitcleanup");
        UnitNotices::take();
    }
    void TearDown() override {
        _peer.reset();
        TransferLimits::setOverride(TransferLimits());
        UnitNotices::take();
        unitpeer::dropScratch(_temp);
    }
    /// The FTP server on `host` over a fresh root holding the folder "presets", with no records.
    void serve(std::string const& host, std::vector<std::string> options = {}) {
        _peer.reset();
        std::error_code ec;
        fs::remove_all(_temp / "ftp", ec);
        for (auto const& entry : fs::directory_iterator(_temp / "records")) fs::remove(entry.path(), ec);
        UnitAbilities::forgetAllForTests();
        fs::create_directories(_temp / "ftp/presets");
        std::ofstream(_temp / "ftp/presets/Preset_1.preset") << "another slot";
        options.insert(options.begin(), {"--mkdir", "presets"});
        _peer = std::make_unique<rz4test::FtpPeer>(host, (_temp / "ftp").string(), options);
    }
    fs::path onUnit(std::string const& path) const { return _temp / "ftp" / path; }
    size_t recordsLeft() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(_temp / "records"), {}));
    }
    size_t heard(std::string const& command) const {
        std::vector<std::string> const log = _peer->commands();
        return static_cast<size_t>(std::count(log.begin(), log.end(), command));
    }
    /// The record of an upload of `sent` under the target's own name, as a cut left it.
    std::unique_ptr<UnitUploadRecords::Record> ownNameRecord(std::string const& name, std::string const& sent) {
        auto record = UnitUploadRecords::begin(
            _peer->host(), _peer->port(), "presets/", name, static_cast<long long>(sent.size()),
            UnitUploadRecords::proofOfBytes(reinterpret_cast<unsigned char const*>(sent.data()), sent.size()));
        // A record of bytes is written by the records' worker: on disk once it is done.
        UnitUploadRecords::flush();
        return record;
    }
    /// A start: a process that knows nothing of the unit yet makes its first transfer to it.
    void start() {
        UnitAbilities::forgetAllForTests();
        std::string listing;
        auto list = CurlTransfer::unit(nullptr, _peer->host(), _peer->port(), "presets/", TransferLimits::listing());
        list->listNamesOnly();
        list->receiveListingInto(listing);
        EXPECT_EQ(UnitUpload(*list).perform(), CurlTransfer::Outcome::Done) << list->failureText();
    }

    fs::path _temp;
    std::unique_ptr<rz4test::FtpPeer> _peer;
};

// Right after a cut, under the target's own name, the unit is asked what it holds there before
// anything is deleted: every byte sent is the upload whole; only the start of what was sent is a
// cut of ours and goes; the earlier file a server kept, another length, an emptied file, one the
// unit will not send back, anything without the bytes sent to compare, and anything longer than
// what went out on the data connection are spared, and the screen is told what the unit kept. A
// file the unit neither lists nor serves stays undecided, on record; else the record is settled.
TEST_F(UnitCleanupTest, ACutUnderItsOwnNameIsDeletedOnlyWhereTheUnitHoldsTheStartOfWhatWasSent) {
    std::string const sent = unitpeer::noise(1000, 31);
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string onUnit;
        bool proof;
        Removal removal;
        std::string said;        ///< the start of sparedSaid()
        long long wentOut = -1;  ///< the bytes that went out on the data connection (-1: all)
    };
    const Case cases[] = {
        {"every byte sent (a lost 226)", {}, sent, true, Removal::Whole, ""},
        {"the start of what was sent", {}, sent.substr(0, 400), true, Removal::Gone, ""},
        {"the earlier file, kept by the server",
         {},
         std::string(52, 'e'),
         true,
         Removal::Spared,
         "the unit kept its earlier Preset_5.preset (52 bytes)"},
        {"another length",
         {},
         unitpeer::noise(700, 32),
         true,
         Removal::Spared,
         "the unit kept its earlier Preset_5.preset (700 bytes)"},
        {"an emptied file", {}, "", true, Removal::Spared, "the unit kept Preset_5.preset empty (0 bytes)"},
        {"a file the unit will not send back",
         {"--refuse-file", "Preset_5.preset"},
         sent.substr(0, 400),
         true,
         Removal::Spared,
         "the unit kept Preset_5.preset (400 bytes), which cannot be compared"},
        {"nothing kept to compare it with",
         {},
         sent.substr(0, 400),
         false,
         Removal::Spared,
         "the unit kept Preset_5.preset (400 bytes), which cannot be compared"},
        // Another program's file that starts as ours does, longer than what went out of ours.
        {"the start of what was sent, more than went out",
         {},
         sent.substr(0, 400),
         true,
         Removal::Spared,
         "the unit kept its earlier Preset_5.preset (400 bytes)",
         399},
        {"the start of what was sent, when nothing went out",
         {},
         sent.substr(0, 40),
         true,
         Removal::Spared,
         "the unit kept its earlier Preset_5.preset (40 bytes)",
         0},
        {"as much as went out", {}, sent.substr(0, 400), true, Removal::Gone, "", 400},
        // Neither its size, a listing nor its bytes: nothing decides it now, and its record stays.
        {"neither listed nor served",
         {"--refuse-file", "Preset_5.preset", "--refuse-command", "NLST", "--no-list"},
         sent.substr(0, 400),
         true,
         Removal::Kept,
         ""},
    };
    for (Case const& c : cases) {
        serve("127.0.73.1", c.options);
        std::ofstream(onUnit("presets/Preset_5.preset"), std::ios::binary) << c.onUnit;
        std::unique_ptr<UnitUploadRecords::Record> record;
        if (c.proof) record = ownNameRecord("Preset_5.preset", sent);
        UnitFileJudgement::Sent what;
        what.bytes = reinterpret_cast<unsigned char const*>(sent.data());
        what.size = sent.size();
        CurlHandle handle = CurlHandle::make();
        UnitCleanup cleanup(handle.get(), _peer->host(), _peer->port(), {});
        Removal const removal = cleanup.removeCut("presets/", "Preset_5.preset",
                                                  UnitCleanup::Clock::now() + std::chrono::seconds(5), true,
                                                  record.get(), c.proof ? &what : nullptr, c.wentOut);
        record.reset();
        handle.reset();
        EXPECT_EQ(removal, c.removal) << c.what;
        EXPECT_EQ(cleanup.sparedSaid().rfind(c.said, 0), 0u) << c.what << ": " << cleanup.sparedSaid();
        EXPECT_EQ(c.said.empty(), cleanup.sparedSaid().empty()) << c.what << ": " << cleanup.sparedSaid();
        EXPECT_EQ(heard("DELE Preset_5.preset"), c.removal == Removal::Gone ? 1u : 0u) << c.what;
        if (c.removal == Removal::Gone) {
            EXPECT_FALSE(fs::exists(onUnit("presets/Preset_5.preset"))) << c.what;
        } else {
            EXPECT_EQ(readFile(onUnit("presets/Preset_5.preset")), c.onUnit) << c.what << ": left as it was";
        }
        EXPECT_EQ(recordsLeft(), c.removal == Removal::Kept ? 1u : 0u) << c.what;
    }
}

// A unit that takes uploads under the target's own name holds every byte of a preset whose 226 was
// lost with the connection: asked before any delete, it shows the upload whole, which is done.
TEST_F(UnitCleanupTest, AnUploadWhoseFinalReplyWasLostIsDoneWhereTheUnitHoldsItWhole) {
    serve("127.0.73.6", {"--plain", "--drop-at", "STOR"});
    std::string const sent = unitpeer::noise(30000, 36);
    auto upload = CurlTransfer::unit(nullptr, _peer->host(), _peer->port(), "presets/Preset_5.preset",
                                     TransferLimits::preset());
    upload->send(sent.data(), sent.size());
    EXPECT_EQ(UnitUpload(*upload).perform(), CurlTransfer::Outcome::Done) << upload->failureText();
    upload.reset();
    EXPECT_EQ(heard("DELE Preset_5.preset"), 0u);
    EXPECT_EQ(readFile(onUnit("presets/Preset_5.preset")), sent);
    EXPECT_EQ(recordsLeft(), 0u);
}

// Another client sends the same bytes slowly to a slot of which this copy holds a record: the file
// grows between two asks, so it is someone's upload in progress. Neither the removal after a cut
// nor the next start's sweep deletes it, and the other upload lands whole.
TEST_F(UnitCleanupTest, AnotherClientsUploadInProgressIsNeverDeleted) {
    serve("127.0.73.2", {"--slow-store", "25000"});
    std::string const sent = unitpeer::noise(100000, 33);
    ownNameRecord("Preset_5.preset", sent).reset();
    // The other client goes under the target's own name, its start's removal behind it.
    UnitAbilities::markSwept(_peer->host(), _peer->port());
    UnitAbilities::learnUploads(_peer->host(), _peer->port(), UnitAbilities::Uploads::OwnName);
    std::optional<CurlTransfer::Outcome> other;
    std::string otherFailure;
    std::thread otherClient([&] {
        TransferLimits limits = TransferLimits::preset();
        limits.deadlineSeconds = 30;
        auto upload = CurlTransfer::unit(nullptr, _peer->host(), _peer->port(), "presets/Preset_5.preset", limits);
        upload->send(sent.data(), sent.size());
        other = UnitUpload(*upload).perform();
        otherFailure = upload->failureText();
    });
    fs::path const slot = onUnit("presets/Preset_5.preset");
    EXPECT_TRUE(rz4test::waitUntilPeerListens([&] {
        std::error_code ec;
        return fs::file_size(slot, ec) >= 5000 && !ec;
    }));

    CurlHandle handle = CurlHandle::make();
    UnitCleanup cleanup(handle.get(), _peer->host(), _peer->port(), {});
    UnitFileJudgement::Sent what;
    what.bytes = reinterpret_cast<unsigned char const*>(sent.data());
    what.size = sent.size();
    EXPECT_EQ(cleanup.removeCut("presets/", "Preset_5.preset", UnitCleanup::Clock::now() + std::chrono::seconds(5),
                                true, nullptr, &what),
              Removal::Spared);
    EXPECT_NE(cleanup.sparedSaid().find("another upload to it is under way"), std::string::npos)
        << cleanup.sparedSaid();
    handle.reset();

    start();
    EXPECT_EQ(recordsLeft(), 1u) << "only the other client's own record, locked while it uploads";
    otherClient.join();
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(*other, CurlTransfer::Outcome::Done) << otherFailure;
    EXPECT_EQ(heard("DELE Preset_5.preset"), 0u);
    EXPECT_EQ(readFile(slot), sent);
    EXPECT_EQ(recordsLeft(), 0u);
}

// A start decides each record on what the unit said of that very file, in its own terms: SIZE is
// trusted once it answered for a regular file (never a folder), a listing that shows the file
// outweighs a refused SIZE, a folder the unit no longer has holds nothing, a 2xx delete with no
// answer about the file removed it, a delete refused as busy is said so, a file the unit will not
// send back is said and spared, and a record nothing decides is dropped and said by the second
// start; a comparison the start's own bound cut decides nothing, and is asked again.
TEST_F(UnitCleanupTest, AStartDecidesEachRecordOnWhatTheUnitSaidOfThatFile) {
    std::string const sent = unitpeer::noise(1000, 34);
    struct Case {
        const char* what;
        std::vector<std::string> options;
        bool temporary;      ///< else a name of the target's own, the start of `sent` on the unit
        std::string folder;  ///< the record's folder on the unit
        bool onUnit;         ///< the file is on the unit
        int starts;
        bool fileAfter;
        size_t recordsAfter;
        const char* notice;       ///< the notice's text, "" for none
        std::string noticeCause;  ///< the start of its cause
    };
    std::string const tmp = "<temporary>";
    const Case cases[] = {
        {"a temporary already gone, the root listing a folder first", {"--hide-dot-names"}, true, "", false, 1,
         false, 0, "", ""},
        {"SIZE refused for the name, which the listing shows", {"--size-refused-prefix", ".rz4-upload-"}, true,
         "presets/", true, 1, false, 0, "", ""},
        {"a folder the unit no longer has", {}, true, "gone/", false, 1, false, 0, "", ""},
        {"a 2xx delete and no answer about the file", {"--plain", "--hide-dot-names"}, true, "presets/", true, 1,
         false, 0, "", ""},
        {"a delete refused as busy", {"--dele-reply", "450"}, true, "presets/", true, 2, true, 0,
         UnitNotices::kNotDeletedText, "the unit refused to delete presets/" + tmp + ", busy: 450 Could not delete file."},
        {"a file the unit will not send back", {"--refuse-file", "Preset_5.preset"}, false, "presets/", true, 1,
         true, 0, UnitNotices::kUndecidedText,
         "the unit keeps presets/Preset_5.preset (400 bytes), which may be a cut upload: the unit refused: 550"},
        {"a reading that never ends whole", {"--retr-426"}, false, "presets/", true, 2, true, 0,
         UnitNotices::kUndecidedText, "the unit never said whether presets/Preset_5.preset of ours"},
    };
    for (Case const& c : cases) {
        serve("127.0.73.3", c.options);
        fs::create_directories(_temp / "ftp/AmplifierData");
        fs::create_directories(_temp / "ftp/SpeakerTunings");
        std::ofstream(onUnit("updRZ4Tar")) << "an image";
        std::string const name = c.temporary ? UnitUploadRecords::newTemporaryName() : "Preset_5.preset";
        if (c.onUnit) std::ofstream(onUnit(c.folder + name), std::ios::binary) << sent.substr(0, 400);
        if (c.temporary) {
            ASSERT_NE(UnitUploadRecords::begin(_peer->host(), _peer->port(), c.folder, name, -1), nullptr) << c.what;
        } else {
            ASSERT_NE(ownNameRecord(name, sent), nullptr) << c.what;
        }
        for (int i = 0; i < c.starts; ++i) {
            EXPECT_EQ(recordsLeft(), 1u) << c.what << ": before start " << i + 1;
            start();
        }
        EXPECT_EQ(fs::exists(onUnit(c.folder + name)), c.fileAfter) << c.what;
        EXPECT_EQ(recordsLeft(), c.recordsAfter) << c.what;
        std::vector<UnitNotices::Notice> const told = UnitNotices::take();
        if (std::string(c.notice).empty()) {
            EXPECT_TRUE(told.empty()) << c.what << ": " << (told.empty() ? "" : told[0].cause);
        } else {
            ASSERT_EQ(told.size(), 1u) << c.what;
            EXPECT_EQ(told[0].text, c.notice) << c.what;
            std::string cause = told[0].cause;
            if (size_t const at = cause.find(name); at != std::string::npos && c.temporary)
                cause.replace(at, name.size(), tmp);
            EXPECT_EQ(cause.rfind(c.noticeCause, 0), 0u) << c.what << ": " << cause;
        }
        if (c.folder == "gone/") EXPECT_EQ(heard("CWD gone"), 1u) << c.what << ": one refusal says it";
    }
}

// A comparison the start's own bound cut short decides nothing: the record is not counted as
// undecided, so no number of such starts drops it.
TEST_F(UnitCleanupTest, AComparisonTheStartsBoundCutLeavesTheRecordForTheNextStart) {
    serve("127.0.73.4", {"--retr-hang"});
    TransferLimits shorter;
    shorter.deadlineSeconds = 1;
    TransferLimits::setOverride(shorter);
    std::string const sent = unitpeer::noise(1000, 35);
    std::ofstream(onUnit("presets/Preset_5.preset"), std::ios::binary) << sent.substr(0, 400);
    ownNameRecord("Preset_5.preset", sent).reset();
    for (int i = 0; i < UnitCleanup::kUndecidedStarts; ++i) start();
    EXPECT_EQ(recordsLeft(), 1u);
    EXPECT_TRUE(UnitNotices::take().empty());
    EXPECT_TRUE(fs::exists(onUnit("presets/Preset_5.preset")));
}

// A unit that allows one session per host answers the removal's new session "530 Sorry, the
// maximum number of clients..." while it still ends the cut upload's session: that is busy, as a
// 421 is, and the removal asks again until the unit takes it.
TEST_F(UnitCleanupTest, ARemovalTurnedAwayWithA530OfTooManyClientsAsksAgain) {
    serve("127.0.73.5", {"--second-session-530", "--slow-end", "3"});
    std::string const bytes(8 * 1024 * 1024, 'p');
    auto upload = CurlTransfer::unit(nullptr, _peer->host(), _peer->port(), "presets/Preset_7.preset",
                                     TransferLimits::dataFile());
    upload->send(bytes.data(), bytes.size());
    upload->onProgress([](long long done, long long) { return done < 256 * 1024; });
    EXPECT_EQ(UnitUpload(*upload).perform(), CurlTransfer::Outcome::Cancelled) << upload->failureText();
    upload.reset();
    EXPECT_GE(heard("USER rz4ftp"), 3u) << "turned away at least once, then taken";
    EXPECT_EQ(unitpeer::namesIn(_temp / "ftp/presets"), std::vector<std::string>{"Preset_1.preset"});
    EXPECT_EQ(recordsLeft(), 0u);
}

// --- A start's deletes of one folder, each read by its own reply ---

// Two leftovers of one folder are deleted in one session; each delete is said and settled by its
// own reply, whichever the unit refused as busy and whichever for good.
TEST_F(UnitCleanupTest, EachDeleteOfAStartIsReadByItsOwnReply) {
    for (bool busyFirst : {true, false}) {
        std::string const busy = UnitUploadRecords::newTemporaryName();
        std::string const denied = UnitUploadRecords::newTemporaryName();
        serve("127.0.73.6", {"--dele-answer", busy + "=550 File busy.", "--dele-answer",
                             denied + "=550 Permission denied."});
        for (std::string const& name :
             busyFirst ? std::vector<std::string>{busy, denied} : std::vector<std::string>{denied, busy}) {
            std::ofstream(onUnit("presets/" + name)) << "part";
            ASSERT_NE(UnitUploadRecords::begin(_peer->host(), _peer->port(), "presets/", name, -1), nullptr);
        }
        start();
        EXPECT_TRUE(fs::exists(onUnit("presets/" + busy)));
        EXPECT_TRUE(fs::exists(onUnit("presets/" + denied)));
        // The refusal for good is said, its record dropped; the busy one waits for the next start.
        std::vector<UnitNotices::Notice> const told = UnitNotices::take();
        ASSERT_EQ(told.size(), 1u) << busyFirst;
        EXPECT_EQ(told[0].text, UnitNotices::kNotDeletedText);
        EXPECT_EQ(told[0].cause, "the unit will not delete presets/" + denied + ": 550 Permission denied.");
        ASSERT_EQ(recordsLeft(), 1u) << busyFirst;
        auto const left = UnitUploadRecords::leftovers(_peer->host(), _peer->port());
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0]->name(), busy);
        EXPECT_EQ(left[0]->starts(), 1);
    }
}

// A record that does not read whole is said, and the file it still names is asked about as a
// record with no proof would be: a temporary name of ours goes, a name of the target's own stays.
TEST_F(UnitCleanupTest, ADamagedRecordIsSaidAndTheFileItNamesAskedAbout) {
    std::string const sent = unitpeer::noise(1000, 36);
    struct Case {
        const char* what;
        bool temporary;
        std::string (*damage)(std::string);
        bool fileAfter;
    };
    const Case cases[] = {
        {"a count of starts past its bound", true,
         [](std::string text) { return text.replace(text.find("starts=0"), 8, "starts=5000"); }, false},
        {"fields past the bound of a record's fields", true,
         [](std::string text) { return text.replace(text.find("\nsource="), 0, std::string(5000, ' ')); },
         false},
        {"fewer bytes held than it says", false,
         [](std::string text) { return text.substr(0, text.size() - 10); }, true},
    };
    for (Case const& c : cases) {
        serve("127.0.73.7");
        std::string const name = c.temporary ? UnitUploadRecords::newTemporaryName() : "Preset_5.preset";
        std::ofstream(onUnit("presets/" + name), std::ios::binary) << sent.substr(0, 400);
        if (c.temporary) {
            ASSERT_NE(UnitUploadRecords::begin(_peer->host(), _peer->port(), "presets/", name, -1), nullptr);
        } else {
            ASSERT_NE(ownNameRecord(name, sent), nullptr);
        }
        ASSERT_EQ(recordsLeft(), 1u);
        fs::path const record = fs::directory_iterator(_temp / "records")->path();
        std::string const damaged = c.damage(readFile(record));
        std::ofstream(record, std::ios::binary | std::ios::trunc) << damaged;
        start();
        EXPECT_EQ(fs::exists(onUnit("presets/" + name)), c.fileAfter) << c.what;
        std::vector<UnitNotices::Notice> const told = UnitNotices::take();
        ASSERT_GE(told.size(), 1u) << c.what;
        EXPECT_EQ(told[0].text, UnitNotices::kUndecidedText) << c.what;
        EXPECT_EQ(told[0].cause, "a record of the upload to presets/" + name +
                                     " could not be read: the unit may keep it cut")
            << c.what;
        EXPECT_EQ(heard("DELE " + name), c.temporary ? 1u : 0u) << c.what;
    }
}

// --- A later start reads a file's time against its upload's ---

/// Sets the time the unit's clock gives `path` (the stand-in's clock is this machine's).
void writtenAt(fs::path const& path, std::time_t when) {
    struct timespec const times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// An earlier run's record, kept fresh with the unit's time while its upload ran, and the start of
// what it sent under the slot's name: its own cut where the unit wrote the file while the upload
// ran; another program's upload of the same start where the unit wrote it later. Only a file the
// unit's MDTM places within the upload goes; one written later is spared; where the unit gives only
// a listing's minute, or no time at all, nothing is deleted and the file is said.
TEST_F(UnitCleanupTest, ALaterStartDeletesOnlyAFileTheUnitWroteWhileOurUploadRan) {
    std::string const sent = unitpeer::noise(1000, 37);
    std::vector<std::string> const mdtm;
    std::vector<std::string> const listing{"--no-mdtm"};
    std::vector<std::string> const neither{"--no-mdtm", "--list-names-only"};
    struct Case {
        const char* what;
        std::vector<std::string> options;
        long long writtenLater;  ///< seconds after the upload's last time that the unit wrote the file
        bool fileAfter;
        bool said;
    };
    const Case cases[] = {
        {"our cut, by MDTM", mdtm, 0, false, false},
        {"another program's upload, by MDTM", mdtm, 120, true, false},
        {"our cut, by a listing's minute", listing, 0, true, true},
        {"another program's upload, by a listing's minute", listing, 180, true, false},
        {"our cut, no time", neither, 0, true, true},
        {"another program's upload, no time", neither, 180, true, true},
    };
    for (Case const& c : cases) {
        serve("127.0.73.8", c.options);
        std::time_t const ran = std::time(nullptr);
        fs::path const slot = onUnit("presets/Preset_5.preset");
        std::ofstream(slot, std::ios::binary) << sent.substr(0, 36);
        writtenAt(slot, ran + static_cast<std::time_t>(c.writtenLater));
        {
            auto record = ownNameRecord("Preset_5.preset", sent);
            ASSERT_NE(record, nullptr) << c.what;
            record->timeKeeper()(static_cast<long long>(ran));
            UnitUploadRecords::flush();
        }
        start();
        EXPECT_EQ(fs::exists(slot), c.fileAfter) << c.what;
        if (c.fileAfter) EXPECT_EQ(readFile(slot), sent.substr(0, 36)) << c.what;
        std::vector<UnitNotices::Notice> const told = UnitNotices::take();
        if (c.said) {
            ASSERT_EQ(told.size(), 1u) << c.what;
            EXPECT_EQ(told[0].text, UnitNotices::kUndecidedText);
            EXPECT_EQ(
                told[0].cause,
                "the unit cannot say whether it wrote presets/Preset_5.preset (36 bytes) while our upload "
                "to it ran: it may keep a cut upload");
            EXPECT_EQ(recordsLeft(), 1u) << c.what << ": kept for the next start";
        } else {
            EXPECT_TRUE(told.empty()) << c.what << ": " << told[0].cause;
            EXPECT_EQ(recordsLeft(), 0u) << c.what;
        }
    }
}

// The app is killed a second into its upload of slot 5 under the slot's own name, its record on
// disk and kept fresh with the unit's time. Another program then uploads the slot's own preset,
// which starts alike, and pauses: the next start leaves it alone. With no other program, the next
// start removes the cut.
TEST_F(UnitCleanupTest, AnotherProgramsUploadAfterAKilledOneIsNotOurs) {
    std::string const sent = unitpeer::noise(100000, 38);
    for (bool another : {true, false}) {
        serve("127.0.73.9", {"--refuse-command", "RNFR", "--refusal-code", "502", "--read-limit", "20000"});
        std::string const host = _peer->host();
        long const port = static_cast<long>(_peer->port());
        pid_t const child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TransferLimits limits = TransferLimits::preset();
            limits.deadlineSeconds = 60;
            auto upload = CurlTransfer::unit(nullptr, host, port, "presets/Preset_5.preset", limits);
            upload->send(sent.data(), sent.size());
            UnitUpload(*upload).perform();
            ::_exit(0);
        }
        // Killed once the watch of the upload gave the record the unit's time.
        bool const fresh = rz4test::waitUntilPeerListens([&] {
            if (recordsLeft() != 1) return false;
            std::string const text = readFile(fs::directory_iterator(_temp / "records")->path());
            size_t const at = text.find("\nunittime=");
            return at != std::string::npos && text.compare(at + 10, 2, "-1") != 0;
        });
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(fresh) << "the upload's record was never kept fresh";
        fs::path const slot = onUnit("presets/Preset_5.preset");
        ASSERT_TRUE(rz4test::waitUntilPeerListens([&] { return heard("QUIT") > 0 || fs::exists(slot); }));
        if (another) {
            // Written a while later (the stand-in's clock is this machine's, set ahead for it).
            std::ofstream(slot, std::ios::binary | std::ios::trunc) << sent.substr(0, 36);
            writtenAt(slot, std::time(nullptr) + 60);
        }
        start();
        EXPECT_EQ(fs::exists(slot), another) << another;
        if (another) EXPECT_EQ(readFile(slot), sent.substr(0, 36));
        EXPECT_EQ(recordsLeft(), 0u) << another;
        EXPECT_TRUE(UnitNotices::take().empty()) << another;
    }
}

// The unit's times as its replies and listings give them, read as UTC; a listing's date without a
// year is read in the year nearest the time it is read against.
TEST(UnitTimesTest, AFilesTimeIsReadFromMdtmAndFromAListingsDate) {
    long long const dec16 = 1797395700;  // 2026-12-16 04:35:00 UTC
    struct Mdtm {
        const char* reply;
        long long seconds;
    };
    const Mdtm replies[] = {
        {"213 20261216043500", dec16},      {"213 20261216043500.123", dec16}, {"213 19700101000000", 0},
        {"213 20240229120000", 1709208000}, {"213 20230229120000", -1},        {"213 2026121604350", -1},
        {"550 No such file.", -1},          {"213 20261216043500.", -1},       {"213 2026121604350x", -1},
    };
    for (Mdtm const& c : replies) EXPECT_EQ(unitftp::timeOfMdtmReply(c.reply), c.seconds) << c.reply;

    struct Dated {
        const char* date;
        long long near;
        bool reads;
        long long seconds;
        long long span;
    };
    const Dated dates[] = {
        {"Dec 16 04:35", dec16, true, dec16, 60},
        // Read in the year nearest: a January date read in December is next year's.
        {"Jan 01 00:00", dec16, true, 1798761600, 60},
        {"Dec 16 2026", dec16, true, dec16 - (4 * 3600 + 35 * 60), 86400},
        {"12-16-26 04:35AM", dec16, true, dec16, 60},
        {"12-16-26 04:35PM", dec16, true, dec16 + 12 * 3600, 60},
        {"12-16-2026 16:35", dec16, true, dec16 + 12 * 3600, 60},
        {"Foo 16 04:35", dec16, false, 0, 0},
        {"Dec 32 04:35", dec16, false, 0, 0},
        {"Dec 16 24:35", dec16, false, 0, 0},
        {"", dec16, false, 0, 0},
    };
    for (Dated const& c : dates) {
        long long seconds = 0;
        long long span = 0;
        ASSERT_EQ(unitftp::timeOfListedDate(c.date, c.near, seconds, span), c.reads) << c.date;
        if (!c.reads) continue;
        EXPECT_EQ(seconds, c.seconds) << c.date;
        EXPECT_EQ(span, c.span) << c.date;
    }
    // A long listing's line gives its date.
    unitftp::ReadListing const read =
        unitftp::readListing("-rw-r--r--    1 ftp      ftp            36 Dec 16 04:35 Preset_5.preset\r\n",
                             unitftp::Form::LongListing);
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(read.entries[0].date, "Dec 16 04:35");
}

// Listings say a file is absent only where they name something: a name list of blank lines proves
// nothing, as an empty one does not; a listing that showed the name before a delete speaks for it
// after; a folder the unit refused to enter holds nothing.
TEST(UnitListingJudgementTest, OnlyAListingThatNamesSomethingSpeaksForAName) {
    using Holds = UnitFileJudgement::Holds;
    using View = UnitFileJudgement::FolderView;
    auto view = [](std::vector<UnitFileJudgement::Listing> listings) {
        View v;
        v.listings = std::move(listings);
        v.answered = true;
        return v;
    };
    std::string const line1 = "-rw-r--r-- 1 ftp ftp 12 Jan 01 00:00 Preset_1.preset\r\n";
    std::string const line7 = "-rw-r--r-- 1 ftp ftp 400 Jan 01 00:00 Preset_7.preset\r\n";
    View const blank = view({{"NLST", true, "\r\n"}, {"LIST -a", true, "\r\n"}});
    View const empty = view({{"NLST", true, ""}});
    View const names = view({{"NLST", true, "Preset_1.preset\r\n"}});
    View const longOnly = view({{"NLST", false, ""}, {"LIST -a", true, line1}});
    View const longBefore = view({{"NLST", false, ""}, {"LIST -a", true, line1 + line7}});
    View gone = view({{"NLST", false, ""}});
    gone.folderGone = true;
    struct Case {
        const char* what;
        View const* now;
        View const* before;
        Holds holds;
    };
    const Case cases[] = {
        {"blank lines", &blank, nullptr, Holds::Unknown},
        {"empty", &empty, nullptr, Holds::Unknown},
        {"a name list without the name", &names, nullptr, Holds::No},
        {"a long listing alone", &longOnly, nullptr, Holds::Unknown},
        {"a long listing that showed the name before the delete", &longOnly, &longBefore, Holds::No},
        {"the folder gone", &gone, nullptr, Holds::No},
    };
    for (Case const& c : cases)
        EXPECT_EQ(UnitFileJudgement::judgeListings(*c.now, c.before, "Preset_7.preset", 0).holds, c.holds) << c.what;
    EXPECT_EQ(UnitFileJudgement::judgeListings(longBefore, nullptr, "Preset_7.preset", 0).holds, Holds::Yes);
}

// What turns a session away is the unit's business with another session, not a refused login.
TEST(UnitListingJudgementTest, OnlyA421OrA530OfTooManyClientsTurnsASessionAway) {
    EXPECT_TRUE(unitreplies::turnsSessionAway(421, "421 Too many connections (1) from this IP"));
    EXPECT_TRUE(unitreplies::turnsSessionAway(
        530, "530 Sorry, the maximum number of clients (1) from your host are already connected."));
    EXPECT_FALSE(unitreplies::turnsSessionAway(530, "530 Login incorrect."));
    EXPECT_FALSE(unitreplies::turnsSessionAway(550, "550 Too many files."));
}

// A question that has the whole bound of a unit command says that bound, not what was left of it
// a moment later.
TEST(UnitListingJudgementTest, AQuestionsBoundIsSaidInTenthsOfASecond) {
    auto const bound = TransferLimits::listing().deadlineSeconds;
    auto const deadline = UnitFileJudgement::Clock::now() +
                          std::chrono::duration_cast<UnitFileJudgement::Clock::duration>(
                              std::chrono::duration<double>(bound));
    EXPECT_EQ(UnitFileJudgement::limitsUntil(deadline).deadlineSeconds, bound);
}

}  // namespace unitcleanuptest
