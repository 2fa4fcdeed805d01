// The virtual device: itself under id 0, its index of the whole tree, ids refused anywhere in it,
// the end of the change chain before the node, reinit of the node manager, and its path.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "model/da/Wire.h"
#include "model/objects/callbacks/ObjectCallback.h"
#include "model/objects/errors/BadObjectException.h"
#include "model/objects/errors/ParentNodeNotSetException.h"
#include "model/sv/Attribute.h"
#include "tests/model/objects/DeviceModelSupport.h"
#include "tests/support/ExceptionText.h"

using namespace OV4;
using devtest::Log;
using devtest::Model;
using testsupport::messageOf;

namespace {

/// Object-wide; logs "<name> <origin>" per SV change and may report every SV as locked.
struct WideCallback : ObjectCallback {
    WideCallback(std::string name, Log& log) : name(std::move(name)), log(log) {}
    // The origin is the object in which the change began, not the one the callback was added to,
    // so a callback on the VD can name a grandchild.
    void onSvChange(KivObject& origin, SVBase&, bool, GlobalAddress const&) override {
        log.push_back(name + " " + origin.getName());
    }
    void onAttributeChange(KivObject& origin, AttributeBase&, GlobalAddress const&) override {
        log.push_back(name + " attribute " + origin.getName());
    }
    void onPortChange(KivObject& origin, KivObjectPort& port, GlobalAddress const&) override {
        log.push_back(name + " port " + origin.getName() + " " + port.getName());
    }
    bool isLocked(KivObject&, SVBase&, GlobalAddress const&) override { return locks; }
    std::string name;
    // Only a reference is kept, so the log has to outlive the callback.
    Log& log;
    bool locks = false;
};

TEST(VD, ANewVDIsItsOwnChildUnderIdZero) {
    // This VD belongs to no node. It can still be looked up and listed, but asking for its node or
    // initialising it throws. The unique_ptr deletes it once, although it is listed as its own
    // child.
    std::unique_ptr<VD> vd(VDFactory::createVD(4, 3, "Solo"));
    EXPECT_EQ(vd->findChildObject(0, Admin), vd.get());
    EXPECT_TRUE(vd->hasProcessingObject(0, Admin));
    EXPECT_EQ(vd->getParentObject(), vd.get());
    std::vector<unsigned int> ids;
    vd->getObjectIds(ids, Admin);
    EXPECT_EQ(ids, (std::vector<unsigned int>{0}));
    EXPECT_EQ(vd->getParentContext(), nullptr);
    EXPECT_EQ(messageOf<ParentNodeNotSetException>([&] { vd->getParentNode(); }), "VD parent node not set.");
    EXPECT_EQ(messageOf([&] { vd->init(KivObjectSettings()); }), "VD parent node not set.");
}

TEST(VD, TheIndexFindsObjectsAtAnyDepthButNamesOnlyAmongChildren) {
    Model m;
    EXPECT_EQ(m.mixer->findChildObject(2, Admin), m.gain);
    EXPECT_TRUE(m.mixer->hasProcessingObject(2, Admin));
    // The VD does not hold Gain directly: Ch1 does. The id is found through the index, whereas a
    // search by name covers the direct children alone.
    EXPECT_FALSE(m.mixer->hasProcessingObject("Gain", Admin, true));
    EXPECT_EQ(m.gain->getPath(), "\\\\Mixer\\Ch1\\Gain");

    // User 2 may see the VD but not Gain, so the refusal comes from the object found. It reads
    // like the one for an unknown id and does not reveal that the object exists.
    m.gain->getSecurity().setUserPermissions(2, 0);
    m.mixer->getSecurity().setUserPermissions(2, KivObject::PERMISSION_SEE);
    EXPECT_EQ(messageOf([&] { m.mixer->findChildObject(2, InternalAddress(2)); }),
              "Object not found. Object id = 2");
}

TEST(VD, TheOwnEntryCanNeitherBeRemovedNorRenumbered) {
    Model m;
    // The entry exists, as the lookup below confirms, but the refusal has the same wording as for
    // an unknown id.
    EXPECT_EQ(messageOf<BadObjectException>([&] { m.mixer->removeChildPO(0); }),
              "Object not found. Object id = 0");
    EXPECT_EQ(messageOf<BadObjectException>([&] { m.mixer->changeObjectId(0, 5); }),
              "Object not found. Object id = 0");
    EXPECT_EQ(m.mixer->findChildObject(0, Admin), m.mixer);
    EXPECT_EQ(m.mixer->getObjectId(), 0u);
}

TEST(VD, AnIdUsedAnywhereInTheTreeIsRefusedAndNothingChanges) {
    Model m;
    m.ch1->addChildPO(devtest::object(7, "Trim"));
    m.mixer->addChildPO(devtest::object(3, "Ch2"));

    // Deep: Gain under Ch1 to Ch2's id. Ch1 itself has no 3, the VD does.
    EXPECT_EQ(messageOf<BadObjectException>([&] { m.gain->setObjectId(3); }),
              "Object not found. Object id = 3");
    // Ch1 had no objection to 3, so the refusal comes from the VD, and the object, Ch1's map and
    // the VD's index must all still say 2. Ch2 must also keep its place under 3.
    EXPECT_EQ(m.gain->getObjectId(), 2u);
    EXPECT_EQ(m.ch1->findChildObject(2, Admin), m.gain);
    EXPECT_EQ(m.mixer->findChildObject(2, Admin), m.gain);
    EXPECT_EQ(m.mixer->findChildObject(3, Admin)->getName(), "Ch2");

    // Through the VD for a grandchild: its parent renumbers it, the index follows.
    m.mixer->changeObjectId(2, 9);
    EXPECT_EQ(m.ch1->findChildObject(9, Admin), m.gain);
    EXPECT_EQ(m.mixer->findChildObject(9, Admin), m.gain);
    EXPECT_FALSE(m.mixer->hasProcessingObject(2, Admin));
    // 7 belongs to Trim, Gain's sibling under Ch1, so this request made through the VD fails as
    // well.
    EXPECT_EQ(messageOf([&] { m.mixer->changeObjectId(9, 7); }), "Object not found. Object id = 7");
}

TEST(VD, AGrandchildRemovedThroughTheVDLeavesNoIndexEntry) {
    Model m;
    m.gain->addChildPO(devtest::object(4, "Deep"));
    // Takes Deep along with Gain, so the index has to lose 4 as well as 2. From here on m.gain
    // points to a deleted object and must not be used.
    m.mixer->removeChildPO(2);
    EXPECT_FALSE(m.mixer->hasProcessingObject(2, Admin));
    EXPECT_FALSE(m.mixer->hasProcessingObject(4, Admin));
    EXPECT_FALSE(m.ch1->hasProcessingObject(2, Admin));
    EXPECT_EQ(messageOf([&] { m.mixer->findChildObject(4, Admin); }), "Object not found. Object id = 4");
    // A later object under a freed id is found, not a stale entry.
    m.mixer->addChildPO(devtest::object(2, "New"));
    EXPECT_EQ(m.mixer->findChildObject(2, Admin)->getName(), "New");
}

TEST(VD, AnObjectAddedDeeperUnderATakenIdKeepsTheLaterOneFindable) {
    Model m;
    KivObject* twin = devtest::object(1, "Twin");  // Ch1 is 1 already; Gain does not know
    m.gain->addChildPO(twin);
    // The index holds one object per id, so Twin has replaced Ch1 in it, while the VD's own child
    // list still has Ch1 under 1.
    EXPECT_EQ(m.mixer->findChildObject(1, Admin), twin);
    m.ch1->removeChildPO(2);  // Gain and Twin go; the entry for 1 was Twin's
    EXPECT_FALSE(m.mixer->hasProcessingObject(1, Admin));
    // Ch1 still holds 1 among the VD's children: neither a newcomer nor a renumbered child may take
    // its place there.
    std::unique_ptr<KivObject> other(devtest::object(1, "Other"));
    // The index no longer has an entry for 1, so the refusal must come from the child list. The
    // unique_ptr keeps ownership because a refused object is not taken over.
    EXPECT_EQ(messageOf<BadObjectException>([&] { m.mixer->addChildPO(other.get()); }),
              "Object not found. Object id = 1");
    m.mixer->addChildPO(devtest::object(3, "Ch2"));
    EXPECT_EQ(messageOf<BadObjectException>([&] { m.mixer->changeObjectId(3, 1); }),
              "Object not found. Object id = 1");
    std::vector<unsigned int> ids;
    m.mixer->getObjectIds(ids, Admin);
    // The ids come from the child list and not from the index, which is why 1 is still listed for
    // Ch1.
    EXPECT_EQ(ids, (std::vector<unsigned int>{0, 1, 3}));
    EXPECT_EQ(m.ch1->getParentObject(), m.mixer);
    EXPECT_EQ(m.mixer->findChildObject(3, Admin)->getName(), "Ch2");
}

TEST(VD, ChangesAreDispatchedOnceEachThenReachTheDevice) {
    Model m;
    Log log;
    WideCallback wide("vd", log);
    m.mixer->addCallback(&wide);
    SVBase& own = m.addSV(*m.mixer, 5);
    SVBase& deep = m.addSV(*m.gain, 6);

    own.setValueFromUnits(1., Admin, true);
    // The VD is its own parent, so a change handed on to the parent would come round again; a
    // single entry shows that the chain ends here.
    EXPECT_EQ(log, (Log{"vd Mixer"}));
    // The device's entries read VD id, object id, then SV id: 1/0/5 is SV 5 of the VD itself, and
    // 1/2/6 further down is SV 6 of Gain.
    EXPECT_EQ(m.device.log, (Log{"sv 1/0/5"}));
    log.clear();
    m.device.log.clear();

    deep.setValueFromUnits(2., Admin, true);
    m.gain->setAttributeValueFromString(1, "Level", Admin);
    m.mixer->setAttributeValueFromString(1, "Desk", Admin);
    EXPECT_EQ(log, (Log{"vd Gain", "vd attribute Gain", "vd attribute Mixer"}));
    EXPECT_EQ(m.device.log, (Log{"sv 1/2/6", "attribute 1/2/1", "attribute 1/0/1"}));
    // Both logs are emptied between the steps, so each comparison covers just the changes made
    // since the last one.
    log.clear();
    m.device.log.clear();

    // Ports, the VD's own and a grandchild's alike.
    KivObjectPort bus("Bus", 1, nullptr);
    KivObjectPort deepPort("In", 1, nullptr);
    m.mixer->onPortChange(bus, Admin);
    m.gain->onPortChange(deepPort, Admin);
    EXPECT_EQ(log, (Log{"vd port Mixer Bus", "vd port Gain In"}));
    EXPECT_EQ(m.device.log, (Log{"port 1/0/Bus", "port 1/2/In"}));
    log.clear();
    m.device.log.clear();

    // Parameters go straight on, past every callback.
    DAParameter<int> parameter;
    m.mixer->onChildPoParameterChange(*m.gain, 3, 4, DAParameterIndex(0, 0), parameter);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(m.device.log, (Log{"parameter 1/2/3/4"}));
    // The callback is a local that dies before the model does, so it has to be taken out first, or
    // the VD would be left with a dangling pointer.
    m.mixer->removeCallback(&wide);
}

TEST(VD, WiringTakesTheVDsOwnWiresOnceAndSkipsItsOwnEntry) {
    Model m;
    m.mixer->addInput(KivObjectPort("In", 1, nullptr));
    m.mixer->addOutput(KivObjectPort("Out", 1, nullptr));
    // The VD and Ch1 get wires with the same port names, so only the object id can keep the two
    // apart in the collected result.
    m.mixer->addWire(Wire("", "In", false, "", "Out", true));
    m.ch1->addInput(KivObjectPort("In", 1, nullptr));
    m.ch1->addOutput(KivObjectPort("Out", 1, nullptr));
    m.ch1->addWire(Wire("", "In", false, "", "Out", true));
    DALayout::Wires wires;
    m.mixer->getInternalWiring(wires);
    // A third wire would mean that the VD had visited its own entry as a child and collected its
    // wire again. ASSERT ends the test here if the count is wrong.
    ASSERT_EQ(wires.size(), 2u);
    std::vector<unsigned int> destinations;
    for (auto const& entry : wires) destinations.push_back(entry.first.object.objectId);
    // Sorted so that the check does not depend on the order in which the container lists its
    // wires.
    std::sort(destinations.begin(), destinations.end());
    EXPECT_EQ(destinations, (std::vector<unsigned int>{0, 1}));
}

TEST(VD, LocksAreAnsweredByTheVDsCallbacks) {
    Model m;
    Log log;
    WideCallback wide("vd", log);
    m.mixer->addCallback(&wide);
    SVBase& deep = m.addSV(*m.gain, 6);
    // The callback sits on the VD, yet the question is put to Gain, so it has to travel up the
    // parents to be answered.
    EXPECT_FALSE(m.gain->isSVLocked(deep, Admin));
    wide.locks = true;
    EXPECT_TRUE(m.gain->isSVLocked(deep, Admin));
    // The callback would still answer true, but an inactive one is not asked, so the lock is gone
    // without removing it.
    wide.setActive(false);
    EXPECT_FALSE(m.gain->isSVLocked(deep, Admin));
    m.mixer->removeCallback(&wide);
}

TEST(VD, ReinitOfTheNodeManagerKeepsTheNodeAttributesAndTheirValues) {
    Model m;
    VD& vd0 = *m.node.getNodeManagerVD();
    // Two attributes get new values before the reinit, so losing them or resetting them to their
    // defaults would show below. Attribute 7 is left alone and must still read "64".
    vd0.setAttributeValueFromString(6, "3", Admin);
    vd0.setAttributeValueFromString(4, "9.9", Admin);
    // Keeps what reinit prints out of the test output. Each capture must be fetched before the
    // next one starts, since googletest allows one at a time.
    testing::internal::CaptureStdout();
    vd0.reinit();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(vd0.findAttribute(6)->getValueAsString(), "3");
    EXPECT_EQ(vd0.findAttribute(4)->getValueAsString(), "9.9");
    EXPECT_EQ(vd0.findAttribute(7)->getValueAsString(), "64");
    std::vector<unsigned short> ids;
    vd0.getAttributeIds(ids, Admin);
    // The exact count guards against node attributes being dropped or added a second time by the
    // reinit.
    EXPECT_EQ(ids.size(), 24u);

    // Another VD gets no node attributes.
    testing::internal::CaptureStdout();
    m.mixer->reinit();
    testing::internal::GetCapturedStdout();
    // Attribute 3 stands for the node's set here: reinit must add it to the node manager's VD
    // alone.
    EXPECT_FALSE(m.mixer->hasAttribute(3));
}

}  // namespace
