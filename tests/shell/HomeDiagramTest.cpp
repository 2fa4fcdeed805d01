// The home screen's fixed tables: which parts of the diagram the unit's configuration shows, when
// a block counts as on, and the blocks themselves.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "shell/HomeDiagram.h"

namespace {

using V = HomeDiagram::Visibility;

// A part to show reads "+id " and one to hide "-id ", in the order returned, so the expected
// strings fix the order too. A part that is absent from the text is left as it was, and no changes
// give an empty string.
std::string describe(std::vector<V> const& changes) {
    std::string text;
    for (V const& change : changes) text += std::string(change.visible ? "+" : "-") + change.id + " ";
    return text;
}

TEST(HomeDiagram, TheDiagramShowsOnceTheConfigurationWasRead) {
    EXPECT_FALSE(HomeDiagram::contentVisible(0, 0, 0));
    // Each of these three cases leaves just one value at zero, so every value is shown to be
    // required on its own.
    EXPECT_FALSE(HomeDiagram::contentVisible(1, 1, 0));
    EXPECT_FALSE(HomeDiagram::contentVisible(0, 2, 5));
    EXPECT_FALSE(HomeDiagram::contentVisible(1, 0, 3));
    EXPECT_TRUE(HomeDiagram::contentVisible(2, 2, 1));
}

TEST(HomeDiagram, TheGraphicEqualiserAndMixerModesChooseStereoOrDualBlocks) {
    struct Case {
        int geq, mixer;
        char const* changes;
    };
    // The two modes act independently, and when both are known the equaliser's changes come first.
    // Values other than 1 and 2 change nothing, so an unread or unknown mode leaves its blocks as
    // they are. The crossover is held at 0 to add no entries.
    const Case cases[] = {
        {1, 0, "+GEQStereo -LeftGEQ -RightGEQ "},
        {2, 0, "-GEQStereo +LeftGEQ +RightGEQ "},
        {0, 1, "+InputStereo -InputMono "},
        {0, 2, "-InputStereo +InputMono "},
        {3, 3, ""},
        {-1, 0, ""},
        {2, 1, "-GEQStereo +LeftGEQ +RightGEQ +InputStereo -InputMono "},
    };
    for (Case const& c : cases)
        EXPECT_EQ(describe(HomeDiagram::configurationVisibility(c.geq, c.mixer, 0)), c.changes)
            << c.geq << " " << c.mixer;
}

TEST(HomeDiagram, TheCrossoverLayoutChoosesTheBandsAndTheLowOutputsForm) {
    struct Case {
        int crossover;
        char const* changes;
    };
    // From 2 to 5, even layouts choose the mono form of the low outputs and odd ones the stereo
    // form; the mid band appears from 4 up. Each valid layout names all three groups, hidden ones
    // included, so that changing from 5 to 2 takes the mid band away again. Outside 1 to 5 nothing
    // changes.
    const Case cases[] = {
        // One band: the low lines and labels keep whatever they showed.
        {1, "+HighGroup -MidGroup -LowGroup "},
        {2, "+HighGroup -MidGroup +LowGroup -LowLinesStereo -LowLabelsStereo +LowLinesMono +LowLabelsMono "},
        {3, "+HighGroup -MidGroup +LowGroup +LowLinesStereo +LowLabelsStereo -LowLinesMono -LowLabelsMono "},
        {4, "+HighGroup +MidGroup +LowGroup -LowLinesStereo -LowLabelsStereo +LowLinesMono +LowLabelsMono "},
        {5, "+HighGroup +MidGroup +LowGroup +LowLinesStereo +LowLabelsStereo -LowLinesMono -LowLabelsMono "},
        {0, ""},
        {6, ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(describe(HomeDiagram::configurationVisibility(0, 0, c.crossover)), c.changes)
            << c.crossover;
}

TEST(HomeDiagram, OnlyTheExactTextOffSwitchesABlockOff) {
    EXPECT_FALSE(HomeDiagram::isOn("Off"));
    // The comparison ignores neither case nor spaces, and an empty text counts as on.
    for (char const* text : {"On", "off", "OFF", "Off ", " Off", "", "Bypass", "0"})
        EXPECT_TRUE(HomeDiagram::isOn(text)) << '"' << text << '"';
}

TEST(HomeDiagram, EveryBlockHasItsOwnNameAndTheThreeWithoutStateHaveNoImages) {
    std::set<std::string> names;
    std::vector<size_t> withoutState;
    for (size_t row = 0; row < HomeDiagram::kBlockCount; ++row) {
        HomeDiagram::Block const& block = HomeDiagram::blocks()[row];
        // insert reports false in second when the name is already in the set, which exposes a
        // duplicate.
        EXPECT_TRUE(names.insert(block.name).second) << block.name;
        // An empty object name marks a block without state. The state variable and both images
        // must then be empty as well, and otherwise all be present, since a partly filled row
        // could not be subscribed and drawn.
        const bool hasObject = *block.object != '\0';
        EXPECT_EQ(hasObject, *block.stateVariable != '\0') << block.name;
        EXPECT_EQ(hasObject, *block.onImage != '\0') << block.name;
        EXPECT_EQ(hasObject, *block.offImage != '\0') << block.name;
        if (!hasObject) withoutState.push_back(row);
    }
    // Row numbers are fixed here because other code indexes the table by position.
    EXPECT_EQ(withoutState, (std::vector<size_t>{0, 1, 11}));
    EXPECT_STREQ(HomeDiagram::blocks()[10].object, "Back Line Delay");
    EXPECT_EQ(HomeDiagram::blocks()[10].panelIndex, 0);
    EXPECT_EQ(HomeDiagram::blocks()[0].screen, 2);
    // This row opens its screen without choosing a panel, so the index requested earlier stays; 0
    // in row 10 is a real index.
    EXPECT_EQ(HomeDiagram::blocks()[0].panelIndex, HomeDiagram::kKeepPanelIndex);
}

}  // namespace
