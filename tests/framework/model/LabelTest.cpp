// Bitmap-font parsing and layout, and FreeType labels.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/model/base/ccUTF8.h"
#include "tests/framework/model/FwTestSupport.h"

using namespace fw;

namespace {

// The tiny fixture font: line height 12; ' ' advances 4; 'A' 8 wide, advances 9; 'B' 7 wide at
// x offset 1, advances 8; 'W' 13 wide, advances 11; the pair "AB" kerns by -1.
class LabelTest : public fwtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        std::filesystem::copy_file(std::string(RZ4_FIXTURES_DIR) + "/framework/tiny.fnt",
                                   dir.file("tiny.fnt"));
        fwtest::writePng(dir.file("tiny.png"), 64, 32, ccc4(255, 255, 255, 255));
        fnt = dir.file("tiny.fnt");
    }
    fwtest::TempDir dir;
    std::string fnt;
};

TEST_F(LabelTest, BitmapLabelSizeMatchesAHandCalculation) {
    struct Case {
        const char* text;
        float width, height;
    };
    const Case cases[] = {
        {"A", 9.f, 12.f},       // the advance
        {"AB", 16.f, 12.f},     // 9 - 1 (kerning) + 8
        {"ABA", 25.f, 12.f},    // no kerning for "BA"
        {"W", 13.f, 12.f},      // the glyph reaches past its advance
        {"A A", 22.f, 12.f},    // 9 + 4 + 9
        {"A\nBB", 16.f, 24.f},  // widest line, two lines
        {"A?", 9.f, 12.f},      // a font without a mark has nothing to draw for '?'
        {"", 0.f, 0.f},
    };
    for (const Case& c : cases) {
        CCLabelBMFont* label = CCLabelBMFont::create(c.text, fnt.c_str());
        ASSERT_NE(label, nullptr);
        EXPECT_FLOAT_EQ(label->getContentSize().width, c.width) << c.text;
        EXPECT_FLOAT_EQ(label->getContentSize().height, c.height) << c.text;
    }
}

TEST_F(LabelTest, GlyphsArePlacedByOffsetsAndAlignmentAndImageOffset) {
    CCLabelBMFont* label = CCLabelBMFont::create("AB\nA", fnt.c_str(), kCCLabelAutomaticWidth,
                                                 kCCTextAlignmentCenter, CCPoint(5.f, 6.f));
    ASSERT_NE(label, nullptr);
    const auto& glyphs = label->getGlyphs();
    ASSERT_EQ(glyphs.size(), 3u);
    // First line: top at 24, 'A' 2 below it and 10 high.
    EXPECT_EQ(glyphs[0].rect, CCRect(0.f, 12.f, 8.f, 10.f));
    EXPECT_EQ(glyphs[1].rect, CCRect(9.f, 12.f, 7.f, 10.f));  // 9 - 1 kerning + 1 x offset
    // Second line, 9 wide, centred in 16.
    EXPECT_EQ(glyphs[2].rect, CCRect(3.5f, 0.f, 8.f, 10.f));
    EXPECT_EQ(glyphs[0].source, CCRect(5.f, 6.f, 8.f, 10.f));

    label->setAlignment(kCCTextAlignmentRight);
    EXPECT_FLOAT_EQ(label->getGlyphs()[2].rect.origin.x, 7.f);
}

TEST_F(LabelTest, AWidthWrapsAtSpaces) {
    CCLabelBMFont* label = CCLabelBMFont::create("AB AB A", fnt.c_str(), 20.f, kCCTextAlignmentLeft);
    ASSERT_NE(label, nullptr);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 36.f);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 16.f);

    // A word wider than the width stays whole unless breaking without spaces is allowed.
    label->setString("ABABAB");
    EXPECT_FLOAT_EQ(label->getContentSize().height, 12.f);
    label->setLineBreakWithoutSpace(true);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 36.f);
}

TEST(TextWrapTest, LinesBreakAtTheLastSpaceThatFitsAndLongWordsStayWholeUnlessBreakingIsAllowed) {
    // One unit per character, so widths read as character counts.
    auto count = [](const ccTextLine& line) { return float(line.size()); };
    auto codes = [](const std::string& text) { return ccTextLine(text.begin(), text.end()); };
    struct Case {
        const char* text;
        bool breakWithoutSpace;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", false, {""}},
        {"abcde", false, {"abcde"}},
        {"aaa bbb ccc", false, {"aaa", "bbb", "ccc"}},
        {"abcde f", false, {"abcde", "f"}},  // the space the break falls on is dropped
        {"aa bbbbbbbb c", false, {"aa", "bbbbbbbb", "c"}},
        {"aaaaaaaa bb", false, {"aaaaaaaa", "bb"}},
        {"aaaaaaaa bb", true, {"aaaaa", "aaa", "bb"}},
        {"aaaaaaaaaaaa", true, {"aaaaa", "aaaaa", "aa"}},
        // No line starts with a word of marks alone: the break moves back a word, or on past the
        // marks when the line holds one word.
        {"ab cd ?", false, {"ab", "cd ?"}},
        {"ab cd ?!", false, {"ab", "cd ?!"}},
        {"ab cd / ef", false, {"ab", "cd /", "ef"}},
        {"abcde ?", false, {"abcde ?"}},
        {"abcde ? ! ef", false, {"abcde ? !", "ef"}},
        {"a b ? c", false, {"a b ?", "c"}},
        {"abcd: ef", false, {"abcd:", "ef"}},  // a mark at a word's end needs nothing
        {"ab ?x", false, {"ab ?x"}},           // nor a word that only starts with one
        {"ab ?x ab", false, {"ab ?x", "ab"}},
        {"aaaaa?bb", true, {"aaaa", "a?bb"}},  // broken inside a word, the mark keeps a letter
        {"? ab", false, {"? ab"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        for (const ccTextLine& line : ccWrapLine(codes(c.text), 5.f, c.breakWithoutSpace, count))
            lines.emplace_back(line.begin(), line.end());
        EXPECT_EQ(lines, c.lines) << c.text << (c.breakWithoutSpace ? " (breaking words)" : "");
    }
}

TEST(TextWrapTest, AVeryLongLineIsWrappedWithoutMeasuringEachStartOfIt) {
    // Texts from a unit may be hundreds of kilobytes; measuring every start of such a line (what a
    // character-by-character wrap does) would take hours here and ends at the test's time limit.
    auto count = [](const ccTextLine& line) { return float(line.size()); };
    const ccTextLine word(200000, 'a');
    EXPECT_EQ(ccWrapLine(word, 100.f, false, count).size(), 1u);
    EXPECT_EQ(ccWrapLine(word, 100.f, true, count).size(), 2000u);
    ccTextLine spaced;
    for (int i = 0; i < 40000; ++i) spaced.insert(spaced.end(), {'a', 'b', 'c', 'd', ' '});
    EXPECT_EQ(ccWrapLine(spaced, 100.f, false, count).size(), 2000u);  // 20 words of 4 and 19 spaces a line
    ccTextLine marks;
    for (int i = 0; i < 100000; ++i) marks.insert(marks.end(), {' ', '?'});
    marks.erase(marks.begin());
    EXPECT_EQ(ccWrapLine(marks, 100.f, false, count).size(), 1u) << "marks alone have no word to keep to";
    auto none = [](const ccTextLine&) { return 0.f; };
    EXPECT_EQ(ccWrapLine(word, 100.f, true, none).size(), 1u);
}

TEST_F(LabelTest, BitmapLabelsDrawOneBatchOfTintedGlyphQuads) {
    CCScene* scene = runScene();
    CCLabelBMFont* label = CCLabelBMFont::create("ABA", fnt.c_str());
    label->setColor(ccc3(0, 0, 255));
    scene->addChild(label);
    step();
    ASSERT_EQ(renderer.commands().size(), 1u);
    EXPECT_EQ(renderer.commands()[0].vertices.size(), 18u);
    EXPECT_EQ(renderer.commands()[0].vertices[0].color, ccc4f(0.f, 0.f, 1.f, 1.f));
}

// The tiny font with a mark for missing characters: 6 wide, advances 8.
class MarkedLabelTest : public LabelTest {
protected:
    void SetUp() override {
        LabelTest::SetUp();
        std::ofstream(dir.file("tiny.fnt"), std::ios::app)
            << "char id=-1 x=40 y=0 width=6 height=10 xoffset=1 yoffset=2 xadvance=8 page=0 chnl=15\n";
        CCBMFontConfiguration::purgeCachedData();
    }
};

TEST_F(MarkedLabelTest, EveryCharacterTheFontLacksIsDrawnAsTheMark) {
    struct Case {
        const char* text;
        float width;
        size_t quads, marks;
    };
    const Case cases[] = {
        {"\xd9\xa0\xd9\xa1", 16.f, 2u, 2u},  // two Arabic-Indic digits
        {"\xf0\x9f\x98\x80"
         "A",
         17.f, 2u, 1u},                                      // an emoji before a letter the font has
        {"A?B", 25.f, 3u, 1u},                               // 9 + 8 + 8, no kerning across the mark
        {"\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a", 32.f, 4u, 4u},  // a word in Arabic script
    };
    for (const Case& c : cases) {
        CCLabelBMFont* label = CCLabelBMFont::create(c.text, fnt.c_str());
        ASSERT_NE(label, nullptr);
        EXPECT_FLOAT_EQ(label->getContentSize().width, c.width) << c.text;
        ASSERT_EQ(label->getGlyphs().size(), c.quads) << c.text;
        const auto& glyphs = label->getGlyphs();
        const auto isMark = [](const CCLabelBMFont::Glyph& g) { return g.source.origin.x == 40.f; };
        EXPECT_EQ(size_t(std::count_if(glyphs.begin(), glyphs.end(), isMark)), c.marks) << c.text;
    }

    CCScene* scene = runScene();
    CCLabelBMFont* marks = CCLabelBMFont::create("\xd9\xa0\xd9\xa1\xd9\xa2", fnt.c_str());
    scene->addChild(marks);
    step();
    ASSERT_EQ(renderer.commands().size(), 1u);
    EXPECT_EQ(renderer.commands()[0].vertices.size(), 18u);  // three quads
}

TEST_F(LabelTest, MalformedFontFilesAreRefused) {
    const char* good =
        "common lineHeight=12\npage id=0 file=\"p.png\"\nchar id=65 x=0 y=0 width=1 height=1 "
        "xoffset=0 yoffset=0 xadvance=1\n";
    CCBMFontConfiguration config;
    EXPECT_TRUE(config.parse(good));
    EXPECT_EQ(config.glyphCount(), 1u);
    const char* bad[] = {
        "page id=0 file=\"p.png\"\n",                       // no common line
        "common lineHeight=12\n",                           // no page
        "common lineHeight=12\npage id=0 file=\"p.png\n",   // unclosed quote
        "common lineHeight=x\npage id=0 file=\"p.png\"\n",  // not a number
        "common lineHeight=12\npage id=0 file=\"p.png\"\nchar id=65 x=0 y=0 width=-3 height=1 xoffset=0 "
        "yoffset=0 xadvance=1\n",  // negative size
        "common lineHeight=12\npage id=0 file=\"p.png\"\nchar id=99999999 x=0 y=0 width=1 height=1 "
        "xoffset=0 yoffset=0 xadvance=1\n",                                  // beyond Unicode
        "common lineHeight=12\npage id=0 file=\"p.png\"\nchar id=65 x=0\n",  // fields missing
        "common lineHeight=12\npage id=0 file=\"p.png\"\nchar id=-2 x=0 y=0 width=1 height=1 "
        "xoffset=0 yoffset=0 xadvance=1\n",  // no id below the mark's
    };
    for (const char* text : bad) {
        EXPECT_FALSE(config.parse(text)) << text;
        EXPECT_EQ(config.glyphCount(), 0u) << text;
    }
    EXPECT_EQ(CCLabelBMFont::create("A", dir.file("absent.fnt").c_str()), nullptr);
}

TEST_F(LabelTest, ArialMapsToDejaVuSans) {
    EXPECT_EQ(std::filesystem::path(CCLabelTTF::fontFileForName("Arial")).filename(), "DejaVuSans.ttf");
    EXPECT_EQ(std::filesystem::path(CCLabelTTF::fontFileForName("Arial Bold")).filename(),
              "DejaVuSans-Bold.ttf");
}

TEST_F(LabelTest, TtfLabelsAreMeasuredAndRasterisedWithoutGl) {
    CCLabelTTF* label = CCLabelTTF::create("Hello", "Arial", 16.f);
    ASSERT_NE(label, nullptr);
    CCSize hello = label->getContentSize();
    EXPECT_GT(hello.width, 20.f);
    EXPECT_GE(hello.height, 16.f);
    EXPECT_LT(hello.height, 24.f);
    ASSERT_NE(label->getTexture(), nullptr);
    int inked = 0;
    const auto& pixels = label->getTexture()->getData();
    for (size_t i = 3; i < pixels.size(); i += 4) inked += pixels[i] > 128;
    EXPECT_GT(inked, 20);

    label->setString("Hello, world");
    EXPECT_GT(label->getContentSize().width, hello.width);
    label->setString("Hello\nworld");
    EXPECT_GE(label->getContentSize().height, 2.f * hello.height - 1.f);

    CCLabelTTF* boxed = CCLabelTTF::create("one two three four five six", "Arial", 16.f, CCSize(80.f, 0.f),
                                           kCCTextAlignmentLeft);
    EXPECT_FLOAT_EQ(boxed->getContentSize().width, 80.f);
    EXPECT_GE(boxed->getContentSize().height, 3.f * hello.height - 1.f);
}

TEST_F(LabelTest, ATtfLabelOfCharactersTheFaceLacksDrawsAMarkForEach) {
    // Private-use code points: no face of ours has a shape for them.
    CCLabelTTF* one = CCLabelTTF::create("\xee\x80\x80", "Arial", 16.f);
    CCLabelTTF* three = CCLabelTTF::create("\xee\x80\x80\xee\x80\x81\xf3\xbf\xbf\xbd", "Arial", 16.f);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(three, nullptr);
    EXPECT_GT(one->getContentSize().width, 4.f);
    EXPECT_GT(three->getContentSize().width, 2.5f * one->getContentSize().width);
    ASSERT_NE(three->getTexture(), nullptr);
    int inked = 0;
    const auto& pixels = three->getTexture()->getData();
    for (size_t i = 3; i < pixels.size(); i += 4) inked += pixels[i] > 128;
    EXPECT_GT(inked, 30);
}

// A copy of DejaVu Sans whose shape for a missing character (glyph 0) is blank: its entry in the
// glyph location table is made to end where it starts. No face the system installs is like that.
std::string faceWithBlankMissingShape(fwtest::TempDir& dir) {
    std::ifstream in(CCLabelTTF::fontFileForName("Arial"), std::ios::binary);
    std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u16 = [&](size_t at) { return size_t(uint8_t(font.at(at))) << 8 | uint8_t(font.at(at + 1)); };
    auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    size_t head = 0, loca = 0;
    for (size_t i = 0, n = u16(4); i < n; ++i) {
        const std::string tag = font.substr(12 + 16 * i, 4);
        if (tag == "head") head = u32(12 + 16 * i + 8);
        if (tag == "loca") loca = u32(12 + 16 * i + 8);
    }
    EXPECT_TRUE(head && loca) << "no head or loca table";
    // Glyph 0 runs from entry 0 to entry 1: entry 0 takes entry 1's value.
    const size_t entry = u16(head + 50) == 0 ? 2 : 4;
    for (size_t b = 0; b < entry; ++b) font.at(loca + b) = font.at(loca + entry + b);
    const std::string path = dir.file("BlankMissingShape.ttf");
    std::ofstream(path, std::ios::binary) << font;
    return path;
}

int inkedPixels(CCLabelTTF* label) {
    int inked = 0;
    if (!label->getTexture()) return 0;
    const auto& pixels = label->getTexture()->getData();
    for (size_t i = 3; i < pixels.size(); i += 4) inked += pixels[i] > 128;
    return inked;
}

TEST_F(LabelTest, AFaceWhoseMissingCharacterShapeIsBlankGetsADrawnBoxForEachCharacterItLacks) {
    const std::string face = faceWithBlankMissingShape(dir);
    CCLabelTTF* letters = CCLabelTTF::create("ab", face.c_str(), 16.f);
    CCLabelTTF* lacked = CCLabelTTF::create("\xee\x80\x80\xee\x80\x81", face.c_str(), 16.f);
    ASSERT_NE(letters, nullptr);
    ASSERT_NE(lacked, nullptr);
    EXPECT_GT(inkedPixels(letters), 20) << "the copied face draws what it has";
    // Two hollow boxes: each an outline some pixels high, side by side.
    EXPECT_GT(lacked->getContentSize().width, 10.f);
    EXPECT_GT(inkedPixels(lacked), 30);
    std::vector<float> const& stops = lacked->getCaretStops();
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_GT(stops[1], stops[0]);
    EXPECT_FLOAT_EQ(stops[2] - stops[1], stops[1] - stops[0]) << "each box advances alike";
}

TEST_F(LabelTest, CaretStopsFollowTheAdvancesOfEachCharacterAsLaidOut) {
    // A TTF label: each stop is where the text up to it ends, as a label of that part alone
    // measures it (to within the ink a last letter may reach past its advance).
    const std::string text = "Wave \xC3\xA9t\xC3\xA9 \x80!";
    CCLabelTTF* label = CCLabelTTF::create(text.c_str(), "Arial", 16.f);
    std::vector<float> const& stops = label->getCaretStops();
    ASSERT_EQ(stops.size(), fw::ccUTF8ToCodePoints(text).size() + 1) << "a stray byte is one character";
    EXPECT_FLOAT_EQ(stops.front(), 0.f);
    EXPECT_TRUE(std::is_sorted(stops.begin(), stops.end()));
    size_t character = 0;
    for (size_t at = 0; at < text.size();) {
        at += std::max<size_t>(1, fw::utf8SequenceLength(text, at));
        const float part = CCLabelTTF::create(text.substr(0, at).c_str(), "Arial", 16.f)->getContentSize().width;
        EXPECT_NEAR(stops[++character], part, 1.5f) << "after " << at << " bytes";
    }
    EXPECT_GE(label->getContentSize().width, stops.back());

    // A bitmap label: the hand-made font's advances with its kerning ("AB" kerns by -1).
    CCLabelBMFont* bitmap = CCLabelBMFont::create("AB W", fnt.c_str());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->getCaretStops(), (std::vector<float>{0.f, 8.f, 16.f, 20.f, 31.f}));
    bitmap->setString("");
    EXPECT_EQ(bitmap->getCaretStops(), std::vector<float>{0.f});
}

TEST_F(LabelTest, AnEmptyTtfLabelDrawsNothing) {
    CCScene* scene = runScene();
    CCLabelTTF* label = CCLabelTTF::create("", "Arial", 16.f);
    scene->addChild(label);
    step();
    EXPECT_EQ(label->getContentSize(), CCSizeZero);
    EXPECT_TRUE(renderer.commands().empty());
}

}  // namespace

TEST(UTF8CutTest, ACutMovesBackToTheStartOfTheCharacterItWouldSplit) {
    const std::string text =
        "a\xC3\xA9"
        "b\xE2\x82\xAC";  // a, e-acute (2 bytes), b, euro sign (3 bytes)
    struct Case {
        size_t at, cut;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 4}, {5, 4}, {6, 4}, {7, 7}, {99, 7}};
    for (const Case& c : cases) EXPECT_EQ(fw::utf8CutBefore(text, c.at), c.cut) << "at " << c.at;
    EXPECT_EQ(fw::utf8CutBefore("\x80\x80", 1), 0u);  // stray continuation bytes: back to the start
}
