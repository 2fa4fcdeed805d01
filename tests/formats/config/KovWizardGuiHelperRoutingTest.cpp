#include <gtest/gtest.h>

#include <set>
#include <string>

#include "formats/config/KovWizardGuiHelper.h"

namespace {

struct Source {
    std::string name;  // "" for none
    int output;
    int row;
};

Source nextSource(KovWizardGuiHelper& model, int row, int column) {
    int output = 99;
    ConfigObject* object = model.pcGetNextSourceObject(row, column, output);
    return {object ? std::string(object->instanceName) : std::string(), output, row};
}

void expectSource(Source const& got, Source const& want, std::string const& label) {
    EXPECT_EQ(got.name, want.name) << label;
    EXPECT_EQ(got.output, want.output) << label;
    EXPECT_EQ(got.row, want.row) << label;
}

}  // namespace

TEST(ConfigRouting, SourcesHandOutTheirOutputsAcrossPaths) {
    KovWizardGuiHelper model;
    model.setConfigString(
        "AUDIOPATH,CLASS,kovOrbitlineRZ4InputMeters,In,NumChans,2,CLASS,OrbitlineGEQ,G,NumChans,2,"
        "AUDIOPATH,In,G,"
        "AUDIOPATH,CLASS,OrbitlineDelay,D,NumChans,1");
    // The GEQ's input in path 0 comes from the meters; a reference shares its object's outputs.
    expectSource(nextSource(model, 0, 1), {"In", 0, 0}, "path 0");
    expectSource(nextSource(model, 1, 1), {"In", 1, 1}, "path 1 through the reference");
    // All taken: the search moves on by the meters' two channels to path 2 and its delay.
    expectSource(nextSource(model, 0, 1), {"D", 0, 2}, "skips the meters' paths");
    // Nothing is left: the last source looked at comes back without an output.
    expectSource(nextSource(model, 0, 1), {"D", -1, 3}, "exhausted");
    // Column 0 has no source, nor has a column beyond the path.
    expectSource(nextSource(model, 0, 0), {"", -1, 3}, "column 0");
    expectSource(nextSource(model, 2, 5), {"", -1, 3}, "beyond the path");
    expectSource(nextSource(model, -1, 1), {"", -1, -1}, "no such path");
}

TEST(ConfigRouting, AnEmptyColumnIsFedByTheObjectAboveIt) {
    KovWizardGuiHelper model;
    model.setConfigString(
        "AUDIOPATH,CLASS,OrbitlineCrossover,X,NumSlots,1,NumBands,1,MonoSub,1,"
        "AUDIOPATH,EMPTY,"
        "AUDIOPATH,EMPTY");
    expectSource(nextSource(model, 1, 1), {"X", 0, 1}, "path 1");
    expectSource(nextSource(model, 2, 1), {"X", 1, 2}, "path 2");
    EXPECT_EQ(model.pcFindPoInEarlierRows(&model.getRows()[2][0]), &model.getRows()[0][0]);
}

TEST(ConfigRouting, AnEmptyColumnBelowAReferenceUsesTheDefiningObjectsOutputs) {
    KovWizardGuiHelper model;
    model.setConfigString("AUDIOPATH,CLASS,OrbitlineGEQ,G,NumChans,3,AUDIOPATH,G,AUDIOPATH,EMPTY");
    std::set<int> outputs;
    for (int row : {0, 1, 2}) {
        Source s = nextSource(model, row, 1);
        EXPECT_EQ(s.name, "G") << row;
        outputs.insert(s.output);
    }
    EXPECT_EQ(outputs, (std::set<int>{0, 1, 2}));
}

TEST(ConfigRouting, ASourceWithoutOutputsDoesNotHoldTheSearch) {
    const char* const strings[] = {
        "AUDIOPATH,CLASS,OrbitlineGEQ,Z,NumChans,0,CLASS,OrbitlineDelay,D,AUDIOPATH,EMPTY",
        "AUDIOPATH,CLASS,OrbitlineGEQ,Z,NumChans,256,CLASS,OrbitlineDelay,D,AUDIOPATH,EMPTY",
        "AUDIOPATH,CLASS,OrbitlineCrossover,Z,NumSlots,0,MonoSub,0,CLASS,OrbitlineDelay,D,AUDIOPATH,EMPTY",
    };
    for (const char* text : strings) {
        KovWizardGuiHelper model;
        model.setConfigString(text);
        expectSource(nextSource(model, 0, 1), {"Z", -1, 2}, text);
    }
}

TEST(ConfigRouting, EarlierRowsAreSearchedNearestFirstPastShortPathsAndEmptyColumns) {
    KovWizardGuiHelper model;
    model.setConfigString(
        "AUDIOPATH,EMPTY,CLASS,OrbitlineGEQ,Top,"
        "AUDIOPATH,EMPTY,CLASS,OrbitlineGEQ,Near,"
        "AUDIOPATH,EMPTY,EMPTY,"
        "AUDIOPATH,EMPTY,"
        "AUDIOPATH,EMPTY,EMPTY");
    auto const& rows = model.getRows();
    EXPECT_EQ(model.pcFindPoInEarlierRows(&rows[4][1]), &rows[1][1]);
    EXPECT_EQ(model.pcFindPoInEarlierRows(&rows[1][1]), &rows[0][1]);  // row 0 takes part
    EXPECT_EQ(model.pcFindPoInEarlierRows(&rows[4][0]), nullptr);
    EXPECT_EQ(model.pcFindPoInEarlierRows(&rows[0][1]), nullptr);
    EXPECT_EQ(model.pcFindPoInEarlierRows(nullptr), nullptr);
}
