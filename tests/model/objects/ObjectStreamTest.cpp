// Stream forms of processing objects, VDs and the node: the bare object's bytes, version gates, a
// full tree read into a fresh device and written again, DA references that are gone, the read
// budget and nesting bound, refused duplicates, streams cut at every offset and the node's form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/OV4Exception.h"
#include "core/addresses/InternalAddress.h"
#include "core/streams/KivMemoryPropertyStream.h"
#include "core/streams/KivMemoryStream.h"
#include "model/TypedObjectCreators.h"
#include "model/da/DeviceAbstraction.h"
#include "model/da/DeviceAbstractionFactory.h"
#include "model/laws/ControlLawFactory.h"
#include "model/structure/KivObjectDefinition.h"
#include "model/structure/KivObjectFactory.h"
#include "model/structure/MemberGroup.h"
#include "model/structure/StructureBudget.h"
#include "model/structure/VDFactory.h"
#include "model/structure/members/AttributeDefinition.h"
#include "model/structure/members/SVDefinition.h"
#include "model/structure/wiring/BindingDefinition.h"
#include "model/structure/wiring/DAReferenceDefinition.h"
#include "model/structure/wiring/DeviceAbstractionDefinition.h"
#include "model/structure/wiring/FromInputDefinition.h"
#include "model/structure/wiring/InputDefinition.h"
#include "model/structure/wiring/LayoutDefinition.h"
#include "model/structure/wiring/OutputDefinition.h"
#include "model/structure/wiring/ToOutputDefinition.h"
#include "model/sv/Attribute.h"
#include "tests/model/da/DATestSupport.h"
#include "tests/model/objects/DeviceModelSupport.h"
#include "tests/model/structure/StructureTestSupport.h"
#include "tests/support/ExceptionText.h"

using namespace OV4;
using structuretest::bytesOf;
using structuretest::hexOf;
using structuretest::with;
using testsupport::messageOf;

namespace {

using Bytes = std::vector<unsigned char>;

unsigned int const kLevel = 0x00050001;  ///< the one parameter of the type-5 blocks
unsigned short const kStrip = 40;
unsigned short const kBand = 41;

/// The bare object's form with the given class id, object id and child part (count and children).
std::string bareForm(std::string const& classId, std::string const& objectId,
                     std::string const& children = "00000000", std::string const& name = "41") {
    std::string const zero = "00000000";
    std::string counts;
    for (int i = 0; i < 7; ++i) counts += zero;  // attributes, SVs, SV names, DA names, refs, owned, bindings
    return classId + objectId + "00000001" + name +         // a one-byte name, "A" unless given
           "00000000000000000000000000000000" + "00" +      // empty structure
           counts + children + zero + zero + zero + zero +  // inputs, outputs, properties, wires
           "00000002" + "00000000" + "ffffffff" + zero +    // security: two masks, no SV entries
           "0000" + "0000" + "00" + zero;                   // own address: session, node, VD, object
}

Bytes written(KivObject const& object) {
    KivMemoryStream out(0);
    object.serialize(out);
    return out.getBytes();
}

Bytes written(Node const& node) {
    KivMemoryStream out(0);
    node.serialize(out);
    return out.getBytes();
}

/// A plain stream (version 9) holding the bytes.
std::unique_ptr<KivMemoryStream> streamOf(Bytes const& bytes) {
    auto in = std::make_unique<KivMemoryStream>(0);
    if (!bytes.empty()) in->write(bytes.data(), static_cast<unsigned int>(bytes.size()));
    return in;
}

/// A device whose factory makes type-5 blocks with one float parameter 1 x 4.
struct StreamDevice : devtest::RecordingDevice {
    StreamDevice() {
        auto* type = new datest::TestType(5, "EQ");
        type->addParameterDefinition(new datest::ParameterDefinition<float>(kLevel, "level", 0, 1, 4));
        getDeviceAbstractionFactory()->addInterface(type);
    }
    /// A device-level block "Shared<id>" of type 5 under the address, with `owner` as its parent.
    DeviceAbstraction* share(unsigned int id, LocalObjectAddress const& at, KivObject* owner) {
        auto* da = new DeviceAbstraction(id, "Shared" + std::to_string(id),
                                         *getDeviceAbstractionFactory()->getInterface(5), nullptr);
        da->setParentPO(owner);
        DeviceAbstractions map = getDeviceAbstractions();
        map[LocalDeviceAbstractionAddress(at, id)] = da;
        setDeviceAbstractions(map, getDeviceAbstractionFactory());
        return da;
    }
    /// Blocks 9 (adopted by Strip1) and 10 (the Mixer's) without parents yet.
    void shareBlocks() {
        share(9, LocalObjectAddress(1, 1), nullptr);
        share(10, LocalObjectAddress(1, 0), nullptr);
    }
    DeviceAbstraction* shared(unsigned int id) {
        for (auto const& entry : getDeviceAbstractions())
            if (entry.first.daId == id) return entry.second;
        return nullptr;
    }
};

class ObjectStreamTest : public ::testing::Test {
protected:
    ObjectStreamTest() {
        OV4::registerTypedObjectCreators();
        ControlLawFactory::startup();
        // Band: an SV bound through a reference to its parent's block.
        KivObjectStructure band;
        band.addMember(new SVDefinition<float>(1, 1501, "Q", "", 0x10000, 7, 0.f, 10.f, 1.f));
        band.addMember(new DAReferenceDefinition(6, 5, "EqRef", "EQ", false));
        band.addMember(new BindingDefinition("Q", "EQ", "level", false, false, DAParameterIndex(0, 1), ""));
        KivObjectFactory::addStructure(kBand, "Band", band);
        // Strip: an aliased SV, an attribute, an owned block with a binding, ports, a layout, a Band.
        KivObjectStructure strip;
        strip.addMember(
            new SVDefinition<unsigned short>(1, 1500, "Gain", "Level", 0x10000, 7, 10, 1000, 100));
        strip.addMember(new AttributeDefinition<unsigned short>(4, "Colour", 0, 100, 50));
        strip.addMember(new DeviceAbstractionDefinition(4, 5, "EQ"));
        strip.addMember(
            new BindingDefinition("Gain", "EQ", "level", false, false, DAParameterIndex(0, 0), ""));
        strip.addMember(new InputDefinition("In", 3));
        strip.addMember(new OutputDefinition("Out", 3));
        strip.addMember(with(new LayoutDefinition(LAYOUT_SINGLE_PATH),
                             {new FromInputDefinition("In", 1), new ToOutputDefinition("Out", 1)}));
        strip.addMember(new KivObjectDefinition(kBand, "Band"));
        KivObjectFactory::addStructure(kStrip, "Strip", strip);
    }
    ~ObjectStreamTest() override {
        KivObjectFactory::removeStructure(kStrip);
        KivObjectFactory::removeStructure(kBand);
        KivObjectFactory::getNameMap().clear();
        ControlLawFactory::shutdown();
    }

    /// The device's node with VD 0 and VD 1 "Mixer" holding Strip1 (object 1, its Band object 2),
    /// all initialised; Strip1 also refers to the device's blocks 9 (which it adopted, as a block
    /// member finding an existing block does) and 10 (the Mixer's) and binds its SV to both.
    void buildTree(StreamDevice& device) {
        Node& node = *device.getNode();
        node.init(KivObjectSettings());
        VD* mixer = VDFactory::createVD(1, 3, "Mixer");
        node.addVD(mixer);
        node.initChildren();
        // Its structure makes the Band while it initialises.
        KivObject* strip = KivObjectFactory::createProcessingObject(1, kStrip, "Strip1", true);
        mixer->addChildPO(strip);
        strip->init(KivObjectSettings());
        node.initDeviceAbstractions();
        strip->addDeviceAbstractionReference(9, device.share(9, LocalObjectAddress(1, 1), strip), false);
        strip->addDeviceAbstractionReference(10, device.share(10, LocalObjectAddress(1, 0), mixer), false);
        // Set before the device's blocks are bound, whose values are the device's, not the tree's.
        strip->findSV(1, Admin)->setValueFromKivValue(KivValue(static_cast<unsigned short>(250)), Admin,
                                                      true);
        strip->bind(1, 9, kLevel, "", false, false, DAParameterIndex(0, 3));
        strip->bind(1, 10, kLevel, "", false, false, DAParameterIndex(0, 2));
        strip->setAttributeValueFromDouble(4, 70, Admin);
        strip->setInstanceProperty("Colour", KivValue(KivString("red")));
        strip->addWire(Wire("", "In", false, "", "Out", true));
        strip->getSecurity().setUserPermissions(3, KivObject::PERMISSION_SEE);
        strip->getSecurity().setSVUserPermissions(3, 1, KivObject::PERMISSION_SV_READ);
    }

    static KivObject* stripOf(Device& device) {
        return device.getNode()->findObject(LocalObjectAddress(1, 1), Admin);
    }
};

// --- The bare object and version gates ---

TEST_F(ObjectStreamTest, ABareObjectIsItsHandWrittenFormAndOlderVersionsReadItsPrefix) {
    std::string const fixture = bareForm("0005", "00000007");
    ASSERT_EQ(fixture.size(), 202u);
    KivObject bare(7, 5, "A", KivObjectStructure());
    EXPECT_EQ(hexOf(written(bare)), fixture);

    struct Case {
        unsigned int version;
        unsigned int consumed;
        bool keepsProperties;  ///< properties came with 4
        bool keepsSecurity;    ///< permissions and address came with 8
    };
    Case const cases[] = {
        {3, 68, true, true}, {5, 72, false, true}, {7, 76, false, true}, {8, 101, false, false}};
    devtest::RecordingDevice device;
    for (auto const& c : cases) {
        // A headed stream: ULong 1, one property, version id 0 and the version.
        Bytes bytes = bytesOf("00000001 00000001 00000000 0000000" + std::to_string(c.version) + fixture);
        KivMemoryPropertyStream in(bytes.data(), static_cast<unsigned int>(bytes.size()));
        unsigned int const header = in.getReadCounter();
        KivObject target(12);
        target.setInstanceProperty("Kept", KivValue(1));
        target.addWire(Wire("", "In", false, "", "Out", true));
        target.getSecurity().setUserPermissions(3, KivObject::PERMISSION_SEE);
        target.deserialize(in, device);
        EXPECT_EQ(in.getReadCounter() - header, c.consumed) << c.version;
        EXPECT_EQ(target.getClassId(), 5) << c.version;
        EXPECT_EQ(target.getObjectId(), 7u) << c.version;
        EXPECT_EQ(target.getName(), "A") << c.version;
        EXPECT_EQ(target.getProperty("Kept", KivValue(0)).toDouble(), c.keepsProperties ? 1 : 0) << c.version;
        EXPECT_EQ(target.getWires().size(), 1u) << c.version;  // wires are appended
        EXPECT_EQ(target.checkPermissions(InternalAddress(3), KivObject::PERMISSION_SEE), c.keepsSecurity)
            << c.version;
    }
}

TEST_F(ObjectStreamTest, AVDWritesItsIdAndNotItsOwnEntryAndReadingRegistersItAgain) {
    devtest::Model m;
    VD bare(2, 3, "A", KivObjectStructure());
    EXPECT_EQ(hexOf(written(bare)), "02" + bareForm("0003", "00000000"));
    bare.setParentNode(&m.node);
    bare.addChildPO(devtest::object(5, "B"));
    EXPECT_EQ(hexOf(written(bare)), "02" + bareForm("0003", "00000000",
                                                    "00000001"
                                                    "000c" +
                                                        bareForm("000c", "00000005", "00000000", "42")));

    VD read(3);
    read.setParentNode(&m.node);
    read.deserialize(*streamOf(written(bare)));
    EXPECT_EQ(read.getVDId(), 2);
    EXPECT_EQ(read.findChildObject(0, Admin), &read);
    std::vector<unsigned int> ids;
    read.getObjectIds(ids, Admin);
    EXPECT_EQ(ids, (std::vector<unsigned int>{0, 5}));
    EXPECT_EQ(read.findChildObject(5, Admin)->getParentObject(), &read);
    EXPECT_EQ(written(read), written(bare));
}

TEST_F(ObjectStreamTest, AVDWhoseOwnIdIsAChildsIsRefusedAndTheChildGoesWithIt) {
    // Registering the VD under its own id would replace the child's entry and leave the child unowned.
    devtest::Model m;
    std::string const form = "02" + bareForm("0003", "00000005",
                                             "00000001"
                                             "000c" +
                                                 bareForm("000c", "00000005", "00000000", "42"));
    VD read(3);
    read.setParentNode(&m.node);
    EXPECT_EQ(messageOf([&] { read.deserialize(*streamOf(bytesOf(form))); }),
              "Object not found. Object id = 5");
}

// --- A full tree ---

TEST_F(ObjectStreamTest, AFullTreeReadIntoAFreshDeviceWritesTheSameBytesAndWorks) {
    StreamDevice device;
    buildTree(device);
    KivObject* strip = stripOf(device);
    Bytes const bytes = written(*device.getNode());
    if (char const* seeds = std::getenv("RZ4_OBJECT_STREAM_SEEDS")) {
        // Test tooling: the fuzz target's seed, a selector byte (even: node) before the form.
        std::ofstream(std::string(seeds) + "/node", std::ios::binary)
            .put(0)
            .write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        Bytes const object = written(*strip);
        std::ofstream(std::string(seeds) + "/object", std::ios::binary)
            .put(1)
            .write(reinterpret_cast<char const*>(object.data()), static_cast<std::streamsize>(object.size()));
    }

    StreamDevice fresh;
    fresh.shareBlocks();
    fresh.getNode()->deserialize(*streamOf(bytes));
    fresh.shared(10)->setParentPO(fresh.getNode()->findVD(1, Admin));  // as the Mixer had it
    EXPECT_EQ(hexOf(written(*fresh.getNode())), hexOf(bytes));

    KivObject* read = stripOf(fresh);
    EXPECT_EQ(read->getClassId(), kStrip);
    EXPECT_EQ(read->getDevice(), &fresh);
    EXPECT_EQ(read->findSV("Level", Admin, true), 1);
    EXPECT_EQ(read->findSV(1, Admin)->getValueAsKivValue(Admin, false).toDouble(), 250);
    EXPECT_EQ(read->findAttribute(4)->getValueAsDouble(), 70);
    EXPECT_EQ(read->findAttribute(4)->getName(), "Colour");
    EXPECT_EQ(read->getProperty("Colour", KivValue()).toString(), "red");
    EXPECT_EQ(read->getPermissions(InternalAddress(3)), strip->getPermissions(InternalAddress(3)));
    EXPECT_EQ(read->getSVPermissions(InternalAddress(3), 1), strip->getSVPermissions(InternalAddress(3), 1));
    EXPECT_EQ(read->getWiring().size(), 1u);  // the layout, once
    DALayout::Wires before;
    DALayout::Wires after;
    strip->getInternalWiring(before);
    read->getInternalWiring(after);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(after == before);

    // The owned block is a new one with its id; the Band's reference is that block.
    DeviceAbstraction* eq = read->findDeviceAbstraction(4);
    EXPECT_NE(eq, strip->findDeviceAbstraction(4));
    EXPECT_EQ(eq->getId(), 4u);
    EXPECT_EQ(eq->getParentObject(), read);
    KivObject* band = read->findChildObject("Band", Admin, true);
    EXPECT_EQ(fresh.getNode()->findObject(LocalObjectAddress(1, 2), Admin), band);
    EXPECT_EQ(band->findDeviceAbstraction(6), eq);
    // The device's blocks stay the device's; the adopted one has the read object as its parent.
    EXPECT_EQ(read->findDeviceAbstraction(9), fresh.shared(9));
    EXPECT_EQ(fresh.shared(9)->getParentObject(), read);
    EXPECT_EQ(read->findDeviceAbstraction(10), fresh.shared(10));

    // Bindings work: to the owned block, to the device's two, and the Band's through its reference.
    read->findSV(1, Admin)->setValueFromKivValue(KivValue(static_cast<unsigned short>(60)), Admin, true);
    double const units = read->findSV(1, Admin)->getValueAsUnits(Admin, false);
    EXPECT_FLOAT_EQ(eq->getParameterBase(kLevel).getValueAsDouble(DAParameterIndex(0, 0)), units);
    EXPECT_FLOAT_EQ(fresh.shared(9)->getParameterBase(kLevel).getValueAsDouble(DAParameterIndex(0, 3)),
                    units);
    EXPECT_FLOAT_EQ(fresh.shared(10)->getParameterBase(kLevel).getValueAsDouble(DAParameterIndex(0, 2)),
                    units);
    band->findSV(1, Admin)->setValueFromUnits(4, Admin, true);
    EXPECT_FLOAT_EQ(eq->getParameterBase(kLevel).getValueAsDouble(DAParameterIndex(0, 1)), 4);
}

TEST_F(ObjectStreamTest, ADeviceBlockThatIsGoneDisappearsWithItsBindings) {
    StreamDevice device;
    buildTree(device);
    StreamDevice fresh;  // without the shared blocks
    fresh.getNode()->deserialize(*streamOf(written(*device.getNode())));
    KivObject* read = stripOf(fresh);
    EXPECT_FALSE(read->hasDeviceAbstraction(10u));
    EXPECT_TRUE(read->hasDeviceAbstraction(4u));
    // The adopted block was written in full: without the device's it is read as the object's own.
    ASSERT_TRUE(read->hasDeviceAbstraction(9u));
    EXPECT_EQ(read->findDeviceAbstraction(9)->getParentObject(), read);
    EXPECT_EQ(read->getBindings().size(), 2u);
    EXPECT_EQ(stripOf(device)->getBindings().size(), 3u);
}

TEST_F(ObjectStreamTest, ACopyTakesTheGivenIdAndName) {
    StreamDevice device;
    buildTree(device);
    KivObject copy(kStrip);
    copy.deserialize(*streamOf(written(*stripOf(device))), 42, "Copy", device);
    EXPECT_EQ(copy.getObjectId(), 42u);
    EXPECT_EQ(copy.getName(), "Copy");
    EXPECT_EQ(copy.findChildObject("Band", Admin, true)->getObjectId(), 2u);
}

// --- Refusals ---

TEST_F(ObjectStreamTest, UnknownDefinitionsAndRepeatedIdsAreRefused) {
    // A structure with one SV definition (unique id 1) and its form.
    KivObjectStructure structure;
    structure.addMember(new SVDefinition<float>(1, 1501, "Q", "", 0x10000, 7, 0.f, 10.f, 1.f));
    KivMemoryStream structureForm(0);
    structure.serialize(structureForm);
    std::string const head =
        "0005"
        "00000007"
        "00000001"
        "41" +
        hexOf(structureForm.getBytes());
    std::string const noNames =
        "00000000"
        "00000000"
        "00000000"
        "00000000";  // SVs, SV and DA names, refs

    KivMemoryStream attributeForm(0);
    structure.serializeAttribute(attributeForm, Attribute<unsigned short>(3, "X", 0, 10, 1, nullptr));
    std::string const attribute = hexOf(attributeForm.getBytes());
    StreamDevice device;
    DeviceAbstraction block(4, "EQ", *device.getDeviceAbstractionFactory()->getInterface(5), nullptr);
    KivMemoryStream blockForm(0);
    block.serialize(blockForm);
    std::string const owned =
        "00000004"
        "00" +
        hexOf(blockForm.getBytes());

    struct Case {
        char const* what;
        std::string form;
        char const* message;
    };
    Case const cases[] = {
        {"unknown definition",
         head + "00000000" + noNames +
             "00000001"
             "00000004"
             "01"
             "00000063",
         "Serialization error : DA definition not found."},
        {"SV definition",
         head + "00000000" + noNames +
             "00000001"
             "00000004"
             "01"
             "00000001",
         "Serialization error : DA definition not found."},
        {"block twice", head + "00000000" + noNames + "00000002" + owned + owned,
         "Duplicate device abstraction. Id = 4"},
        {"attribute twice", head + "00000002" + attribute + attribute,
         "Duplicate attribute found. Attrib id = 3"},
        {"child id 0",
         bareForm("0005", "00000007",
                  "00000001"
                  "000c" +
                      bareForm("000c", "00000000")),
         "Object not found. Object id = 0"},
        {"child id twice",
         bareForm("0005", "00000007",
                  "00000002"
                  "000c" +
                      bareForm("000c", "00000008") + "000c" + bareForm("000c", "00000008")),
         "Object not found. Object id = 8"},
    };
    for (auto const& c : cases) {
        KivObject target(12);
        EXPECT_EQ(messageOf([&] { target.deserialize(*streamOf(bytesOf(c.form)), device); }), c.message)
            << c.what;
    }
}

/// Restores the budget's limit when it goes.
struct LoweredBudget {
    explicit LoweredBudget(unsigned long long limit) : saved(StructureBudget::getLimit()) {
        StructureBudget::setLimit(limit);
    }
    ~LoweredBudget() { StructureBudget::setLimit(saved); }
    unsigned long long saved;
};

TEST_F(ObjectStreamTest, ReadsStopAtTheReadBudgetAndTheNestingBound) {
    // 60 SVs from one group: a few units for the structure, one per SV.
    KivObjectStructure many;
    many.addMember(with(new MemberGroup(GROUP_CHANNEL, 1, "Chan", 60, StartDelta(10, 1), StartDelta(),
                                        StartDelta(), StartDelta()),
                        {new SVDefinition<float>(1, 1501, "Q", "", 0x10000, 7, 0.f, 10.f, 1.f)}));
    KivObjectFactory::addStructure(42, "Many", many);
    devtest::Model m;
    KivObject* object = KivObjectFactory::createProcessingObject(3, 42, "Many", true);
    m.mixer->addChildPO(object);
    object->init(KivObjectSettings());
    Bytes const bytes = written(*object);
    KivObjectFactory::removeStructure(42);
    {
        LoweredBudget budget(50);
        KivObject target(42);
        EXPECT_EQ(messageOf([&] { target.deserialize(*streamOf(bytes), m.device); }),
                  "Stream read error\nRead limit exceeded");
    }
    KivObject target(42);
    target.deserialize(*streamOf(bytes), m.device);
    std::vector<unsigned short> ids;
    target.getSVIds(ids, Admin);
    EXPECT_EQ(ids.size(), 60u);

    // A chain of objects 100 levels below its top reads; one more level does not.
    for (int levels : {100, 101}) {
        KivObject top(1, 12, "L0", KivObjectStructure());
        KivObject* at = &top;
        for (int i = 1; i <= levels; ++i) {
            auto* child = new KivObject(static_cast<unsigned int>(i + 1), 12, "L" + std::to_string(i),
                                        KivObjectStructure());
            at->addChildPO(child);
            at = child;
        }
        KivObject chain(12);
        std::string const message = messageOf([&] { chain.deserialize(*streamOf(written(top)), m.device); });
        EXPECT_EQ(message, levels == 100 ? "no exception" : "Stream read error") << levels;
    }
}

TEST_F(ObjectStreamTest, AStreamCutAnywhereFailsAndLeavesNoDeletedObjectInTheIndex) {
    StreamDevice device;
    buildTree(device);
    VD* mixer = device.getNode()->findVD(1, Admin);
    Bytes const vdForm = [&] {
        KivMemoryStream out(0);
        mixer->serialize(out);
        return out.getBytes();
    }();
    Bytes const stripForm = written(*stripOf(device));

    StreamDevice fresh;
    fresh.shareBlocks();
    fresh.getNode()->init(KivObjectSettings());
    VD* target = VDFactory::createVD(1, 3, "Mixer");
    fresh.getNode()->addVD(target);
    target->addChildPO(devtest::object(7, "Other"));
    for (unsigned int cut = 0; cut < vdForm.size(); ++cut) {
        {
            VD read(3);
            read.setParentNode(fresh.getNode());
            auto in = streamOf(Bytes(vdForm.begin(), vdForm.begin() + cut));
            EXPECT_THROW(read.deserialize(*in), KivStreamReadException) << cut;
            for (unsigned int id = 1; id <= 3; ++id) EXPECT_FALSE(read.hasProcessingObject(id, Admin)) << cut;
        }
        if (cut >= stripForm.size()) continue;
        // The same for an object read below a VD that holds others.
        auto* object = new KivObject(kStrip);
        object->setParentPO(target);
        auto in = streamOf(Bytes(stripForm.begin(), stripForm.begin() + cut));
        EXPECT_THROW(object->deserialize(*in), KivStreamReadException) << cut;
        delete object;
        EXPECT_FALSE(target->hasProcessingObject(2, Admin)) << cut;
        EXPECT_TRUE(target->hasProcessingObject(7, Admin)) << cut;
    }
}

// --- The node ---

TEST_F(ObjectStreamTest, TheNodeWritesItsHeadAndVDsAndReadingReplacesItsVDs) {
    StreamDevice device;
    buildTree(device);
    Node& node = *device.getNode();
    Bytes const bytes = written(node);
    KivMemoryStream venues(0);
    node.getVenueTable().serialize(venues);
    std::string const head =
        "0021"
        "0000" +
        hexOf(venues.getBytes()) + "00000002" + "0000";
    EXPECT_EQ(hexOf(bytes).substr(0, head.size()), head);

    StreamDevice fresh;
    fresh.shareBlocks();
    Node& target = *fresh.getNode();
    target.init(KivObjectSettings());
    target.addVD(VDFactory::createVD(5, 3, "Old"));
    target.deserialize(*streamOf(bytes));
    std::vector<unsigned char> ids;
    target.getVDIds(ids, Admin);
    EXPECT_EQ(ids, (std::vector<unsigned char>{0, 1}));
    EXPECT_FALSE(target.hasVD("Old", Admin, true));
    EXPECT_EQ(target.getNodeAddress(), 33);
    EXPECT_EQ(target.findVD(1, Admin)->getDevice(), &fresh);
    EXPECT_EQ(target.getNodeManagerVD()->findAttribute(6)->getValueAsDouble(), 8);  // Hop_Count

    // A VD id met twice.
    KivMemoryStream twice(0);
    twice.writeKivUWord(33);
    twice.writeKivUWord(0);
    node.getVenueTable().serialize(twice);
    twice.writeKivULong(2);
    for (int i = 0; i < 2; ++i) {
        twice.writeKivUWord(3);
        node.findVD(1, Admin)->serialize(twice);
    }
    EXPECT_EQ(messageOf([&] { target.deserialize(twice); }), "VD not found. VD id = 1");
    target.getVDIds(ids, Admin);
    EXPECT_EQ(ids, (std::vector<unsigned char>{1}));
}

}  // namespace
