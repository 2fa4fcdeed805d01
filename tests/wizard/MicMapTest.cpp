// The microphone-position map: the static form, the texts it understands, and the live form fed by
// the unit's wizard state variables through the fake unit.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/binding/OV4GuiControl.h"
#include "tests/wizard/WizardTestSupport.h"
#include "wizard/MicMap.h"

namespace {

// Raw string literals keep each backslash as typed. The live tests use these two paths to seed the
// unit's table, to change values and to ask about subscriptions, so they must match the paths the
// map binds to.
const std::string kMeasurements = R"(\\Node\Wizard\SV\AutoEQMeasurements)";
const std::string kPosition = R"(\\Node\Wizard\SV\CurrentMicPosition)";
const fw::ccColor3B kWhite{255, 255, 255};
const fw::ccColor3B kGrey{153, 153, 153};

/// What the map shows: the visible labels with their colour ('w' white, 'g' grey), the marker's
/// position or "-" when hidden, the microphone's position or "-".
struct Shown {
    std::string labels;
    std::string marker;
    std::string microphone;
    bool operator==(Shown const& o) const {
        return labels == o.labels && marker == o.marker && microphone == o.microphone;
    }
};

// Lets the test framework print a readable state when a comparison fails. It sits in the same
// namespace as Shown so that argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& os, Shown const& s) {
    return os << "labels '" << s.labels << "' marker " << s.marker << " microphone " << s.microphone;
}

// The casts cut fractions towards zero, so a node at -57.5 would read "-57". Expected strings have
// to be written with that in mind.
std::string place(fw::CCNode* node) {
    if (!node->isVisible()) return "-";
    return std::to_string(int(node->getPositionX())) + "," + std::to_string(int(node->getPositionY()));
}

// Labels are read in order and numbered from one, so three visible labels with the second one
// white give "1g2w3g". A hidden label adds nothing.
Shown shown(MicMap const& map) {
    Shown s;
    for (int i = 0; i < 4; ++i) {
        auto* label = dynamic_cast<fw::CCLabelBMFont*>(map.getNodes()[MicMap::FIRST_LABEL + i]);
        if (!label || !label->isVisible()) continue;
        s.labels += std::to_string(i + 1);
        // A visible label in any other colour yields '?', which no expected string contains, so a
        // wrong colour fails the comparison instead of passing as grey.
        s.labels += label->getColor() == kWhite ? 'w' : label->getColor() == kGrey ? 'g' : '?';
    }
    s.marker = place(map.getNodes()[MicMap::MARKER]);
    s.microphone = place(map.getNodes()[MicMap::MICROPHONE]);
    return s;
}

class MicMapTest : public wizardtest::WizardStageTest {
protected:
    MicMap* add(bool isStatic) {
        MicMap* map = MicMap::create(isStatic);
        scene->addChild(map);
        return map;
    }
};

TEST_F(MicMapTest, TheStaticFormShowsTheMicrophoneAtPositionOneAndBindsNothing) {
    MicMap* map = add(true);
    EXPECT_FALSE(map->isLive());
    // This list is shared by all controls, so it being empty shows that building the static map
    // registered none.
    EXPECT_TRUE(OV4GuiControl::_allGuiControls.empty());
    EXPECT_EQ(shown(*map), (Shown{"", "-", "0,-115"}));
    // An assertion rather than an expectation, because the lines below index into the nodes and
    // must not run on a shorter list.
    ASSERT_EQ(map->getNodes().size(), 9u);
    EXPECT_EQ(map->getChildrenCount(), 9u);
    // The picture: two speakers standing at (+-130, 115) at half size, the triangle centred.
    for (int i : {MicMap::LEFT_SPEAKER, MicMap::RIGHT_SPEAKER}) {
        auto* speaker = dynamic_cast<fw::CCSprite*>(map->getNodes()[i]);
        ASSERT_NE(speaker, nullptr) << "the speaker image loads";
        EXPECT_FLOAT_EQ(speaker->getScale(), 0.5f);
        EXPECT_EQ(speaker->getAnchorPoint(), fw::CCPoint(0.5f, 0.f));
    }
    EXPECT_EQ(map->getNodes()[MicMap::RIGHT_SPEAKER]->getPosition(), fw::CCPoint(130.f, 115.f));
    EXPECT_NE(dynamic_cast<fw::CCSprite*>(map->getNodes()[MicMap::TRIANGLE]), nullptr);
    EXPECT_NE(dynamic_cast<fw::CCSprite*>(map->getNodes()[MicMap::MARKER]), nullptr);
    EXPECT_EQ(map->getNodes()[MicMap::FIRST_LABEL + 3]->getPosition(), fw::CCPoint(67.f, -231.f));
}

/// The shortest distance between a rectangle and a segment from a to b, sampled along the segment.
float distanceToSegment(fw::CCRect const& box, fw::CCPoint a, fw::CCPoint b) {
    float nearest = 1e9f;
    for (int i = 0; i <= 400; ++i) {
        const float t = float(i) / 400.f;
        const fw::CCPoint p(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
        // Zero while the point lies within the box's horizontal span, otherwise the gap to the
        // nearer side. For a box from 0 to 10 and a point at 13 this is max(-13, 0, 3) = 3; with a
        // vertical gap of 4 the distance is 5.
        const float dx = std::max({box.getMinX() - p.x, 0.f, p.x - box.getMaxX()});
        const float dy = std::max({box.getMinY() - p.y, 0.f, p.y - box.getMaxY()});
        nearest = std::min(nearest, std::hypot(dx, dy));
    }
    return nearest;
}

TEST_F(MicMapTest, TheDigitsOfTheOtherPositionsKeepClearOfTheTrianglesLines) {
    // The triangle's lines run from its image's top corners (5 points in) to its bottom middle; the
    // digits "2" to "4", as the map's font draws them, stay apart from every one of them.
    MicMap* map = add(true);
    // The static form starts with its labels hidden and has no bindings to feed it, so the
    // handlers are called directly to bring up all four digits.
    map->autoEQMeasurementsSVChanged("4 (Best)");
    map->currentMicPositionSVChanged("One");
    const fw::CCRect triangle = map->getNodes()[MicMap::TRIANGLE]->boundingBox();
    ASSERT_GT(triangle.size.width, 0.f) << "the triangle image loads";
    const fw::CCPoint left(triangle.getMinX() + 5.f, triangle.getMaxY() - 5.f);
    const fw::CCPoint right(triangle.getMaxX() - 5.f, triangle.getMaxY() - 5.f);
    const fw::CCPoint bottom(triangle.getMidX(), triangle.getMinY() + 5.f);
    // Starts at 1 to leave out the digit "1", which is not held to this clearance.
    for (int i = 1; i < 4; ++i) {
        auto* label = dynamic_cast<fw::CCLabelBMFont*>(map->getNodes()[MicMap::FIRST_LABEL + i]);
        ASSERT_NE(label, nullptr) << "the map's font loads";
        ASSERT_TRUE(label->isVisible());
        const fw::CCRect box = label->boundingBox();
        for (auto const& [a, b] : {std::pair{left, bottom}, std::pair{right, bottom}, std::pair{left, right}})
            EXPECT_GE(distanceToSegment(box, a, b), 6.f) << "label " << label->getString();
    }
}

// Matching is exact and case-sensitive, and positions count from zero. The first bad text in each
// table follows a valid one, so -1 there shows that an unknown text clears the earlier value
// rather than keeping it.
TEST_F(MicMapTest, TextsSetTheCountAndThePositionExactly) {
    MicMap* map = add(true);
    const struct {
        const char* text;
        int count;
    } counts[] = {{"2 (Good)", 2}, {"3 (Better)", 3}, {"4 (Best)", 4}, {"4 (best)", -1}, {"4", -1}, {"", -1}};
    for (const auto& c : counts) {
        map->autoEQMeasurementsSVChanged(c.text);
        EXPECT_EQ(map->getPositionCount(), c.count) << c.text;
    }
    const struct {
        const char* text;
        int position;
    } positions[] = {{"One", 0}, {"Two", 1}, {"Three", 2}, {"Four", 3}, {"one", -1}, {"Five", -1}};
    for (const auto& c : positions) {
        map->currentMicPositionSVChanged(c.text);
        EXPECT_EQ(map->getCurrentPosition(), c.position) << c.text;
    }
}

TEST_F(MicMapTest, TheLiveFormFollowsTheUnitsMeasurementStateAndUnsubscribesWhenDestroyed) {
    fakeunit::UnitTable table;
    table.add(wizardtest::textVariable(kMeasurements, "3 (Better)"));
    table.add(wizardtest::textVariable(kPosition, "Two"));
    wizardtest::ConnectedUnit link(table);
    ASSERT_TRUE(link.connected);

    MicMap* map = add(false);
    EXPECT_TRUE(map->isLive());
    // The values reach the map through the connection, so the test pumps until both have arrived
    // before it looks at the picture.
    ASSERT_TRUE(link.pump([&] { return map->getPositionCount() == 3 && map->getCurrentPosition() == 1; }));
    EXPECT_EQ(shown(*map), (Shown{"1g2w3g", "-64,-57", "-"}));

    // The rows depend on their order, as each starts from the state the previous one left.
    // "Somewhere" turns every label grey but keeps the marker at position two. An unknown count
    // hides labels and marker and brings back the microphone. With two positions and "Four", the
    // marker stays at the fourth place while no label is white.
    const struct {
        const char* count;
        const char* position;
        Shown expected;
    } steps[] = {
        {"4 (Best)", "Somewhere", {"1g2g3g4g", "-64,-57", "-"}},  // the marker stays where it was
        {"Many", "One", {"", "-", "0,-115"}},
        {"4 (Best)", "Four", {"1g2g3g4w", "67,-231", "-"}},
        {"2 (Good)", "Four", {"1g2g", "67,-231", "-"}},
        {"2 (Good)", "One", {"1w2g", "0,-115", "-"}},
    };
    for (const auto& s : steps) {
        link.unit.changeValue(kMeasurements, "", {s.count});
        link.unit.changeValue(kPosition, "", {s.position});
        // The whole picture is compared on each pass, so a moment when only one of the two changes
        // has arrived just keeps the pump going.
        EXPECT_TRUE(link.pump([&] { return shown(*map) == s.expected; }))
            << s.count << " / " << s.position << ": " << shown(*map);
    }

    // Checked before the removal, so that the missing subscriptions at the end prove a change and
    // not that there were none to begin with.
    ASSERT_TRUE(link.unit.isSubscribed(kMeasurements, "\\*"));
    ASSERT_TRUE(link.unit.isSubscribed(kPosition, "\\*"));
    // The map pointer must not be used after the following step, because the object is gone by
    // then.
    map->removeFromParent();
    step();  // the frame's end drains the autorelease pool, which held the map's last reference
    EXPECT_TRUE(OV4GuiControl::_allGuiControls.empty()) << "the bindings went with the map";
    // The unit learns of the unsubscribing over the connection, so this has to be waited for,
    // unlike the local list of controls above.
    EXPECT_TRUE(link.pump([&] {
        return !link.unit.isSubscribed(kMeasurements, "\\*") && !link.unit.isSubscribed(kPosition, "\\*");
    }));
}

TEST_F(MicMapTest, AValueTheMirrorAlreadyHoldsIsShownOnceTheMapIsBuilt) {
    fakeunit::UnitTable table;
    table.add(wizardtest::textVariable(kMeasurements, "2 (Good)"));
    table.add(wizardtest::textVariable(kPosition, "Two"));
    wizardtest::ConnectedUnit link(table);
    ASSERT_TRUE(link.connected);
    MicMap* first = add(false);
    // Waiting for the first map ensures that both values are in the mirror before the second map
    // is created.
    ASSERT_TRUE(
        link.pump([&] { return first->getCurrentPosition() == 1 && first->getPositionCount() == 2; }));
    // The second map's bindings find the values in the mirror and deliver them while it is built.
    MicMap* second = add(false);
    // There is deliberately no pump before this check: values delivered only later would leave the
    // second map without its labels and fail it.
    EXPECT_EQ(shown(*second), (Shown{"1g2w", "-64,-57", "-"}));
}

}  // namespace
