// The layout-only pass of the object structure: it walks the tree again as init does (conditions,
// groups, the expansion budget) but only the layout callbacks act.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/addresses/InternalAddress.h"
#include "model/laws/ControlLawFactory.h"
#include "model/structure/KivObjectDefinition.h"
#include "model/structure/KivObjectFactory.h"
#include "model/structure/KivObjectStructure.h"
#include "model/structure/MemberGroup.h"
#include "model/structure/StructureBudget.h"
#include "model/structure/members/AttributeDefinition.h"
#include "model/structure/members/SVDefinition.h"
#include "model/structure/wiring/DeviceAbstractionDefinition.h"
#include "model/structure/wiring/FromInputDefinition.h"
#include "model/structure/wiring/IfDefinition.h"
#include "model/structure/wiring/InputDefinition.h"
#include "model/structure/wiring/LayoutDefinition.h"
#include "model/structure/wiring/OutputDefinition.h"
#include "model/structure/wiring/ToOutputDefinition.h"
#include "tests/model/da/DATestSupport.h"
#include "tests/model/objects/DeviceModelSupport.h"
#include "tests/model/structure/RecordingStructure.h"
#include "tests/model/structure/StructureTestSupport.h"
#include "tests/support/ExceptionText.h"

using namespace OV4;
using structuretest::with;
using testsupport::messageOf;

namespace {

/// A layout from the input named `from` to Out.
LayoutDefinition* layout(LayoutType type, KivString const& from) {
    // The input comes first among the elements, so element 0 of a finished layout carries the name
    // in `from`. The test uses that to tell which layout came through.
    return with(new LayoutDefinition(type),
                {new FromInputDefinition(from, 1), new ToOutputDefinition("Out", 1)});
}

/// What the owner holds besides its layouts, as counts.
struct Members {
    // Each size is taken right after its call, because the same vector is passed to the next one.
    // The counts are only meant to be compared with those of another Members taken in the same way
    // from the same owner.
    explicit Members(KivObject& owner) {
        std::vector<unsigned short> ids;
        owner.getSVIds(ids, Admin);
        svs = ids.size();
        owner.getAttributeIds(ids, Admin);
        attributes = ids.size();
        std::vector<unsigned int> others;
        owner.getDeviceAbstractionIds(others);
        das = others.size();
        owner.getObjectIds(others, Admin);
        children = others.size();
        ports = owner.getInputs().size() + owner.getOutputs().size();
    }
    // The wiring is left out on purpose of the comparison: it is the one part the layout pass may
    // change.
    bool operator==(Members const& o) const {
        return svs == o.svs && attributes == o.attributes && das == o.das && children == o.children &&
               ports == o.ports;
    }
    size_t svs, attributes, das, children, ports;
};

// Builds an owner with init, empties its wiring and runs the layout pass alone. The layouts must
// return while the other members keep their counts; a second attribute or child would show that a
// callback acted that should have stayed quiet.
TEST(LayoutPassTest, OnlyTheLayoutsComeBackOnceUnderTheirConditions) {
    ControlLawFactory::startup();
    structuretest::startScripting();
    // Registered under 45 for the child object that the structure defines further down.
    KivObjectFactory::addStructure(45, "Band", KivObjectStructure());
    {
        devtest::Model m;
        auto* type = new datest::TestType(5, "EQ");
        m.device.getDeviceAbstractionFactory()->addInterface(type);
        KivObject* owner = devtest::object(5, "Strip");
        // The owner is placed under the mixer before init, which is given the owner's local
        // address.
        m.mixer->addChildPO(owner);

        // Holds at least one member of each kind that Members counts, so a callback acting a
        // second time has something to duplicate.
        KivObjectStructure structure;
        structure.addMember(with(new MemberGroup(GROUP_CHANNEL, 1, "Chan", 2, StartDelta(10, 1), StartDelta(),
                                                 StartDelta(), StartDelta()),
                                 {new SVDefinition<float>(1, 1501, "Q", "", 0x10000, 7, 0.f, 10.f, 1.f)}));
        structure.addMember(new AttributeDefinition<unsigned short>(4, "Colour", 0, 100, 50));
        structure.addMember(new DeviceAbstractionDefinition(4, 5, "EQ"));
        structure.addMember(new InputDefinition("In", 3));
        structure.addMember(new OutputDefinition("Out", 3));
        structure.addMember(new KivObjectDefinition(45, "Band"));
        // Three layouts are defined but only two can appear: this one has no condition, "No" sits
        // under a condition of 0 and "Yes" under a condition of 1.
        structure.addMember(layout(LAYOUT_SINGLE_PATH, "In"));
        structure.addMember(with(new IfDefinition("0"), {layout(LAYOUT_AUTO, "No")}));
        structure.addMember(with(new IfDefinition("1"), {layout(LAYOUT_AUTO, "Yes")}));
        structure.init(owner, m.device.getDeviceAbstractionFactory(), owner->getLocalAddress(),
                       KivObjectSettings(), m.device.getDeviceAbstractions());
        Members const built(*owner);
        ASSERT_EQ(owner->getWiring().size(), 2u);

        // Without this the two layouts made by init would still be there, and the check could not
        // tell them from those of the pass.
        owner->getWiring().clear();
        structure.expandLayouts();
        EXPECT_TRUE(Members(*owner) == built);
        ASSERT_EQ(owner->getWiring().size(), 2u);
        // The wiring follows the order in which the members were added, so the unconditional
        // layout is at 0 and "Yes" at 1.
        EXPECT_EQ(owner->getWiring()[0].getType(), static_cast<unsigned int>(LAYOUT_SINGLE_PATH));
        ASSERT_EQ(owner->getWiring()[1].getElements().size(), 2u);
        EXPECT_EQ(owner->getWiring()[1].getElements()[0].getName(), "Yes");

        // The walk is bounded by the expansion budget like init's; afterwards callbacks act again.
        unsigned long long const limit = StructureBudget::getLimit();
        // The structure has nine direct members, so a limit of 3 stops the walk partway. The limit
        // is static and applies to all structures, so the old value is put back right after the
        // call.
        StructureBudget::setLimit(3);
        // rfind with position 0 matches only at the very start, so the result 0 means that the
        // message begins with this text, whatever follows it.
        EXPECT_EQ(messageOf([&] { structure.expandLayouts(); }).rfind("Expansion limit exceeded", 0), 0u);
        StructureBudget::setLimit(limit);
        EXPECT_TRUE(Members(*owner) == built);
        KivValue colour(KivString("red"));
        // Calls a member callback directly after the pass that ended in an exception. The property
        // reaches the owner only if the layout-only mode was switched off on that path too;
        // otherwise "red" would be lost.
        structure.onPropertyInstance("Colour", colour, nullptr);
        EXPECT_EQ(owner->getProperty("Colour", KivValue()).toString(), "red");
    }
    // The model and its owner are gone with the block above, so nothing built on class 45 remains.
    // The structure, the names and the control laws are global and would otherwise carry over into
    // other tests.
    KivObjectFactory::removeStructure(45);
    KivObjectFactory::getNameMap().clear();
    ControlLawFactory::shutdown();
}

}  // namespace
