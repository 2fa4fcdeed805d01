#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

#include "framework/xml/XmlNesting.h"

namespace {

std::string repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

std::string nested(int depth) {
    return repeat("<a>", depth) + repeat("</a>", depth);
}

// Element depth of what the parser built, also when it stopped at an error.
int parsedDepth(const TiXmlNode* node) {
    int deepest = 0;
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        const int below = parsedDepth(child) + (child->ToElement() ? 1 : 0);
        if (below > deepest) deepest = below;
    }
    return deepest;
}

struct Case {
    const char* name;
    std::string text;
    bool within;
};

}  // namespace

TEST(XmlNesting, CountsLevelsAsTheParserReadsThem) {
    constexpr int kLimit = 4;
    const Case cases[] = {
        {"exactly the limit", nested(kLimit), true},
        {"one level more", nested(kLimit + 1), false},
        {"siblings do not add up", "<r>" + repeat("<a></a><b/>", 50) + "</r>", true},
        {"empty siblings do not add up", "<r>" + repeat("<a x='1'/><b y=2/><c />", 20) + "</r>", true},
        {"declaration, doctype, instruction",
         "<?xml version=\"1.0\" encoding='UTF-8'?><!DOCTYPE r [x]><?pi <!-- ?><r/>", true},
        {"an empty element is a level", repeat("<a>", kLimit - 1) + "<b/>" + repeat("</a>", kLimit - 1),
         true},
        {"an empty element past the limit", repeat("<a>", kLimit) + "<b/>" + repeat("</a>", kLimit), false},
        {"tags inside comments", "<r><!-- <a><a><a><a><a> --></r>", true},
        {"tags inside CDATA", "<r><![CDATA[<a><a><a><a><a>]]></r>", true},
        {"tags inside quoted values", "<r x='<a><a><a><a><a>' y=\"></r>\"/>", true},
        {"plain references", "<r>&lt;&#65;&#x4a;&amp;</r>", true},
        {"complete UTF-8", "<r n='\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5'>\xc3\xa9</r>", true},
        {"nothing after the root is parsed but counted", nested(kLimit) + " text", true},

        {"stray closing tags hide no levels", repeat("</a>", 6) + repeat("<a>", 6) + repeat("</a>", 6),
         false},
        {"closing tag after the root", "<r/></a>", false},
        {"element left open", "<r><a></a>", false},
        {"unterminated comment", "<r/><!-- <a>", false},
        {"unterminated CDATA", "<r><![CDATA[ </r>", false},
        {"unterminated start tag", "<r x='>", false},
        // A lead byte takes the next bytes with it: the parser would not see this quote end.
        {"lead byte swallowing a quote", "<r x='\xe9'><a><a><a><a><a>'/>", false},
        {"lead byte at the end", "<r/>\xf0", false},
        // The parser skips to the next ';' when the bytes before it end in '#' or 'x'.
        {"reference skipping markup", "<r>&#<a><a><a><a><a>#;</r>", false},
        {"reference skipping a quote", "<r x='&#'#;'/>", false},
        {"empty hex reference", "<r>&#x;</r>", false},
        // Only "version", "encoding" and "standalone" have quoted values in a declaration.
        {"declaration quote that does not quote", "<?xml a\"b version=\"x><!--\" ?>" + nested(5) + "-->",
         false},
        {"declaration beyond ASCII", "<?xml version='\xc3\xa9'?><r/>", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fw::xmlNestingWithin(c.text, kLimit), c.within) << c.name;
        if (!c.within) continue;
        // Whatever passes, the parser reads no deeper than counted.
        for (TiXmlEncoding encoding : {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY}) {
            TiXmlDocument doc;
            doc.Parse(c.text.c_str(), nullptr, encoding);
            EXPECT_LE(parsedDepth(&doc), kLimit) << c.name;
        }
    }
}

TEST(XmlNesting, RefusesBombsWithoutBuildingThem) {
    // Nested past every stack, behind as many stray closing tags; and a plain deep one.
    const std::string hidden = repeat("</a>", 120000) + repeat("<a>", 120000);
    EXPECT_FALSE(fw::xmlNestingWithin(hidden));
    EXPECT_FALSE(fw::xmlNestingWithin(nested(200000)));
    EXPECT_TRUE(fw::xmlNestingWithin(nested(fw::kMaxXmlNesting)));
}

TEST(XmlNesting, StopsAtTheFirstNulAsTheParserDoes) {
    EXPECT_TRUE(fw::xmlNestingWithin(std::string("<r/>\0</a>", 9), 4));
    EXPECT_FALSE(fw::xmlNestingWithin(std::string("<r>\xc3\0</r>", 8), 4));
}
