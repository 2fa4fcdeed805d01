// The rule every typed preset name passes, and the free name the preset screen proposes, over a
// temporary local folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/presets/FileSystem.h"
#include "presets/PresetNameRules.h"
#include "tests/presets/PresetTestSupport.h"

namespace {

// Points the writable path at a fresh temporary folder before each test, so the relative "Presets"
// passed to the rules means the folder filled here. gtest builds a new fixture per test, so no
// file carries over from one to the next.
class PresetNameRulesTest : public ::testing::Test {
protected:
    void SetUp() override { FileSystem::setWritablePath(temp.path()); }
    // Removes the whole folder first, so a table row sees its own files and none from the row
    // before. An empty list still leaves an existing, empty folder.
    void makeFiles(std::vector<std::string> const& names) {
        std::filesystem::remove_all(temp.path() + "/Presets");
        std::filesystem::create_directories(temp.path() + "/Presets");
        for (auto const& name : names) std::ofstream(temp.path() + "/Presets/" + name) << name;
    }

    // Built before SetUp runs and removed with the fixture. The writable path keeps naming the
    // removed folder until the next SetUp, so nothing may write through it in between.
    rz4test::TempFolder temp;
};

TEST_F(PresetNameRulesTest, EachRefusedNameSaysWhyAndOrdinaryNamesPass) {
    struct Case {
        std::string name;
        // Empty when the name is accepted.
        std::string reason;
    };
    const std::string dot = "A name cannot start with \".\"";
    const std::string control = "A name cannot hold a tab or another control character";
    const std::string beyond = "A name cannot hold a character beyond ASCII";
    // Rows that break two rules fix the order of the checks: " \t " is refused for the tab and not
    // as blanks only, and "</>" names "<", the first character refused. The NUL row passes its
    // length, 8, because a plain literal would end at "Nul" and be accepted.
    const Case cases[] = {
        {"", "A name cannot be empty"},
        {"Tab\there", control},
        {"Bell\a", control},
        {"Del\x7f", control},
        {"Line\rEnd", control},
        {std::string("Nul\0Byte", 8), control},
        {" \t ", control},
        {"Caf\xC3\xA9", beyond},
        {"\xFF", beyond},
        {"a/b", "A name cannot hold \"/\""},
        {"</>", "A name cannot hold \"<\""},
        {"Quote\"", "A name cannot hold \"\"\""},
        {"What?", "A name cannot hold \"?\""},
        {"a;b", "A name cannot hold \";\""},
        // 128 characters, one of them two bytes: refused for the character, not counted as 129.
        {std::string(127, 'x') + "\xC3\xA9", beyond},
        {" ", "A name cannot be only blanks"},
        {"     ", "A name cannot be only blanks"},
        {".", dot},
        {"..", dot},
        {".hidden", dot},
        {". Live", dot},
        {std::string(129, 'x'), "A name cannot be longer than 128 characters"},
        {std::string(128, 'x'), ""},
        {"Live 02", ""},
        {" Live", "A name cannot start or end with a blank"},
        {"Live ", "A name cannot start or end with a blank"},
        {"Live.", ""},
        {"v1.2 (copy)", ""},
        {"!", ""},
        {"a-z (A-Z) 0-9 !#$%&'+,.=@[]^_`{}~", ""},
    };
    for (Case const& c : cases) EXPECT_EQ(PresetNameRules::refusal(c.name), c.reason) << '"' << c.name << '"';
}

// Trimming comes before the rule: refusal() alone turns down " Live" for its blank, while nameOf()
// first makes such a text acceptable. A text of blanks only comes back unchanged, or it would be
// reported as empty.
TEST_F(PresetNameRulesTest, ATextStandsForTheNameWithoutTheBlanksAtItsEndsWithin128Characters) {
    struct Case {
        std::string text;
        std::string name;
        std::string reason;  // of the name
    };
    // The limit counts the trimmed name: a blank, 128 letters and a blank are 130 bytes and pass.
    // The no-break space is the two bytes C2 A0, which must go as a pair before the ASCII check
    // sees them.
    const Case cases[] = {
        {" Show", "Show", ""},
        {"Show  ", "Show", ""},
        {"  Late Show  ", "Late Show", ""},
        {"", "", "A name cannot be empty"},
        {"   ", "   ", "A name cannot be only blanks"},  // kept, so that the rule says why
        {" .hidden", ".hidden", "A name cannot start with \".\""},
        {" " + std::string(128, 'x') + " ", std::string(128, 'x'), ""},
        {" " + std::string(129, 'x'), std::string(129, 'x'), "A name cannot be longer than 128 characters"},
        // Tabs and no-break spaces at the ends are blanks as well; inside, a tab is no name character.
        {"\tTab\xC2\xA0", "Tab", ""},
        {"Tab\tTab", "Tab\tTab", "A name cannot hold a tab or another control character"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(PresetNameRules::nameOf(c.text), c.name) << '"' << c.text << '"';
        EXPECT_EQ(PresetNameRules::refusal(PresetNameRules::nameOf(c.text)), c.reason)
            << '"' << c.text << '"';
    }
}

TEST_F(PresetNameRulesTest, ANameIsTakenByAnyEntryOfTheFolderAfterTheRuleItself) {
    makeFiles({"Live"});
    // A folder blocks a name just as a file does, and the message calls it a file all the same.
    std::filesystem::create_directories(temp.path() + "/Presets/Folder");
    EXPECT_EQ(PresetNameRules::refusalInFolder("Live", "Presets"), "File \"Live\" already exists");
    EXPECT_EQ(PresetNameRules::refusalInFolder("Folder", "Presets"), "File \"Folder\" already exists");
    // Names are compared with case, so "live" is free beside "Live".
    EXPECT_EQ(PresetNameRules::refusalInFolder("live", "Presets"), "");
    // ".." would be found in any folder, so getting the rule's reason shows that the rule is asked
    // before the folder.
    EXPECT_EQ(PresetNameRules::refusalInFolder("..", "Presets"), "A name cannot start with \".\"");
    EXPECT_EQ(PresetNameRules::refusalInFolder("", "Presets"), "A name cannot be empty");
}

// freeName() adds a number even when the folder is empty and the name itself is free, unlike
// proposedName() below. It goes on from a number that stands after a blank at the end, writes at
// least two digits and skips names already taken.
TEST_F(PresetNameRulesTest, TheProposedNameIsFreeAcceptedAndWithin128Characters) {
    // Two names of 128 characters that differ only at the end, and the first proposal already made.
    const std::string start(125, 'L');
    // Both are 125 + 3 = 128 characters. Shortening drops the part where they differ, so both lead
    // to the same proposal and the second has to move on to 03.
    const std::string longA = start + "abc", longB = start + "abd";
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::string name;
        std::string proposed;
    };
    // A shortened name must fit 128 with its dots and number: 122 + 3 + 3 for "... 02", but 121 +
    // 3 + 4 once 99 becomes 100. In the row with two blanks, a cut at 122 leaves one blank at the
    // end; it is dropped too, giving 127. 125 letters and " 02" make exactly 128, so nothing is
    // cut.
    const Case cases[] = {
        {"a plain name", {"Live"}, "Live", "Live 02"},
        {"numbered names go on from their number", {"Live 07", "Live 08"}, "Live 07", "Live 09"},
        {"a taken proposal is passed over", {"Live", "Live 02"}, "Live", "Live 03"},
        {"a hidden name loses its dots", {}, ".hidden", "hidden 02"},
        {"blanks at either end go", {}, " . Live  ", "Live 02"},
        {"dots only", {}, "..", "Preset 02"},
        {"the empty name", {}, "", "Preset 02"},
        {"blanks only", {}, "  ", "Preset 02"},
        {"characters a name cannot hold are left out", {}, "Caf\xC3\xA9 \xC3\x9C", "Caf 02"},
        {"control bytes too", {}, "Tab\there\a", "Tabhere 02"},
        // Shortened before its own end, and said so: never "v1 02" made of "v12".
        {"a long name is shortened for its number", {longA, longB}, longA, std::string(122, 'L') + "... 02"},
        {"and again when that is taken",
         {longA, longB, std::string(122, 'L') + "... 02"},
         longB,
         std::string(122, 'L') + "... 03"},
        {"a long numbered name", {}, std::string(125, 'N') + " 99", std::string(121, 'N') + "... 100"},
        {"a long name ending in a number of its own",
         {},
         std::string(99, 'A') + " (copy for the archive) v12",
         std::string(99, 'A') + " (copy for the archive)... 02"},
        {"the cut falls after a blank",
         {},
         std::string(121, 'B') + "  v12345",
         std::string(121, 'B') + "... 02"},
        {"a name that just fits keeps its end", {}, std::string(125, 'F'), std::string(125, 'F') + " 02"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        makeFiles(c.files);
        const std::string proposed = PresetNameRules::freeName(c.name, "Presets");
        EXPECT_EQ(proposed, c.proposed);
        // The proposal goes back through the full check, so the two functions cannot drift apart
        // unnoticed.
        EXPECT_EQ(PresetNameRules::refusalInFolder(proposed, "Presets"), "");
        EXPECT_LE(proposed.size(), PresetNameRules::kLongestName);
    }
}

// proposedName() first drops what the rule refuses, then numbers the rest only if it is taken. The
// fallback steps in when nothing usable remains.
TEST_F(PresetNameRulesTest, ANameFromElsewhereIsProposedAsTheRuleKeepsItAndFree) {
    // Holds a number that is not at its end, so numbering has to append " 02" and must not turn 14
    // into 15.
    const std::string unnamed = "Slot 14 preset";
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::string name;
        std::string proposed;
    };
    // Leaving out the letters of the fourth row strands a blank after "Caf", so trimming has to
    // follow the removal. The 300 letters are cut to 128 without dots, since no number has to fit
    // behind them.
    const Case cases[] = {
        {"an accepted free name stays", {}, "Live", "Live"},
        {"a taken one is numbered", {"Live"}, "Live", "Live 02"},
        {"a tab and a control byte are left out", {}, "Tab\tKey\a", "TabKey"},
        {"letters beyond ASCII are left out", {}, "Caf\xC3\xA9 \xC3\x9C", "Caf"},
        {"and the rest numbered when taken", {"Caf"}, "Caf\xC3\xA9", "Caf 02"},
        {"a hidden name shows", {}, ".hidden", "hidden"},
        {"a long name is cut to 128", {}, std::string(300, 'W'), std::string(128, 'W')},
        {"the empty name takes the fallback", {}, "", unnamed},
        {"so does one of reserved characters only", {}, "</>", unnamed},
        {"and of blanks only", {}, "   ", unnamed},
        {"a taken fallback is numbered", {unnamed}, "</>", unnamed + " 02"},
        {"never from the fallback's own number", {unnamed, unnamed + " 02"}, "", unnamed + " 03"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        makeFiles(c.files);
        const std::string proposed = PresetNameRules::proposedName(c.name, unnamed, "Presets");
        EXPECT_EQ(proposed, c.proposed);
        EXPECT_EQ(PresetNameRules::refusalInFolder(proposed, "Presets"), "");
    }
}

}  // namespace
