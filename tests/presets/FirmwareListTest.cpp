// The firmware update's version text and update-list reader, on files of a temporary folder.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <string>

#include "core/Diagnostics.h"
#include "presets/FirmwareUpdate.h"
#include "tests/presets/PresetTestSupport.h"

namespace {

std::string versionText(firmwareVersion const& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch) + "." +
           std::to_string(v.build);
}

TEST(FirmwareVersionTest, AVersionTextGivesUpToFourNumbersAndZeroForTheRest) {
    struct Case {
        const char* text;
        const char* version;
    };
    const Case cases[] = {
        {"", "0.0.0.0"},
        {"1.2", "1.2.0.0"},
        {"1.5.0.0", "1.5.0.0"},
        {"1.2.3.4.5", "1.2.3.4"},
        {"junk", "0.0.0.0"},
        {"1.x.3.4", "1.0.0.0"},
        {"2.10 beta", "2.10.0.0"},
        {" 1. 2.-3", "1.2.-3.0"},
        {"99999999999.1", "2147483647.1.0.0"},
        {"1.-99999999999", "1.-2147483648.0.0"},
        {"18446744073709551617.4", "2147483647.4.0.0"},
    };
    for (auto const& c : cases) {
        firmwareVersion v(c.text);
        EXPECT_EQ(versionText(v), c.version) << '"' << c.text << '"';
        EXPECT_EQ(v.imageUrl, "") << c.text;
    }
}

TEST(FirmwareVersionTest, NewerMeansGreaterAtTheFirstNumberThatDiffers) {
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    const Case cases[] = {
        {"1.4.2.0", "1.5.0.0", false}, {"1.5.0.0", "1.4.2.0", true},  {"1.4.2.0", "1.4.2.0", false},
        {"1.1.0.0", "1.0.0.5", true},  {"1.0.0.5", "1.1.0.0", false}, {"0.0.0.1", "", true},
        {"1.10.0.0", "1.9.0.0", true}, {"0.0.0.0", "-1", true},       {"-2", "-1", false},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(firmwareVersion(c.a).isNewerThan(firmwareVersion(c.b)), c.newer) << c.a << " vs " << c.b;
    }
}

class FirmwareListTest : public ::testing::Test {
protected:
    /// Writes the list's text to a file and reads it.
    firmwareVersion read(std::string const& xml) {
        std::string path = _temp / "update.xml";
        std::ofstream(path, std::ios::trunc) << xml;
        return FirmwareUpdate::latestVersionFromXML(path);
    }
    /// A list whose maker's entry holds the product with the given revisions.
    static std::string list(std::string const& revisions) {
        return "<xml><config>\n"
               "  <Maker Name=\"other\"><Product Name=\"RZ4 Firmware\"><Revision Version=\"9.9.9.9\" "
               "ImageUrl=\"http://o/x\"/></Product></Maker>\n"
               "  <Maker Name=\"kov\">\n"
               "    <Product Name=\"Something Else\"><Revision Version=\"8.0.0.0\" ImageUrl=\"http://e/x\"/>"
               "</Product>\n"
               "    <Product Name=\"RZ4 Firmware\">\n" +
               revisions +
               "    </Product>\n"
               "  </Maker>\n"
               "</config></xml>\n";
    }
    rz4test::TempFolder _temp;
};

TEST_F(FirmwareListTest, TheBestRevisionIsTheGreatestInstallableOneWithItsOwnUrl) {
    struct Case {
        const char* name;
        std::string revisions;
        const char* version;
        const char* url;
    };
    const Case cases[] = {
        {"oldest first",
         "<Revision Version=\"1.0.0.5\" ImageUrl=\"http://s/a\"/><Revision Version=\"1.1.0.0\" "
         "ImageUrl=\"http://s/b\"/>",
         "1.1.0.0", "http://s/b"},
        {"newest first",
         "<Revision Version=\"1.1.0.0\" ImageUrl=\"http://s/b\"/><Revision Version=\"1.0.0.5\" "
         "ImageUrl=\"http://s/a\"/>",
         "1.1.0.0", "http://s/b"},
        {"no downgrade by a later number",
         "<Revision Version=\"1.5.0.0\" ImageUrl=\"http://s/new\"/><Revision Version=\"1.4.2.0\" "
         "ImageUrl=\"http://s/old\"/>",
         "1.5.0.0", "http://s/new"},
        {"numbers, not text",
         "<Revision Version=\"1.9.0.0\" ImageUrl=\"http://s/9\"/><Revision Version=\"1.10.0.0\" "
         "ImageUrl=\"http://s/10\"/>",
         "1.10.0.0", "http://s/10"},
        {"a revision without image is ignored",
         "<Revision Version=\"1.0.0.0\" ImageUrl=\"http://s/a\"/><Revision Version=\"2.0.0.0\"/>"
         "<Revision Version=\"3.0.0.0\" ImageUrl=\"\"/>",
         "1.0.0.0", "http://s/a"},
        {"an image without version is ignored",
         "<Revision ImageUrl=\"http://s/x\"/><Revision Version=\"1.2\" "
         "ImageUrl=\"http://s/y\"/>",
         "1.2.0.0", "http://s/y"},
        {"other children and comments are skipped",
         "<!-- beta --><Notes Version=\"7.0.0.0\" ImageUrl=\"http://s/n\"/><Revision Version=\"1.0.0.1\" "
         "ImageUrl=\"http://s/r\">text</Revision>",
         "1.0.0.1", "http://s/r"},
        {"equal versions keep the first",
         "<Revision Version=\"1.0.0.0\" ImageUrl=\"http://s/1\"/><Revision "
         "Version=\"1.0.0.0\" ImageUrl=\"http://s/2\"/>",
         "1.0.0.0", "http://s/1"},
        {"no revision", "", "0.0.0.0", ""},
    };
    for (auto const& c : cases) {
        firmwareVersion best = read(list(c.revisions));
        EXPECT_EQ(versionText(best), c.version) << c.name;
        EXPECT_EQ(best.imageUrl, c.url) << c.name;
    }
}

// The reader's trace goes to terminals and session logs: an address's password never shows there,
// though the address itself comes back whole for the download.
TEST_F(FirmwareListTest, AnImageAddressWithAPasswordIsReadWholeAndTracedWithoutIt) {
    std::string traced;
    diag::setHandler([&traced](diag::Level, std::string const& text) { traced += text; });
    firmwareVersion best =
        read(list("<Revision Version=\"2.0.0.0\" ImageUrl=\"http://fw:s3cret@store.example/img.tar\"/>"));
    diag::setHandler({});
    EXPECT_EQ(best.imageUrl, "http://fw:s3cret@store.example/img.tar");
    EXPECT_EQ(traced.find("s3cret"), std::string::npos) << traced;
    EXPECT_NE(traced.find("store.example/img.tar"), std::string::npos) << traced;
}

TEST_F(FirmwareListTest, AListWithoutTheMakersEntryOrProductGivesNoVersion) {
    const char* cases[] = {
        "<xml><config/></xml>",
        "<xml><config><Maker Name=\"other\"><Product Name=\"RZ4 Firmware\"><Revision Version=\"2.0.0.0\" "
        "ImageUrl=\"http://s/a\"/></Product></Maker></config></xml>",
        "<xml><config><Maker Name=\"kov\"><Product Name=\"RZ5 Firmware\"><Revision Version=\"2.0.0.0\" "
        "ImageUrl=\"http://s/a\"/></Product><Product><Revision Version=\"2.0.0.0\" ImageUrl=\"http://s/b\"/>"
        "</Product></Maker></config></xml>",
        // Only the first entry of the maker counts.
        "<xml><config><Maker Name=\"kov\"/><Maker Name=\"kov\"><Product Name=\"RZ4 Firmware\"><Revision "
        "Version=\"2.0.0.0\" ImageUrl=\"http://s/a\"/></Product></Maker></config></xml>",
    };
    for (const char* xml : cases) {
        firmwareVersion best = read(xml);
        EXPECT_EQ(versionText(best), "0.0.0.0") << xml;
        EXPECT_EQ(best.imageUrl, "") << xml;
    }
}

TEST_F(FirmwareListTest, AnUnreadableListThrows) {
    const char* cases[] = {
        "",
        "HTTP error page",
        "<xml><config><Maker Name=\"kov\"></config></xml>",
        "<xml><other/></xml>",
        "<root><config><Maker Name=\"kov\"/></config></root>",
        "<xml><config><!-- maker list --><Maker Name=\"kov\"/></config></xml>",
        "<xml><config><Maker/><Maker Name=\"kov\"/></config></xml>",
    };
    for (const char* xml : cases) {
        EXPECT_THROW(read(xml), std::exception) << xml;
    }
    EXPECT_THROW(FirmwareUpdate::latestVersionFromXML(_temp / "missing.xml"), std::exception);
    // Nesting as deep as this would drive a recursive reader off the worker's stack.
    std::string deep = "<xml><config><Maker Name=\"kov\">";
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    EXPECT_THROW(read(deep), std::exception);
}

TEST_F(FirmwareListTest, ANamelessEntryAfterTheMakersEntryIsNeverReached) {
    firmwareVersion best = read(
        "<xml><config><Maker Name=\"kov\"><Product Name=\"RZ4 Firmware\"><Revision Version=\"1.2.3.4\" "
        "ImageUrl=\"http://s/a\"/></Product></Maker><!-- later --><Maker/></config></xml>");
    EXPECT_EQ(versionText(best), "1.2.3.4");
    EXPECT_EQ(best.imageUrl, "http://s/a");
}

}  // namespace
