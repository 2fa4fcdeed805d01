// Ports with their properties, SVs and stream forms; internal layouts expanded into wires; the
// object's internal wiring from layouts, explicit wires and children; port changes up the chain.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/addresses/GlobalAddress.h"
#include "core/streams/KivMemoryStream.h"
#include "model/da/DALayout.h"
#include "model/da/DAParameter.h"
#include "model/da/DeviceAbstraction.h"
#include "model/da/DeviceAbstractionInterface.h"
#include "model/da/Wire.h"
#include "model/objects/KivObjectPort.h"
#include "model/structure/wiring/FromDADefinition.h"
#include "model/structure/wiring/FromInputDefinition.h"
#include "model/structure/wiring/InputDefinition.h"
#include "model/structure/wiring/LayoutDADefinition.h"
#include "model/structure/wiring/ToDADefinition.h"
#include "model/structure/wiring/ToOutputDefinition.h"
#include "tests/model/objects/ObjectTestSupport.h"
#include "tests/model/structure/StructureTestSupport.h"
#include "tests/support/ExceptionText.h"

using namespace OV4;
using objtest::Log;
using structuretest::VersionedStream;
using testsupport::messageOf;

namespace {

// --- Text of wire maps ---

std::string textOf(WireEnd const& end) {
    // For example, "1:44 da4.1[2,3]/2" is VD 1, object 44, parameter 1 of DA 4 at x 2, y 3, with
    // signal types 2. The types are printed because they are part of what tells two destinations
    // apart.
    std::string text = std::to_string(end.object.vdId) + ":" + std::to_string(end.object.objectId) + " ";
    if (end.type == WireEnd::DA_PARAMETER)
        text += "da" + std::to_string(end.parameter.daId) + "." + std::to_string(end.parameter.parameterId) +
                "[" + std::to_string(end.parameter.index.x) + "," + std::to_string(end.parameter.index.y) +
                "]";
    else
        text += (end.type == WireEnd::INPUT_PORT ? "in" : "out") + std::to_string(end.portIndex);
    return text + "/" + std::to_string(end.signalTypes);
}

/// "destination <- source" per wire, in key order.
std::string textOf(DALayout::Wires const& wires) {
    // The map is keyed by destination, so one destination has one source. The expected texts
    // depend on the key order, not on the order in which wires were added.
    std::string text;
    for (auto const& [destination, source] : wires)
        text += (text.empty() ? "" : "; ") + textOf(destination) + " <- " + textOf(source);
    return text;
}

// --- Ports ---

TEST(KivObjectPortTest, PropertiesPreferTheInstanceForOneAndTheDefinitionForAll) {
    InputDefinition definition("In", 3);
    definition.addProperty("colour", KivValue(KivString("red")));
    definition.addProperty("size", KivValue(KivString("big")));
    KivObjectPort port("In", 3, &definition);
    // The colour is now set on both sides. getProperty gives the instance's "blue", while
    // getProperties below gives the definition's "red".
    port.setInstanceProperty("colour", KivValue(KivString("blue")));
    port.addInstanceProperties({{"shape", KivValue(KivString("round"))}});

    EXPECT_EQ(port.getProperty("colour", KivValue()).toString(), "blue");
    EXPECT_EQ(port.getProperty("size", KivValue()).toString(), "big");
    EXPECT_EQ(port.getProperty("none", KivValue(KivString("x"))).toString(), "x");
    // The stale entry shows that getProperties empties its argument first: the three left are
    // colour, size and shape.
    KivObjectPort::Properties all{{"stale", KivValue()}};
    port.getProperties(all);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all["colour"].toString(), "red");
    EXPECT_EQ(all["shape"].toString(), "round");

    // Without a definition only the instance's own properties are found, a missing one gives the
    // caller's default, and the display name is the port name.
    KivObjectPort bare("Out", 1, nullptr);
    bare.setInstanceProperty("a", KivValue(KivString("1")));
    bare.getProperties(all);
    EXPECT_EQ(all.size(), 1u);
    EXPECT_EQ(bare.getProperty("size", KivValue(KivString("d"))).toString(), "d");
    EXPECT_EQ(bare.getDisplayName(), "Out");
}

TEST(KivObjectPortTest, APortHoldsEachSVClassOnce) {
    KivObjectPort port("In", 1, nullptr);
    port.addSV(3, 1);
    // The first argument is the SV id, the second its class. Class 1 is already held by SV 3, so
    // SV 4 is refused and named in the message, and findSV(1) goes on returning 3.
    EXPECT_EQ(messageOf([&] { port.addSV(4, 1); }), "SV already exists. SV id = 4");
    port.addSV(5, 2);
    EXPECT_EQ(port.findSV(1), 3);
    EXPECT_EQ(port.findSV(2), 5);
    EXPECT_THROW(port.findSV(9), OV4Exception);
    EXPECT_EQ(port.getSVs().size(), 2u);
}

/// A structure holding one input member numbered 1.
struct PortStructure {
    PortStructure() {
        definition = new InputDefinition("In", 3);
        structure.addMember(definition);
        // Numbering starts at 1, which is the definition number that the streams below refer to.
        unsigned int counter = 1;
        structure.initializeDefinitions(nullptr, counter);
    }
    structuretest::StubStructure structure;
    InputDefinition* definition;
};

TEST(KivObjectPortTest, EachStreamVersionReadsOnlyItsFieldsAndKeepsTheRest) {
    PortStructure s;
    // name "In", display "Disp", types 3, definition 1, one SV (7, 2), property "k" = ...
    std::string const name = "00000002 496e";
    std::string const display = "00000004 44697370";
    // Signal types 3, a flag byte 01 saying that a definition number follows, then number 1. With
    // flag 00 the number is left out of the stream.
    std::string const types = "00000003 01 00000001";
    // A 4-byte count of one, then the SV id 7 and its class 2 in two bytes apiece.
    std::string const svs = "00000001 0007 0002";
    struct Case {
        unsigned int version;
        std::string bytes;
        char const* displayName;
        size_t svCount;
        size_t propertyCount;
    };
    // The value is written by KivValue itself, so the fixture does not have to repeat its byte
    // form. Before it come the property count and the key.
    KivMemoryStream property(0);
    property.writeKivULong(1);
    property.writeKivString("k");
    KivValue(KivString("v")).serialize(property);
    std::string const properties = structuretest::hexOf(property.getBytes());
    // The rows grow with the version: the display name is there from 6, the SVs from 7, and the
    // row for 9 adds the properties. A field missing from a row must keep the value set before
    // reading.
    Case const cases[] = {
        {5, name + types, "kept", 1, 1},
        {6, name + display + types, "Disp", 1, 1},
        {7, name + display + types + svs, "Disp", 1, 1},
        {9, name + display + types + svs + properties, "Disp", 1, 1},
    };
    for (auto const& c : cases) {
        KivObjectPort port(nullptr);
        port.setDisplayName("kept");
        // Same class as the SV in the stream. If reading added to the list instead of replacing
        // it, class 2 would be there twice; the id checked below tells the new SV 7 from the old
        // SV 8.
        port.addSV(8, 2);
        port.setInstanceProperty("old", KivValue());
        VersionedStream in(c.version);
        structuretest::fill(in, c.bytes);
        port.deserialize(in, s.structure);
        // Stopping exactly at the end proves that no field of a later version was expected and
        // none was left unread.
        EXPECT_EQ(in.getReadCounter(), in.getSize()) << c.version;
        EXPECT_EQ(port.getName(), "In") << c.version;
        EXPECT_EQ(port.getDisplayName(), c.displayName) << c.version;
        EXPECT_EQ(port.getSupportedTypes(), 3u) << c.version;
        EXPECT_EQ(port.getDefinition(), s.definition) << c.version;
        ASSERT_EQ(port.getSVs().size(), c.svCount) << c.version;
        EXPECT_EQ(port.getSVs()[0].svId, c.version > 6 ? 7 : 8) << c.version;
        KivObjectPort::Properties all;
        port.getProperties(all);
        EXPECT_EQ(all.count(c.version > 7 ? "k" : "old"), 1u) << c.version;

        VersionedStream out(9);
        port.serialize(out);
        // The port is written in the form of version 9, so only the bytes read from a version 9
        // stream can be compared with it.
        if (c.version == 9) {
            EXPECT_EQ(structuretest::hexOf(out.getBytes()), structuretest::hexOf(in.getBytes()));
        }
    }
}

TEST(KivObjectPortTest, ReadingRefusesAnUnknownDefinitionAndAHugeSVCount) {
    PortStructure s;
    VersionedStream unknown(9);
    // The flag says that a definition follows, but number 9 was not given out; the structure has
    // only number 1.
    structuretest::fill(unknown, "00000002 496e 00000000 00000003 01 00000009");
    KivObjectPort port(nullptr);
    EXPECT_EQ(messageOf([&] { port.deserialize(unknown, s.structure); }),
              "Serialization error : Port definition not found.");

    VersionedStream huge(9);
    // The count claims 4294967295 SVs while the bytes hold one. The read must throw, and the port
    // must not keep even the SV that was there.
    structuretest::fill(huge, "00000002 496e 00000000 00000003 00 ffffffff 0001 0002");
    EXPECT_THROW(port.deserialize(huge, s.structure), OV4Exception);
    EXPECT_TRUE(port.getSVs().empty());

    KivObjectPort written("Out", 1, nullptr);
    VersionedStream out(9);
    written.serialize(out);
    // The display name was not set, so "Out" is written twice. Then come types 1, flag 00 for no
    // definition, and zero counts for SVs and properties.
    EXPECT_EQ(structuretest::hexOf(out.getBytes()),
              "000000034f7574000000034f75740000000100"
              "00000000"
              "00000000");
}

// --- Layouts ---

/// An object (1, 44) with inputs I, I2 (types 3), outputs O, O2 (types 3) and DA 4 "Eq" with
/// parameters P (1, port type 1) and Q (2, port type 2).
class LayoutObject : public KivObject {
public:
    // The log goes to the base class constructor, which runs before this class's own members
    // exist. That is why structureLog is static.
    LayoutObject() : KivObject(44, 12, "obj", objtest::FakeStructure(structureLog, "obj")) {
        for (char const* name : {"I", "I2"}) addInput(KivObjectPort(name, 3, nullptr));
        for (char const* name : {"O", "O2"}) addOutput(KivObjectPort(name, 3, nullptr));
        auto* da = new DeviceAbstraction(4, "Eq", type, nullptr);
        da->addParameter(new DAParameter<float>(1, "P", 0, 1, -10.f, 10.f, 0.f, 4, 4, "", ""));
        da->addParameter(new DAParameter<float>(2, "Q", 0, 2, -10.f, 10.f, 0.f, 4, 4, "", ""));
        da->setParentPO(this);
        addDeviceAbstractionReference(4, da, true);
    }
    // Fixed, so the expected wire ends of this object start with "1:44" without building a tree.
    LocalObjectAddress getLocalAddress() override { return LocalObjectAddress(1, 44); }

    static inline Log structureLog;
    DeviceAbstractionInterface type{7, "eq"};
};

struct Element {
    char kind;  ///< i from input, x from input of mask 4, o to output, t through, f from DA, d to DA
    char const* name;
    DAParameterIndex index;
};

// One definition per kind serves many elements. The element's own name and index decide the port:
// 'i' with "I2" uses the definition made for "I" and still ends at in1.
struct Members {
    FromInputDefinition in{"I", 1};
    FromInputDefinition wrongIn{"I", 4};
    ToOutputDefinition out{"O", 1};
    LayoutDADefinition through{"Eq", "P", "Q", 0, 0};
    FromDADefinition fromDA{"Eq", "Q", 0};
    ToDADefinition toDA{"Eq", "P", 0};

    StructureMember& of(char kind) {
        switch (kind) {
            case 'i':
                return in;
            case 'x':
                return wrongIn;
            case 'o':
                return out;
            case 't':
                return through;
            case 'f':
                return fromDA;
            // Takes 'd' and also any letter not listed above, so a mistyped kind in a row quietly
            // becomes a DA destination.
            default:
                return toDA;
        }
    }
};

TEST(DALayoutTest, LayoutsExpandIntoWiresOrStopWithTheirError) {
    struct Case {
        char const* what;
        unsigned int type;
        std::vector<Element> elements;
        std::string wires;
        std::string error;
    };
    std::string const P = "1:44 da4.1[0,0]";
    std::string const Q = "1:44 da4.2[0,0]";
    Case const cases[] = {
        {"I, through, O",
         LAYOUT_SINGLE_PATH,
         {{'i', "I", {}}, {'t', "Eq", {}}, {'o', "O", {}}},
         "1:44 out0/1 <- " + Q + "/1; " + P + "/2 <- 1:44 in0/1",
         ""},
        {"one element, even a wrong one", LAYOUT_SINGLE_PATH, {{'t', "Eq", {}}}, "", ""},
        {"I, O, O",
         LAYOUT_SINGLE_PATH,
         {{'i', "I", {}}, {'o', "O", {}}, {'o', "O2", {}}},
         "1:44 out0/1 <- 1:44 in0/1",
         "Error in Single Path"},
        {"I, from DA", LAYOUT_SINGLE_PATH, {{'i', "I", {}}, {'f', "Eq", {}}}, "", "Error in Single Path"},
        {"open path",
         LAYOUT_SINGLE_PATH,
         {{'i', "I", {}}, {'t', "Eq", {2, 3}}},
         "1:44 da4.1[2,3]/2 <- 1:44 in0/1",
         ""},
        {"from DA to DA",
         LAYOUT_SINGLE_PATH,
         {{'f', "Eq", {1, 0}}, {'d', "Eq", {1, 1}}},
         "1:44 da4.1[1,1]/1 <- 1:44 da4.2[1,0]/2",
         ""},
        {"auto O1, I1, O2, I2",
         LAYOUT_AUTO,
         {{'o', "O", {}}, {'i', "I", {}}, {'o', "O2", {}}, {'i', "I2", {}}},
         "1:44 out0/1 <- 1:44 in0/1; 1:44 out1/1 <- 1:44 in1/1",
         ""},
        {"auto through",
         LAYOUT_AUTO,
         {{'i', "I", {}}, {'t', "Eq", {}}, {'o', "O", {}}},
         "1:44 out0/1 <- " + Q + "/1; " + P + "/2 <- 1:44 in0/1",
         ""},
        {"auto 2 sources 1 destination",
         LAYOUT_AUTO,
         {{'i', "I", {}}, {'i', "I2", {}}, {'o', "O", {}}},
         "",
         "Error in auto layout"},
        {"auto empty", LAYOUT_AUTO, {}, "", ""},
        {"unset type", DALayout::TYPE_UNSET, {{'i', "I", {}}, {'o', "O", {}}}, "", ""},
        {"mask not supported",
         LAYOUT_SINGLE_PATH,
         {{'x', "I", {}}, {'o', "O", {}}},
         "",
         "Port does not match layout type"},
        {"unknown port",
         LAYOUT_SINGLE_PATH,
         {{'i', "Bus", {}}, {'o', "O", {}}},
         "",
         "Input port not found Bus"},
        {"unknown DA",
         LAYOUT_SINGLE_PATH,
         {{'i', "I", {}}, {'t', "Dyn", {}}},
         "",
         "Missing device abstraction. Id = 0"},
    };
    LayoutObject object;
    Members members;
    for (auto const& c : cases) {
        // The unset type comes from the default constructor; the other types are passed in.
        DALayout layout = c.type == DALayout::TYPE_UNSET ? DALayout() : DALayout(LayoutType(c.type));
        for (auto const& e : c.elements) layout.addElement(e.name, members.of(e.kind), e.index);
        DALayout::Wires wires;
        std::string const error = messageOf([&] { layout.addInternalWires(object, wires); });
        // Only the beginning is compared, so a message may go on after the text in the row. An
        // empty expected text would match anything, hence the separate check for "no exception".
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.what;
        if (c.error.empty()) {
            EXPECT_EQ(error, "no exception") << c.what;
        }
        EXPECT_EQ(textOf(wires), c.wires) << c.what;
    }
}

// --- Internal wiring ---

/// A wire whose ends each name their port, or (empty name) give its position.
Wire wire(KivString const& startObject, bool startIsOutput, KivString const& startPort,
          unsigned int startIndex, KivString const& endObject, bool endIsOutput, KivString const& endPort,
          unsigned int endIndex) {
    // Built from bytes because the Wire constructor used in these tests takes port names only,
    // while the stream form also carries a position. Both ends have the same four fields, and
    // their order must match what Wire::deserialize reads.
    KivMemoryStream bytes(0);
    bytes.writeKivString(startObject);
    bytes.writeKivUByte(startIsOutput);
    bytes.writeKivString(startPort);
    bytes.writeKivULong(startIndex);
    bytes.writeKivString(endObject);
    bytes.writeKivUByte(endIsOutput);
    bytes.writeKivString(endPort);
    bytes.writeKivULong(endIndex);
    Wire made;
    made.deserialize(bytes);
    return made;
}

/// Root X (1, 0) with inputs In (3), Bus (1), outputs Main (1), Aux (2), Mon (3); child Ch1 (1, 5)
/// with output Out (3) and input In (6).
struct WiredTree {
    WiredTree() {
        root.addInput(KivObjectPort("In", 3, nullptr));
        root.addInput(KivObjectPort("Bus", 1, nullptr));
        // The order fixes the positions used by the tests: Main is output 0, Aux 1 and Mon 2.
        for (auto [name, types] : {std::pair<char const*, unsigned int>{"Main", 1}, {"Aux", 2}, {"Mon", 3}})
            root.addOutput(KivObjectPort(name, types, nullptr));
        child = new objtest::TestObject(5, "Ch1", log);
        root.addChildPO(child);
        child->addOutput(KivObjectPort("Out", 3, nullptr));
        child->addInput(KivObjectPort("In", 6, nullptr));
        // Done last, with the child attached, so the wire ends carry the addresses of the finished
        // tree, 1:0 and 1:5.
        root.updateMyAddress();
    }
    // If getInternalWiring throws, the wires found so far are lost here. Tests that look at them
    // pass a map of their own.
    std::string wiring() {
        DALayout::Wires wires;
        root.getInternalWiring(wires);
        return textOf(wires);
    }
    // Declared before root because members are built in this order and root's initializer uses the
    // log.
    Log log;
    objtest::TestRoot root{"X", log};
    objtest::TestObject* child;
};

TEST(InternalWiringTest, WiresResolveObjectsAndPortsByNameOrPosition) {
    WiredTree tree;
    // An empty object name means X itself. X has inputs 0 and 1, so position 2 is not found, and
    // the message ends without a name because none was given.
    tree.root.addWire(wire("Ch1", true, "Out", 0, "", false, "", 2));
    EXPECT_EQ(messageOf([&] { tree.wiring(); }), "Input port not found");

    WiredTree named;
    // Position 2 now counts among the outputs and is Mon. Ch9 matches no child, and the wire
    // starts at X's own Bus. Bus and Aux share no type, 1 & 2 being 0, yet their wire is listed
    // with mask 0.
    named.root.addWires({wire("Ch1", true, "Out", 0, "", true, "", 2),
                         Wire("", "In", false, "Ch1", "In", false),
                         Wire("Ch9", "Bus", false, "", "Aux", true)});
    // Common types: Out (3) & Mon (3); In (3) & Ch1's In (6); Bus (1) & Aux (2) on X itself.
    EXPECT_EQ(named.wiring(), "1:5 in0/2 <- 1:0 in0/2; 1:0 out1/0 <- 1:0 in1/0; 1:0 out2/3 <- 1:5 out0/3");
}

TEST(InternalWiringTest, TheLaterWireWinsAndAnErrorKeepsTheEarlierEnds) {
    // In to Mon has common types 3 & 3 = 3, and so has Ch1's Out to Mon, which replaces it. Bus to
    // Mon has 1 and is kept beside it. The fourth wire asks for output 3 where the last is 2 and
    // throws, so the fifth, In to Main, is not reached.
    WiredTree tree;
    // The key holds the common types: only wires of the same common types share a destination.
    tree.root.addWires({Wire("", "In", false, "", "Mon", true), Wire("Ch1", "Out", true, "", "Mon", true),
                        Wire("", "Bus", false, "", "Mon", true), wire("", false, "", 0, "", true, "", 3),
                        Wire("", "In", false, "", "Main", true)});
    DALayout::Wires wires;
    EXPECT_EQ(messageOf([&] { tree.root.getInternalWiring(wires); }), "Output port not found");
    EXPECT_EQ(textOf(wires), "1:0 out2/1 <- 1:0 in1/1; 1:0 out2/3 <- 1:5 out0/3");

    WiredTree unknown;
    // When a port is looked up by name, the message ends with that name; a lookup by position has
    // none to show.
    unknown.root.addWire(Wire("", "Bus", false, "", "Bas", true));
    EXPECT_EQ(messageOf([&] { unknown.wiring(); }), "Output port not found Bas");
}

TEST(InternalWiringTest, LayoutsComeFirstAndChildrenAddTheirOwn) {
    WiredTree tree;
    // Gives the wire from 1:5 in0 to 1:5 out0 with types 6 & 3 = 2, although only the root is
    // asked for its wiring.
    tree.child->addWire(Wire("", "In", false, "", "Out", true));
    tree.root.addWire(Wire("", "In", false, "", "Main", true));
    // Mask 1 gives the layout's wire the same key as the explicit one, In (3) to Main (1), whose
    // common type is 1. With another mask both wires would stay in the result.
    FromInputDefinition in("In", 1);
    ToOutputDefinition out("Main", 1);
    DALayout layout(LAYOUT_SINGLE_PATH);
    // The element name "Bus" takes precedence over the definition's "In", so before it is replaced
    // the layout's source is in1 and not in0.
    layout.addElement("Bus", in, DAParameterIndex());
    layout.addElement("Main", out, DAParameterIndex());
    tree.root.addWiring(layout);
    // The explicit wire replaces the layout's source of Main only where the keys agree.
    EXPECT_EQ(tree.wiring(), "1:0 out0/1 <- 1:0 in0/1; 1:5 out0/2 <- 1:5 in0/2");
    EXPECT_EQ(tree.root.getWiring().size(), 1u);
}

TEST(InternalWiringTest, PortLookupsByNameReturnTheFirstOfThatName) {
    WiredTree tree;
    // This second Main sits at position 3. Lookup by name still stops at position 0 with types 1,
    // so the new port can be told apart only by position.
    tree.root.addOutput(KivObjectPort("Main", 2, nullptr));
    EXPECT_EQ(tree.root.getOutputIndex("Main"), 0u);
    EXPECT_EQ(tree.root.getOutput("Main").getSupportedTypes(), 1u);
    EXPECT_EQ(tree.root.getInputIndex("Bus"), 1u);
    // Names are compared with case: "bus" does not find Bus.
    EXPECT_EQ(messageOf([&] { tree.root.getInput("bus"); }), "Input port not found bus");
}

// --- Port changes ---

struct PortLog : ObjectCallback {
    explicit PortLog(std::string label, Log& log) : label(std::move(label)), log(log) {}
    // Logs the origin rather than the object that holds the callback, so the label alone tells who
    // was listening.
    void onPortChange(KivObject& origin, KivObjectPort& port, GlobalAddress const&) override {
        log.push_back(label + " " + origin.getName() + " " + port.getName());
    }
    std::string label;
    // Held by reference, so the log must outlive the callback.
    Log& log;
};

TEST(InternalWiringTest, APortChangeReachesEachAncestorWithItsOrigin) {
    WiredTree tree;
    // Separate from tree.log, so that only the two port callbacks write to it.
    Log seen;
    PortLog atRoot("root", seen);
    PortLog atChild("child", seen);
    tree.root.addCallback(&atRoot);
    tree.child->addCallback(&atChild);
    tree.child->onPortChange(tree.child->getOutputs()[0], Admin);
    // The child's own callback runs before the root's, and both are told that the origin is Ch1.
    EXPECT_EQ(seen, (Log{"child Ch1 Out", "root Ch1 Out"}));
    // The callbacks are declared after the tree and so are destroyed before it. Removing them here
    // keeps the tree from holding pointers to dead objects while it is torn down.
    tree.root.removeCallback(&atRoot);
    tree.child->removeCallback(&atChild);
}

}  // namespace
