// What the unit's FTP server sends, read without a socket: whether a folder's listing names a file
// and at which size, whatever form the listing takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transfer/UnitFtp.h"

namespace {

TEST(UnitFtpListingTest, AListingNamesAFileOnlyOnALineOfItsOwnAndGivesItsSizeWhereItCan) {
    struct Case {
        const char* what;
        std::string listing;
        std::string name;
        bool present;
        long long size;
    };
    const Case cases[] = {
        {"ls -l form", "-rw-r--r--   1 owner    group     1572864 Dec 14 23:59 updRZ4Tar\r\n", "updRZ4Tar",
         true, 1572864},
        {"ls -l form, a year", "-rw-r--r-- 1 0 0 70000 Jan 02  2025 Preset_7.preset\n", "Preset_7.preset",
         true, 70000},
        {"a name with blanks", "-rw-r--r-- 1 ftp ftp 12 Dec 14 23:59 Club Night 2\r\n", "Club Night 2", true,
         12},
        {"DOS form", "12-14-26  11:59PM              4096 updRZ4Tar\r\n", "updRZ4Tar", true, 4096},
        {"a name list", "Preset_1.preset\r\nPreset_7.preset\r\n", "Preset_7.preset", true, -1},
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
        unitftp::Listed const listed = unitftp::findInListing(c.listing, c.name);
        EXPECT_EQ(listed.present, c.present) << c.what;
        EXPECT_EQ(listed.size, c.size) << c.what;
    }
}

TEST(UnitFtpListingTest, ANameListGivesEachNameWithoutItsPath) {
    EXPECT_EQ(unitftp::namesOf("presets/Preset_1.preset\r\n.\r\n..\r\n.rz4-upload-x\n\r\nupdRZ4Tar"),
              (std::vector<std::string>{"Preset_1.preset", ".rz4-upload-x", "updRZ4Tar"}));
    EXPECT_TRUE(unitftp::namesOf("").empty());
}

}  // namespace
