// What the structure does at the end of a child-object member: a child of the member's class under
// the first id after its owner's that the owner's virtual device does not hold, added and initialised.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/addresses/InternalAddress.h"
#include "model/structure/KivObjectDefinition.h"
#include "model/structure/KivObjectFactory.h"
#include "model/structure/KivObjectStructure.h"
#include "tests/model/objects/DeviceModelSupport.h"
#include "tests/support/ExceptionText.h"

using namespace OV4;
using testsupport::messageOf;

namespace {

class ChildObjectMember : public ::testing::Test {
protected:
    void TearDown() override {
        KivObjectFactory::removeStructure(20);
        KivObjectFactory::removeStructure(21);
        KivObjectFactory::getNameMap().clear();
    }

    /// The structure bound to `owner`, as the owner's init binds its own copy.
    void bind(KivObjectStructure& structure, KivObject& owner) {
        structure.init(&owner, m.device.getDeviceAbstractionFactory(), owner.getLocalAddress(),
                       KivObjectSettings(), m.device.getDeviceAbstractions());
    }

    devtest::Model m;
};

TEST_F(ChildObjectMember, TheChildTakesTheFirstIdAfterItsOwnersThatTheVDDoesNotHold) {
    KivObjectFactory::addStructure(20, "Band", KivObjectStructure());
    KivObject* owner = devtest::object(5, "Eq");
    m.mixer->addChildPO(owner);
    m.ch1->addChildPO(devtest::object(6, "Six"));
    m.gain->addChildPO(devtest::object(7, "Seven"));
    owner->init(KivObjectSettings());

    KivObjectStructure structure;
    bind(structure, *owner);
    KivObjectDefinition member(20, "Band");
    structure.onPO(true, "Band1", &member);
    EXPECT_FALSE(owner->hasProcessingObject("Band1", Admin, true));  // made only at the end
    structure.onPO(false, "Band1", &member);

    KivObject* child = owner->findChildObject("Band1", Admin, true);
    EXPECT_EQ(child->getObjectId(), 8u);
    EXPECT_EQ(child->getClassId(), 20);
    EXPECT_EQ(m.mixer->findChildObject(8, Admin), child);
    EXPECT_EQ(child->findAttribute(0)->getValueAsString(), "Band");  // initialised
    EXPECT_EQ(child->getMyAddress(), NetObjectAddress(33, 1, 8));

    // The same through an owner built from its class: its member makes the child as it expands.
    KivObjectStructure desk;
    desk.addMember(new KivObjectDefinition(20, "Band"));
    KivObjectFactory::addStructure(21, "Desk", desk);
    KivObject* built = KivObjectFactory::createProcessingObject(10, 21, "Desk", true);
    m.mixer->addChildPO(built);
    m.mixer->addChildPO(devtest::object(11, "Eleven"));
    built->init(KivObjectSettings());
    EXPECT_EQ(built->findChildObject("Band", Admin, true)->getObjectId(), 12u);
}

TEST_F(ChildObjectMember, AClassWithoutRegisteredStructureFailsAndAddsNothing) {
    KivObjectStructure structure;
    bind(structure, *m.ch1);
    KivObjectDefinition member(21, "Band");
    EXPECT_EQ(messageOf([&] { structure.onPO(false, "Band1", &member); }),
              "Unknown processing object type = 21");
    EXPECT_FALSE(m.ch1->hasProcessingObject("Band1", Admin, true));

    // A name the owner holds already: refused, and the made child is freed.
    KivObjectFactory::addStructure(20, "Band", KivObjectStructure());
    KivObjectDefinition taken(20, "Gain");
    EXPECT_EQ(messageOf([&] { structure.onPO(false, "Gain", &taken); }),
              "Object not found. Object id = Gain");
    EXPECT_EQ(m.mixer->findChildObject(2, Admin), m.gain);
}

TEST_F(ChildObjectMember, AClassContainingItselfStopsAtTheExpansionLimit) {
    KivObjectStructure loop;
    loop.addMember(new KivObjectDefinition(20, "Loop"));
    KivObjectFactory::addStructure(20, "Loop", loop);
    KivObjectStructure structure;
    bind(structure, *m.gain);
    KivObjectDefinition member(20, "Loop");
    std::string const message = messageOf([&] { structure.onPO(false, "Loop", &member); });
    EXPECT_EQ(message.rfind("Expansion limit exceeded", 0), 0u) << message;

    // The partial tree hangs from Gain and goes with it (nothing leaks); a later child builds again.
    int depth = 0;
    for (KivObject* at = m.gain; at->hasProcessingObject("Loop", Admin, true); ++depth)
        at = at->findChildObject("Loop", Admin, true);
    EXPECT_GT(depth, 10);
    m.ch1->removeChildPO(2);
    KivObjectFactory::addStructure(20, "Band", KivObjectStructure());
    KivObjectDefinition plain(20, "Band");
    bind(structure, *m.ch1);
    structure.onPO(false, "Band", &plain);
    EXPECT_TRUE(m.ch1->hasProcessingObject("Band", Admin, true));
}

}  // namespace
