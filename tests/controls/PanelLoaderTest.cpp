// The panel loader: files and includes, settings and the "404" fallback, the attributes every
// component shares, the state-variable path rule, and the elements of the controls.
#include <tinyxml.h>

#include <map>
#include <string>
#include <vector>

#include "controls/binding/ControlSV.h"
#include "controls/binding/OV4Layer.h"
#include "controls/bound/OV4ComboBox.h"
#include "controls/panel/PanelAttributes.h"
#include "controls/panel/PanelElementRegistry.h"
#include "controls/widgets/RZ4ComboBox.h"
#include "controls/widgets/RZ4TextBox.h"
#include "link/NetPath.h"
#include "tests/controls/PanelTestSupport.h"

using paneltest::component;

namespace {

// Gives the path as console text with the node in front, the form in which the expected values of
// the path test are written.
std::string pathText(Tarnhollow::NetPath const& path) {
    return path.getPath(Tarnhollow::NetPath::NP_CONSOLE, true);
}

/// The children of a node, in order.
std::vector<fw::CCNode*> childrenOf(fw::CCNode* node) {
    // The child array may be null, so the loop tests it and a childless node gives an empty list.
    // The order is that of the array, which the tests use to check where elements were inserted.
    std::vector<fw::CCNode*> out;
    fw::CCArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        out.push_back(static_cast<fw::CCNode*>(children->objectAtIndex(i)));
    return out;
}

// The ids come in the order of the idMap, which is sorted, not in the order of the panel. Expected
// lists therefore have to be alphabetical, and an id that is used twice appears once.
std::vector<std::string> idsOf(PanelLoader::PanelInfo const& panel) {
    std::vector<std::string> ids;
    for (const auto& entry : panel.idMap) ids.push_back(entry.first);
    return ids;
}

using Ids = std::vector<std::string>;

}  // namespace

// Adds nothing to the shared fixture. It gives these tests their own suite name and serves as the
// base of RegistryTest further down.
class PanelLoaderTest : public paneltest::PanelTest {};

// ============================================================================================
// The state-variable path rule
// ============================================================================================

TEST_F(PanelLoaderTest, SvTextsAreReadUnderTheContextWithTheConnectedUnitAsNode) {
    struct Case {
        const char* sv;
        const char* context;
        const char* path;
    };
    // A bare name is placed as \Preset\, context, \SV\, name, and the connected unit is put in
    // front as the node. That is how "Level" under "Compressor" becomes the first path below.
    const Case cases[] = {
        {"Level", "Compressor", R"(\\unit\Preset\Compressor\SV\Level)"},
        // an empty context: the text alone, which is no path, so only the node remains
        {"Level", "", R"(\\unit)"},
        {R"(\\\Node\Wizard\SV\Event)", "", R"(\\unit\Node\Wizard\SV\Event)"},
        // three leading backslashes: a whole path, used unchanged under any context
        {R"(\\\Node\Wizard\SV\Event)", "Compressor", R"(\\unit\Node\Wizard\SV\Event)"},
        // no sv: an empty path, which binds nothing (not even the node)
        {"", "Compressor", R"(\)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pathText(PanelLoader::svPath(c.sv, c.context)), c.path) << c.sv << " under " << c.context;
}

// The binding is checked twice: by the path that the control holds, and by an answer from the unit
// that reaches it. The stored path carries the node "unit", while the answer is written without a
// node and still finds the control.
TEST_F(PanelLoaderTest, ABoundComponentIsBoundToItsPathThroughTheOneManager) {
    auto panels = load("combos", "Compressor");
    ASSERT_EQ(panels.size(), 1u);
    auto* bound = component<OV4ComboBox>(panels[0], "bound");
    ASSERT_NE(bound, nullptr);
    ASSERT_NE(bound->getControlSV(), nullptr);
    EXPECT_EQ(std::string(bound->getControlSV()->getSVPath()), R"(\\unit\Preset\Compressor\SV\Mode)");
    // The plain and the bound form share the element name, so the type found under the id is what
    // shows which one was made.
    EXPECT_EQ(component<OV4ComboBox>(panels[0], "labels"), nullptr) << "without isOV4 the plain form is made";
    EXPECT_NE(component<RZ4ComboBox>(panels[0], "labels"), nullptr);

    // The unit answers with the number 1, and the box shows the label that its options give to
    // that value.
    receive({R"(subr "\\Preset\Compressor\SV\Mode\*" "1" "1" "100" "1")"});
    EXPECT_EQ(bound->getLabel(), "On");
}

// ============================================================================================
// Files and includes
// ============================================================================================

TEST_F(PanelLoaderTest, IncludesAreExpandedWhereTheyStandAtAnyDepth) {
    // No context is given, which is enough for a panel whose test looks at structure and settings
    // alone.
    auto panels = load("nested");
    ASSERT_EQ(panels.size(), 1u) << allDiagnostics();
    PanelLoader::PanelInfo const& panel = panels[0];
    // This list is sorted by id and so proves only which elements exist. Their real order is
    // checked with childrenOf() below.
    EXPECT_EQ(idsOf(panel), (Ids{"group", "inGroup", "inner", "outer"}));
    // the included elements stand where the Include stood, in order
    EXPECT_EQ(childrenOf(panel.root),
              (std::vector<fw::CCNode*>{panel.idMap.at("outer"), panel.idMap.at("inner"),
                                        panel.idMap.at("group")}));
    // an Include inside a Group puts its elements inside that group
    EXPECT_EQ(panel.idMap.at("inGroup")->getParent(), panel.idMap.at("group"));
    // the included Settings apply
    EXPECT_EQ(loader->settings.at("screen"), "common");
    // The grid comes from the included file. Without those Settings the loader would have added
    // the "404" panel, and the size check above would have failed.
    EXPECT_EQ(loader->gridColumns, 12);
    EXPECT_TRUE(diagnostics.empty()) << allDiagnostics();
}

// Both "a" and "b" are made in the first case, so the cut removes just the Include that leads back
// to a file still being expanded, not the file that contains it.
TEST_F(PanelLoaderTest, AnIncludeCycleIsCutWithADiagnosticAndTheRestStillLoads) {
    struct Case {
        const char* file;
        Ids ids;
        const char* skipped;
    };
    const Case cases[] = {
        {"cycle_a", {"a", "b"}, R"(Include of "cycle_a" skipped)"},
        {"self", {"s"}, R"(Include of "self" skipped)"},
    };
    for (const auto& c : cases) {
        // Diagnostics pile up over several loads, so they are cleared for each case. Otherwise a
        // message from the first case could satisfy the check of a later one.
        diagnostics.clear();
        auto panels = load(c.file);
        ASSERT_EQ(panels.size(), 1u) << c.file;
        EXPECT_EQ(idsOf(panels[0]), c.ids) << c.file;
        EXPECT_TRUE(diagnosed(c.skipped)) << c.file << ":\n" << allDiagnostics();
    }
}

// The cycle check has to look at the files that are open on the current path, not at all files
// read so far. Remembering every file would leave the second group empty.
TEST_F(PanelLoaderTest, AFileIncludedAlongTwoPathsIsNotACycle) {
    auto panels = load("diamond");
    ASSERT_EQ(panels.size(), 1u);
    for (const char* side : {"left", "right"}) {
        fw::CCNode* group = panels[0].idMap.at(side);
        ASSERT_EQ(group->getChildrenCount(), 1u) << side;
        // The child is reached through its group, not through the idMap, which holds one entry for
        // an id and could not show two copies of the same element.
        EXPECT_EQ(childrenOf(group)[0]->getTag(), 5) << side;
    }
    EXPECT_TRUE(diagnostics.empty()) << allDiagnostics();
}

// The empty Include is dropped alone. The Group after it is still made, and no extra panel
// appears.
TEST_F(PanelLoaderTest, AnIncludeWithoutNameIsSkippedWithADiagnostic) {
    writePanel("nameless", R"(<Include name="settings_common"/><Panel><Include/><Group id="kept"/></Panel>)");
    auto panels = load("nameless");
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(idsOf(panels[0]), (Ids{"kept"}));
    EXPECT_TRUE(diagnosed("Include without name skipped")) << allDiagnostics();
}

// This differs from a missing panel file, which is replaced by the "404" panel. A missing include
// leaves a gap, is reported, and the list still holds one panel.
TEST_F(PanelLoaderTest, AnIncludedFileThatIsMissingAddsNothing) {
    writePanel(
        "holes",
        R"(<Include name="settings_common"/><Panel><Include name="absent"/><Group id="kept"/></Panel>)");
    auto panels = load("holes");
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(idsOf(panels[0]), (Ids{"kept"}));
    EXPECT_TRUE(diagnosed(R"("PanelXML/tablet/absent.xml" not found)")) << allDiagnostics();
}

// With the folder and the ending, the path is 16 + 200 + 4 = 220 characters long. If it were cut
// short, the file would not be found, and the id would be "notFound" instead of "far".
TEST_F(PanelLoaderTest, ALongPanelNameIsReadWhole) {
    const std::string name(200, 'p');
    writePanel(name, R"(<Include name="settings_common"/><Panel><Group id="far"/></Panel>)");
    auto panels = load(name);
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(idsOf(panels[0]), (Ids{"far"}));
}

// ============================================================================================
// Settings and the "404" fallback
// ============================================================================================

TEST_F(PanelLoaderTest, SettingsGiveTheGridAndEveryAttribute) {
    // The cells follow from the view of 1024 x 768: 1024 / 16 = 64 and 768 / 6 = 128.
    writePanel("grid", R"(<Settings gridX="16" gridY="6" title="Grid test"/><Panel/>)");
    load("grid");
    EXPECT_EQ(loader->gridColumns, 16);
    EXPECT_EQ(loader->gridRows, 6);
    EXPECT_FLOAT_EQ(loader->cellWidth, 64.f);
    EXPECT_FLOAT_EQ(loader->cellHeight, 128.f);
    // The whole map is compared, so an attribute that was left out fails here, and so does an
    // entry left over from an earlier load.
    EXPECT_EQ(loader->settings,
              (std::map<std::string, std::string>{{"gridX", "16"}, {"gridY", "6"}, {"title", "Grid test"}}));
    EXPECT_EQ(loader->viewRect.size.width, 1024.f);
    EXPECT_EQ(loader->viewRect.size.height, 768.f);
}

// The cell size is the view divided by the count, so a count of 0 must not reach the division, and
// a negative one would give negative frames. Counting 1 makes the cell as large as the view on
// that axis, and the other axis keeps its own value.
TEST_F(PanelLoaderTest, AGridOfNoCellsCountsOneCellAndIsReported) {
    struct Case {
        const char* settings;
        float cellWidth, cellHeight;
        const char* report;
    };
    const Case cases[] = {
        {R"(<Settings gridX="0" gridY="8"/>)", 1024.f, 96.f, "gridX missing or not positive"},
        {R"(<Settings gridX="4"/>)", 256.f, 768.f, "gridY missing or not positive"},
        {R"(<Settings gridX="-2" gridY="0"/>)", 1024.f, 768.f, "gridX missing or not positive"},
    };
    for (const auto& c : cases) {
        diagnostics.clear();
        // The group is one cell in size, so its width shows that the replaced cell size is really
        // used for frames and not merely stored.
        writePanel("badgrid", std::string(c.settings) + R"(<Panel><Group id="g" pos="1,1;1,1"/></Panel>)");
        auto panels = load("badgrid");
        EXPECT_FLOAT_EQ(loader->cellWidth, c.cellWidth) << c.settings;
        EXPECT_FLOAT_EQ(loader->cellHeight, c.cellHeight) << c.settings;
        EXPECT_TRUE(diagnosed(c.report)) << c.settings << "\n" << allDiagnostics();
        ASSERT_EQ(panels.size(), 1u);
        EXPECT_FLOAT_EQ(panels[0].idMap.at("g")->getContentSize().width, c.cellWidth) << c.settings;
    }
}

// The missing file is not an error for the caller: the list still gets one panel. The settings
// left in the loader are those of the "404" file, so they tell which file was loaded in the end.
TEST_F(PanelLoaderTest, AMissingFileLoadsThe404PanelInItsPlace) {
    auto panels = load("no_such_panel", "Compressor");
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(idsOf(panels[0]), (Ids{"notFound"}));
    EXPECT_EQ(loader->settings.at("screen"), "404");
}

// A panel index is not fixed: the fallback comes before the file's own panels and shifts them by
// one, so the file's first panel is at index 1 here.
TEST_F(PanelLoaderTest, AFileWithoutSettingsHasThe404PanelFirstThenItsOwn) {
    auto panels = load("no_settings");
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(idsOf(panels[0]), (Ids{"notFound"}));
    EXPECT_EQ(idsOf(panels[1]), (Ids{"own"}));
}

// A missing file counts as one without Settings, so a missing "404" would ask for itself again.
// The loader remembers that it has tried it and stops, and the panel that caused the fallback is
// still made.
TEST_F(PanelLoaderTest, AMissing404FileFallsBackOnceAndStops) {
    // Narrowing the search to the test's own folder hides the "404" file that the other tests
    // find.
    fw::CCFileUtils::sharedFileUtils()->setSearchPaths({dir.path()});
    writePanel("lonely", R"(<Panel><Group id="own"/></Panel>)");
    auto panels = load("lonely");
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(idsOf(panels[0]), (Ids{"own"}));
    EXPECT_TRUE(diagnosed(R"("PanelXML/tablet/404.xml" not found)")) << allDiagnostics();
    EXPECT_TRUE(diagnosed(R"(panel "404" has no Settings and "404" was already loaded)")) << allDiagnostics();

    diagnostics.clear();
    // Asked for directly, the fallback ends the same way: an empty list and a message, with no
    // second attempt.
    EXPECT_TRUE(load("404").empty());
    EXPECT_TRUE(diagnosed("already loaded")) << allDiagnostics();
}

// The list is not cleared: one panel from the first file and two from the second make three, with
// the later ones behind the earlier. A caller that reuses a list has to empty it first.
TEST_F(PanelLoaderTest, LoadingAppendsToTheGivenList) {
    std::vector<PanelLoader::PanelInfo> panels;
    loader->load("nested", panels, "");
    loader->load("attributes", panels, "");
    // This test calls the loader itself instead of the fixture's load(), so it adds the roots to
    // the scene on its own.
    for (const auto& panel : panels) scene->addChild(panel.root);
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_EQ(idsOf(panels[0]), (Ids{"group", "inGroup", "inner", "outer"}));
    EXPECT_EQ(idsOf(panels[2]), (Ids{"second"}));
}

// ============================================================================================
// Panels and the attributes every component shares
// ============================================================================================

TEST_F(PanelLoaderTest, EachPanelIsABoundLayerCoveringTheViewWithItsBackgroundColour) {
    auto panels = load("attributes");
    ASSERT_EQ(panels.size(), 2u);
    // The root is a bound layer even for a panel without bound controls, because such controls
    // look for an OV4 parent above them.
    auto* root = dynamic_cast<OV4Layer*>(panels[0].root);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getContentSize().width, 1024.f);
    EXPECT_EQ(root->getContentSize().height, 768.f);
    // The background is the first child, so with equal z orders the elements added later are drawn
    // over it.
    auto* background = dynamic_cast<fw::CCLayerColor*>(childrenOf(root)[0]);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->getColor().r, 10);
    EXPECT_EQ(background->getColor().g, 20);
    EXPECT_EQ(background->getColor().b, 30);
    EXPECT_EQ(background->getOpacity(), 40);
    EXPECT_EQ(background->getContentSize().width, 1024.f);
    // The cast looks at the first child of the second panel, which has to contain at least one
    // element for the index to exist.
    EXPECT_EQ(dynamic_cast<fw::CCLayerColor*>(childrenOf(panels[1].root)[0]), nullptr)
        << "no bgColor, no layer";
}

TEST_F(PanelLoaderTest, ComponentsTakeTagLayerVisibilityAndFrameFromTheirAttributes) {
    auto panels = load("attributes");
    PanelLoader::PanelInfo const& panel = panels[0];

    fw::CCNode* plain = panel.idMap.at("plain");
    EXPECT_EQ(plain->getTag(), 0);
    EXPECT_EQ(plain->getZOrder(), 0);
    // The anchor is the middle of the node, so the position is the centre of the frame, here one
    // cell across and one cell up. The size is counted in cells too: two of them are 170.667 wide.
    EXPECT_FLOAT_EQ(plain->getPositionX(), 1024.f / 12.f);
    EXPECT_FLOAT_EQ(plain->getPositionY(), 96.f);
    EXPECT_FLOAT_EQ(plain->getContentSize().width, 2 * 1024.f / 12.f);
    EXPECT_EQ(plain->getAnchorPoint().x, 0.5f);

    fw::CCNode* tagged = panel.idMap.at("tagged");
    EXPECT_EQ(tagged->getTag(), 7);
    // The z order comes from an attribute of its own and does not change the parent: the element
    // remains a direct child of the root.
    EXPECT_EQ(tagged->getZOrder(), 3);
    EXPECT_EQ(tagged->getParent(), panel.root);

    EXPECT_EQ(panel.idMap.at("dup")->getTag(), 2) << "a later duplicate id wins";
    EXPECT_FALSE(panel.idMap.at("hidden")->isVisible());
    EXPECT_TRUE(panel.idMap.at("shown")->isVisible()) << "only \"false\" hides";
}

// An unknown element is dropped with everything inside it, as "insideUnknown" shows. The child
// count afterwards also catches a node that was made without an id.
TEST_F(PanelLoaderTest, UnknownElementsBlanksAndPlainPeakMetersMakeNothing) {
    auto panels = load("attributes");
    PanelLoader::PanelInfo const& panel = panels[0];
    for (const char* id : {"unknown", "insideUnknown", "blank", "peak"})
        EXPECT_EQ(panel.idMap.count(id), 0u) << id;
    // the background and seven groups
    EXPECT_EQ(panel.root->getChildrenCount(), 8u);
}

TEST_F(PanelLoaderTest, AGroupsDebugColourFillsItsFrame) {
    auto panels = load("attributes");
    fw::CCNode* group = panels[0].idMap.at("debugged");
    ASSERT_EQ(group->getChildrenCount(), 1u);
    auto* fill = dynamic_cast<fw::CCSprite*>(childrenOf(group)[0]);
    ASSERT_NE(fill, nullptr);
    // The fill is anchored at its lower left corner, so it starts at the group's own corner.
    // Anchored in the middle, it would cover just a quarter of the group.
    EXPECT_EQ(fill->getAnchorPoint().x, 0.f);
    EXPECT_EQ(fill->getAnchorPoint().y, 0.f);
    // The size on screen is the content size times the scale, so the test does not depend on how
    // large the sprite's picture is.
    EXPECT_FLOAT_EQ(fill->getContentSize().width * fill->getScaleX(), 2 * 1024.f / 12.f);
    EXPECT_FLOAT_EQ(fill->getContentSize().height * fill->getScaleY(), 96.f);
    EXPECT_EQ(fill->getColor().r, 255);
    EXPECT_EQ(fill->getColor().g, 0);
    EXPECT_EQ(fill->getOpacity(), 128);
}

// The row is laid out in the group's 700 points, not in the view. Sharing 1024 would leave 1024 -
// 100 - 40 = 884, and "a" would be 589 wide instead of 373. The _absX and _absY marks are
// inherited, so the children's plain numbers are points as well.
TEST_F(PanelLoaderTest, AGroupLaysOutItsChildrenInItsOwnFrame) {
    writePanel("rowgroup", R"(<Include name="settings_common"/>
        <Panel>
          <Group id="row" pos="350,50;700,100" _absX="1" _absY="1" pad="10">
            <Group id="a" pos="$,50;2*,20"/>
            <Group id="b" pos="$,50;1*,20"/>
            <Group id="c" pos="$,50;!100,20"/>
          </Group>
        </Panel>)");
    auto panels = load("rowgroup");
    ASSERT_EQ(panels.size(), 1u);
    // Each pair holds the centre x and the width. The positions are relative to the group, since
    // the children hang below it and not below the root.
    const std::map<std::string, std::pair<float, float>> expected = {
        {"a", {196.f, 373.f}}, {"b", {486.f, 186.f}}, {"c", {640.f, 100.f}}};
    for (const auto& e : expected) {
        fw::CCNode* node = panels[0].idMap.at(e.first);
        EXPECT_EQ(node->getParent(), panels[0].idMap.at("row")) << e.first;
        EXPECT_EQ(node->getPositionX(), e.second.first) << e.first;
        EXPECT_EQ(node->getContentSize().width, e.second.second) << e.first;
    }
}

TEST_F(PanelLoaderTest, ComponentsOfEveryPanelRegisterWithTheirPanelsRoot) {
    auto panels = load("combos");
    auto* root = dynamic_cast<OV4Layer*>(panels[0].root);
    auto* bound = component<OV4ComboBox>(panels[0], "bound");
    ASSERT_NE(bound, nullptr);
    // The panel also holds plain combo boxes such as "labels". They are missing from the list
    // because just the bound control registers with the root.
    EXPECT_EQ(root->getDescendants(), (std::vector<OV4Node*>{bound}));
    EXPECT_EQ(bound->getParentOV4(), root);
}

// ============================================================================================
// Elements
// ============================================================================================

TEST_F(PanelLoaderTest, ImagesAreNineSlicedOrScaledByTheirStretchMode) {
    // The picture is 100 x 50, which makes the expected scales easy to follow: a 300 x 300 frame
    // stretches it 3 and 6 times.
    image("img/wide.png", 100, 50);
    auto panels = load("images");
    PanelLoader::PanelInfo const& panel = panels[0];

    auto* nine = component<fw::extension::CCScale9Sprite>(panel, "nine");
    ASSERT_NE(nine, nullptr);
    // A nine-sliced image reaches its frame through the preferred size, which leaves its corners
    // undistorted. The sprites below are brought to size by their scale instead.
    EXPECT_EQ(nine->getPreferredSize().width, 300.f);
    EXPECT_EQ(nine->getPreferredSize().height, 100.f);
    EXPECT_EQ(nine->getColor().b, 255);
    EXPECT_EQ(nine->getColor().g, 128);
    EXPECT_EQ(nine->getPositionX(), 10.f);
    EXPECT_EQ(nine->getAnchorPoint().x, 0.5f);

    struct Case {
        const char* id;
        float scaleX, scaleY;
    };
    for (const Case& c : {Case{"fill", 3.f, 6.f}, Case{"fit", 2.f, 2.f}, Case{"plain", 1.f, 1.f}}) {
        auto* sprite = component<fw::CCSprite>(panel, c.id);
        ASSERT_NE(sprite, nullptr) << c.id;
        EXPECT_FLOAT_EQ(sprite->getScaleX(), c.scaleX) << c.id;
        EXPECT_FLOAT_EQ(sprite->getScaleY(), c.scaleY) << c.id;
    }
    EXPECT_EQ(panel.idMap.count("missing"), 0u);
    EXPECT_TRUE(diagnosed(R"(image "img/none.png" not found; Image skipped)")) << allDiagnostics();
}

TEST_F(PanelLoaderTest, LabelsAreAnchoredByTheirAlignment) {
    struct Case {
        const char* align;
        float x, y;
    };
    // An alignment word sets one axis or both, and an axis it does not name stays in the middle:
    // "left" gives 0 and 0.5, "lefttop" gives 0 and 1. In y, 0 is the bottom and 1 the top.
    const Case cases[] = {
        {"left", 0.f, 0.5f},      {"right", 1.f, 0.5f},   {"bottom", 0.5f, 0.f},     {"top", 0.5f, 1.f},
        {"leftbottom", 0.f, 0.f}, {"lefttop", 0.f, 1.f},  {"rightbottom", 1.f, 0.f}, {"righttop", 1.f, 1.f},
        {"center", 0.5f, 0.5f},   {"middle", 0.5f, 0.5f},
    };
    std::string xml = R"(<Include name="settings_common"/><Panel><Label id="default" text="x"/>)";
    // The alignment word serves as the id too, so the loop after the load can find each label by
    // the word it tests.
    for (const auto& c : cases)
        xml += std::string(R"(<Label text="x" id=")") + c.align + R"(" align=")" + c.align + R"("/>)";
    writePanel("aligned", xml + "</Panel>");
    auto panels = load("aligned");
    ASSERT_EQ(panels.size(), 1u);
    for (const auto& c : cases) {
        auto* label = component<fw::CCLabelTTF>(panels[0], c.align);
        ASSERT_NE(label, nullptr) << c.align;
        EXPECT_EQ(label->getAnchorPoint().x, c.x) << c.align;
        EXPECT_EQ(label->getAnchorPoint().y, c.y) << c.align;
    }
    // A label without align, font or size is centred and set in 16 point Arial, so panel texts may
    // leave all three out.
    auto* byDefault = component<fw::CCLabelTTF>(panels[0], "default");
    ASSERT_NE(byDefault, nullptr);
    EXPECT_EQ(byDefault->getAnchorPoint().x, 0.5f);
    EXPECT_EQ(byDefault->getFontSize(), 16.f);
    EXPECT_STREQ(byDefault->getFontName(), "Arial");
}

TEST_F(PanelLoaderTest, TextBoxesTakeTheirInputModeByName) {
    auto panels = load("textboxes");
    struct Case {
        const char* id;
        RZ4TextBox::RZ4TextBoxInputMode mode;
    };
    // The last three cases fall back to the mode that takes any text: a regex that does not
    // compile, "custom" without a regex, and a name the loader does not know. The box is still
    // made in each of them.
    const Case cases[] = {
        {"any", RZ4TextBox::kRZ4TextBoxInputModeAny},
        {"numeric", RZ4TextBox::kRZ4TextBoxInputModeNumeric},
        {"decimal", RZ4TextBox::kRZ4TextBoxInputModeDecimal},
        {"phonenumber", RZ4TextBox::kRZ4TextBoxInputModePhoneNumber},
        {"email", RZ4TextBox::kRZ4TextBoxInputModeEmail},
        {"url", RZ4TextBox::kRZ4TextBoxInputModeUrl},
        {"ipv4", RZ4TextBox::kRZ4TextBoxInputModeIPv4},
        {"ipv6", RZ4TextBox::kRZ4TextBoxInputModeIPv6},
        {"custom", RZ4TextBox::kRZ4TextBoxInputModeCustom},
        {"badRegex", RZ4TextBox::kRZ4TextBoxInputModeAny},
        {"customWithoutRegex", RZ4TextBox::kRZ4TextBoxInputModeAny},
        {"unknownMode", RZ4TextBox::kRZ4TextBoxInputModeAny},
    };
    for (const auto& c : cases) {
        auto* box = component<RZ4TextBox>(panels[0], c.id);
        ASSERT_NE(box, nullptr) << c.id;
        EXPECT_EQ(box->getInputMode(), c.mode) << c.id;
    }
    // The pattern opens a group and a character class and closes neither, so it cannot compile.
    EXPECT_TRUE(diagnosed(R"(TextBox regex "([" does not compile)")) << allDiagnostics();

    auto* custom = component<RZ4TextBox>(panels[0], "custom");
    // The return value tells whether the text was accepted, which shows that the regex reached the
    // box along with the mode.
    EXPECT_TRUE(custom->setContentText("abba"));
    EXPECT_FALSE(custom->setContentText("abc"));
    auto* any = component<RZ4TextBox>(panels[0], "any");
    EXPECT_STREQ(any->getPlaceHolder(), "type");
    EXPECT_FLOAT_EQ(any->getContentSize().width, 3 * 1024.f / 12.f);
    EXPECT_EQ(any->getAnchorPoint().x, 0.5f);
}

// An option is a value with an optional label, written as value;label. An item without a label
// shows its value, as "C" does here.
TEST_F(PanelLoaderTest, ComboBoxOptionsGiveTheItemsAndTheirLabels) {
    for (const char* name : {"Common/Picker.png", "Common/ArrowButtonDown.png", "Common/ComboBox.png"})
        image(name, 16, 16);
    auto panels = load("combos");
    PanelLoader::PanelInfo const& panel = panels[0];

    auto* labels = component<RZ4ComboBox>(panel, "labels");
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(labels->getLabel(), "C") << "a selection past the end shows the last item, unlabelled";
    EXPECT_EQ(labels->getTableView()->getDataSource()->numberOfCellsInTableView(nullptr), 3u);
    // The argument is matched against the item's value, while getLabel() gives the text shown for
    // it. That is why setting "B" reads back as "b".
    labels->setLabel("B");
    EXPECT_EQ(labels->getLabel(), "b");

    auto* dups = component<RZ4ComboBox>(panel, "dups");
    ASSERT_NE(dups, nullptr);
    EXPECT_EQ(dups->getTableView()->getDataSource()->numberOfCellsInTableView(nullptr), 3u)
        << "empty items are skipped";
    EXPECT_EQ(dups->getLabel(), "first") << "a value given twice keeps its first label";

    EXPECT_EQ(panel.idMap.count("none"), 0u);
    EXPECT_TRUE(diagnosed("ComboBox without options skipped")) << allDiagnostics();

    // the list of an upward box stands on top of it
    auto* up = component<RZ4ComboBox>(panel, "up");
    ASSERT_NE(up, nullptr);
    // An anchor y of 0 puts the list's lower edge at its position, so it extends upwards. With 1
    // the upper edge is there and the list hangs down.
    EXPECT_EQ(up->getListBackground()->getAnchorPoint().y, 0.f);
    EXPECT_EQ(labels->getListBackground()->getAnchorPoint().y, 1.f);
}

TEST_F(PanelLoaderTest, ComboBoxOptionsBeyondTheFormatsLimitAreStillReadWhole) {
    std::string options;
    // The separator is written before each item but the first, so no empty items arise. The 300
    // items and their separators come to 2479 characters.
    for (int i = 0; i < 300; ++i) options += (i ? "|" : "") + std::to_string(i) + ";n" + std::to_string(i);
    // Guards the test itself: if the text were shortened below 1024 characters, the checks after
    // it would no longer say anything about long options.
    ASSERT_GE(options.size(), 1024u);
    // The last item is selected, so both the count and the label would go wrong if the end of the
    // text were lost.
    writePanel("longcombo",
               R"(<Include name="settings_common"/><Panel><ComboBox id="long" select="299" options=")" +
                   options + R"("/></Panel>)");
    auto panels = load("longcombo");
    auto* box = component<RZ4ComboBox>(panels[0], "long");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getTableView()->getDataSource()->numberOfCellsInTableView(nullptr), 300u);
    EXPECT_EQ(box->getLabel(), "n299");
    // The length is reported although the options are read in full, so this diagnostic does not
    // mean that anything was skipped.
    EXPECT_TRUE(diagnosed("ComboBox options of " + std::to_string(options.size()) + " characters"))
        << allDiagnostics();
}

// ============================================================================================
// Graphs and wizard widgets
// ============================================================================================

namespace {

/// A stand-in graph that records what the loader asked of it.
class FakeGraph : public fw::CCNode {
public:
    // The graph starts with one reference, which autorelease() hands to the framework's pool. It
    // lives on only because the loader puts it into the panel tree, so the test must not delete
    // it.
    static FakeGraph* create(std::string const& context) {
        auto* graph = new FakeGraph();
        graph->init();
        graph->context = context;
        graph->autorelease();
        return graph;
    }
    std::string context;
    // The callbacks append here in the order in which they run, so comparing the whole list also
    // checks the order.
    std::vector<std::string> calls;
};

// Registrations are static and outlive a test, so they are taken back here. Otherwise a later test
// could find factories whose lambdas belong to a test that has ended.
class RegistryTest : public PanelLoaderTest {
protected:
    void TearDown() override {
        // The list is the same for each test, so it also names elements that the test did not
        // register. Add a name here when a new test registers it.
        for (const char* name : {"PEQGraph", "RTAGraph", "MicMap", "KnobAdjust"})
            PanelElementRegistry::unregisterElement(name);
        PanelLoaderTest::TearDown();
    }
};

}  // namespace

TEST_F(RegistryTest, ARegisteredGraphIsMadeForTheContextGivenItsTicksAndSizedToItsFrame) {
    // The three callbacks make the graph, give it its ticks by element name, and set its size. The
    // last two cast without a check, which holds because the first one makes nothing but FakeGraph
    // objects.
    ASSERT_TRUE(PanelElementRegistry::registerGraph(
        "PEQGraph", [](std::string const& context) { return FakeGraph::create(context); },
        [](fw::CCNode* graph, char const* name) {
            static_cast<FakeGraph*>(graph)->calls.push_back(std::string("ticks ") + name);
        },
        [](fw::CCNode* graph, fw::CCSize size) {
            static_cast<FakeGraph*>(graph)->calls.push_back("size " + std::to_string(int(size.width)) + "x" +
                                                            std::to_string(int(size.height)));
        }));
    // The frame is 6 x 4 cells, so the size is 6 x 85.333 = 512 by 4 x 96 = 384. RTAGraph is left
    // unregistered to show the other outcome in the same load.
    writePanel("graphs", R"(<Include name="settings_common"/>
        <Panel><PEQGraph id="peq" pos="6,4;6,4" tag="9"/><RTAGraph id="rta"/></Panel>)");
    auto panels = load("graphs", "PEQ_1");
    auto* graph = component<FakeGraph>(panels[0], "peq");
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->context, "PEQ_1");
    // The ticks are given before the size, and each call is made once. A real graph can therefore
    // count on having its ticks when it is sized.
    EXPECT_EQ(graph->calls, (std::vector<std::string>{"ticks PEQGraph", "size 512x384"}));
    EXPECT_EQ(graph->getAnchorPoint().x, 0.5f);
    // The anchor, tag and position are not set by any of the callbacks: the loader applies the
    // shared attributes to registered elements itself.
    EXPECT_EQ(graph->getTag(), 9);
    EXPECT_EQ(graph->getPositionX(), 512.f);

    // until its subsystem registers it, a graph element makes nothing
    EXPECT_EQ(panels[0].idMap.count("rta"), 0u);
    EXPECT_TRUE(diagnosed("no factory registered for RTAGraph; skipped")) << allDiagnostics();
}

TEST_F(RegistryTest, ARegisteredWidgetIsMadeFromItsElementAndFrameAndANullOneIsSkipped) {
    // The lambda below keeps a reference to this list, so the factory may run only while the test
    // body does. It is unregistered in TearDown.
    std::vector<std::string> seen;
    ASSERT_TRUE(
        PanelElementRegistry::registerWidget("MicMap", [&seen](TiXmlElement const& e, fw::CCSize size) {
            // The factory gets the element itself and so can read attributes of its own, along
            // with the size worked out from pos: three cells are 256 points.
            seen.push_back(PanelAttributes::text(&e, "forcePos1") + " " + std::to_string(int(size.width)));
            return fw::CCNode::create();
        }));
    ASSERT_TRUE(PanelElementRegistry::registerWidget(
        "KnobAdjust", [](TiXmlElement const&, fw::CCSize) -> fw::CCNode* { return nullptr; }));
    // "MicMap" stands before the element whose factory gives null, and both outcomes are checked
    // on the same panel: a node under the first id, and nothing but a diagnostic for the second.
    writePanel("widgets", R"(<Include name="settings_common"/>
        <Panel><MicMap id="map" forcePos1="yes" pos="0,0;3,1"/><KnobAdjust id="knob"/></Panel>)");
    auto panels = load("widgets");
    EXPECT_EQ(seen, (std::vector<std::string>{"yes 256"}));
    EXPECT_EQ(panels[0].idMap.count("map"), 1u);
    EXPECT_EQ(panels[0].idMap.count("knob"), 0u);
    EXPECT_TRUE(diagnosed("KnobAdjust could not be made; skipped")) << allDiagnostics();
}

// Names are split by kind: a widget name is refused as a graph, a graph name as a widget, and
// built-in elements such as Button and Label as either. So a registration cannot replace a
// built-in element.
TEST(PanelElementRegistry, OnlyTheGraphAndWizardWidgetNamesCanBeRegistered) {
    auto make = [](std::string const&) -> fw::CCNode* { return nullptr; };
    auto widget = [](TiXmlElement const&, fw::CCSize) -> fw::CCNode* { return nullptr; };
    EXPECT_FALSE(PanelElementRegistry::registerGraph("Button", make, nullptr, nullptr));
    EXPECT_FALSE(PanelElementRegistry::registerGraph("MicMap", make, nullptr, nullptr));
    EXPECT_FALSE(PanelElementRegistry::registerWidget("GEQGraph", widget));
    EXPECT_FALSE(PanelElementRegistry::registerWidget("Label", widget));
    // A refused registration leaves no entry behind, so the lookup still gives null.
    EXPECT_EQ(PanelElementRegistry::find("Button"), nullptr);
    EXPECT_TRUE(PanelElementRegistry::registerWidget("TuningsTable", widget));
    EXPECT_NE(PanelElementRegistry::find("TuningsTable"), nullptr);
    // This test has no fixture to clean up after it, so it removes its own entry. The lookup after
    // it confirms that the name is free again.
    PanelElementRegistry::unregisterElement("TuningsTable");
    EXPECT_EQ(PanelElementRegistry::find("TuningsTable"), nullptr);
}
