// What the structure does at the end of a child-object member: a child of the member's class under
// the first id after its owner's that the owner's virtual device does not hold, added and initialised.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "InternalAddress.h"
#include "model/objects/DeviceModelSupport.h"
#include "model/structure/KivObjectDefinition.h"
#include "model/structure/KivObjectFactory.h"
#include "model/structure/KivObjectStructure.h"
#include "support/ExceptionText.h"

using namespace OV4;
using testsupport::messageOf;

namespace {

class ChildObjectMember : public ::testing::Test {
protected:
    void TearDown() override {
        KivObjectFactory::removeStructure(20);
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

/// Its init builds one child object of its own class, as a class containing itself would.
class NestingObject : public KivObject {
public:
    NestingObject(unsigned int id, unsigned short classId, KivString const& name,
                  KivObjectStructure const& structure)
        : KivObject(id, classId, name, structure) {}
    void init(KivObjectSettings const& settings) override {
        KivObject::init(settings);
        KivObjectStructure own;
        own.init(this, getDevice()->getDeviceAbstractionFactory(), getLocalAddress(), settings,
                 getDevice()->getDeviceAbstractions());
        KivObjectDefinition member(getClassId(), "Inner");
        own.onPO(false, "Inner", &member);
    }
};

class NestingCreator : public KivObjectFactory {
public:
    NestingCreator() : KivObjectFactory(false) {}
    KivObject* newProcessingObject(unsigned int id, unsigned short classId, KivString const& name,
                                   KivObjectStructure const& structure) override {
        return new NestingObject(id, classId, name, structure);
    }
    KivObject* newEmptyProcessingObject(unsigned short classId) override { return new KivObject(classId); }
    KivObjectStructure* newStructure() override { return new KivObjectStructure(); }
};

TEST_F(ChildObjectMember, AClassContainingItselfStopsAtTheExpansionLimit) {
    NestingCreator creator;
    KivObjectFactory::getCreatorsMap()[20] = &creator;
    KivObjectFactory::addStructure(20, "Loop", KivObjectStructure());
    KivObjectStructure structure;
    bind(structure, *m.gain);
    KivObjectDefinition member(20, "Loop");
    std::string const message = messageOf([&] { structure.onPO(false, "Loop", &member); });
    EXPECT_EQ(message.rfind("Expansion limit exceeded", 0), 0u) << message;
    KivObjectFactory::getCreatorsMap().erase(20);

    // The partial tree hangs from Gain and goes with it; a later child object builds again.
    int depth = 0;
    for (KivObject* at = m.gain;
         at->hasProcessingObject("Inner", Admin, true) || at->hasProcessingObject("Loop", Admin, true);
         ++depth)
        at = at->hasProcessingObject("Loop", Admin, true) ? at->findChildObject("Loop", Admin, true)
                                                          : at->findChildObject("Inner", Admin, true);
    EXPECT_GT(depth, 10);
    m.ch1->removeChildPO(2);
    KivObjectDefinition plain(20, "Band");
    bind(structure, *m.ch1);
    structure.onPO(false, "Band", &plain);
    EXPECT_TRUE(m.ch1->hasProcessingObject("Band", Admin, true));
}

}  // namespace
