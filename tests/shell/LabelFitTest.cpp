// A label's text cut back to a width: the longest start that fits, or the longest start and end
// with "..." between them, cut between whole characters, found with a number of layouts that grows
// with the logarithm of the text's length, of texts never longer than LabelFit::kLongestShown,
// however long the name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <string>

#include "framework/model/cocos2d.h"
#include "shell/LabelFit.h"
#include "tests/support/StageTest.h"
#include "tests/support/TempDir.h"

namespace {

/// A bitmap label that counts its layouts (each setString lays the text out and measures it) and
/// the bytes they laid out.
class CountingLabel : public fw::CCLabelBMFont {
public:
    void setString(const char* text) override {
        ++layouts;
        bytesLaidOut += std::char_traits<char>::length(text);
        CCLabelBMFont::setString(text);
    }
    size_t layouts = 0;
    size_t bytesLaidOut = 0;
};

// The tiny fixture font: 'A' advances 9; '.' and letters beyond ASCII are not in it and take no width.
class LabelFitTest : public testsupport::DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        std::filesystem::copy_file(std::string(RZ4_FIXTURES_DIR) + "/framework/tiny.fnt", dir.file("tiny.fnt"));
        testsupport::writePng(dir.file("tiny.png"), 64, 32, fw::ccc4(255, 255, 255, 255));
        label = new CountingLabel;
        ASSERT_TRUE(label->initWithString("", dir.file("tiny.fnt").c_str()));
    }
    void TearDown() override {
        label->release();
        DirectorTest::TearDown();
    }
    /// Fits `text` to `width` and returns what the label shows.
    std::string fit(std::string const& text, float width) {
        label->layouts = label->bytesLaidOut = 0;
        LabelFit::fitWidth(*label, text, width);
        return label->getString();
    }
    testsupport::TempDir dir;
    CountingLabel* label = nullptr;
};

TEST_F(LabelFitTest, ShowsTheLongestStartThatFitsFollowedByDots) {
    struct Case {
        std::string text;
        float width;
        std::string shown;
    };
    const std::string e = "\xC3\xA9";  // é, two bytes, no width in this font
    const Case cases[] = {
        {"AAAA", 36.f, "AAAA"},           // fits exactly: shown whole
        {"AAAA", 35.f, "AAA..."},         // one letter too many
        {"AAAAAAAAAA", 27.5f, "AAA..."},  // several
        {"AAAA", 5.f, "..."},             // not even one letter
        {"", 0.f, ""},
        // A cut never splits a character: the letters without width stay with the start before them.
        {"A" + e + "A" + e + "A" + e, 27.f, "A" + e + "A" + e + "A" + e},
        {"A" + e + "A" + e + "A" + e, 18.f, "A" + e + "A" + e + "..."},
        {"A" + e + "A" + e + "A" + e, 17.f, "A" + e + "..."},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(fit(c.text, c.width), c.shown) << c.text << " in " << c.width;
        EXPECT_LE(label->getContentSize().width, std::max(c.width, 0.f)) << c.text;
    }
}

TEST_F(LabelFitTest, ATextLongerThanItsLimitIsCutAtAWholeCharacterBeforeItIsLaidOut) {
    // Two-byte characters put the limit's byte inside one of them.
    std::string text;
    while (text.size() <= LabelFit::kLongestShown + 8) text += "\xC3\xA9";
    const std::string shown = fit(text, 1000.f);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    const std::string start = shown.substr(0, shown.size() - 3);
    EXPECT_LE(start.size(), LabelFit::kLongestShown);
    EXPECT_EQ(start.size() % 2, 0u) << "a character was split";
    EXPECT_EQ(text.compare(0, start.size(), start), 0);
}

// The halving search: the layouts are about log2 of the text's cut points, each of a text no longer
// than the limit, so a name of 200,000 characters costs what one of a thousand does.
TEST_F(LabelFitTest, TheLayoutsGrowWithTheLogarithmOfTheLengthAndStopAtTheLimit) {
    for (size_t length : {size_t(10), size_t(100), size_t(1000), size_t(5000), size_t(200000)}) {
        for (float width : {0.f, 45.f, 9.f * float(length) / 2.f, 9.f * float(length) - 1.f}) {
            const std::string shown = fit(std::string(length, 'A'), width);
            const size_t laidOut = std::min(length, LabelFit::kLongestShown);
            // One layout of the whole text, about log2 of the search, one of the answer.
            const size_t halvings = size_t(std::ceil(std::log2(double(laidOut) + 2.0)));
            EXPECT_LE(label->layouts, halvings + 2) << length << " in " << width;
            EXPECT_LE(label->bytesLaidOut, (laidOut + 3) * (halvings + 2)) << length << " in " << width;
            const size_t letters = std::min(size_t(std::max(width, 0.f) / 9.f), laidOut);
            EXPECT_EQ(shown, std::string(letters, 'A') + "...") << length << " in " << width;
        }
    }
}

// --- Keeping both ends ---

TEST(LabelFitKeepingEndsTest, KeepsTwoThirdsFromTheStartAndAThirdFromTheEndOfWholeCharacters) {
    struct Case {
        std::string text;
        size_t characters;
        std::string shown;
    };
    const std::string e = "\xC3\xA9", clef = "\xF0\x9D\x84\x9E";
    const Case cases[] = {
        {"abcdefghij", 10, "abcdefghij"},  // no more than kept: whole
        {"abcdefghij", 9, "abcdef...hij"},
        {"abcdefghij", 6, "abcd...ij"},
        {"abcdefghij", 2, "ab..."},  // too few for an end
        {"abcdefghij", 0, "..."},
        {"", 0, ""},
        // Counted in characters, whatever their bytes; never split.
        {e + e + e + e + e + e + e, 6, e + e + e + e + "..." + e + e},
        {clef + "abc" + clef, 3, clef + "a..." + clef},
    };
    for (Case const& c : cases) EXPECT_EQ(LabelFit::keepingEnds(c.text, c.characters), c.shown) << c.text;
}

TEST_F(LabelFitTest, AWideNameKeepsTheLongestStartAndEndThatFit) {
    struct Case {
        std::string text;
        float width;
        size_t characters;  ///< the most kept
        std::string shown;
    };
    const std::string e = "\xC3\xA9";  // no width in this font, as '.' and the digits
    const Case cases[] = {
        {"AAAA", 36.f, 100, "AAAA"},    // fits exactly: shown whole
        {"AAAA", 35.f, 100, "AA...A"},  // one letter too many
        {"AAAAAAAAAA", 27.5f, 100, "AA...A"},
        {"AAAA", 5.f, 100, "..."},  // not even one letter
        {"", 0.f, 100, ""},
        {"AAAAAA", 1000.f, 3, "AA...A"},  // fits, but more characters than its table shows
        // Two names that differ only at the end still differ when cut.
        {"AAAAAAAA1", 40.f, 100, "AAAA...1"},
        {"AAAAAAAA2", 40.f, 100, "AAAA...2"},
        {"A" + e + "A" + e + "A" + e, 18.f, 100, "A" + e + "A" + e + "..." + e},
    };
    for (Case const& c : cases) {
        LabelFit::fitWidthKeepingEnds(*label, c.text, c.width, c.characters);
        EXPECT_EQ(std::string(label->getString()), c.shown) << c.text << " in " << c.width;
        EXPECT_LE(label->getContentSize().width, std::max(c.width, 0.f)) << c.text;
    }
}

TEST_F(LabelFitTest, AHugeNameKeepingItsEndsCostsAFewLayoutsOfBoundedLength) {
    for (size_t length : {size_t(100), size_t(5000), size_t(200000)}) {
        const std::string text = std::string(length - 1, 'A') + "Z";
        label->layouts = label->bytesLaidOut = 0;
        LabelFit::fitWidthKeepingEnds(*label, text, 9.f * 20.f);
        const std::string shown = label->getString();
        EXPECT_EQ(shown.substr(shown.size() - 1), "Z") << length;
        EXPECT_LE(label->layouts, 12u) << length;
        EXPECT_LE(label->bytesLaidOut, 12u * (LabelFit::kLongestKept + 3)) << length;
    }
}

}  // namespace
