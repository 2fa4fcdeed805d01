// Panel frames, automatic layout, colours and image scaling: pure arithmetic on panel texts.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/panel/PanelLoader.h"

namespace {

/// Parses one element (with its children) from text; the document owns it.
class Xml {
public:
    // A mistake in a test's XML is reported with its text, but the EXPECT does not stop the test.
    // The later checks then run on whatever was parsed.
    explicit Xml(std::string const& text) {
        doc_.Parse(text.c_str());
        EXPECT_FALSE(doc_.Error()) << text;
    }
    // The pointer belongs to doc_ and is valid only while this Xml lives, so keep the Xml in a
    // named variable for as long as its elements are used.
    TiXmlElement* root() { return doc_.FirstChildElement(); }
    /// The child element with that "id".
    TiXmlElement* child(std::string const& id) {
        // The attribute is tested for null first, because comparing a std::string with a null
        // pointer is undefined. Only direct children are searched.
        for (TiXmlElement* e = root()->FirstChildElement(); e; e = e->NextSiblingElement())
            if (e->Attribute("id") && id == e->Attribute("id")) return e;
        // An unknown id gives null, and the callers use the result without a check, so the ids
        // they ask for have to be in their XML.
        return nullptr;
    }

private:
    TiXmlDocument doc_;
};

/// Sets the loader's cells for a grid on a view, as a "Settings" element would, and restores them.
class Grid {
public:
    Grid(int columns, int rows, float width, float height) : loader_(PanelLoader::getInstance()) {
        saved_ = {loader_->cellWidth, loader_->cellHeight};
        loader_->cellWidth = width / static_cast<float>(columns);
        loader_->cellHeight = height / static_cast<float>(rows);
    }
    Grid(float cellWidth, float cellHeight) : loader_(PanelLoader::getInstance()) {
        // The old cells are saved before they are overwritten. The loader is one shared object, so
        // a changed cell size would otherwise reach later tests.
        saved_ = {loader_->cellWidth, loader_->cellHeight};
        loader_->cellWidth = cellWidth;
        loader_->cellHeight = cellHeight;
    }
    ~Grid() {
        // Restoring in the destructor also covers a test that leaves early through an ASSERT. The
        // order matches the saving: width first, then height.
        loader_->cellWidth = saved_[0];
        loader_->cellHeight = saved_[1];
    }

private:
    PanelLoader* loader_;
    std::vector<float> saved_;
};

// The parent size is what percentages and "~" are measured against. The origin of the result is
// the centre of the frame, not its corner: a full-size frame in a 400 x 200 parent has the origin
// 200, 100.
fw::CCRect frameOf(TiXmlElement const* e, float width, float height) {
    fw::CCRect frame;
    PanelLoader::componentFrame(e, fw::CCSize(width, height), frame);
    return frame;
}

// std::to_string writes six decimals, so comparing two of these texts compares the frames to that
// precision and shows the whole frame when they differ.
std::string str(fw::CCRect const& r) {
    return "(" + std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y) + ", " +
           std::to_string(r.size.width) + ", " + std::to_string(r.size.height) + ")";
}

}  // namespace

// ============================================================================================
// Frames
// ============================================================================================

TEST(PanelFrame, PosTextsGiveFramesOnTheGridInPercentAndFromTheFarEdge) {
    struct Case {
        const char* element;
        float cellWidth, cellHeight, parentWidth, parentHeight;
        fw::CCRect expected;
    };
    // One cell is 85.333 x 96 points. In the first case 6 and 4 cells give the origin 512, 384,
    // and 2 and 1 cells give the size 170.667 x 96.
    const float cw = 1024.f / 12.f, ch = 768.f / 8.f;
    const Case cases[] = {
        // grid 12 x 8 on 1024 x 768
        {R"(<C pos="6,4;2,1"/>)", cw, ch, 1024, 768, {512.f, 384.f, 170.666672f, 96.f}},
        // the percentage is taken in single precision, 0.01 times the number times the extent
        {R"(<C pos="50%,25%;100%,10%"/>)", cw, ch, 400, 200, {200.f, 50.f, 400.f, 19.999998f}},
        // "~" counts cells back from the far edge: 300 - 10 x 20, not (300 - 10) x 20
        {R"(<C pos="10~,0;2,1"/>)", 20, 20, 300, 200, {100.f, 0.f, 40.f, 20.f}},
        {R"(<C pos="0,2~;1,1"/>)", 20, 30, 300, 200, {0.f, 140.f, 20.f, 30.f}},
        // on an absolute axis it is points from the far edge
        {R"(<C _absX="1" pos="10~,0;2,1"/>)", 20, 20, 300, 200, {290.f, 0.f, 2.f, 20.f}},
        // "%" wins over "~" in one number
        {R"(<C pos="50%~,0;1,1"/>)", 20, 20, 300, 200, {150.f, 0.f, 20.f, 20.f}},
        // a text without ";" (or any part missing) is the centred full-size frame
        {R"(<C pos="1,2"/>)", cw, ch, 400, 200, {200.f, 100.f, 400.f, 200.f}},
        {R"(<C pos="1,2;3"/>)", cw, ch, 400, 200, {200.f, 100.f, 400.f, 200.f}},
        {R"(<C/>)", cw, ch, 400, 200, {200.f, 100.f, 400.f, 200.f}},
        // numbers are read by their leading digits: 12.5 counts 12, garbage 0
        {R"(<C pos="2.9,x;1.5,-1"/>)", 10, 10, 400, 200, {20.f, 0.f, 10.f, -10.f}},
    };
    for (const auto& c : cases) {
        // Each case has its own Grid, destroyed at the end of the pass, so the cells of one case
        // never carry over into the next.
        Grid grid(c.cellWidth, c.cellHeight);
        Xml xml(c.element);
        const fw::CCRect r = frameOf(xml.root(), c.parentWidth, c.parentHeight);
        // EXPECT_FLOAT_EQ allows a difference of four float steps, enough to accept 20 where
        // 19.999998 is expected. The exact value therefore has a test of its own below.
        EXPECT_FLOAT_EQ(r.origin.x, c.expected.origin.x) << c.element << " " << str(r);
        EXPECT_FLOAT_EQ(r.origin.y, c.expected.origin.y) << c.element << " " << str(r);
        EXPECT_FLOAT_EQ(r.size.width, c.expected.size.width) << c.element << " " << str(r);
        EXPECT_FLOAT_EQ(r.size.height, c.expected.size.height) << c.element << " " << str(r);
    }
}

// The text is cut, not rejected. In the longer one the height field is left with blanks alone,
// which read as 0, while the frame does not fall back to the centred full size.
TEST(PanelFrame, OnlyTheFirst63CharactersOfAFrameTextAreRead) {
    Grid grid(10.f, 10.f);
    // "1,1;1," and 56 spaces fill 62 characters: a 7 at 63 is read, at 64 it is not.
    Xml within("<C pos=\"1,1;1," + std::string(56, ' ') + "7\"/>");
    Xml beyond("<C pos=\"1,1;1," + std::string(57, ' ') + "7\"/>");
    EXPECT_EQ(frameOf(within.root(), 400, 200).size.height, 70.f);
    EXPECT_EQ(frameOf(beyond.root(), 400, 200).size.height, 0.f);
}

// As a float, 0.01 is slightly too small. Times 10 it stays just under 0.1, and times 200 it gives
// 19.999998, one float step below 20. Percentages need no Grid, since no cell size enters the
// result.
TEST(PanelFrame, ThePercentFrameIsComputedInSinglePrecision) {
    Xml xml(R"(<C pos="50%,25%;100%,10%"/>)");
    const fw::CCRect r = frameOf(xml.root(), 400, 200);
    EXPECT_EQ(r.size.height, 19.999998f);
    EXPECT_NE(r.size.height, 20.f);
}

// The attribute sits two levels above the element and concerns y alone. So y keeps 4 and 6 as
// points, while x is still counted in cells of 10. With y in cells of 100 the frame would read 400
// and 600.
TEST(PanelFrame, AbsoluteAxesAreInheritedFromAncestorsAxisByAxis) {
    Grid grid(10.f, 100.f);
    Xml xml(R"(<Group _absY="yes"><Group><C id="c" pos="3,4;5,6"/></Group></Group>)");
    TiXmlElement* c = xml.root()->FirstChildElement()->FirstChildElement();
    const fw::CCRect r = frameOf(c, 1000, 1000);
    EXPECT_EQ(str(r), str(fw::CCRect(30.f, 4.f, 50.f, 6.f)));
}

// The fraction is dropped towards zero, not rounded: 196.67 becomes 196 and -10.9 becomes -10. Had
// pos been used, all four numbers would be 10.
TEST(PanelFrame, ALayoutTextWinsOverPosAndIsReadAsWholePoints) {
    Grid grid(10.f, 10.f);
    Xml xml(R"(<C pos="1,1;1,1" _layout="196.666672,50.000000;373.333344,-10.900000"/>)");
    EXPECT_EQ(str(frameOf(xml.root(), 700, 100)), str(fw::CCRect(196.f, 50.f, 373.f, -10.f)));
}

// ============================================================================================
// Automatic layout
// ============================================================================================

namespace {

// The frame is the one read back from the element after the layout, so its numbers are whole
// points wherever a _layout text was written.
struct Placed {
    std::string id;
    fw::CCRect frame;
};

/// Lays out the container's children and reads every child's frame back as the loader would.
std::vector<Placed> laidOut(Xml& xml, float width, float height) {
    PanelLoader::PanelInfo info;
    TiXmlElement* container = xml.root();
    // The layout leaves its result in the children's _layout attributes, so it has to run before
    // frameOf() reads them, and it changes the Xml that was passed in.
    PanelLoader::layoutSubComponents(container, fw::CCRect(0, 0, width, height), info);
    std::vector<Placed> out;
    for (TiXmlElement* e = container->FirstChildElement(); e; e = e->NextSiblingElement())
        out.push_back({e->Attribute("id") ? e->Attribute("id") : "", frameOf(e, width, height)});
    return out;
}

}  // namespace

TEST(PanelLayout, AWeightedRowSharesTheFreeWidthAfterFixedChildrenAndPadding) {
    Grid grid(1.f, 1.f);
    Xml xml(R"(<Row pad="10">
                 <C id="a" pos="$,50;2*,20"/>
                 <C id="b" pos="$,50;1*,20"/>
                 <C id="c" pos="$,50;!100,20"/>
               </Row>)");
    // free = 700 - 100 - 4 x 10 = 560: widths 373.333, 186.667, 100; centres 196.667, 486.667, 640
    const std::vector<Placed> placed = laidOut(xml, 700, 100);
    ASSERT_EQ(placed.size(), 3u);
    // The expected numbers are cut to whole points. The first centre is 10 + 373.333 / 2 =
    // 196.667, read as 196; the second is 10 + 373.333 + 10 + 186.667 / 2 = 486.667, read as 486.
    const float xs[] = {196, 486, 640}, widths[] = {373, 186, 100};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(placed[i].frame.origin.x, xs[i]) << placed[i].id;
        EXPECT_EQ(placed[i].frame.size.width, widths[i]) << placed[i].id;
        EXPECT_EQ(placed[i].frame.origin.y, 50.f) << placed[i].id;
        EXPECT_EQ(placed[i].frame.size.height, 20.f) << placed[i].id;
    }
    // A fixed "!" size marks the axis as absolute on the child itself, while weighted children get
    // no mark. Since the mark is inherited, it also holds for elements nested in that child.
    EXPECT_STREQ(xml.child("c")->Attribute("_absX"), "true");
    EXPECT_EQ(xml.child("a")->Attribute("_absX"), nullptr);
}

// The first centre is 133.333 + 50 = 183.333. The second is two gaps, the first child's 100 and
// half of 200: 466.667. Both lose their fractions. The pad of 50 enters neither sum.
TEST(PanelLayout, ARowWithoutWeightsSharesTheFreeWidthAsEqualGapsIgnoringPad) {
    Grid grid(1.f, 1.f);
    Xml xml(R"(<Row pad="50">
                 <C id="a" pos="$,0;100,10"/>
                 <C id="b" pos="$,0;200,10"/>
               </Row>)");
    // free = 700 - 300 = 400, three gaps of 133.333
    const std::vector<Placed> placed = laidOut(xml, 700, 100);
    EXPECT_EQ(placed[0].frame.origin.x, 183.f);
    EXPECT_EQ(placed[1].frame.origin.x, 466.f);
    EXPECT_EQ(placed[0].frame.size.width, 100.f);
    EXPECT_EQ(placed[1].frame.size.width, 200.f);
}

// The y axis points up, so the first child has the largest y. The centres 182.5 and 532.5 are read
// back as 182 and 532. The x position and the width are not part of the stacking and stay as
// written.
TEST(PanelLayout, AColumnIsStackedFromTheBottomSoTheFirstChildEndsAtTheTop) {
    Grid grid(1.f, 1.f);
    Xml xml(R"(<Column pad="10">
                 <C id="top" pos="40,$;30,1*"/>
                 <C id="fixed" pos="40,$;30,!100"/>
                 <C id="bottom" pos="40,$;30,3*"/>
               </Column>)");
    // free = 600 - 100 - 4 x 10 = 460: heights 115, 100, 345 from the top
    const std::vector<Placed> placed = laidOut(xml, 200, 600);
    EXPECT_EQ(str(placed[2].frame), str(fw::CCRect(40.f, 182.f, 30.f, 345.f)));  // 172.5 + 10
    EXPECT_EQ(str(placed[1].frame), str(fw::CCRect(40.f, 415.f, 30.f, 100.f)));  // 50 + 20 + 345
    EXPECT_EQ(str(placed[0].frame), str(fw::CCRect(40.f, 532.f, 30.f, 115.f)));  // 57.5 + 30 + 445
    EXPECT_STREQ(xml.child("fixed")->Attribute("_absY"), "true");
}

// A "$" in the x position makes an element part of the row, and a _layout attribute afterwards
// shows that it was placed. With cells of 10, the plain size 10 of "both" takes 100 points out of
// the 400.
TEST(PanelLayout, ChildrenOutsideTheRowAndColumnKeepTheirOwnFrames) {
    Grid grid(10.f, 10.f);
    Xml xml(R"(<Row>
                 <C id="both" pos="$,$;10,10"/>
                 <C id="free" pos="3,4;5,6"/>
                 <C id="nopos"/>
                 <C id="weightless" pos="$,0;*,10"/>
                 <C id="negative" pos="$,0;-3*,10"/>
               </Row>)");
    std::vector<Placed> placed = laidOut(xml, 400, 100);
    EXPECT_NE(xml.child("both")->Attribute("_layout"), nullptr) << "\"$\" in both is in the row";
    EXPECT_EQ(xml.child("free")->Attribute("_layout"), nullptr);
    EXPECT_EQ(str(placed[1].frame), str(fw::CCRect(30.f, 40.f, 50.f, 60.f)));
    EXPECT_EQ(xml.child("nopos")->Attribute("_layout"), nullptr);
    // "*" and a negative weight both count 1: 400 - 100 (the fixed child) shared equally
    EXPECT_EQ(placed[3].frame.size.width, 150.f);
    EXPECT_EQ(placed[4].frame.size.width, 150.f);
}

// ============================================================================================
// Colours
// ============================================================================================

TEST(PanelColour, ColourTextsGiveTheirColoursAndAlphas) {
    struct Case {
        const char* text;
        fw::ccColor4B expected;
    };
    // Keeping the low 8 bits turns 300 into 300 - 256 = 44, -1 into 255 and 257 into 1. A text
    // that cannot be read gives opaque white, not an error.
    const Case cases[] = {
        {"255,0,0", {255, 0, 0, 255}},  // three numbers are an opaque colour
        {"255,0,0,128", {255, 0, 0, 128}}, {"10, 20 ,30,0", {10, 20, 30, 0}},
        {"300,0,-1,257", {44, 0, 255, 1}},  // each kept to its low 8 bits
        {"FF000080", {255, 0, 0, 128}},    {"FF0000", {255, 0, 0, 255}},
        {"00ff7f", {0, 255, 127, 255}},    {"red", {255, 255, 255, 255}},
        {"GG0000", {255, 255, 255, 255}},  {"", {255, 255, 255, 255}},
        {nullptr, {255, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        const fw::ccColor4B got = PanelLoader::colorAndAlphaFromString(c.text);
        // Building a std::string from a null pointer is undefined, so the null case gets a
        // printable name first.
        const std::string name = c.text ? c.text : "(null)";
        EXPECT_EQ(got.r, c.expected.r) << name;
        EXPECT_EQ(got.g, c.expected.g) << name;
        EXPECT_EQ(got.b, c.expected.b) << name;
        EXPECT_EQ(got.a, c.expected.a) << name;
    }
}

TEST(PanelColour, ColourTextsWithoutAlphaGiveTheirColours) {
    struct Case {
        const char* text;
        fw::ccColor3B expected;
    };
    // Here a fourth number is accepted and dropped, two numbers are too few, and a hex text of
    // four digits is refused. The refused texts give white.
    const Case cases[] = {
        {"300,0,0", {44, 0, 0}},    {"1,2,3,4", {1, 2, 3}},   {"0A141E", {10, 20, 30}},
        {"1,2", {255, 255, 255}},   {"red", {255, 255, 255}}, {"FF00", {255, 255, 255}},
        {nullptr, {255, 255, 255}},
    };
    for (const auto& c : cases) {
        const fw::ccColor3B got = PanelLoader::colorFromString(c.text);
        const std::string name = c.text ? c.text : "(null)";
        EXPECT_EQ(got.r, c.expected.r) << name;
        EXPECT_EQ(got.g, c.expected.g) << name;
        EXPECT_EQ(got.b, c.expected.b) << name;
    }
}

// ============================================================================================
// Image scaling
// ============================================================================================

TEST(PanelImageScale, FillStretchesAndAspectFitKeepsTheImagesShape) {
    struct Case {
        const char* mode;
        float frameWidth, frameHeight;
        float scaleX, scaleY;
    };
    // a 100 x 50 image
    const Case cases[] = {
        {"fill", 300, 300, 3.f, 6.f},
        {"aspect-fit", 300, 300, 3.f, 3.f},  // fills the width
        {"aspect-fit", 400, 100, 2.f, 2.f},  // fills the height
        {"none", 400, 100, 1.f, 1.f},
    };
    for (const auto& c : cases) {
        const fw::CCPoint s =
            PanelLoader::imageScale(c.mode, fw::CCSize(100, 50), fw::CCSize(c.frameWidth, c.frameHeight));
        EXPECT_FLOAT_EQ(s.x, c.scaleX) << c.mode << " " << c.frameWidth << "x" << c.frameHeight;
        EXPECT_FLOAT_EQ(s.y, c.scaleY) << c.mode << " " << c.frameWidth << "x" << c.frameHeight;
    }
}
