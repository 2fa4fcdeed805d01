/*
 * Drives KovWizardGuiHelper as a whole: config text is parsed into rows of entries, queried,
 * edited and written back. The rows are the shared state, with a path as a row and a position in
 * it as a column; an object spanning several paths is defined in one row and stands as a reference
 * in the following ones. Expected results are given either as the written config string or as the
 * compact text of modelText and entryText, which also shows value types and references. Edits are
 * checked through later lookups and writes, so name searches have to keep up with changes to the
 * rows.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/OV4Exception.h"
#include "formats/config/KovWizardGuiHelper.h"
#include "tests/formats/config/ModelText.h"

namespace {

using PropertyMap = KovWizardGuiHelper::PropertyMap;
using SVValueMap = KovWizardGuiHelper::SVValueMap;

// Parsed property values are held as bytes, so expected maps are built with the same type; a bare
// int would make a Long.
OV4::KivValue byteValue(int value) {
    return OV4::KivValue(static_cast<unsigned char>(value));
}

// The target starts with text in it, so a writer that appended instead of replacing would fail in
// the tests that compare the result.
std::string written(KovWizardGuiHelper const& model) {
    OV4::KivString out = "left over";
    EXPECT_TRUE(model.getConfigString(out));
    return out;
}

// Two-path chain: input meters over both paths, a stereo GEQ, then per path a crossover and an
// empty column, with state-variable texts on two objects.
const char kChain[] =
    "PRESET,Main,"
    "AUDIOPATH,CLASS,kovOrbitlineRZ4InputMeters,InMeters,NumChans,2,CLASS,OrbitlineGEQ,StereoGEQ,NumChans,2,"
    "CLASS,OrbitlineCrossover,XoverA,MonoSub,1,NumBands,2,NumSlots,1,"
    "AUDIOPATH,InMeters,StereoGEQ,EMPTY,"
    "SV,StereoGEQ,Bypass,0,Layer,Band 1,SV,XoverA,Slope,24,";

// Stands in for the value layer's stream: one string slot.
struct StringStream {
    OV4::KivString text;
    // Overwrites the slot, so the text read back is that of the last write.
    void writeKivString(OV4::KivString const& s) { text = s; }
    void readKivString(OV4::KivString& s) const { s = text; }
};

}  // namespace

// === Writer =======================================================================================

TEST(ConfigWriter, CanonicalStringsRoundTripByteForByte) {
    // These are already in the writer's own form: properties in name order, EMPTY in capitals, a
    // comma at the end. Parsing and writing must therefore give back the same bytes, even for a
    // config with a name and no path.
    const char* const strings[] = {
        "PRESET,Name of Config,AUDIOPATH,CLASS,OrbitlineGEQ,StereoGEQ,NumChans,2,AUDIOPATH,StereoGEQ,EMPTY,",
        kChain,
        "PRESET,Name of Config,",
    };
    for (const char* text : strings) {
        KovWizardGuiHelper model;
        model.setConfigString(text);
        EXPECT_EQ(written(model), text);
    }
}

TEST(ConfigWriter, WritesItsOwnCanonicalForm) {
    struct Case {
        const char* label;
        const char* text;
        const char* written;
    };
    // Values are cut to a byte: -1 becomes 255, 300 becomes 300 - 256 = 44, and the non-numeric x
    // becomes 0. In the last case B sits in column 0 and A in column 1, so B's SV section comes
    // first although the input lists A first.
    const Case cases[] = {
        {"empty name becomes the placeholder", "AUDIOPATH,EMPTY", "PRESET,Name of Config,AUDIOPATH,EMPTY,"},
        {"properties in name order, values as unsigned decimal",
         "PRESET, N ,AUDIOPATH,CLASS,OrbitlinePEQ,P,PEQType,-1,NumChans,300,MaxDelay,x",
         "PRESET,N,AUDIOPATH,CLASS,OrbitlinePEQ,P,MaxDelay,0,NumChans,44,PEQType,255,"},
        {"paths without entries are left out, EMPTY in capitals", "AUDIOPATH,AUDIOPATH,empty,AUDIOPATH",
         "PRESET,Name of Config,AUDIOPATH,EMPTY,"},
        {"SV sections in row and column order, names ascending",
         "AUDIOPATH,CLASS,OrbitlineGEQ,B,CLASS,OrbitlineGEQ,A,SV,A,z,1,y,2,SV,B,x,3",
         "PRESET,Name of Config,AUDIOPATH,CLASS,OrbitlineGEQ,B,CLASS,OrbitlineGEQ,A,SV,B,x,3,SV,A,y,2,z,1,"},
    };
    for (auto const& c : cases) {
        KovWizardGuiHelper model;
        model.setConfigString(c.text);
        EXPECT_EQ(written(model), c.written) << c.label;
    }
}

TEST(ConfigWriter, AnEmptyNameAfterSetConfigurationNameIsWrittenAsThePlaceholder) {
    KovWizardGuiHelper model;
    model.setConfigString("PRESET,Old,AUDIOPATH,EMPTY");
    // An empty name is accepted here; the placeholder takes its place in the written text.
    model.setConfigurationName("");
    EXPECT_EQ(written(model), "PRESET,Name of Config,AUDIOPATH,EMPTY,");
    model.setConfigurationName("Club");
    EXPECT_EQ(written(model), "PRESET,Club,AUDIOPATH,EMPTY,");
}

TEST(ConfigWriter, StreamTransferMovesTheStoredStringAndParsesItUncleaned) {
    KovWizardGuiHelper model;
    // The line break is dropped by setConfigString, which is why the stream below holds exactly
    // kChain.
    model.setConfigString(std::string(kChain) + "\r\n");
    StringStream stream;
    model.serializeConfigString(stream);
    EXPECT_EQ(stream.text, kChain);

    KovWizardGuiHelper copy;
    copy.deserializeConfigString(stream);
    EXPECT_EQ(modelText(copy), modelText(model));

    // No line-break cleaning on this path: a break inside a keyword spoils it.
    stream.text = "AUDIO\nPATH,EMPTY";
    // Caught by hand rather than with EXPECT_THROW so that the message, including its final line
    // break, can be compared.
    try {
        copy.deserializeConfigString(stream);
        ADD_FAILURE() << "parsed a broken keyword";
    } catch (OV4::OV4Exception const& e) {
        EXPECT_STREQ(e.what(), "Error parsing config : Misplaced AUDIOPATH definition\n");
    }
}

// === Queries ======================================================================================

TEST(ConfigQueries, FindPoFromNameIsExactAndFindsTheDefiningObjectFirst) {
    KovWizardGuiHelper model;
    model.setConfigString(kChain);
    // StereoGEQ also stands in row 1 as a reference. The lookup has to return the definition in
    // row 0, as that entry holds the object's state-variable texts.
    ConfigObject* geq = model.pcFindPoFromName("StereoGEQ");
    ASSERT_NE(geq, nullptr);
    EXPECT_FALSE(geq->isReference);
    EXPECT_EQ(geq->row, 0);
    EXPECT_EQ(model.pcFindPoFromName("stereogeq"), nullptr);
    EXPECT_EQ(model.pcFindPoFromName("StereoGEQ "), nullptr);
    EXPECT_EQ(model.pcFindPoFromName(""), &model.getRows()[1][2]);  // the first empty column

    // How the scene derives its settings: a property, or the given fallback with its own type.
    ConfigObject* xover = model.pcFindPoFromName("XoverA");
    ASSERT_NE(xover, nullptr);
    // XoverA stores NumBands as byte 2, so the Long fallback 3 must not come through; PEQType is
    // absent, so there the fallback does.
    EXPECT_EQ(xover->getProperty("NumBands", OV4::KivValue(3)), byteValue(2));
    EXPECT_EQ(xover->getProperty("PEQType", OV4::KivValue(0)), OV4::KivValue(0));
    EXPECT_EQ(KovWizardGuiHelper::getProperty(xover->properties, "MonoSub", OV4::KivValue(0)), byteValue(1));
}

TEST(ConfigQueries, FindPoFromNameFollowsEditsAndNewStrings) {
    KovWizardGuiHelper model;
    model.setConfigString(kChain);
    // Deleting turns the object's column into the first empty one; adding names a new object.
    ASSERT_TRUE(model.deletePO("StereoGEQ"));
    EXPECT_EQ(model.pcFindPoFromName(""), &model.getRows()[0][1]);
    // The chain has two paths, so row 3 does not exist yet and addPO has to create the rows up to
    // it.
    ASSERT_TRUE(model.addPO("OrbitlineDelay", "Late", 3, 0));
    ConfigObject* late = model.pcFindPoFromName("Late");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late, &model.getRows()[3][0]);
    // A new string forgets every earlier name; a name defined twice finds its first definition.
    model.setConfigString("PRESET,P,AUDIOPATH,CLASS,OrbitlineDelay,Twice,AUDIOPATH,CLASS,OrbitlineGEQ,Twice,");
    EXPECT_EQ(model.pcFindPoFromName("Late"), nullptr);
    EXPECT_EQ(model.pcFindPoFromName("InMeters"), nullptr);
    ConfigObject* twice = model.pcFindPoFromName("Twice");
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->row, 0);
}

TEST(ConfigQueries, QueryPOReportsObjectsButNotReferencesOrEmptyColumns) {
    KovWizardGuiHelper model;
    model.setConfigString(kChain);
    struct Case {
        unsigned row, column;
        bool found;
        const char* className;
        const char* instanceName;
        PropertyMap properties;
        SVValueMap svValues;
    };
    // The result tells whether the column exists, not whether an object is defined there:
    // references and empty columns give true with empty names. Row 1 has three columns and there
    // is no row 2, so (1,3) and (2,0) give false.
    const Case cases[] = {
        {0,
         1,
         true,
         "OrbitlineGEQ",
         "StereoGEQ",
         {{"NumChans", byteValue(2)}},
         {{"Bypass", "0"}, {"Layer", "Band 1"}}},
        {0,
         2,
         true,
         "OrbitlineCrossover",
         "XoverA",
         {{"MonoSub", byteValue(1)}, {"NumBands", byteValue(2)}, {"NumSlots", byteValue(1)}},
         {{"Slope", "24"}}},
        // A reference made by the parser carries its defining object's properties (taken before the
        // SV sections, so without their texts).
        {1, 1, true, "", "", {{"NumChans", byteValue(2)}}, {}},
        {1, 2, true, "", "", {}, {}},
        {1, 3, false, "", "", {}, {}},
        {2, 0, false, "", "", {}, {}},
    };
    for (auto const& c : cases) {
        // The outputs start with stale content to show two things: a hit must replace it rather
        // than merge into it, and a miss must leave the property map as it was.
        OV4::KivString className = "x", instanceName = "y";
        PropertyMap properties{{"stale", byteValue(9)}};
        SVValueMap svValues{{"stale", "9"}};
        std::string where = std::to_string(c.row) + "," + std::to_string(c.column);
        EXPECT_EQ(model.queryPO(c.row, c.column, className, instanceName), c.found) << where;
        if (!c.found) {
            EXPECT_FALSE(model.queryPO(c.row, c.column, className, instanceName, properties, svValues))
                << where;
            EXPECT_EQ(properties.size(), 1u) << where;
            continue;
        }
        EXPECT_EQ(className, c.className) << where;
        EXPECT_EQ(instanceName, c.instanceName) << where;
        EXPECT_TRUE(model.queryPO(c.row, c.column, className, instanceName, properties)) << where;
        EXPECT_EQ(properties, c.properties) << where;
        EXPECT_TRUE(model.queryPO(c.row, c.column, className, instanceName, properties, svValues)) << where;
        EXPECT_EQ(svValues, c.svValues) << where;
    }
}

TEST(ConfigQueries, FindPoFromClassIDCountsObjectsButNotReferences) {
    KovWizardGuiHelper model;
    // G1 is defined in row 0 and referenced in row 1 ahead of G2. Were the reference counted, the
    // second 1700 would be G1 again instead of G2. Counting starts at 1, so 0 finds nothing, just
    // like a number beyond the last object.
    model.setConfigString(
        "AUDIOPATH,CLASS,OrbitlineGEQ,G1,CLASS,OrbitlinePEQ,P,AUDIOPATH,G1,CLASS,OrbitlineGEQ,G2,AUDIOPATH,"
        "EMPTY");
    EXPECT_EQ(model.pcFindPoFromClassID(1700, 1), model.pcFindPoFromName("G1"));
    EXPECT_EQ(model.pcFindPoFromClassID(1700, 2), model.pcFindPoFromName("G2"));
    EXPECT_EQ(model.pcFindPoFromClassID(1700, 3), nullptr);
    EXPECT_EQ(model.pcFindPoFromClassID(1700, 0), nullptr);
    EXPECT_EQ(model.pcFindPoFromClassID(1705, 1), model.pcFindPoFromName("P"));
    EXPECT_EQ(model.pcFindPoFromClassID(1706, 1), nullptr);
}

TEST(ConfigQueries, DictionaryLookupsGiveIdsAndKeywords) {
    EXPECT_EQ(KovWizardGuiHelper::findInDictionary(KovWizardGuiHelper::classDictionary, "OrbitlineCrossover"),
              1706);
    // Keywords are case-sensitive, and 0 means not found; it is also the classId of an empty
    // column, so it cannot serve as a real class id.
    EXPECT_EQ(KovWizardGuiHelper::findInDictionary(KovWizardGuiHelper::classDictionary, "orbitlinecrossover"),
              0);
    EXPECT_EQ(KovWizardGuiHelper::findInDictionary(KovWizardGuiHelper::propertyDictionary, "MaxDelay"), 8);
    EXPECT_EQ(KovWizardGuiHelper::findInDictionary(KovWizardGuiHelper::rowDictionary, "SV"), 4);
    EXPECT_EQ(KovWizardGuiHelper::findDictionaryKeyword(KovWizardGuiHelper::classDictionary, 1725)->keyword,
              "OrbitlineSignalGenerator");
    // An unknown id yields an entry with an empty keyword and id 0 instead of a null pointer, so
    // the result can be read without a null check.
    DictEntry const* none =
        KovWizardGuiHelper::findDictionaryKeyword(KovWizardGuiHelper::classDictionary, 1703);
    EXPECT_EQ(none->keyword, "");
    EXPECT_EQ(none->id, 0);

    int classes = 0;
    // The table ends with an entry whose keyword is empty; without it this walk would run past the
    // end. A class added to the dictionary changes the expected 18.
    for (DictEntry const* e = KovWizardGuiHelper::classDictionary; !e->keyword.empty(); ++e) ++classes;
    EXPECT_EQ(classes, 18);
}

// === Editing ======================================================================================

TEST(ConfigEditing, AddPORefusesWhatItCannotPlace) {
    // Passed in every case, so the mixer, AutoEQ and level assist are refused even though NumChans
    // is supplied.
    PropertyMap two{{"NumChans", byteValue(2)}};
    struct Case {
        const char* label;
        const char* className;
        const char* instanceName;
        unsigned row, column;
    };
    const Case cases[] = {
        {"empty class", "", "G", 0, 0},
        {"empty instance", "OrbitlineGEQ", "", 0, 0},
        {"row above 100", "OrbitlineGEQ", "G", 101, 0},
        {"column above 100", "OrbitlineGEQ", "G", 0, 101},
        {"unknown class", "OrbitlineFoo", "G", 0, 0},
        {"mixer has no channel count", "OrbitlineMixer", "M", 0, 0},
        {"AutoEQ has no channel count", "OrbitlineAutoEQ", "A", 0, 0},
        {"level assist has no channel count", "OrbitlineLevelAssist", "L", 0, 0},
        {"signal generator is outside the range", "OrbitlineSignalGenerator", "S", 0, 0},
    };
    for (auto const& c : cases) {
        KovWizardGuiHelper model;
        model.setConfigString("AUDIOPATH,EMPTY");
        EXPECT_FALSE(model.addPO(c.className, c.instanceName, c.row, c.column, &two)) << c.label;
        // A refused call must leave the model as parsed, with its single empty column.
        EXPECT_EQ(modelText(model), "-") << c.label;
    }
}

TEST(ConfigEditing, AddPOSpansAsManyPathsAsTheObjectHasChannels) {
    struct Case {
        const char* label;
        const char* className;
        PropertyMap properties;
        bool withMap;
        int paths;
    };
    // The span is at least one path. A crossover needs 2 * 2 + 1 = 5, but with NumSlots alone it
    // comes to 2 * 0 + 0 = 0 and still takes one. That differs from ConfigObject's output count,
    // where a crossover without properties has 6. The analyser stays on one path despite its 4
    // channels, while the meters and gains have fixed spans that need no map.
    const Case cases[] = {
        {"NumChans of the map", "OrbitlineGEQ", {{"NumChans", byteValue(3)}}, true, 3},
        {"no map means no channels", "OrbitlineDelay", {}, false, 1},
        {"crossover slots times bands plus mono",
         "OrbitlineCrossover",
         {{"NumSlots", byteValue(2)}, {"NumBands", byteValue(2)}, {"MonoSub", byteValue(1)}},
         true,
         5},
        {"crossover counts absent properties as 0",
         "OrbitlineCrossover",
         {{"NumSlots", byteValue(2)}},
         true,
         1},
        {"analyser", "OrbitlineRTA", {{"NumChans", byteValue(4)}}, true, 1},
        {"input meters", "kovOrbitlineRZ4InputMeters", {}, false, 2},
        {"output gains", "kovOrbitlineRZ4OutputGains", {}, false, 6},
        {"output meters", "kovOrbitlineRZ4OutputMeters", {}, false, 6},
    };
    for (auto const& c : cases) {
        KovWizardGuiHelper model;
        // Placed at row 1, column 2 of an empty model, so that row 0 and the two columns in front
        // have to be created as filler.
        ASSERT_TRUE(model.addPO(c.className, "Obj", 1, 2, c.withMap ? &c.properties : nullptr)) << c.label;
        auto const& rows = model.getRows();
        ASSERT_EQ(rows.size(), static_cast<size_t>(1 + c.paths)) << c.label;
        EXPECT_TRUE(rows[0].empty()) << c.label;
        ConfigObject const& object = rows[1][2];
        EXPECT_EQ(entryText(rows[1][0]) + entryText(rows[1][1]), "--") << c.label;
        EXPECT_FALSE(object.isReference) << c.label;
        EXPECT_EQ(object.row, 1) << c.label;
        EXPECT_EQ(object.column, 2u) << c.label;
        EXPECT_EQ(object.properties, c.properties) << c.label;
        // The object itself is in row 1, so its references fill rows 2 to c.paths; with 3 channels
        // these are rows 2 and 3. For a single path the loop does not run.
        for (int i = 2; i <= c.paths; ++i) {
            ASSERT_EQ(rows[i].size(), 3u) << c.label;
            EXPECT_EQ(entryText(rows[i][2]), "&Obj") << c.label;
            // References made by addPO carry the class but no properties, unlike those made by the
            // parser, so code reading channel counts should go to the defining object.
            EXPECT_TRUE(rows[i][2].properties.empty()) << c.label;
            EXPECT_EQ(rows[i][2].classId, object.classId) << c.label;
        }
    }
}

TEST(ConfigEditing, AddPOWritesIntoExistingPathsAndTheWriterReadsBack) {
    KovWizardGuiHelper model;
    model.setConfigString("PRESET,Live,AUDIOPATH,CLASS,OrbitlineDelay,D,EMPTY,AUDIOPATH,EMPTY,EMPTY,EMPTY");
    PropertyMap two{{"NumChans", byteValue(2)}};
    SVValueMap sv{{"Bypass", "1"}};
    // G has two channels: it replaces the empty column 1 in row 0, and its reference replaces
    // column 1 in row 1. The third column of row 1 must survive.
    ASSERT_TRUE(model.addPO("OrbitlineGEQ", "G", 0, 1, &two, &sv));
    // This overload takes state-variable texts without properties. Row 2 is new and gets four
    // empty columns so that R lands in column 4.
    ASSERT_TRUE(model.addPO("OrbitlineRTA", "R", 2, 4, &sv));
    EXPECT_EQ(modelText(model), "1704:D 1700:G{NumChans=u2}[Bypass=1] | - &G - | - - - - 1708:R[Bypass=1]");

    std::string text = written(model);
    EXPECT_EQ(text,
              "PRESET,Live,AUDIOPATH,CLASS,OrbitlineDelay,D,CLASS,OrbitlineGEQ,G,NumChans,2,"
              "AUDIOPATH,EMPTY,G,EMPTY,AUDIOPATH,EMPTY,EMPTY,EMPTY,EMPTY,CLASS,OrbitlineRTA,R,"
              "SV,G,Bypass,1,SV,R,Bypass,1,");
    KovWizardGuiHelper reread;
    // The reference is written as the bare name G, so reading back also shows that the parser ties
    // it to the definition in the earlier path.
    reread.setConfigString(text);
    EXPECT_EQ(written(reread), text);
}

TEST(ConfigEditing, DeletePOEmptiesTheObjectAndItsReferences) {
    KovWizardGuiHelper model;
    model.setConfigString(kChain);
    EXPECT_TRUE(model.deletePO("StereoGEQ"));
    // Both columns stay in place as empty ones instead of being removed, so XoverA keeps column 2
    // and the paths stay aligned.
    EXPECT_EQ(entryText(model.getRows()[0][1]) + entryText(model.getRows()[1][1]), "--");
    EXPECT_EQ(model.pcFindPoFromName("StereoGEQ"), nullptr);
    // The first call left no entry with this name, so repeating it reports false, the same as for
    // a name that was never there.
    EXPECT_FALSE(model.deletePO("StereoGEQ"));
    EXPECT_FALSE(model.deletePO("Nobody"));
    // The SV section of StereoGEQ goes with the object, while that of XoverA is kept.
    EXPECT_EQ(written(model),
              "PRESET,Main,AUDIOPATH,CLASS,kovOrbitlineRZ4InputMeters,InMeters,NumChans,2,EMPTY,"
              "CLASS,OrbitlineCrossover,XoverA,MonoSub,1,NumBands,2,NumSlots,1,"
              "AUDIOPATH,InMeters,EMPTY,EMPTY,SV,XoverA,Slope,24,");
}
