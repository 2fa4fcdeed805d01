/*
 * Checks the text layer of the console link in both directions. Incoming lines are cut into
 * tokens, the tokens decide the command, and the ending of a path token decides which aspect of a
 * value is meant. Outgoing lines are composed from a verb, a path, an aspect suffix and an
 * optional value, with fields refused if they would break the quoting. The functions are called
 * directly on strings, with no connection and no state shared between tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/ConsoleProtocol.h"

using namespace Tarnhollow;
using OV4::KivString;

namespace {
std::vector<std::string> tokens(const KivString& line) {
    std::vector<ConsoleString> t;
    consoleTokenise(line, t);
    std::vector<std::string> out;
    for (const auto& s : t) out.push_back(s.toString());
    return out;
}
using Tokens = std::vector<std::string>;
}  // namespace

TEST(ConsoleTokenise, SplitsLinesIntoPlainAndQuotedTokens) {
    struct Case {
        std::string line;
        Tokens expected;
    };
    // Backslashes are ordinary characters inside and outside quotes, so a path gives the same
    // token either way. Either quote mark opens a token that only the same mark closes, even
    // directly after plain text. Control characters 7, 8, 11 and 12 separate tokens, while 1, 127,
    // NUL and bytes above 127 belong to them. Some literals are split because a hex escape would
    // swallow a following b as another digit, and the NUL case passes its length because a C
    // string would end there.
    const Case cases[] = {
        {"get \"\\\\Node\\AT\\Class_Name\"\n", {R"(get)", R"(\\Node\AT\Class_Name)"}},
        {"get \\\\Node\\AT\\Class_Name\n", {R"(get)", R"(\\Node\AT\Class_Name)"}},
        {"set \"\\\\P\\O\\SV\\X\\$\" \"two words\"\n", {"set", R"(\\P\O\SV\X\$)", "two words"}},
        {"  lead   and\ttrail \n", {"lead", "and", "trail"}},
        {"a\"b c\"d\n", {"a", "b c", "d"}},        // quote after a plain token
        {"set \"p\" \"\"\n", {"set", "p", ""}},    // empty quoted token
        {"set \"p\" \"unclosed\n", {"set", "p"}},  // open quote dropped at LF
        {"set \"p\" \"unclosed", {"set", "p"}},    // and at the end of the text
        {"get a\nset b\n", {"get", "a"}},          // LF mid-line ends it
        {"one 'two three' 'it\"s'\n", {"one", "two three", "it\"s"}},
        {"x'y z'\n", {"x", "y z"}},
        {"a\"'\"b\n", {"a", "'", "b"}},
        {"endlc\r\n", {"endlc"}},  // CR is a blank
        {"a\x07\x08\x0b\x0c"
         "b\n",
         {"a", "b"}},
        {std::string("a\x01\x7f"
                     "b \xc3\xa9 \xff\n"),
         {"a\x01\x7f"
          "b",
          "\xc3\xa9", "\xff"}},
        {std::string("nul\0in", 6), {std::string("nul\0in", 6)}},
        {"\n", {}},
        {"", {}},
        {"plain-at-end", {"plain-at-end"}},
        {"\"quoted \\ back\\slash\"", {"quoted \\ back\\slash"}},
    };
    for (const auto& c : cases) EXPECT_EQ(tokens(c.line), c.expected) << c.line;
}

TEST(ConsoleTokenise, AppendsToTheVector) {
    // Both lines stay in named variables while the tokens are in use, because a token is described
    // by its position in its line.
    KivString a = "get x\n", b = "set y z\n";
    std::vector<ConsoleString> t;
    consoleTokenise(a, t);
    consoleTokenise(b, t);
    // Two tokens from the first line and three from the second: the call does not clear the
    // vector, so a caller reusing one must do that itself.
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[4].toString(), "z");
    // The start counts from the token's own line: in "set y z" the z is at index 6, regardless of
    // the line tokenised before.
    EXPECT_EQ(t[4].getStart(), 6u);
}

TEST(ConsoleProtocol, ClassifiesCommandsWithAPath) {
    struct Case {
        const char* line;
        ConsoleCommand command;
    };
    // A command needs a second token, so a bare "set" is none. The verb must match as a whole and
    // in lower case, which rules out "SET" and "sets". Quotes are gone after tokenising, so a
    // quoted verb still counts.
    const Case cases[] = {
        {"setr p v", CONSOLE_SETR}, {"set p v", CONSOLE_SET},     {"get p", CONSOLE_GET},
        {"subr p v", CONSOLE_SUBR}, {"unsub p", CONSOLE_UNSUB},   {"bumpr p v", CONSOLE_BUMPR},
        {"set", CONSOLE_NONE},      {"lc p", CONSOLE_NONE},       {"endlc", CONSOLE_NONE},
        {"sub p", CONSOLE_NONE},    {"SET p v", CONSOLE_NONE},    {"sets p v", CONSOLE_NONE},
        {"\"set\" p", CONSOLE_SET}, {"asyncget p", CONSOLE_NONE}, {"", CONSOLE_NONE},
    };
    for (const auto& c : cases) {
        KivString line = c.line;
        std::vector<ConsoleString> t;
        consoleTokenise(line, t);
        EXPECT_EQ(classifyConsoleLine(t), c.command) << c.line;
    }
}

TEST(ConsoleProtocol, FindsTheAspectFromThePathSuffix) {
    struct Case {
        const char* path;
        // Says whether the path names an SV. If it does not, the result is the attribute aspect
        // whatever the ending, even for \*.
        bool hasSV;
        SV_ASPECT_TYPE aspect;
    };
    // An ending counts only as a whole, case-sensitive element after a backslash: \f means units,
    // but Xf and \enabled fall back to the string aspect. \EN falls back too, although
    // aspectSuffix can produce it.
    const Case cases[] = {
        {R"(\\P\O\SV\X\$)", true, SV_ASPECT_STRING},
        {R"(\\P\O\SV\X\f)", true, SV_ASPECT_UNITS},
        {R"(\\P\O\SV\X\%)", true, SV_ASPECT_PERCENT},
        {R"(\\P\O\SV\X\r)", true, SV_ASPECT_RAW},
        {R"(\\P\O\SV\X\*)", true, SV_ASPECT_ALL},
        {R"(\\P\O\SV\X\Enabled)", true, SV_ASPECT_ENABLED},
        {R"(\\P\O\SV\X\step)", true, SV_ASPECT_STEP},
        {R"(\\P\O\SV\X\EN)", true, SV_ASPECT_STRING},
        {R"(\\P\O\SV\X)", true, SV_ASPECT_STRING},
        {R"(\\P\O\SV\Xf)", true, SV_ASPECT_STRING},
        {R"(\\P\O\SV\X\enabled)", true, SV_ASPECT_STRING},
        {R"(\\Node\AT\Class_Name\*)", false, SV_ASPECT_ATTRIBUTE},
        {R"(\\Node\AT\Class_Name)", false, SV_ASPECT_ATTRIBUTE},
    };
    for (const auto& c : cases) {
        const KivString text = c.path;
        EXPECT_EQ(aspectOfPathToken(ConsoleString(text, 0, text.size()), c.hasSV), c.aspect) << c.path;
    }
}

TEST(ConsoleProtocol, ChoiceEntriesLoseLineEndsAndLeadingBlanksButKeepQuotes) {
    EXPECT_EQ(choiceEntry("  \"Word\"\r\n"), "\"Word\"");
    // Only the line end and the leading blanks go; the two spaces before the line feed stay.
    EXPECT_EQ(choiceEntry("\t\v plain text  \n"), "plain text  ");
    // The whole run of trailing CR and LF characters is removed, in whatever mix, not just one
    // line end.
    EXPECT_EQ(choiceEntry("a\r\r\n\n"), "a");
    EXPECT_EQ(choiceEntry("\r\n"), "");
    EXPECT_EQ(choiceEntry("get \"p\" \"v\"\n"), "get \"p\" \"v\"");
}

TEST(ConsoleProtocol, SuffixesNameEachAspect) {
    // The list is indexed by the aspect number. Entries 6 and 7 share \Enabled, and 0 and 9 share
    // \$, so a suffix cannot always be turned back into its number.
    const char* expected[] = {"\\$",  "\\f",       "\\%",       "\\r",    "\\*",
                              "\\EN", "\\Enabled", "\\Enabled", "\\step", "\\$"};
    for (int a = 0; a < 10; ++a) EXPECT_STREQ(aspectSuffix(a), expected[a]) << a;
    // Numbers outside 0 to 9, negative ones included, get the string suffix instead of reading
    // past a table.
    EXPECT_STREQ(aspectSuffix(10), "\\$");
    EXPECT_STREQ(aspectSuffix(-1), "\\$");
}

TEST(ConsoleProtocol, ComposesQuotedLinesAndRefusesFieldsThatWouldBreakThem) {
    // Old content shows that the output is replaced and not appended to.
    KivString out = "stale";
    // A null value leaves out the second quoted field altogether, which differs from an empty
    // value.
    ASSERT_TRUE(composeConsoleLine(out, "sub", R"(\\P\O\SV\X)", "\\*", nullptr));
    EXPECT_EQ(out, "sub \"\\\\P\\O\\SV\\X\\*\"\n");
    const KivString value = "-3.5 dB";
    ASSERT_TRUE(composeConsoleLine(out, "set", R"(\\P\O\SV\X)", "\\f", &value));
    EXPECT_EQ(out, "set \"\\\\P\\O\\SV\\X\\f\" \"-3.5 dB\"\n");
    ASSERT_TRUE(composeConsoleLine(out, "lock", R"(\\P\O\SV\X)", "", nullptr));
    EXPECT_EQ(out, "lock \"\\\\P\\O\\SV\\X\"\n");

    // A quote would end the field early, and a line feed would end the line and let the rest be
    // read as a second command. CR and NUL are refused as well.
    for (const KivString& bad : {KivString("a\"b"), KivString("a\rb"), KivString("a\nset \"x\""),
                                 KivString(std::string("a\0b", 3))}) {
        out = "stale";
        EXPECT_FALSE(composeConsoleLine(out, "set", "p", "\\$", &bad));
        // The output is cleared on failure, so a caller that ignores the result holds no
        // half-built or earlier line.
        EXPECT_EQ(out, "");
        // The same check covers the path, not just the value.
        EXPECT_FALSE(composeConsoleLine(out, "sub", bad, "\\$", nullptr));
    }
}
