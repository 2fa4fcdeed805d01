// The node: its default attributes on VD 0, VDs by id and name with permissions, address lookups,
// walks that survive hooks removing VDs, scenes, and where changes go.
#include <gtest/gtest.h>

#include <string>

#include "core/addresses/LocalAttributeAddress.h"
#include "core/addresses/LocalDeviceAbstractionAddress.h"
#include "core/addresses/LocalSVAddress.h"
#include "core/addresses/NetObjectAddress.h"
#include "model/da/DeviceAbstraction.h"
#include "model/objects/Scene.h"
#include "model/objects/callbacks/ObjectCallback.h"
#include "model/objects/errors/BadVDException.h"
#include "model/objects/errors/ParentDeviceNotSetException.h"
#include "model/sv/DuplicateAttributeException.h"
#include "tests/model/objects/DeviceModelSupport.h"
#include "tests/model/objects/ObjectTestSupport.h"
#include "tests/support/ExceptionText.h"

using namespace OV4;
using devtest::Model;
using objtest::user2;
using testsupport::messageOf;

namespace {

TEST(Node, InitGivesVDZeroTheDefaultNodeAttributes) {
    struct Case {
        // A row is looked up by id on VD 0 and its range and value are compared as text, so
        // strings, blocks and numbers share one loop. Strings and blocks have no range, which
        // reads as two empty texts.
        unsigned short id;
        char const* name;
        KivDataType type;
        char const* min;
        char const* max;
        char const* value;
    };
    // Block values print as their bytes in decimal.
    Case const cases[] = {
        {3, "Serial_Number", KIV_BLOCK, "", "",
         "85 78 75 78 79 87 78 95 83 69 82 73 65 76 95 78 85 77 66 69 82"},
        {4, "Software_Version", KIV_STRING, "", "", "UNKNOWN"},
        {5, "Access_Rights", KIV_UWORD, "0", "65535", "0"},
        {6, "Hop_Count", KIV_UBYTE, "0", "255", "8"},
        {7, "Venue_Table_Size", KIV_UWORD, "0", "65535", "64"},
        {8, "User_Name_A", KIV_STRING, "", "", "A"},
        {9, "User_Name_B", KIV_STRING, "", "", "B"},
        {10, "User_Name_C", KIV_STRING, "", "", "C"},
        {11, "User_Name_D", KIV_STRING, "", "", "D"},
        {12, "User_Password_A", KIV_BLOCK, "", "", ""},
        {13, "User_Password_B", KIV_BLOCK, "", "", ""},
        {14, "User_Password_C", KIV_BLOCK, "", "", ""},
        {15, "User_Password_D", KIV_BLOCK, "", "", ""},
        {16, "Address_Mode", KIV_UBYTE, "0", "255", "1"},
        {17, "Administrator_Password", KIV_BLOCK, "", "", ""},
        {18, "User_Function_Permissions A", KIV_ULONG, "0", "4294967295", "4294967295"},
        {19, "User_Function_Permissions B", KIV_ULONG, "0", "4294967295", "4294967295"},
        {20, "User_Function_Permissions C", KIV_ULONG, "0", "4294967295", "4294967295"},
        {21, "User_Function_Permissions D", KIV_ULONG, "0", "4294967295", "4294967295"},
        {22, "Configuration_State", KIV_BLOCK, "", "", ""},
        {23, "Node_State", KIV_ULONG, "0", "4294967295", "0"},
    };
    Model m;
    VD& vd0 = *m.node.getNodeManagerVD();
    EXPECT_EQ(vd0.getName(), "Node");
    EXPECT_EQ(vd0.getVDId(), 0);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        AttributeBase* attribute = vd0.findAttribute(c.id);
        EXPECT_EQ(attribute->getName(), c.name);
        EXPECT_EQ(attribute->getKivDataType(), c.type);
        EXPECT_EQ(attribute->getMinAsString(), c.min);
        EXPECT_EQ(attribute->getMaxAsString(), c.max);
        EXPECT_EQ(attribute->getValueAsString(), c.value);
        EXPECT_EQ(attribute->getDefinition(), nullptr);
    }
    // The serial number is the text's 21 bytes, no terminator.
    EXPECT_EQ(vd0.findAttribute(3)->getValueAsKivValue().get<KivBlock>().size(), 21u);
    std::vector<unsigned short> ids;
    vd0.getAttributeIds(ids, Admin);
    EXPECT_EQ(ids.size(), 24u);  // the three every object has, then 3 to 23
}

TEST(Node, SettingsSeedTheDefaultAttributesAndASecondInitFails) {
    devtest::RecordingDevice device;
    Node& node = *device.getNode();
    KivObjectSettings settings;
    // One setting is keyed by id and the other by name, and both must reach their attribute: 6
    // becomes 3 instead of 8, and Software_Version (id 4) becomes 2.1 instead of UNKNOWN.
    settings.addAttributeValue(6, KivValue(static_cast<unsigned char>(3)));
    settings.addAttributeValue("Software_Version", KivValue(KivString("2.1")));
    node.init(settings);
    VD& vd0 = *node.getNodeManagerVD();
    EXPECT_EQ(vd0.findAttribute(6)->getValueAsString(), "3");
    EXPECT_EQ(vd0.findAttribute(4)->getValueAsString(), "2.1");

    // The second init throws on id 3, the lowest of the default ids, because the first init
    // already added it.
    EXPECT_EQ(messageOf<DuplicateAttributeException>([&] { node.init(KivObjectSettings()); }),
              "Duplicate attribute found. Attrib id = 3");
    EXPECT_EQ(node.getVDs().size(), 1u);  // no second VD 0
}

TEST(Node, VDsAreFoundByIdAndNameOnlyWhenVisible) {
    Model m;
    VD* hidden = VDFactory::createVD(5, 3, "Hidden");
    m.node.addVD(hidden);
    // User 2 gets no permission at all on VD 5 and just the right to see the mixer, so a lookup
    // result depends on who asks.
    hidden->getSecurity().setUserPermissions(2, 0);
    m.mixer->getSecurity().setUserPermissions(2, KivObject::PERMISSION_SEE);

    EXPECT_EQ(m.node.findVD(1, user2), m.mixer);
    EXPECT_EQ(m.node.findVD(5, Admin), hidden);
    // A VD the user may not see gives the same wording as one that doesn't exist, as the next line
    // shows for id 6.
    EXPECT_EQ(messageOf([&] { m.node.findVD(5, user2); }), "VD not found. VD id = 5");
    EXPECT_EQ(messageOf([&] { m.node.findVD(6, Admin); }), "VD not found. VD id = 6");
    EXPECT_FALSE(m.node.hasVD(5, user2));
    EXPECT_EQ(messageOf([&] { m.node.findVD("Hidden", user2, true); }), "VD not found. VD name = Hidden");
    EXPECT_FALSE(m.node.hasVD("hidden", user2, false));
    std::vector<unsigned char> ids;
    m.node.getVDIds(ids, user2);
    EXPECT_EQ(ids, (std::vector<unsigned char>{1}));  // VD 0 grants user 2 nothing either
    // The same vector goes in again still holding 1, and the expected result has 1 once, so
    // getVDIds replaces the content instead of appending to it.
    m.node.getVDIds(ids, Admin);
    EXPECT_EQ(ids, (std::vector<unsigned char>{0, 1, 5}));

    // The last argument asks for an exact match of case: with false, mixer finds Mixer; with true
    // it doesn't, and findVD throws where hasVD returns false.
    EXPECT_EQ(m.node.findVD("mixer", Admin, false), m.mixer);
    EXPECT_TRUE(m.node.hasVD("mixer", Admin, false));
    EXPECT_FALSE(m.node.hasVD("mixer", Admin, true));
    EXPECT_EQ(messageOf<BadVDException>([&] { m.node.findVD("mixer", Admin, true); }),
              "VD not found. VD name = mixer");

    VD* again = VDFactory::createVD(1, 3, "Other");
    EXPECT_EQ(messageOf([&] { m.node.addVD(again); }), "VD not found. VD id = 1");
    delete again;  // refused: still the caller's
}

TEST(Node, RemovingVDsKeepsTheOtherNamesAndTheNodeManagerCanGo) {
    Model m;
    // Two VDs may share a name. Removing VD 1 must drop its own name entry and leave the one of VD
    // 2, otherwise the exact lookup below would fail.
    VD* twin = VDFactory::createVD(2, 3, "Mixer");
    m.node.addVD(twin);
    m.node.removeVD(1);
    EXPECT_EQ(m.node.findVD("Mixer", Admin, true), twin);
    EXPECT_EQ(messageOf([&] { m.node.removeVD(1); }), "VD not found. VD id = 1");

    // VD 0 can be removed like the others; getNodeManagerVD then throws instead of returning null.
    m.node.removeVD(0);
    EXPECT_EQ(messageOf<BadVDException>([&] { m.node.getNodeManagerVD(); }), "VD not found. VD id = 0");
}

TEST(Node, LocalAddressesResolveThroughTheVDsIndex) {
    Model m;
    SVBase& level = m.addSV(*m.gain, 5);
    EXPECT_EQ(m.node.findObject(LocalObjectAddress(1, 2), Admin), m.gain);
    EXPECT_EQ(m.node.findSV(LocalSVAddress(1, 2, 5), Admin), &level);
    EXPECT_EQ(m.node.findAttribute(LocalAttributeAddress(1, 2, 1), Admin)->getValueAsString(), "Gain");
    EXPECT_TRUE(m.node.poExists(LocalObjectAddress(1, 2), Admin));
    // Object 9 is missing in a VD that exists, while address 4/2 below fails at the VD; both give
    // false instead of an exception.
    EXPECT_FALSE(m.node.poExists(LocalObjectAddress(1, 9), Admin));
    EXPECT_FALSE(m.node.poExists(LocalObjectAddress(4, 2), Admin));
    EXPECT_TRUE(m.node.svExists(LocalSVAddress(1, 2, 5), Admin));
    EXPECT_FALSE(m.node.svExists(LocalSVAddress(1, 2, 6), Admin));
    // Object 0 in an address means the VD itself. 23 is the last default attribute of VD 0, so 24
    // is the first id past the end.
    EXPECT_TRUE(m.node.attributeExists(LocalAttributeAddress(0, 0, 23)));
    EXPECT_FALSE(m.node.attributeExists(LocalAttributeAddress(0, 0, 24)));
    EXPECT_EQ(messageOf([&] { m.node.findObject(LocalObjectAddress(1, 9), Admin); }),
              "Object not found. Object id = 9");

    auto* block = new DeviceAbstraction(nullptr);
    m.gain->addDeviceAbstractionReference(4, block, true);
    EXPECT_EQ(m.node.findDA(LocalDeviceAbstractionAddress(1, 2, 4)), block);
    EXPECT_TRUE(m.node.daExists(LocalDeviceAbstractionAddress(1, 2, 4)));
    EXPECT_FALSE(m.node.daExists(LocalDeviceAbstractionAddress(1, 2, 5)));
    EXPECT_FALSE(m.node.daExists(LocalDeviceAbstractionAddress(1, 9, 4)));
    EXPECT_EQ(messageOf([&] { m.node.findDA(LocalDeviceAbstractionAddress(1, 2, 5)); }),
              "Missing device abstraction. Id = 5");

    // The net address puts node address 33 in front of the local 1/2. getNetAddress fills the
    // caller's object and getMyAddress returns one, and the two must agree.
    NetObjectAddress address;
    m.gain->getNetAddress(address);
    EXPECT_EQ(address, NetObjectAddress(33, 1, 2));
    EXPECT_EQ(m.gain->getMyAddress(), NetObjectAddress(33, 1, 2));
}

TEST(Node, WithoutADeviceItSaysSoAndChangesEndAtIt) {
    // A node built on its own has no device: the address and class id fall back to 0, while
    // getDevice throws. The venue table still accepts a change.
    Node node;
    EXPECT_EQ(node.getNodeAddress(), 0);
    EXPECT_EQ(node.getNodeManagerClassId(), 0);
    EXPECT_EQ(messageOf([&] { node.getDevice(); }), "Node parent device not set.");
    EXPECT_TRUE(node.getVenueTable().addLocalAction(1, LocalAction()));
}

TEST(Node, VenueTableChangesReachTheDevice) {
    Model m;
    m.node.getVenueTable().addLocalAction(1, LocalAction(12, "", 2, 4));
    EXPECT_EQ(m.device.log, (devtest::Log{"venue table"}));
}

/// Removes a VD of the node from inside a change notice.
struct RemovingCallback : ObjectCallback {
    RemovingCallback(Node& node, unsigned char id) : node(node), id(id) {}
    void onSvChange(KivObject&, SVBase&, bool, GlobalAddress const&) override {
        // The hook can run again after the VD has gone, and removeVD throws for an unknown id, so
        // it asks first.
        if (node.hasVD(id, Admin)) node.removeVD(id);
    }
    Node& node;
    unsigned char id;
};

TEST(Node, AWalkSkipsAVDAHookRemovedBeforeItsTurn) {
    Model m;
    VD* later = VDFactory::createVD(2, 3, "Later");
    m.node.addVD(later);
    // Ch1 belongs to the mixer, VD 1, so its change climbs to the callback on the mixer. The
    // second SV lies in VD 2 and would be pushed next.
    m.addSV(*m.ch1, 5);
    m.addSV(*later, 6);
    RemovingCallback remover(m.node, 2);
    m.mixer->addCallback(&remover);
    // Pushing 1/1/5 fires the hook, which removes VD 2 while the walk is still running. The walk
    // must notice this before it goes on, so the log holds one entry.
    m.node.pushSVs();
    EXPECT_EQ(m.device.log, (devtest::Log{"sv 1/1/5"}));
    EXPECT_FALSE(m.node.hasVD(2, Admin));
    m.mixer->removeCallback(&remover);
}

TEST(Node, InitChildrenAgainInitialisesOnlyTheVDAddedSince) {
    Model m;
    m.node.addVD(VDFactory::createVD(2, 3, "Later"));
    // Model has initialised the mixer already. Attribute 1 holds the object's name, so reading it
    // shows that VD 2 got its attributes and that the older objects kept theirs.
    m.node.initChildren();
    EXPECT_EQ(m.node.findVD(2, Admin)->findAttribute(1)->getValueAsString(), "Later");
    EXPECT_EQ(m.mixer->findAttribute(1)->getValueAsString(), "Mixer");
    EXPECT_EQ(m.ch1->findAttribute(1)->getValueAsString(), "Ch1");
}

TEST(Node, RecallSceneSetsUntilAMissingAddressAndLeavesValidationOn) {
    Model m;
    SVBase& a = m.addSV(*m.ch1, 5);
    SVBase& b = m.addSV(*m.gain, 5);
    Scene scene;
    scene.getValues()[LocalSVAddress(1, 1, 5)] = KivValue(3.f);
    scene.getValues()[LocalSVAddress(1, 2, 5)] = KivValue(4.f);
    scene.getValues()[LocalSVAddress(1, 2, 9)] = KivValue(5.f);
    // Validation starts switched off, so the checks for true below can pass only if recallScene
    // switches it on, even when it ends with an exception.
    m.node.enableValidation(false);
    // The values are set in address order: 1/1/5 and 1/2/5 get 3 and 4, then 1/2/9 is missing and
    // throws. What was set before stays set.
    EXPECT_EQ(messageOf([&] { m.node.recallScene(scene, Admin); }), "SV not found. SV id = 9");
    EXPECT_EQ(a.getValueAsUnits(Admin, false), 3.);
    EXPECT_EQ(b.getValueAsUnits(Admin, false), 4.);
    EXPECT_TRUE(m.mixer->isValidationEnabled());
    EXPECT_TRUE(m.gain->isValidationEnabled());
    EXPECT_TRUE(m.node.getNodeManagerVD()->isValidationEnabled());

    Scene stored;
    // addToScene collects the two SVs of the model. storeScene then refreshes the values of
    // addresses already in the scene, so 1/1/5 goes to 7 and the size stays 2.
    m.node.addToScene(stored);
    ASSERT_EQ(stored.getValues().size(), 2u);
    a.setValueFromUnits(7., Admin, true);
    m.node.storeScene(stored);
    EXPECT_EQ(stored.getValues().at(LocalSVAddress(1, 1, 5)).toDouble(), 7.);
    EXPECT_EQ(stored.getValues().size(), 2u);
}

}  // namespace
