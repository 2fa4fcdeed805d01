/*
 * Pins down how data file names are judged, split and compared. A valid name is at least three
 * parts joined by underscores, five numeric date fields and a lower-case .zmt; DataFileNames
 * checks that shape and cuts it into item name and version. WizardInfo::decodeFileName then takes
 * the date apart from the end, and AmplifierInfo::parseFilename takes the item name apart from the
 * front.
 */
#include <gtest/gtest.h>

#include <string>

#include "formats/datafiles/AmplifierInfo.h"
#include "formats/datafiles/DataFileNames.h"
#include "formats/datafiles/WizardInfo.h"

TEST(DataFileNames, ValidityFollowsTheNamePattern) {
    struct Case {
        std::string name;
        bool valid;
    };
    // Repeated underscores pass between name parts but not at the start of the name or inside the
    // date. With A_B_2013_05_01_12_30.zmt two parts remain once the five date fields are taken
    // off, one too few.
    const Case cases[] = {
        {"A_B_C_2013_05_01_12_30.zmt", true},
        {"Brand-1_Series+2_Model.3_2013_05_01_12_30.zmt", true},
        {"A__B___C_2013_05_01_12_30.zmt", true},
        {"A_B_C_D_2013_05_01_12_30.zmt", true},
        {"A_B_2013_05_01_12_30.zmt", false},
        {"A_B_C_2013_05_01_12.zmt", false},
        {"A_B_C_2013_05_01_12_30.ZMT", false},
        {"A_B_C_2013_05_01_12_30.zmt\r", false},
        {"dir/A_B_C_2013_05_01_12_30.zmt", false},
        {"A_B_C_2013__05_01_12_30.zmt", false},
        {"A_B_C_2013_05_01_12_3x.zmt", false},
        {"A B_C_D_2013_05_01_12_30.zmt", false},
        {"_A_B_C_2013_05_01_12_30.zmt", false},
        {".zmt", false},
        {"", false},
    };
    for (auto const& c : cases) EXPECT_EQ(DataFileNames::fileIsValid(c.name), c.valid) << c.name;
}

TEST(DataFileNames, NamesLongerThanALeafNameAreInvalid) {
    // The fixed tail is 25 characters long, so 230 letters bring the name to exactly 255, the
    // longest accepted; one more letter fails.
    std::string atLimit = std::string(255 - 25, 'A') + "_B_C_2013_05_01_12_30.zmt";
    ASSERT_EQ(atLimit.size(), 255u);
    EXPECT_TRUE(DataFileNames::fileIsValid(atLimit));
    EXPECT_FALSE(DataFileNames::fileIsValid("A" + atLimit));
    EXPECT_FALSE(DataFileNames::fileIsValid(std::string(1'000'000, 'A') + "_B_C_2013_05_01_12_30.zmt"));
}

TEST(DataFileNames, SplitIntoItemNameAndVersionAtTheFinalExtension) {
    struct Case {
        std::string file, name, version;
    };
    // In the second row the first .zmt belongs to the item name, so cutting at the first match
    // would give the wrong parts.
    const Case cases[] = {
        {"BrandA_SeriesB_ModelC_2013_05_01_12_30.zmt", "BrandA_SeriesB_ModelC", "2013_05_01_12_30"},
        {"A.zmt_B_C_2013_01_01_01_01.zmt", "A.zmt_B_C", "2013_01_01_01_01"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(DataFileNames::fileToName(c.file), c.name) << c.file;
        EXPECT_EQ(DataFileNames::fileToVersion(c.file), c.version) << c.file;
        EXPECT_EQ(c.name + "_" + c.version + ".zmt", c.file);
    }
}

TEST(DataFileNames, VersionsCompareNumericallyFieldByField) {
    struct Case {
        const char* a;
        const char* b;
        int result;
    };
    // Fields are numbers, not text: 5 equals 05, and a long run of zeros before 2 still ranks
    // below 3. The 20-digit years exceed 64 bits and must still differ in their last digit. A
    // field without digits counts as 0.
    const Case cases[] = {
        {"2013_05_01_12_30", "2013_05_01_12_31", -1},
        {"2013_05_01_12_31", "2013_05_01_12_30", 1},
        {"2014_01_01_00_00", "2013_12_31_23_59", 1},
        {"2013_5_1_12_30", "2013_05_01_12_30", 0},
        {"2013_05_01_12_30", "2013_05_01_12_30", 0},
        {"99999999999999999999_01_01_01_01", "99999999999999999998_01_01_01_01", 1},
        {"000000000000000000002_01_01_01_01", "3_01_01_01_01", -1},
        {"x_01_01_01_01", "0_01_01_01_01", 0},
    };
    for (auto const& c : cases) EXPECT_EQ(DataFileNames::versionCompare(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

TEST(DataFileNames, DecodeFileNameSplitsTheDateOffTheEnd) {
    std::string base;
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0;
    EXPECT_TRUE(WizardInfo::decodeFileName("BrandA_SeriesB_ModelC_2013_05_01_12_30", base, y, mo, d, h, mi));
    EXPECT_EQ(base, "BrandA_SeriesB_ModelC");
    EXPECT_EQ(y, 2013u);
    EXPECT_EQ(mo, 5u);
    EXPECT_EQ(d, 1u);
    EXPECT_EQ(h, 12u);
    EXPECT_EQ(mi, 30u);

    // Fields are filled from the end, so 2 becomes the minute and 1 the hour before the missing
    // day makes the call fail. A false result can thus leave some outputs changed.
    unsigned keep[5] = {7, 7, 7, 7, 7};
    EXPECT_FALSE(WizardInfo::decodeFileName("First_1_2", base, keep[0], keep[1], keep[2], keep[3], keep[4]));
    EXPECT_EQ(base, "First");
    EXPECT_EQ(keep[4], 2u);  // minute
    EXPECT_EQ(keep[3], 1u);  // hour
    EXPECT_EQ(keep[0], 7u);  // year untouched
}

TEST(DataFileNames, AmplifierNameFieldsKeepEmptyOnes) {
    AmplifierInfo info;
    // Splitting gives A, an empty part, B and C; the first three are taken, so the model is B and
    // C is not joined to it.
    info.parseFilename("A__B_C");
    EXPECT_EQ(info.brand, "A");
    EXPECT_EQ(info.series, "");
    EXPECT_EQ(info.model, "B");
    info.parseFilename("BrandA_SeriesB_ModelC");
    EXPECT_EQ(info.brand, "BrandA");
    EXPECT_EQ(info.series, "SeriesB");
    EXPECT_EQ(info.model, "ModelC");
}
