// An upload's outcome is what the unit did with it: the unit's own reason when it cut the data (a
// full disk, a quota), a refusal that concerns this file or this moment never taken for one of the
// temporary name or the rename, and a rename whose answer was lost judged on what the unit holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/peers/FtpPeer.h"
#include "tests/transfer/UnitPeerLog.h"
#include "transfer/CurlHandle.h"
#include "transfer/CurlTransfer.h"
#include "transfer/TransferLimits.h"
#include "transfer/UnitAbilities.h"
#include "transfer/UnitFileJudgement.h"
#include "transfer/UnitNotices.h"
#include "transfer/UnitReplies.h"
#include "transfer/UnitUpload.h"
#include "transfer/UnitUploadRecords.h"

namespace fs = std::filesystem;

namespace {

using Outcome = CurlTransfer::Outcome;

std::string unitFileBytes(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// A file's bytes that differ from place to place, so a shifted or repeated part shows.
std::string patterned(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
    return bytes;
}

class UnitOutcomeTest : public ::testing::Test {
protected:
    void SetUp() override { _temp = unitpeer::scratchWithRecords("rz4unitoutcome"); }
    void TearDown() override {
        _peer.reset();
        unitpeer::dropScratch(_temp);
    }
    /// The FTP server on `host` over a fresh root whose "presets" folder holds Preset_7.preset.
    void serve(std::string const& host, std::vector<std::string> options) {
        _peer.reset();
        std::error_code ec;
        fs::remove_all(_temp / "ftp", ec);
        UnitAbilities::forgetAllForTests();
        fs::create_directories(_temp / "ftp/presets");
        std::ofstream(_temp / "ftp/presets/Preset_7.preset") << "the slot before";
        _peer = std::make_unique<rz4test::FtpPeer>(host, (_temp / "ftp").string(), options);
    }
    std::unique_ptr<CurlTransfer> upload(std::string const& name, CURL* handle = nullptr) {
        TransferLimits l;
        l.maxBytes = 64 * 1024 * 1024;
        l.deadlineSeconds = 30;
        l.stallSeconds = 10;
        l.connectSeconds = 5;
        return CurlTransfer::unit(handle, _peer->host(), _peer->port(), "presets/" + name, l);
    }
    std::vector<std::string> onUnit() const { return unitpeer::namesIn(_temp / "ftp/presets"); }
    std::vector<std::string> stores() const { return unitpeer::commandsOf(_peer->commands(), {"STOR"}); }
    size_t recordsLeft() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(_temp / "records"), {}));
    }

    fs::path _temp;
    std::unique_ptr<rz4test::FtpPeer> _peer;
};

// The unit fills its disk while the data still flows: it closes the data connection and says why
// on the control connection, which the transfer library leaves unread. A full disk may pass (a
// second try is worth it). The screen says the unit's reason every time, nothing is tried again under the target's own name, the cut file is removed
// and, the removal confirmed, no record stays.
TEST_F(UnitOutcomeTest, ADiskThatFillsDuringTheDataSaysTheUnitsReasonAndLeavesNothingOfOurs) {
    struct Case {
        const char* name;
        const char* host;
        std::vector<std::string> options;
        Outcome outcome;
        const char* failure;
        std::vector<std::string> onUnit;
    };
    const std::vector<std::string> slotBefore = {"Preset_7.preset"};
    const Case cases[] = {
        {"451",
         "127.0.66.1",
         {"--disk-full", "451:262144"},
         Outcome::Failed,
         "the unit refused: 451 Failure writing to local file.",
         slotBefore},
        {"552",
         "127.0.66.2",
         {"--disk-full", "552:262144"},
         Outcome::Failed,
         "the unit refused: 552 Quota exceeded.",
         slotBefore},
        {"552, session closed",
         "127.0.66.3",
         {"--disk-full", "552:262144:close"},
         Outcome::Failed,
         "the unit refused: 552 Quota exceeded.",
         slotBefore},
        // A plain unit takes it under the target's own name: the cut file is removed with it.
        {"552, plain unit",
         "127.0.66.4",
         {"--disk-full", "552:262144", "--plain"},
         Outcome::Failed,
         "the unit refused: 552 Quota exceeded.",
         {}},
    };
    std::string const bytes = patterned(4 * 1024 * 1024);
    for (Case const& c : cases) {
        for (int run = 0; run < 3; ++run) {
            serve(c.host, c.options);
            auto sent = upload("Preset_7.preset");
            sent->send(bytes.data(), bytes.size());
            EXPECT_EQ(UnitUpload(*sent).perform(), c.outcome) << c.name << ": " << sent->failureText();
            EXPECT_EQ(sent->failureText(), c.failure) << c.name;
            sent.reset();
            EXPECT_EQ(stores().size(), 1u) << c.name << ": the upload goes once";
            EXPECT_EQ(onUnit(), c.onUnit) << c.name;
            if (!c.onUnit.empty())
                EXPECT_EQ(unitFileBytes(_temp / "ftp/presets/Preset_7.preset"), "the slot before") << c.name;
            EXPECT_EQ(recordsLeft(), 0u) << c.name;
        }
    }
}

// A refusal of the STOR that speaks of this moment or of the storage (a full disk, a busy file) is
// no refusal of the temporary name: the upload fails with it, the unit's file untouched, and the
// next upload still takes the temporary name.
TEST_F(UnitOutcomeTest, AStoreRefusedForTheStorageOrABusyFileFailsWithTheUnitsReplyAndTheWayStays) {
    struct Case {
        const char* name;
        const char* host;
        const char* code;
        const char* text;
    };
    const Case cases[] = {
        {"552 before the data", "127.0.66.10", "552", "Quota exceeded."},
        {"550 busy", "127.0.66.11", "550", "File busy."},
        {"550 no space", "127.0.66.12", "550", "No space left on device."},
        {"452", "127.0.66.13", "452", "Insufficient storage space."},
    };
    for (Case const& c : cases) {
        serve(c.host, {"--refuse-command", "STOR", "--refusal-code", c.code, "--refusal", c.text});
        for (const char* name : {"Preset_7.preset", "Preset_8.preset"}) {
            std::string const preset = "a preset";
            auto sent = upload(name);
            sent->send(preset.data(), preset.size());
            EXPECT_NE(UnitUpload(*sent).perform(), Outcome::Done) << c.name;
            EXPECT_EQ(sent->failureText(), std::string("the unit refused: ") + c.code + " " + c.text)
                << c.name;
        }
        EXPECT_EQ(stores(), (std::vector<std::string>{"STOR <temporary>", "STOR <temporary>"})) << c.name;
        EXPECT_EQ(onUnit(), std::vector<std::string>{"Preset_7.preset"}) << c.name;
        EXPECT_EQ(unitFileBytes(_temp / "ftp/presets/Preset_7.preset"), "the slot before") << c.name;
        EXPECT_EQ(recordsLeft(), 0u) << c.name;
    }
}

// The unit renamed the whole temporary over the target, then the session dropped before its
// answer: the unit holds the file, read back byte for byte, and nothing of ours is left. Bytes and
// a file (as the firmware image goes) alike.
TEST_F(UnitOutcomeTest, ARenameWhoseAnswerWasLostIsDoneWhenTheUnitHoldsExactlyWhatWasSent) {
    std::string const bytes = patterned(3 * 1024 * 1024 + 17);
    fs::path const local = _temp / "image";
    std::ofstream(local, std::ios::binary) << bytes;
    for (bool fromFile : {false, true}) {
        serve(fromFile ? "127.0.66.20" : "127.0.66.21", {"--lose-rename-answer"});
        auto sent = upload("Preset_7.preset");
        FILE* file = fromFile ? std::fopen(local.c_str(), "rb") : nullptr;
        if (fromFile) {
            ASSERT_NE(file, nullptr);
            sent->sendFile(file, static_cast<long long>(bytes.size()));
        } else {
            sent->send(bytes.data(), bytes.size());
        }
        UnitUpload way(*sent);
        EXPECT_EQ(way.perform(), Outcome::Done) << fromFile << ": " << sent->failureText();
        EXPECT_TRUE(way.unitHoldsAll()) << fromFile;
        sent.reset();
        if (file) std::fclose(file);
        EXPECT_EQ(onUnit(), std::vector<std::string>{"Preset_7.preset"}) << fromFile;
        EXPECT_TRUE(unitFileBytes(_temp / "ftp/presets/Preset_7.preset") == bytes) << fromFile;
        EXPECT_EQ(recordsLeft(), 0u) << fromFile;
        EXPECT_EQ(stores(), std::vector<std::string>{"STOR <temporary>"}) << fromFile << ": sent once";
    }
}

// A server that makes (and empties) the file before it refuses the data connection: the unit is
// asked about the name, what is ours is removed, no record stays, and the screen has the unit's
// own reply, never the transfer library's words nor a claim that the unit holds the file. An empty
// file under the target's own name cannot be told from one another program emptied: it is spared,
// and said.
TEST_F(UnitOutcomeTest, AStoreRefusedOnceTheFileWasMadeLeavesNothingOfOursAndSaysTheUnitsReply) {
    struct Case {
        const char* name;
        const char* host;
        std::vector<std::string> options;
        std::vector<std::string> onUnit;
        const char* slot;  ///< what the slot holds after
        const char* kept;  ///< what the unit is said to keep
    };
    const Case cases[] = {
        {"temporary name", "127.0.66.30", {"--refuse-data-after-create"}, {"Preset_7.preset"}, "the slot before", ""},
        {"own name", "127.0.66.31", {"--refuse-data-after-create", "--plain"}, {"Preset_7.preset"}, "",
         "the unit kept Preset_7.preset empty (0 bytes)"},
    };
    for (Case const& c : cases) {
        serve(c.host, c.options);
        std::string const preset = "a preset of ours";
        auto sent = upload("Preset_7.preset");
        sent->send(preset.data(), preset.size());
        UnitUpload way(*sent);
        EXPECT_EQ(way.perform(), Outcome::Failed) << c.name;
        EXPECT_EQ(sent->failureText(), "the unit answered 425 Security: Bad IP connecting.") << c.name;
        EXPECT_FALSE(way.unitHoldsAll()) << c.name;
        EXPECT_EQ(way.keptOnUnit(), c.kept) << c.name;
        sent.reset();
        EXPECT_EQ(onUnit(), c.onUnit) << c.name;
        EXPECT_EQ(unitFileBytes(_temp / "ftp/presets/Preset_7.preset"), c.slot) << c.name;
        EXPECT_EQ(recordsLeft(), 0u) << c.name;
        EXPECT_EQ(stores().size(), 1u) << c.name;
    }
}

// A unit that takes the connection and closes it before its greeting is said so, for a listing and
// for an upload (whose first session asks whether the unit renames), and a second try may pass.
TEST_F(UnitOutcomeTest, ASessionClosedBeforeItsGreetingIsSaidAsWhatTheUnitDid) {
    for (bool uploading : {false, true}) {
        serve(uploading ? "127.0.66.33" : "127.0.66.32", {"--close-before-greeting", "1"});
        std::string const preset = "a preset";
        auto sent = upload(uploading ? "Preset_7.preset" : "");
        if (uploading) sent->send(preset.data(), preset.size());
        EXPECT_EQ(UnitUpload(*sent).perform(), Outcome::Failed) << uploading;
        EXPECT_EQ(sent->failureText(), "the unit closed the connection before its greeting") << uploading;
        EXPECT_TRUE(CurlTransfer::worthRetrying(sent->outcome())) << uploading;
        EXPECT_EQ(UnitUpload(*sent).perform(), Outcome::Done) << uploading << ": " << sent->failureText();
    }
}

// In a batch of questions each reply is read with its own words: "550 File busy." to one SIZE is
// no absence, whatever the next reply says, on a unit whose SIZE answers for the files it holds.
TEST_F(UnitOutcomeTest, EachReplyOfABatchIsReadWithItsOwnWords) {
    serve("127.0.66.34", {"--refuse-file", "Busy.preset", "--refusal", "File busy."});
    std::ofstream(_temp / "ftp/presets/Busy.preset") << "held";
    UnitFileJudgement judge(nullptr, _peer->host(), static_cast<long>(_peer->port()));
    std::vector<UnitFileJudgement::Said> const said =
        judge.sizes("presets/", {"Preset_7.preset", "Busy.preset", "None.preset"},
                    TransferLimits::commandDeadlineFromNow());
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[0].holds, UnitFileJudgement::Holds::Yes);
    EXPECT_EQ(said[1].holds, UnitFileJudgement::Holds::Unknown) << said[1].why;
    EXPECT_EQ(said[1].why, "SIZE answered 550 File busy.");
    EXPECT_EQ(said[2].holds, UnitFileJudgement::Holds::No) << said[2].why;
}

// A folder that refuses both the rename onto the target and the delete of the whole temporary left
// beside it: the upload goes under its own name and the copy is said, and no later upload to that
// folder makes another temporary.
TEST_F(UnitOutcomeTest, AFolderThatRefusesRenameAndDeleteGetsNoMoreTemporaries) {
    serve("127.0.66.35", {"--rnto-reply", "553", "--refuse-dele"});
    UnitNotices::take();
    std::string const preset = "a preset";
    auto first = upload("Preset_7.preset");
    first->send(preset.data(), preset.size());
    UnitUpload firstWay(*first);
    EXPECT_EQ(firstWay.perform(), Outcome::Done) << first->failureText();
    EXPECT_TRUE(firstWay.landedUnderOwnName());
    // The copy left is whole: said as a copy, never as a cut.
    std::vector<UnitNotices::Notice> const notices = UnitNotices::take();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, UnitNotices::kWholeCopyKeptText);
    EXPECT_NE(notices[0].cause.find("a whole copy of what was sent"), std::string::npos) << notices[0].cause;
    auto second = upload("Preset_8.preset");
    second->send(preset.data(), preset.size());
    UnitUpload secondWay(*second);
    EXPECT_EQ(secondWay.perform(), Outcome::Done) << second->failureText();
    EXPECT_TRUE(secondWay.landedUnderOwnName());
    EXPECT_EQ(stores(), (std::vector<std::string>{"STOR <temporary>", "STOR Preset_7.preset", "STOR Preset_8.preset"}));
    std::vector<std::string> const left = onUnit();
    EXPECT_EQ(std::count_if(left.begin(), left.end(), [](std::string const& name) {
                  return UnitUploadRecords::isTemporaryName(name);
              }),
              1)
        << "one copy, from the first upload only";
}

// Every byte went and the STOR's answer was lost: the temporary is renamed only where the unit's
// size (or its bytes) shows all of it; one holding less is removed, the target untouched, and the
// upload is no success.
TEST_F(UnitOutcomeTest, AfterALostStoreAnswerOnlyATemporaryTheUnitHoldsWholeIsRenamed) {
    struct Case {
        const char* host;
        std::vector<std::string> options;
        bool whole;
    };
    const Case cases[] = {
        {"127.0.66.36", {"--drop-at", "STOR"}, true},
        // The size question's answer lost too: the bytes are compared.
        {"127.0.66.38", {"--drop-sequence", "STOR,SIZE"}, true},
        // Last: its record stays for the next start.
        {"127.0.66.37", {"--drop-at", "STOR", "--short-store", "1000"}, false},
    };
    std::string const bytes = patterned(200 * 1024);
    for (Case const& c : cases) {
        bool const whole = c.whole;
        serve(c.host, c.options);
        auto sent = upload("Preset_7.preset");
        sent->send(bytes.data(), bytes.size());
        UnitUpload way(*sent);
        Outcome const outcome = way.perform();
        EXPECT_EQ(outcome == Outcome::Done, whole) << whole << ": " << sent->failureText();
        EXPECT_EQ(way.unitHoldsAll(), whole);
        sent.reset();
        EXPECT_EQ(onUnit(), std::vector<std::string>{"Preset_7.preset"}) << whole;
        EXPECT_EQ(unitFileBytes(_temp / "ftp/presets/Preset_7.preset") == bytes, whole) << whole;
        if (!whole) EXPECT_EQ(unitFileBytes(_temp / "ftp/presets/Preset_7.preset"), "the slot before");
        // The STOR unanswered, its removal is confirmed by the next start: only the renamed one is
        // settled at once.
        if (whole) EXPECT_EQ(recordsLeft(), 0u);
    }
}

// A path that closes the data connection early has the unit store what came and answer 226: that
// is no success. The unit's size after the 226 says how much it holds, the screen says it, the
// temporary is never renamed over the target, and what is ours of it is removed. Presets go on a
// handle of their own, data files on a lent one.
TEST_F(UnitOutcomeTest, AStoreTheUnitHoldsOnlyInPartFailsSayingWhatItHoldsAndTheEarlierFileStays) {
    struct Case {
        const char* name;
        const char* host;
        bool ownName;
        const char* target;
        bool lent;
        std::vector<std::string> onUnit;
    };
    const Case cases[] = {
        {"preset", "127.0.66.40", false, "Preset_7.preset", false, {"Preset_7.preset"}},
        {"data file", "127.0.66.41", false, "Tuning.zmt", true, {"Preset_7.preset"}},
        // Under its own name (the temporary name refused) the earlier file was written over: the
        // cut of ours goes too.
        {"preset under its own name", "127.0.66.42", true, "Preset_7.preset", false, {}},
    };
    std::string const bytes = patterned(256);
    for (Case const& c : cases) {
        std::vector<std::string> options = {"--short-store", "20"};
        if (c.ownName) options.insert(options.end(), {"--refuse-dot-names", "550"});
        serve(c.host, options);
        CurlHandle lent = CurlHandle::make();
        auto sent = upload(c.target, c.lent ? lent.get() : nullptr);
        sent->send(bytes.data(), bytes.size());
        UnitUpload way(*sent);
        EXPECT_EQ(way.perform(), Outcome::Failed) << c.name << ": " << sent->failureText();
        EXPECT_EQ(sent->failureText(), "the unit holds only 20 of the 256 bytes sent") << c.name;
        EXPECT_FALSE(way.unitHoldsAll()) << c.name;
        sent.reset();
        lent.reset();
        EXPECT_EQ(onUnit(), c.onUnit) << c.name;
        if (!c.ownName)
            EXPECT_EQ(unitFileBytes(_temp / "ftp/presets/Preset_7.preset"), "the slot before") << c.name;
        EXPECT_EQ(unitpeer::commandsOf(_peer->commands(), {"RNTO"}), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(recordsLeft(), 0u) << c.name;
    }
}

// A STOR the unit refused before any data connection sent not one byte: whatever the unit holds
// under the target's own name is not ours, however alike it starts (presets share their first
// bytes, and so do images). It is never deleted nor recorded, and a file the refusal left as it was
// is not said to have changed.
TEST_F(UnitOutcomeTest, AStoreRefusedBeforeItsDataLeavesAnotherProgramsFileThatStartsAlike) {
    struct Case {
        const char* name;
        const char* host;
        const char* target;
        size_t size;
        size_t onUnit;  ///< the start of what is sent, written there by another program
        bool fromFile;
    };
    const Case cases[] = {
        {"preset", "127.0.66.43", "Preset_5.preset", 56, 40, false},
        {"firmware image", "127.0.66.44", "updRZ4Tar", 3 * 1024 * 1024, 51200, true},
    };
    for (Case const& c : cases) {
        serve(c.host, {"--plain", "--refuse-command", "STOR", "--refusal-code", "425", "--refusal",
                       "Can't open data connection."});
        std::string const bytes = patterned(c.size);
        std::string const theirs = bytes.substr(0, c.onUnit);
        std::ofstream(_temp / "ftp/presets" / c.target, std::ios::binary) << theirs;
        fs::path const local = _temp / "image";
        std::ofstream(local, std::ios::binary) << bytes;
        FILE* file = c.fromFile ? std::fopen(local.c_str(), "rb") : nullptr;
        auto sent = upload(c.target);
        if (file) {
            sent->sendFile(file, static_cast<long long>(bytes.size()));
        } else {
            sent->send(bytes.data(), bytes.size());
        }
        UnitUpload way(*sent);
        EXPECT_EQ(way.perform(), Outcome::Failed) << c.name;
        EXPECT_EQ(sent->failureText(), "the unit answered 425 Can't open data connection.") << c.name;
        EXPECT_FALSE(way.unitHoldsAll()) << c.name;
        EXPECT_EQ(way.keptOnUnit(), "") << c.name;
        sent.reset();
        if (file) std::fclose(file);
        EXPECT_TRUE(unitFileBytes(_temp / "ftp/presets" / c.target) == theirs) << c.name;
        EXPECT_EQ(unitpeer::commandsOf(_peer->commands(), {"DELE", "RETR"}), std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(recordsLeft(), 0u) << c.name;
    }
}

// What a cut upload leaves is settled only on what the unit says of that very name: a 226 heard
// with the RNFR's answer lost is the upload whole, renamed on a session of its own; a delete
// refused with nothing said of the file after it keeps the record for a later start; a name the
// unit lists but will not size stays "still there" after a refused delete, said and dropped.
TEST_F(UnitOutcomeTest, WhatASendingLeftIsSettledOnlyOnWhatTheUnitSaysOfThatName) {
    enum class End { Done, Kept, StillThere };
    struct Case {
        const char* name;
        const char* host;
        std::vector<std::string> options;
        bool cancel;  ///< cancelled midway, else sent whole
        End end;
    };
    const Case cases[] = {
        // The first RNFR is the question whether the unit renames at all.
        {"226 heard, RNFR answer lost", "127.0.66.45", {"--drop-sequence", "RNFR:2"}, false, End::Done},
        {"delete refused, nothing said after",
         "127.0.66.46",
         {"--refuse-dele", "--size-refused-prefix", ".rz4-upload-", "--hide-dot-names"},
         true,
         End::Kept},
        {"delete refused, listed but refused a size",
         "127.0.66.47",
         {"--refuse-dele", "--size-refused-prefix", ".rz4-upload-"},
         true,
         End::StillThere},
    };
    std::string const bytes = patterned(8 * 1024 * 1024);
    for (Case const& c : cases) {
        serve(c.host, c.options);
        for (auto const& entry : fs::directory_iterator(_temp / "records")) fs::remove(entry.path());
        auto sent = upload("Preset_7.preset");
        sent->send(bytes.data(), bytes.size());
        if (c.cancel) sent->onProgress([](long long done, long long) { return done < 256 * 1024; });
        UnitUpload way(*sent);
        Outcome const outcome = way.perform();
        sent.reset();
        std::vector<std::string> const left = onUnit();
        switch (c.end) {
            case End::Done:
                EXPECT_EQ(outcome, Outcome::Done) << c.name;
                EXPECT_TRUE(way.unitHoldsAll()) << c.name;
                EXPECT_EQ(left, std::vector<std::string>{"Preset_7.preset"}) << c.name;
                EXPECT_TRUE(unitFileBytes(_temp / "ftp/presets/Preset_7.preset") == bytes) << c.name;
                EXPECT_EQ(recordsLeft(), 0u) << c.name;
                break;
            case End::Kept:
                EXPECT_EQ(outcome, Outcome::Cancelled) << c.name;
                EXPECT_EQ(left.size(), 2u) << c.name << ": the cut is still there";
                EXPECT_EQ(way.keptOnUnit(), "") << c.name;
                EXPECT_EQ(recordsLeft(), 1u) << c.name << ": on record for a later start";
                break;
            case End::StillThere:
                EXPECT_EQ(outcome, Outcome::Cancelled) << c.name;
                EXPECT_EQ(left.size(), 2u) << c.name << ": the cut is still there";
                EXPECT_EQ(way.keptOnUnit().rfind("the unit will not delete presets/.rz4-upload-", 0), 0u)
                    << c.name << ": " << way.keptOnUnit();
                EXPECT_EQ(recordsLeft(), 0u) << c.name << ": said once, and dropped";
                break;
        }
        if (c.end != End::Done)
            EXPECT_EQ(unitFileBytes(_temp / "ftp/presets/Preset_7.preset"), "the slot before") << c.name;
    }
}

// What a negative reply to each step of the temporary way says of it.
TEST(UnitRepliesTest, OnlyARefusalOfTheNameOrTheRenameAsSuchRefusesTheWay) {
    using unitreplies::Step;
    using unitreplies::Way;
    struct Case {
        Step step;
        long code;
        const char* reply;
        Way way;
    };
    const Case cases[] = {
        {Step::StoreTemporary, 550, "550 Permission denied.", Way::Refused},
        {Step::StoreTemporary, 553, "553 Prohibited file name.", Way::Refused},
        {Step::StoreTemporary, 530, "530 Not allowed.", Way::Refused},
        {Step::StoreTemporary, 550, "550 File busy.", Way::Open},
        {Step::StoreTemporary, 550, "550 Disk full", Way::Open},
        {Step::StoreTemporary, 552, "552 Quota exceeded.", Way::Open},
        {Step::StoreTemporary, 452, "452 Insufficient storage.", Way::Open},
        {Step::StoreTemporary, 450, "450 Busy.", Way::Open},
        {Step::StoreTemporary, 451, "451 Failure writing to local file.", Way::Open},
        {Step::StoreTemporary, 502, "502 Command not implemented.", Way::Open},
        {Step::RenameFrom, 502, "502 Command not implemented.", Way::Refused},
        {Step::RenameFrom, 550, "550 Permission denied.", Way::Refused},
        {Step::RenameFrom, 550, "550 Resource busy", Way::Open},
        {Step::RenameFrom, 450, "450 Try later.", Way::Open},
        {Step::RenameTo, 500, "500 Unknown command.", Way::Refused},
        {Step::RenameTo, 550, "550 File exists.", Way::ThisUpload},
        {Step::RenameTo, 553, "553 Not allowed.", Way::ThisUpload},
        {Step::RenameTo, 552, "552 Quota exceeded.", Way::Open},
        {Step::RenameTo, 0, "", Way::Open},
    };
    for (Case const& c : cases)
        EXPECT_EQ(unitreplies::wayAfter(c.step, c.code, c.reply), c.way)
            << static_cast<int>(c.step) << " " << c.reply;
}

}  // namespace
