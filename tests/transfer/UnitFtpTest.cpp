// What the unit's FTP server sends, read without a socket: whether a folder's listing names a file
// and at which size, whatever form the listing takes.
#include <gtest/gtest.h>

#include <string>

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
        // Cannot be told from the file itself: taken as there, so nothing is taken for gone.
        {"a name ending in the name", "-rw-r--r-- 1 ftp ftp 12 Dec 14 23:59 x updRZ4Tar\r\n", "updRZ4Tar",
         true, -1},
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

}  // namespace
