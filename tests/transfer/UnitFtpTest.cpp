// What the unit's FTP server sends, read without a socket: whether a folder's listing names a file
// and at which size, whatever form the listing takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transfer/UnitAbilities.h"
#include "transfer/UnitFileJudgement.h"
#include "transfer/UnitFtp.h"
#include "transfer/UnitReplies.h"

namespace {

// Runs every row through readListing and then find, checking presence and size apart, because a
// name can be present while its size stays unknown.
TEST(UnitFtpListingTest, AListingNamesAFileOnlyOnALineOfItsOwnAndGivesItsSizeWhereItCan) {
    struct Case {
        const char* what;
        std::string listing;
        std::string name;
        bool present;
        // -1 means no usable size. It goes with an absent name, but also with a present one: a
        // bare name list carries no size, the folder row gives -1 although its line shows 4096,
        // and "12k" is not cut down to 12.
        long long size;
        // Rows that leave this out are read as LongListing, the DOS ones included, so readListing
        // has to tell the ls -l and DOS layouts apart from the line itself.
        unitftp::Form form = unitftp::Form::LongListing;
    };
    // The name is all that follows the date and time, blanks included. So "Club Night 2" is found
    // whole, while "old Preset_7.preset" is a different file from "Preset_7.preset". With both on
    // the unit the answer must be 70, from the second line, and not the neighbour's 12.
    const Case cases[] = {
        {"ls -l form", "-rw-r--r--   1 owner    group     1572864 Dec 14 23:59 updRZ4Tar\r\n", "updRZ4Tar",
         true, 1572864},
        {"ls -l form, a year", "-rw-r--r-- 1 0 0 70000 Jan 02  2025 Preset_7.preset\n", "Preset_7.preset",
         true, 70000},
        {"a name with blanks", "-rw-r--r-- 1 ftp ftp 12 Dec 14 23:59 Club Night 2\r\n", "Club Night 2", true,
         12},
        {"DOS form", "12-14-26  11:59PM              4096 updRZ4Tar\r\n", "updRZ4Tar", true, 4096},
        {"a name list", "Preset_1.preset\r\nPreset_7.preset\r\n", "Preset_7.preset", true, -1,
         unitftp::Form::NameList},
        {"a hidden name", "-rw------- 1 ftp ftp 3 Dec 14 23:59 .rz4-upload-0123456789abcdef\r\n",
         ".rz4-upload-0123456789abcdef", true, 3},
        {"another file", "-rw-r--r-- 1 ftp ftp 12 Dec 14 23:59 Preset_17.preset\r\n", "Preset_7.preset",
         false, -1},
        {"a longer name ending alike", "-rw-r--r-- 1 ftp ftp 12 Dec 14 23:59 old_updRZ4Tar\r\n", "updRZ4Tar",
         false, -1},
        // A neighbour whose name ends in a blank and the name is another file: it must not keep a
        // removal from ever being confirmed.
        {"a neighbour ending in the name", "-rw-r--r-- 1 ftp ftp 12 Dec 14 23:59 old Preset_7.preset\r\n",
         "Preset_7.preset", false, -1},
        {"a neighbour in DOS form", "12-14-26  11:59PM  12 old updRZ4Tar\r\n", "updRZ4Tar", false, -1},
        {"the file beside its neighbour",
         "-rw-r--r-- 1 ftp ftp 12 Dec 14 23:59 old Preset_7.preset\r\n"
         "-rw-r--r-- 1 ftp ftp 70 Dec 14 23:59 Preset_7.preset\r\n",
         "Preset_7.preset", true, 70},
        {"a line of no known form", "Preset_7.preset is here\r\nsomething Preset_7.preset\r\n",
         "Preset_7.preset", false, -1},
        {"a folder of that name", "drwxr-xr-x 2 ftp ftp 4096 Dec 14 23:59 updRZ4Tar\r\n", "updRZ4Tar", true,
         -1},
        {"a size that is no number", "-rw-r--r-- 1 ftp ftp 12k Dec 14 23:59 updRZ4Tar\r\n", "updRZ4Tar", true,
         -1},
        {"empty", "", "updRZ4Tar", false, -1},
    };
    for (Case const& c : cases) {
        unitftp::Listed const listed = unitftp::find(unitftp::readListing(c.listing, c.form), c.name);
        // EXPECT and not ASSERT, so one failing row does not hide the rows after it; the row's
        // text tells which one failed.
        EXPECT_EQ(listed.present, c.present) << c.what;
        EXPECT_EQ(listed.size, c.size) << c.what;
    }
}

TEST(UnitFtpListingTest, ANameListGivesEachNameWithoutItsPath) {
    // Six lines give three names: the folder before the slash is cut, "." and ".." and the blank
    // line are dropped, a real dot-name stays, and the last name counts without a line end. Order
    // is kept.
    EXPECT_EQ(unitftp::namesOf("presets/Preset_1.preset\r\n.\r\n..\r\n.rz4-upload-x\n\r\nupdRZ4Tar"),
              (std::vector<std::string>{"Preset_1.preset", ".rz4-upload-x", "updRZ4Tar"}));
    EXPECT_TRUE(unitftp::namesOf("").empty());
}

TEST(UnitFtpListingTest, ALineOfNoKnownFormMakesTheListingNotUnderstoodAndAFolderBeforeANameIsDropped) {
    // This line has an owner but no group, so the size stands one column earlier than in the rows
    // above and cannot be taken from a fixed position. The "total 8" line gives no file, yet must
    // not make the listing count as not understood.
    unitftp::ReadListing const noGroup = unitftp::readListing(
        "total 8\r\n-rw-r--r-- 1 ftp 4001406 Jan 01 00:00 updRZ4Tar\r\n", unitftp::Form::LongListing);
    EXPECT_TRUE(noGroup.understood);
    EXPECT_EQ(unitftp::find(noGroup, "updRZ4Tar").size, 4001406);
    // One unreadable line clears understood for the whole listing, but the entry read before it is
    // kept: a name seen is proof of presence, while a name missing here would prove nothing.
    unitftp::ReadListing const odd = unitftp::readListing(
        "-rw-r--r-- 1 ftp ftp 10 Jan 01 00:00 a\r\nsomething else\r\n", unitftp::Form::LongListing);
    EXPECT_FALSE(odd.understood);
    EXPECT_TRUE(unitftp::find(odd, "a").present) << "what it did read still shows";
    unitftp::ReadListing const names =
        unitftp::readListing("./updRZ4Tar\r\n.\r\n..\r\n", unitftp::Form::NameList);
    // ASSERT, because the next check indexes entries[0], which is undefined on an empty vector.
    ASSERT_EQ(names.entries.size(), 1u);
    EXPECT_EQ(names.entries[0].name, "updRZ4Tar");
    EXPECT_TRUE(unitftp::find(unitftp::readListing("./updRZ4Tar\r\n", unitftp::Form::NameList), "updRZ4Tar").present);
    // find passes understood on even when the name is not found, so a caller can tell "not there"
    // from "not all of it could be read".
    EXPECT_FALSE(unitftp::find(unitftp::readListing("-rw-r--r-- 1 ftp 4001406 Jan 01 00:00 other\r\nodd line\r\n",
                                                    unitftp::Form::LongListing),
                               "x")
                     .understood);
}

// One splitter for every listing: a CR is dropped only before a line end, and only where asked;
// empty lines are kept where the reader counts them.
TEST(UnitFtpListingTest, LinesAreSplitOneWayWithEachReadersRuleForEmptyLinesAndCarriageReturns) {
    // Four lines: "a" with CR LF, a line of only CR LF, "b\rc" whose CR sits in the middle and so
    // is text, and "last" with no line end.
    std::string const text = "a\r\n\r\nb\rc\nlast";
    // The CR goes before emptiness is judged, so the second line counts as empty and is left out.
    EXPECT_EQ(unitftp::linesOf(text, unitftp::Lines::WithoutEmpty),
              (std::vector<std::string>{"a", "b\rc", "last"}));
    EXPECT_EQ(unitftp::linesOf(text, unitftp::Lines::Every), (std::vector<std::string>{"a", "", "b\rc", "last"}));
    // With the CR kept, the second line is "\r" and no longer empty.
    EXPECT_EQ(unitftp::linesOf(text, unitftp::Lines::KeepingCarriageReturn),
              (std::vector<std::string>{"a\r", "\r", "b\rc", "last"}));
    // No text means no lines at all, not one empty line, even where empty lines are kept.
    EXPECT_TRUE(unitftp::linesOf("", unitftp::Lines::Every).empty());
}

TEST(UnitRepliesTest, OneReadingOfAReplyEverywhere) {
    using unitreplies::Meaning;
    struct Case {
        long code;
        const char* line;
        Meaning meaning;
    };
    // Code and words are read together: 550 is Passing with "File busy." but Refused with
    // "Permission denied.". Code 0 with no words is no reply, hence None.
    const Case cases[] = {
        {0, "", Meaning::None},
        {250, "250 File removed.", Meaning::Positive},
        {550, "550 File busy.", Meaning::Passing},
        {550, "550 Permission denied.", Meaning::Refused},
        {550, "550 No such file or directory.", Meaning::Refused},
        {553, "553 Could not delete file.", Meaning::Refused},
        {450, "450 File unavailable.", Meaning::Passing},
        {421, "421 Too many connections.", Meaning::Passing},
        {452, "452 No space left on device.", Meaning::Passing},
        {552, "552 Quota exceeded.", Meaning::Passing},
        {502, "502 Command not implemented.", Meaning::LacksCommand},
    };
    for (Case const& c : cases) EXPECT_EQ(unitreplies::meaningOf(c.code, c.line), c.meaning) << c.line;
    // A refusal is the unit's no, 421 among them; a data connection's trouble (425, 426) is not.
    for (long code : {421L, 450L, 502L, 530L, 550L}) EXPECT_TRUE(unitreplies::isRefusal(code)) << code;
    // A plain "400 or above" test would fail here: 425 and 426 lie in that range, and 600 lies
    // beyond the reply codes.
    for (long code : {0L, 226L, 350L, 425L, 426L, 600L}) EXPECT_FALSE(unitreplies::isRefusal(code)) << code;
}

// What the unit says of one file decides only where it speaks for that file.
TEST(UnitFileJudgementTest, AnAnswerSaysAFileIsAbsentOnlyWhereItSpeaksForIt) {
    using Holds = UnitFileJudgement::Holds;
    // Builds a folder view that did answer, from pairs of listing command and raw text, so the
    // rows differ only in what the listings say.
    auto view = [](std::vector<std::pair<std::string, std::string>> const& listings) {
        UnitFileJudgement::FolderView v;
        v.answered = true;
        for (auto const& [form, text] : listings) v.listings.push_back({form, true, text});
        return v;
    };
    std::string const temporary = ".rz4-upload-0123456789abcdef";
    std::string const line = "-rw-r--r-- 1 ftp ftp 10 Jan 01 00:00 ";
    struct Case {
        const char* what;
        UnitFileJudgement::FolderView view;
        std::string name;
        // The listing forms in which this unit has been seen showing dot-names; 0 means none. It
        // matters only for a dot-name: Preset_7.preset missing from a name list is No with 0, the
        // temporary missing from the same list is Unknown.
        unsigned dotNameForms;
        Holds holds;
    };
    // Absence needs a listing that can vouch for it. LIST -a may show dot-names, but once it lacks
    // Preset_2.preset, which NLST has, it is incomplete and proves nothing. An unreadable LIST
    // does not spoil a good NLST, yet alone it leaves Unknown, as does an empty name list.
    const Case cases[] = {
        {"a name list without the name", view({{"NLST", "Preset_1.preset\r\n"}}), "Preset_7.preset", 0,
         Holds::No},
        {"a name list that hides dot-names", view({{"NLST", "Preset_1.preset\r\n"}}), temporary, 0,
         Holds::Unknown},
        {"a name list seen showing a dot-name", view({{"NLST", "Preset_1.preset\r\n"}}), temporary,
         UnitAbilities::NameList, Holds::No},
        {"\".\" and \"..\" are no dot-names shown",
         view({{"NLST", "Preset_1.preset\r\n"},
               {"LIST -a", line + ".\r\n" + line + "..\r\n" + line + "Preset_1.preset\r\n"}}),
         temporary, 0, Holds::Unknown},
        {"a long listing lacking a name the name list has",
         view(
             {{"NLST", "Preset_1.preset\r\nPreset_2.preset\r\n"}, {"LIST -a", line + "Preset_1.preset\r\n"}}),
         temporary, UnitAbilities::LongListingAll, Holds::Unknown},
        {"a listing with a line not understood",
         view({{"NLST", "Preset_1.preset\r\n"}, {"LIST", "what?\r\n"}}), "Preset_7.preset", 0, Holds::No},
        {"a long listing not understood alone", view({{"LIST", "what?\r\n"}}), "Preset_7.preset", 0,
         Holds::Unknown},
        {"an empty name list", view({{"NLST", ""}}), "Preset_7.preset", 0, Holds::Unknown},
        {"shown", view({{"NLST", "./" + temporary + "\r\n"}}), temporary, 0, Holds::Yes},
    };
    for (Case const& c : cases)
        EXPECT_EQ(UnitFileJudgement::judgeListings(c.view, nullptr, c.name, c.dotNameForms).holds, c.holds)
            << c.what;

    // The last argument says whether SIZE has been seen answering 213 on this unit; only then does
    // "Not found" count as absence.
    EXPECT_EQ(UnitFileJudgement::judgeSize(550, "550 Not found.", true).holds, Holds::No);
    EXPECT_EQ(UnitFileJudgement::judgeSize(550, "550 Not found.", false).holds, Holds::Unknown)
        << "a SIZE never seen answering 213 proves nothing";
    // Same code as the absence above, but these words speak of the moment and not of the file
    // being gone.
    EXPECT_EQ(UnitFileJudgement::judgeSize(550, "550 File busy.", true).holds, Holds::Unknown);
    // A missing command says nothing of the file, whatever SIZE did before.
    EXPECT_EQ(UnitFileJudgement::judgeSize(502, "502 Command not implemented.", true).holds, Holds::Unknown);
}

}  // namespace
