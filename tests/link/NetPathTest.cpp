/*
 * Checks how a network path is turned from text into elements and back, and how such paths compare
 * and hash as keys. Most tests build a path by parsing, with setters or with the stream cursor,
 * then read it through the small helpers below, which wrap getters that write into a string
 * argument. Whichever way a path was built, equal parts must give equal keys, equal hashes and the
 * same printed text. The later tests cover the limits of the packed element word: one byte of
 * length and two bytes of offset into a shared text buffer.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "link/NetPath.h"

using namespace Tarnhollow;
using OV4::KivString;

namespace {
const NetPath::NP_PROTOCOL P0 = NetPath::NP_CONSOLE;

NetPath parsed(const std::string& text, bool node) {
    NetPath p;
    p.parse(text, P0, node);
    return p;
}

std::string print(const NetPath& p, bool node) {
    return p.getPath(P0, node);
}

// The getter leaves its argument untouched when the path has no node, so a fresh string makes an
// absent node read as empty.
std::string node(const NetPath& p) {
    KivString s;
    p.getNode(s);
    return s;
}
std::string vd(const NetPath& p) {
    KivString s;
    p.getVD(s);
    return s;
}
std::string objects(const NetPath& p) {
    // Starts with text in the string because getObject has to empty it, even for a path without
    // objects.
    KivString s = "stale";
    p.getObject(s, P0);
    return s;
}
std::string sv(const NetPath& p) {
    KivString s;
    p.getSV(s);
    return s;
}
std::string attribute(const NetPath& p) {
    KivString s;
    p.getAttribute(s);
    return s;
}
// The conversion operator to unsigned long yields the hash.
unsigned long hashOf(const NetPath& p) {
    return static_cast<unsigned long>(p);
}
}  // namespace

TEST(NetPath, ParsesAndPrintsBackTheTextForms) {
    struct Case {
        const char* text;
        bool node;
        const char *node_, *vd, *objects, *sv, *attribute;
    };
    const Case cases[] = {
        {R"(\\Node\Wizard\SV\LoadedConfigString)", false, "", "Node", "Wizard", "LoadedConfigString", ""},
        {R"(\\10.0.0.7\Node\Wizard\SV\LoadedConfigString)", true, "10.0.0.7", "Node", "Wizard",
         "LoadedConfigString", ""},
        {R"(\\Node\AT\Class_Name)", false, "", "Node", "", "", "Class_Name"},
        {R"(\\10.0.0.7\Preset\Zrn\Band1\SV\Gain)", true, "10.0.0.7", "Preset", R"(Zrn\Band1)", "Gain", ""},
        {R"(\\Preset\Zrn)", false, "", "Preset", "Zrn", "", ""},
    };
    for (const auto& c : cases) {
        const NetPath p = parsed(c.text, c.node);
        EXPECT_EQ(node(p), c.node_) << c.text;
        EXPECT_EQ(vd(p), c.vd) << c.text;
        EXPECT_EQ(objects(p), c.objects) << c.text;
        EXPECT_EQ(sv(p), c.sv) << c.text;
        EXPECT_EQ(attribute(p), c.attribute) << c.text;
        EXPECT_EQ(print(p, c.node), c.text) << c.text;
        // Parsing the printed form again must give an equal path, so printing loses nothing that
        // takes part in comparison.
        EXPECT_EQ(parsed(print(p, c.node), c.node), p) << c.text;
    }
}

TEST(NetPath, TheNodeFlagDecidesWhatTheFirstElementIs) {
    // Three backslashes: an empty node, then the virtual device.
    const NetPath empty = parsed(R"(\\\Node\Wizard\SV\X)", true);
    // An empty node is present with length 0, which is not the same as an absent slot: printed
    // with the node it yields the third backslash, and without it the path starts at the virtual
    // device.
    EXPECT_EQ(empty.getElements()[0].getType(), NetPathElement::NP_NODE);
    EXPECT_EQ(empty.getElements()[0].getLength(), 0u);
    EXPECT_EQ(vd(empty), "Node");
    EXPECT_EQ(print(empty, true), R"(\\\Node\Wizard\SV\X)");
    EXPECT_EQ(print(empty, false), R"(\\Node\Wizard\SV\X)");

    // Keywords count only where an object may stand.
    const NetPath withNode = parsed(R"(\\Node\AT\Class_Name)", true);
    // With the node flag set, Node takes the node's place and AT the virtual device's. AT is plain
    // text there, so Class_Name becomes an object and no attribute exists.
    EXPECT_EQ(node(withNode), "Node");
    EXPECT_EQ(vd(withNode), "AT");
    EXPECT_EQ(objects(withNode), "Class_Name");
    EXPECT_EQ(attribute(withNode), "");
}

TEST(NetPath, KeywordsAreTheFirstTwoCharactersAndEndTheObjects) {
    // SVX counts as SV, so an object whose name merely begins with those two letters cannot be
    // parsed as an object. The element after the keyword is the state variable, the rest is
    // dropped, and printing writes the plain keyword.
    const NetPath p = parsed(R"(\\Preset\Obj\SVX\Gain\Extra\More)", false);
    EXPECT_EQ(objects(p), "Obj");
    EXPECT_EQ(sv(p), "Gain");
    // Absent node, virtual device, one object and state variable: the node's slot counts although
    // it is empty.
    EXPECT_EQ(p.getElements().size(), 4u);
    EXPECT_EQ(print(p, false), R"(\\Preset\Obj\SV\Gain)");

    const NetPath a = parsed(R"(\\Node\ATtr\Class_Name\Ignored)", false);
    EXPECT_EQ(attribute(a), "Class_Name");
    EXPECT_EQ(print(a, false), R"(\\Node\AT\Class_Name)");
}

TEST(NetPath, BadStartsLeaveFourAbsentSlotsAndPrintOneBackslash) {
    for (const char* text : {"", "\\", R"(\\)", R"(\Node\SV\X)", "Node", R"(x\\Node)"}) {
        const NetPath p = parsed(text, true);
        ASSERT_EQ(p.getElements().size(), 4u) << text;
        // 255 is the absent type with offset and length both 0.
        for (const auto& e : p.getElements()) EXPECT_EQ(e.getWord(), 255u) << text;
        EXPECT_EQ(print(p, true), "\\") << text;
    }
    EXPECT_EQ(print(NetPath(), true), "\\");
}

TEST(NetPath, ParsingReplacesEverythingThatWasThere) {
    NetPath p;
    // Fills the parts first so that anything parse fails to clear would show up in the comparison.
    p.setNode("n").setVD("v").addObject("a").addObject("b").setSV("s");
    p.parse(R"(\\Node\AT\X)", P0, false);
    EXPECT_EQ(p, parsed(R"(\\Node\AT\X)", false));
    EXPECT_EQ(node(p), "");
}

TEST(NetPath, SettersBuildTheSameKeyAsParsing) {
    NetPath built;
    built.setNode("10.0.0.7").setVD("Preset").addObject("Zrn").addObject("Band1").setSV("Gain");
    EXPECT_EQ(built, parsed(R"(\\10.0.0.7\Preset\Zrn\Band1\SV\Gain)", true));
    EXPECT_EQ(objects(built), R"(Zrn\Band1)");

    NetPath attr;
    attr.setVD("Node").setAttribute("Class_Name");
    EXPECT_EQ(print(attr, true), R"(\\Node\AT\Class_Name)");
    EXPECT_EQ(attr, parsed(R"(\\Node\AT\Class_Name)", false));
}

TEST(NetPath, TheCursorAdvancesNodeVirtualDeviceObjectStateVariable) {
    NetPath p;
    // The cursor stays on the state variable once it gets there, so the fifth text replaces Gain
    // instead of adding an element.
    p << "10.0.0.7"
      << "Preset"
      << "Zrn"
      << "Gain"
      << "Replaced";
    EXPECT_EQ(print(p, true), R"(\\10.0.0.7\Preset\Zrn\SV\Replaced)");

    NetPath two;
    // _OB puts the cursor back on objects, so Band1 becomes a second object and the next plain
    // text moves on to the state variable.
    two << "n"
        << "Preset"
        << "Zrn" << _OB << "Band1"
        << "Gain";
    EXPECT_EQ(print(two, true), R"(\\n\Preset\Zrn\Band1\SV\Gain)");

    NetPath attr;
    // _VD skips the node and _AT jumps to the attribute, which sits in a fifth element behind the
    // four standard slots.
    attr << _VD << "Node" << _AT << "Class_Name";
    EXPECT_EQ(print(attr, false), R"(\\Node\AT\Class_Name)");
    EXPECT_EQ(attr.getElements().size(), 5u);
}

TEST(NetPath, SettingTheNodeTwiceKeepsOnlyTheSecondInThePath) {
    NetPath twice;
    twice.setNode("first").setNode("second").setVD("Node");
    NetPath once;
    once.setNode("second").setVD("Node");
    // The two buffers differ, so equality, order and hash have to work on the text of the elements
    // and not on their offsets.
    EXPECT_EQ(twice, once);
    EXPECT_FALSE(twice < once || once < twice);
    EXPECT_EQ(hashOf(twice), hashOf(once));
    EXPECT_EQ(node(twice), "second");
    // The replaced text stays in the buffer: the node's offset is past it.
    EXPECT_EQ(twice.getElements()[0].getOffset(), 5u);
}

TEST(NetPath, ClearingTheNodeGivesThePathWithoutNode) {
    NetPath withNode = parsed(R"(\\10.0.0.7\Preset\Zrn\SV\Gain)", true);
    const NetPath otherNode = parsed(R"(\\10.0.0.8\Preset\Zrn\SV\Gain)", true);
    const NetPath noNode = parsed(R"(\\Preset\Zrn\SV\Gain)", false);
    EXPECT_NE(withNode, otherNode);
    // State variable, object and virtual device are equal, so the node decides, and the addresses
    // differ in the last digit, 7 before 8.
    EXPECT_TRUE(withNode < otherNode);
    EXPECT_NE(hashOf(withNode), hashOf(otherNode));
    EXPECT_NE(withNode, noNode);
    withNode.clearNode();
    EXPECT_EQ(withNode, noNode);
    // Hash and equality must both match after clearing, or a lookup with the shortened key would
    // miss its entry.
    EXPECT_EQ(hashOf(withNode), hashOf(noNode));
    EXPECT_EQ(print(withNode, true), R"(\\Preset\Zrn\SV\Gain)");

    NetPath vdCleared = parsed(R"(\\Preset\Zrn\SV\Gain)", false);
    // The first object moves up to the front of the text, so parsing this output again would take
    // Zrn for the virtual device.
    vdCleared.clearVD();
    EXPECT_EQ(print(vdCleared, false), R"(\\Zrn\SV\Gain)");
}

TEST(NetPath, OrderIsProtocolThenCountThenElementsFromTheLast) {
    struct Case {
        NetPath a, b;
        const char* why;
    };
    NetPath longer = parsed(R"(\\P\A\B\SV\x)", false);
    NetPath p1(static_cast<NetPath::NP_PROTOCOL>(1));
    // Each pair is built so that a later rule would give the opposite answer or the rule itself is
    // at stake: zzz sorts before x because four elements come before five, and b before aa because
    // one byte is shorter than two. Byte C3 is 195 unsigned, above the 97 of a; as a signed char
    // it would be -61 and sort first.
    const Case cases[] = {
        {NetPath(), p1, "protocol first"},
        {parsed(R"(\\P\A\SV\zzz)", false), longer, "fewer elements first"},
        {parsed(R"(\\Z\A\SV\a)", false), parsed(R"(\\A\A\SV\b)", false), "last element decides first"},
        {parsed(R"(\\P\O\SV\b)", false), parsed(R"(\\P\O\SV\aa)", false), "shorter text first"},
        {parsed(R"(\\P\O\SV\a)", false),
         parsed(R"(\\P\O\SV\)"
                "\xC3",
                false),
         "bytes unsigned"},
        {parsed(R"(\\P\O\SV\a)", false), parsed(R"(\\P\O)", false), "absent (type 255) sorts last"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.a < c.b) << c.why;
        EXPECT_FALSE(c.b < c.a) << c.why;
        EXPECT_NE(c.a, c.b) << c.why;
    }
    EXPECT_EQ(NetPath(), NetPath());
    EXPECT_FALSE(NetPath() < NetPath());
}

TEST(NetPath, HashFollowsThe32BitAlgorithmWithSignWidenedBytes) {
    struct Case {
        NetPath path;
        unsigned long hash;
    };
    NetPath bytes;
    // The literal is split because "\xFFA" would be read as a single hex escape. The bytes from 80
    // up are the ones whose sign matters to the hash.
    bytes.setVD("\xC3\xA9")
        .addObject(
            "\x80\xFF"
            "A\xFE\xFD");
    NetPath five;
    five.setVD("ABCDE");
    const Case cases[] = {
        {NetPath(), 0u},
        {parsed(R"(\\Node\Wizard\SV\LoadedConfigString)", false), 0x9844fd4aul},
        {parsed(R"(\\10.0.0.7\Node\Wizard\SV\LoadedConfigString)", true), 0xc114b306ul},
        {bytes, 0xf0015c64ul},
        {five, 0x79dabad2ul},
    };
    for (const auto& c : cases) EXPECT_EQ(hashOf(c.path), c.hash) << print(c.path, true);
    // Looks up a separately parsed key, which works only if hash and equality agree. The path with
    // the node is an entry of its own.
    std::unordered_set<NetPath, NetPathHash> set{cases[1].path, cases[2].path};
    EXPECT_EQ(set.count(parsed(R"(\\Node\Wizard\SV\LoadedConfigString)", false)), 1u);
}

TEST(NetPath, GetPathAppendsAndGetObjectEmptiesFirst) {
    const NetPath p = parsed(R"(\\Node\Wizard\SV\X)", false);
    KivString out = "get ";
    p.getPath(out, P0, false);
    EXPECT_EQ(out, R"(get \\Node\Wizard\SV\X)");
    KivString n = "keep";
    p.getNode(n);
    EXPECT_EQ(n, "keep");
    EXPECT_EQ(objects(parsed(R"(\\Node)", false)), "");
}

TEST(NetPath, ElementsThePackingCannotHoldAreRefused) {
    const std::string longText(256, 'x');
    const std::string maxText(255, 'y');

    NetPath p;
    p.setVD("Node").setSV("Gain");
    const NetPath before = p;
    p.setSV(longText);
    // A refused setter leaves the old element in place instead of cutting the new text short.
    EXPECT_EQ(p, before);
    EXPECT_EQ(sv(p), "Gain");
    p.setSV(maxText);
    EXPECT_EQ(sv(p), maxText);

    // Parsed: the too-long object is dropped, the rest stays where it belongs.
    const NetPath q = parsed("\\\\Node\\" + longText + "\\SV\\Gain", false);
    EXPECT_EQ(vd(q), "Node");
    EXPECT_EQ(objects(q), "");
    EXPECT_EQ(sv(q), "Gain");

    // The buffer fills up: once an element would end past byte 65,535 it is refused, never wrapped.
    NetPath full;
    // Each call appends 255 bytes and 257 * 255 is exactly 65,535, so the 257th text ends at the
    // limit and the remaining 43 are refused. The node keeps the last text that fitted.
    for (int i = 0; i < 300; ++i) full.setNode(maxText);
    EXPECT_EQ(node(full), maxText);
    EXPECT_LE(full.getElements()[0].getOffset() + 255u, 65535u);
    full.setVD("Short");
    EXPECT_EQ(vd(full), "");  // no room left: refused, not wrapped to offset 0

    std::string huge = "\\\\Node";
    while (huge.size() < 65600) huge += "\\" + std::string(200, 'o');
    // The loop stops at 6 + 327 * 201 = 65,733 bytes, so Gain starts at 65,737. The separators
    // matter here: the objects' own text is only 65,400 bytes and would still leave room.
    huge += "\\SV\\Gain";
    const NetPath h = parsed(huge, false);
    EXPECT_EQ(sv(h), "");  // the state variable lies past the addressable buffer
    for (const auto& e : h.getElements()) {
        if (e.getType() == NetPathElement::NP_ABSENT) continue;
        EXPECT_LE(e.getOffset() + e.getLength(), 65535u);
    }
}

TEST(NetPathElement, PacksTypeOffsetAndLength) {
    const NetPathElement e(NetPathElement::NP_SV, 0x1234, 0x56);
    // From the low byte up: type 03, offset 1234 in the middle two bytes, length 56 on top.
    EXPECT_EQ(e.getWord(), 0x56123403u);
    EXPECT_EQ(NetPathElement().getWord(), 255u);
    EXPECT_TRUE(NetPathElement(NetPathElement::NP_VD, 9, 1) < NetPathElement(NetPathElement::NP_SV, 0, 0));
    // Fields are compared one by one, type, then offset, then length. As plain integers these two
    // words would sort the other way, 0x09000103 against 0x00000203, because the length sits in
    // the top byte.
    EXPECT_TRUE(NetPathElement(NetPathElement::NP_SV, 1, 9) < NetPathElement(NetPathElement::NP_SV, 2, 0));
    EXPECT_TRUE(NetPathElement(NetPathElement::NP_SV, 1, 1) < NetPathElement(NetPathElement::NP_SV, 1, 2));
}
