#include <gtest/gtest.h>

#include <string>

#include "core/OV4Exception.h"
#include "formats/config/KovWizardGuiHelper.h"
#include "tests/formats/config/ModelText.h"

namespace {

const char kExample[] =
    "PRESET,Name of Config,AUDIOPATH,CLASS,OrbitlineGEQ,StereoGEQ,NumChans,2,AUDIOPATH,StereoGEQ,EMPTY,";

// Parses `text` and returns the exception's message, or "" when it parsed.
std::string parseError(KovWizardGuiHelper& model, std::string const& text) {
    try {
        model.setConfigString(text);
    } catch (OV4::OV4Exception const& e) {
        return e.what();
    }
    return "";
}

}  // namespace

// === Tokens, keywords and entries =================================================================

TEST(ConfigParse, TableOfStringsGivesTheirModels) {
    struct Case {
        const char* label;
        const char* text;
        const char* name;
        const char* model;
    };
    const Case cases[] = {
        {"the example", kExample, "Name of Config", "1700:StereoGEQ{NumChans=u2} | &StereoGEQ -"},
        {"empty tokens dropped, white space trimmed, inner space kept",
         ",, PRESET ,\tMy  Name\t,,AUDIOPATH,,\v CLASS\f,OrbitlineGEQ, Stereo GEQ ,NumChans, 2 ,,",
         "My  Name", "1700:Stereo GEQ{NumChans=u2}"},
        {"values keep their low 8 bits", "AUDIOPATH,CLASS,OrbitlinePEQ,P,NumChans,300,PEQType,-1,MonoSub,256",
         "", "1705:P{MonoSub=u0,NumChans=u44,PEQType=u255}"},
        {"text that is no number gives 0, a leading number is read",
         "AUDIOPATH,CLASS,OrbitlinePEQ,P,NumChans,abc,NumBands,12abc,NumSlots,+7,MaxDelay, -2", "",
         "1705:P{MaxDelay=u254,NumBands=u12,NumChans=u0,NumSlots=u7}"},
        {"numbers beyond the range of long clamp before the low byte is kept",
         "AUDIOPATH,CLASS,OrbitlinePEQ,P,NumChans,99999999999999999999,NumBands,-99999999999999999999", "",
         "1705:P{NumBands=u0,NumChans=u255}"},
        {"a repeated property keeps the last value", "AUDIOPATH,CLASS,OrbitlineGEQ,G,NumChans,1,NumChans,2",
         "", "1700:G{NumChans=u2}"},
        {"the property list ends at the next entry",
         "AUDIOPATH,CLASS,OrbitlineGEQ,G,NumChans,2,CLASS,OrbitlinePEQ,P,PEQType,1,EMPTY", "",
         "1700:G{NumChans=u2} 1705:P{PEQType=u1} -"},
        {"a class entry may end the string without properties", "AUDIOPATH,CLASS,OrbitlineDelay,D", "",
         "1704:D"},
        {"EMPTY in any letter case", "AUDIOPATH,EMPTY,empty,EmPtY", "", "- - -"},
        {"an instance name may be a property keyword", "AUDIOPATH,CLASS,OrbitlineGEQ,NumChans,NumChans,1", "",
         "1700:NumChans{NumChans=u1}"},
        {"an AUDIOPATH right after another gives an empty path", "AUDIOPATH,AUDIOPATH,EMPTY,AUDIOPATH", "",
         "() | - | ()"},
        {"PRESET may repeat and does not end the path", "PRESET,A,AUDIOPATH,EMPTY,PRESET,B,EMPTY", "B",
         "- -"},
        {"PRESET with an empty field takes the next token as the name", "PRESET,,AUDIOPATH,AUDIOPATH,EMPTY",
         "AUDIOPATH", "-"},
        {"a reference copies its defining object",
         "AUDIOPATH,CLASS,OrbitlineCrossover,X,NumBands,2,AUDIOPATH,EMPTY,X,AUDIOPATH,X", "",
         "1706:X{NumBands=u2} | - &X | &X"},
        {"an object named EMPTY is referenced, not taken as an empty column",
         "AUDIOPATH,CLASS,OrbitlineGEQ,EMPTY,AUDIOPATH,EMPTY,empty", "", "1700:EMPTY | &EMPTY -"},
        {"SV sections store texts, the last value of a name wins",
         "AUDIOPATH,CLASS,OrbitlineGEQ,G,CLASS,OrbitlineDelay,D,SV,G,Gain,3, Mute , on ,Gain,4,SV,D,Time,1 "
         "ms",
         "", "1700:G[Gain=4,Mute=on] 1704:D[Time=1 ms]"},
        {"after SV every token but SV is a name or a value",
         "AUDIOPATH,CLASS,OrbitlineGEQ,G,SV,G,AUDIOPATH,CLASS,PRESET,X,EMPTY,G", "",
         "1700:G[AUDIOPATH=CLASS,EMPTY=G,PRESET=X]"},
        {"an SV section may be empty", "AUDIOPATH,CLASS,OrbitlineGEQ,G,SV,G,SV,G,a,b", "", "1700:G[a=b]"},
        {"a white-space value is an empty text", "AUDIOPATH,CLASS,OrbitlineGEQ,G,SV,G,a, \t,b,c", "",
         "1700:G[a=,b=c]"},
    };
    for (auto const& c : cases) {
        KovWizardGuiHelper model;
        EXPECT_EQ(parseError(model, c.text), "") << c.label;
        EXPECT_EQ(modelText(model), c.model) << c.label;
        EXPECT_EQ(model.getConfigurationName(), c.name) << c.label;
        EXPECT_EQ(model.getCurrentRow(), -1) << c.label;
        EXPECT_EQ(model.getCurrentColumn(), 0) << c.label;
    }
}

TEST(ConfigParse, EntriesRecordWhereTheyWereDefined) {
    KovWizardGuiHelper model;
    model.setConfigString(
        "AUDIOPATH,EMPTY,CLASS,OrbitlineGEQ,G,NumChans,2,AUDIOPATH,EMPTY,G,AUDIOPATH,EMPTY,EMPTY");
    auto const& rows = model.getRows();
    ASSERT_EQ(modelText(model), "- 1700:G{NumChans=u2} | - &G | - -");
    struct Where {
        size_t row, column;
        int definedRow;
        unsigned definedColumn;
    };
    const Where where[] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {1, 0, 1, 0}, {1, 1, 0, 1}, {2, 1, 2, 1}};
    for (auto const& w : where) {
        EXPECT_EQ(rows[w.row][w.column].row, w.definedRow) << w.row << "," << w.column;
        EXPECT_EQ(rows[w.row][w.column].column, w.definedColumn) << w.row << "," << w.column;
    }
    EXPECT_TRUE(rows[1][1].isReference);
    EXPECT_EQ(rows[1][1].nextOutput, 0);
}

// === Errors =======================================================================================

TEST(ConfigParse, MalformedStringsThrowTheFixedTexts) {
    struct Case {
        const char* label;
        const char* text;
        const char* message;
    };
    const char* const misplaced = "Error parsing config : Misplaced AUDIOPATH definition\n";
    const char* const atEnd = "Error parsing config : unexpected end of config string.\n";
    const Case cases[] = {
        {"CLASS before any path", "PRESET,N,CLASS,OrbitlineGEQ,G", misplaced},
        {"entry before any path", "EMPTY", misplaced},
        {"keywords are matched with case", "audiopath,EMPTY", misplaced},
        {"an empty name field swallows AUDIOPATH", "PRESET,,AUDIOPATH,CLASS,OrbitlineGEQ,G", misplaced},
        {"unknown class", "AUDIOPATH,CLASS,OrbitlineFoo,X",
         "Error parsing config : Unrecognised class at audio path 1, near OrbitlineFoo\n"},
        {"class names are matched with case", "AUDIOPATH,EMPTY,AUDIOPATH,CLASS,orbitlinegeq,X",
         "Error parsing config : Unrecognised class at audio path 2, near orbitlinegeq\n"},
        {"white-space class name", "AUDIOPATH,CLASS, ,X",
         "Error parsing config : Unrecognised class at audio path 1, near \n"},
        {"SV of an unknown object", "AUDIOPATH,CLASS,OrbitlineGEQ,G,SV,H,a,b",
         "Error parsing config : Unrecognised P.O. instance name 'H', after SV command.\n"},
        {"instance names are matched with case", "AUDIOPATH,CLASS,OrbitlineGEQ,StereoGEQ,SV,stereogeq,a,b",
         "Error parsing config : Unrecognised P.O. instance name 'stereogeq', after SV command.\n"},
        {"SV with no rows", "SV,G,a,b",
         "Error parsing config : Unrecognised P.O. instance name 'G', after SV command.\n"},
        {"SV name followed by SV", "AUDIOPATH,CLASS,OrbitlineGEQ,G,SV,G,Gain,SV,G,a,b",
         "Error parsing config : SV 'Gain' has missing value.\n"},
        {"reference within the same path", "AUDIOPATH,CLASS,OrbitlineGEQ,G,G",
         "Error parsing config : Unrecognised start of row, at audio path 1, near G\n"},
        {"unknown entry", "AUDIOPATH,EMPTY,AUDIOPATH,Nothing",
         "Error parsing config : Unrecognised start of row, at audio path 2, near Nothing\n"},
        {"EMPTY with more letters", "AUDIOPATH,EMPTYX",
         "Error parsing config : Unrecognised start of row, at audio path 1, near EMPTYX\n"},
        {"white-space entry", "AUDIOPATH,EMPTY, \t ,EMPTY",
         "Error parsing config : Unrecognised start of row, at audio path 1, near \n"},
        {"name missing after PRESET", "AUDIOPATH,EMPTY,PRESET", atEnd},
        {"class missing after CLASS", "AUDIOPATH,CLASS", atEnd},
        {"instance missing after the class", "AUDIOPATH,CLASS,OrbitlineGEQ", atEnd},
        {"value missing after a property", "AUDIOPATH,CLASS,OrbitlineGEQ,G,NumChans", atEnd},
        {"value missing after an SV name", "AUDIOPATH,CLASS,OrbitlineGEQ,G,SV,G,a,b,Gain", atEnd},
    };
    for (auto const& c : cases) {
        KovWizardGuiHelper model;
        EXPECT_EQ(parseError(model, c.text), c.message) << c.label;
    }
}

TEST(ConfigParse, AnErrorKeepsTheCompletedPathsAndTheNextStringClearsThem) {
    KovWizardGuiHelper model;
    EXPECT_NE(parseError(model, "PRESET,N,AUDIOPATH,CLASS,OrbitlineGEQ,G,AUDIOPATH,EMPTY,EMPTY,Bad,EMPTY"),
              "");
    EXPECT_EQ(modelText(model), "1700:G");
    EXPECT_EQ(model.getConfigurationName(), "N");
    EXPECT_EQ(model.getCurrentRow(), 1);
    EXPECT_EQ(model.getCurrentColumn(), 2);

    model.setConfigString("AUDIOPATH,EMPTY");
    EXPECT_EQ(modelText(model), "-");
    EXPECT_EQ(model.getConfigurationName(), "");
    EXPECT_EQ(model.getCurrentRow(), -1);
}

// === setConfigString ==============================================================================

TEST(ConfigParse, AnEmptyTextKeepsTheModel) {
    KovWizardGuiHelper model;
    model.setConfigString(kExample);
    model.setConfigString("");
    EXPECT_EQ(modelText(model), "1700:StereoGEQ{NumChans=u2} | &StereoGEQ -");
    EXPECT_EQ(model.getStoredConfigString(), kExample);
}

TEST(ConfigParse, ATextOfLineBreaksClearsTheModel) {
    KovWizardGuiHelper model;
    model.setConfigString(kExample);
    model.setConfigString("\r\n\n\r");
    EXPECT_TRUE(model.getRows().empty());
    EXPECT_EQ(model.getConfigurationName(), "");
    EXPECT_EQ(model.getStoredConfigString(), "");
}

TEST(ConfigParse, LineBreaksAreRemovedAnywhereAndTheEndsTrimmed) {
    KovWizardGuiHelper model;
    model.setConfigString(" \tPRES\r\nET,Na\nme,AUDIO\rPATH,CLASS,Orbitline\nGEQ,G,Num\r\nChans,1\n2\r\n  ");
    EXPECT_EQ(model.getStoredConfigString(), "PRESET,Name,AUDIOPATH,CLASS,OrbitlineGEQ,G,NumChans,12");
    EXPECT_EQ(model.getConfigurationName(), "Name");
    EXPECT_EQ(modelText(model), "1700:G{NumChans=u12}");
}
