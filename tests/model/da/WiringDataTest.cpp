/*
 * Pins down the wiring values of a device abstraction: how wire ends sort, which bytes wires and
 * binding records stream as, and who owns the definition inside a layout element. The ordering
 * tests compare ends in both directions and then use them as map keys. The stream tests hold
 * hand-written hex against what a value reads and writes, so a changed field order or width fails
 * here. The layout tests copy, assign, move and grow containers of elements, and compare
 * definition pointers to show that copies share nothing.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/streams/KivMemoryStream.h"
#include "model/da/DALayout.h"
#include "model/da/DALayoutElement.h"
#include "model/da/SVBindingInfo.h"
#include "model/da/Wire.h"
#include "model/da/WireEnd.h"
#include "model/structure/StructureMember.h"
#include "model/structure/wiring/FromInputDefinition.h"
#include "model/structure/wiring/LayoutDADefinition.h"
#include "model/structure/wiring/ToDADefinition.h"
#include "tests/model/da/DATestSupport.h"

using namespace OV4;
using datest::Bytes;
using datest::hex;
using datest::written;

namespace {

// --- Wire ends ---

WireEnd end(int type, unsigned int signalTypes, unsigned int port, LocalObjectAddress object, unsigned int da,
            unsigned int parameter, unsigned int x, unsigned int y) {
    ParameterAddress address;
    address.daId = da;
    address.parameterId = parameter;
    address.index = DAParameterIndex(x, y);
    // The constructor takes object and address before port and signal types, while this helper's
    // parameters follow the comparison order, so a test case reads from the most to the least
    // significant field.
    return WireEnd(type, object, address, port, signalTypes);
}

TEST(WireEndTest, EndsOrderByTypeSignalTypesPortObjectThenParameter) {
    // The pair b (1, 6) and c (2, 0) shows that the first number decides before the second: b
    // sorts below c although 6 is greater than 0.
    LocalObjectAddress const a(1, 5);
    LocalObjectAddress const b(1, 6);
    LocalObjectAddress const c(2, 0);
    struct Case {
        char const* name;
        WireEnd lower;
        WireEnd higher;
    };
    // Each pair differs first in the field named; the later fields of the lower end are larger.
    Case const cases[] = {
        {"type", end(0, 9, 9, c, 9, 9, 9, 9), end(1, 0, 0, a, 0, 0, 0, 0)},
        {"signal types", end(2, 1, 9, c, 9, 9, 9, 9), end(2, 2, 0, a, 0, 0, 0, 0)},
        {"port index", end(2, 1, 1, c, 9, 9, 9, 9), end(2, 1, 2, a, 0, 0, 0, 0)},
        {"object id", end(2, 1, 1, a, 9, 9, 9, 9), end(2, 1, 1, b, 0, 0, 0, 0)},
        {"vd id", end(2, 1, 1, b, 9, 9, 9, 9), end(2, 1, 1, c, 0, 0, 0, 0)},
        {"da id", end(2, 1, 1, a, 1, 9, 9, 9), end(2, 1, 1, a, 2, 0, 0, 0)},
        {"parameter id", end(2, 1, 1, a, 1, 1, 9, 9), end(2, 1, 1, a, 1, 2, 0, 0)},
        {"x", end(2, 1, 1, a, 1, 1, 1, 9), end(2, 1, 1, a, 1, 1, 2, 0)},
        {"y", end(2, 1, 1, a, 1, 1, 1, 1), end(2, 1, 1, a, 1, 1, 1, 2)},
        {"unsigned signal types", end(2, 1, 0, a, 0, 0, 0, 0), end(2, 0x80000000u, 0, a, 0, 0, 0, 0)},
    };
    // Checking both directions rejects a comparison that calls the two ends equal or puts each
    // below the other, either of which would break map lookups. In the last case 0x80000000 must
    // sort above 1; compared as a signed int it would be negative and sort below.
    for (auto const& c : cases) {
        EXPECT_TRUE(c.lower < c.higher) << c.name;
        EXPECT_FALSE(c.higher < c.lower) << c.name;
    }
}

TEST(WireEndTest, EndsDifferingOnlyInTheRowAreTwoKeys) {
    std::map<WireEnd, WireEnd> wires;
    LocalObjectAddress const a(1, 5);
    wires[end(2, 1, 0, a, 3, 4, 0, 0)] = WireEnd();
    wires[end(2, 1, 0, a, 3, 4, 0, 1)] = WireEnd();
    // This repeats the second key, so it replaces that value and the size stays 2. The new value
    // has type 0, unlike a default end with type 2, so the check on the last entry, the one with y
    // = 1, proves the overwrite.
    wires[end(2, 1, 0, a, 3, 4, 0, 1)] = end(0, 1, 0, a, 0, 0, 0, 0);
    ASSERT_EQ(wires.size(), 2u);
    EXPECT_EQ(wires.rbegin()->second.getType(), 0);
}

TEST(WireEndTest, ADefaultEndIsAZeroDAEnd) {
    WireEnd const e;
    EXPECT_EQ(e.getType(), WireEnd::DA_PARAMETER);
    EXPECT_TRUE(e == end(2, 0, 0, LocalObjectAddress(0, 0), 0, 0, 0, 0));
}

// --- Wires ---

// ("Ch1", output, "Out", 0) to ("", input, "", 2).
char const* const kWireBytes =
    "00000003 436831 01 00000003 4f7574 00000000"
    "00000000 00 00000000 00000002";

TEST(WireTest, AWireReadsAndWritesItsHandWrittenBytes) {
    Wire wire;
    datest::readInto(wire, hex(kWireBytes));
    EXPECT_EQ(wire.getStartObject(), "Ch1");
    EXPECT_TRUE(wire.isStartOutput());
    EXPECT_EQ(wire.getStartPort(), "Out");
    EXPECT_EQ(wire.getStartPortIndex(), 0u);
    EXPECT_EQ(wire.getEndObject(), "");
    EXPECT_FALSE(wire.isEndOutput());
    EXPECT_EQ(wire.getEndPort(), "");
    EXPECT_EQ(wire.getEndPortIndex(), 2u);
    EXPECT_EQ(written(wire), hex(kWireBytes));
}

TEST(WireTest, ConstructorsNameOrNumberThePortsAndAnyNonZeroByteIsTrue) {
    // Each constructor fills only one way of addressing a port: by name leaves both indices 0, by
    // index leaves the names empty.
    Wire const byName("A", "x", true, "B", "y", false);
    EXPECT_EQ(byName.getStartPortIndex(), 0u);
    EXPECT_EQ(byName.getEndPortIndex(), 0u);
    Wire const byIndex("A", 3u, false, "B", 4u, true);
    EXPECT_EQ(byIndex.getStartPort(), "");
    EXPECT_EQ(byIndex.getEndPortIndex(), 4u);
    EXPECT_TRUE(byIndex.isEndOutput());
    EXPECT_EQ(Wire().getStartPortIndex(), 0u);

    Wire read;
    // The flags are the bytes 07 and 80. Since 80 has its lowest bit clear, a reader testing just
    // that bit would take the second flag as false.
    datest::readInto(read, hex("00000000 07 00000000 00000000 00000000 80 00000000 00000000"));
    EXPECT_TRUE(read.isStartOutput());
    EXPECT_TRUE(read.isEndOutput());
}

// --- Binding records ---

TEST(SVBindingInfoTest, ARecordStreamsItsFieldsInOrder) {
    SVBindingInfo const info(2, 1, 7, "", true, false, DAParameterIndex(0, 3));
    // The stream order differs from the constructor order: the index (0, 3) comes before the
    // script and the two flags, although it is passed last. The SV id takes two bytes, the other
    // ids and the index parts four each, the flags one each.
    Bytes const bytes = hex("0002 00000001 00000007 00000000 00000003 00000000 01 00");
    EXPECT_EQ(written(info), bytes);

    SVBindingInfo read;
    // The numeric fields hold the different values 9, 4, 5, 6 and 7, so two swapped reads of equal
    // width cannot go unnoticed. The final 02 again checks that a flag need not be exactly 1.
    datest::readInto(read, hex("0009 00000004 00000005 00000006 00000007 00000004 73762a32 00 02"));
    EXPECT_EQ(read.svId, 9);
    EXPECT_EQ(read.daId, 4u);
    EXPECT_EQ(read.parameterId, 5u);
    EXPECT_EQ(read.index.x, 6u);
    EXPECT_EQ(read.index.y, 7u);
    EXPECT_EQ(read.script, "sv*2");
    EXPECT_FALSE(read.rawCopy);
    EXPECT_TRUE(read.onChange);

    SVBindingInfo const none;
    EXPECT_EQ(written(none), hex("0000 00000000 00000000 00000000 00000000 00000000 00 00"));
}

// --- Layout elements ---

Bytes memberBytes(StructureMember const& member) {
    // Members are compared through their serialized form, which lets two separate objects count as
    // equal when they stream alike.
    KivMemoryStream out(0);
    StructureMember::serializeMember(out, member);
    return out.getBytes();
}

TEST(DALayoutElementTest, AnElementOwnsItsOwnCopyOfTheMember) {
    ToDADefinition member("Eq", "gain", 5);
    // Added before the element is built, so the element's copy has to carry more than the
    // constructor arguments.
    member.addProperty("colour", KivValue(KivString("red")));
    DALayoutElement const element("Eq1", member, DAParameterIndex(2, 3));
    EXPECT_EQ(element.getMemberType(), 14u);
    ASSERT_NE(element.getDefinition(), nullptr);
    EXPECT_NE(element.getDefinition(), &member);
    EXPECT_EQ(memberBytes(*element.getDefinition()), memberBytes(member));

    DALayoutElement const copy(element);
    EXPECT_NE(copy.getDefinition(), element.getDefinition());
    EXPECT_EQ(memberBytes(*copy.getDefinition()), memberBytes(member));
    EXPECT_EQ(copy.getName(), "Eq1");
    EXPECT_EQ(copy.getIndex().y, 3u);
}

TEST(DALayoutElementTest, GrownAndAssignedElementsEachFreeTheirOwnCopy) {
    FromInputDefinition in("In", 1);
    LayoutDADefinition through("Eq", "a", "b", 0, 0);
    std::vector<DALayoutElement> elements;
    // Nothing is reserved, so the vector reallocates while growing and has to transfer elements
    // and destroy the old ones, which goes wrong if two elements share a definition.
    for (int i = 0; i < 20; ++i) elements.emplace_back("In", in, DAParameterIndex());
    DALayoutElement other("Eq", through, DAParameterIndex(1, 1));
    // The three assignments replace a definition the target already holds: from a separate
    // element, from a neighbour in the same vector, and from a temporary. The member type changing
    // to 13 shows that the new definition arrived.
    elements[3] = other;
    elements[4] = elements[3];
    elements[5] = DALayoutElement(other);
    EXPECT_EQ(elements[3].getMemberType(), 13u);
    EXPECT_NE(elements[3].getDefinition(), other.getDefinition());
    EXPECT_NE(elements[4].getDefinition(), elements[3].getDefinition());
    EXPECT_EQ(elements[5].getMemberType(), 13u);

    // The move leaves the source in a state callers may query: it then reports 21 as its member
    // type.
    DALayoutElement moved(std::move(other));
    EXPECT_EQ(moved.getMemberType(), 13u);
    EXPECT_EQ(other.getMemberType(), 21u);  // NOLINT(bugprone-use-after-move): moved-from has none

    DALayout layout(LAYOUT_AUTO);
    for (int i = 0; i < 10; ++i) layout.addElement("In", in, DAParameterIndex());
    DALayout copy = layout;
    // The target already has ten elements, so a size of 10 afterwards shows that assignment
    // replaces them instead of appending to reach 20.
    layout = copy;
    EXPECT_EQ(layout.getElements().size(), 10u);
    EXPECT_NE(layout.getElements()[0].getDefinition(), copy.getElements()[0].getDefinition());
}

TEST(DALayoutTest, AnUnsetLayoutHasNoTypeOfItsOwn) {
    // The unset type differs from LAYOUT_AUTO, which is 1, so a default layout can be told apart
    // from one given that type.
    EXPECT_EQ(DALayout().getType(), 0xFFFFFFFFu);
    EXPECT_EQ(DALayout(LAYOUT_AUTO).getType(), 1u);
}

}  // namespace
