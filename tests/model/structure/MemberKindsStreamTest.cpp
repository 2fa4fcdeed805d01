// The stream forms of the port, layout, element, condition, child-object, enum, attribute-value,
// device-abstraction, DA-reference, binding, parameter-value and property-instance members, and the
// reader's rules (nesting bound, read budget, no trust in counts, nothing kept from a failed read) on
// nested trees of each container kind.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/OV4Exception.h"
#include "model/TypedObjectCreators.h"
#include "model/structure/KivObjectDefinition.h"
#include "model/structure/StructureBudget.h"
#include "model/structure/members/AttributeValueDefinition.h"
#include "model/structure/members/DAParameterValueDefinition.h"
#include "model/structure/members/EnumDefinition.h"
#include "model/structure/members/PropertyInstanceDefinition.h"
#include "model/structure/wiring/BindingDefinition.h"
#include "model/structure/wiring/DAReferenceDefinition.h"
#include "model/structure/wiring/DeviceAbstractionDefinition.h"
#include "model/structure/wiring/FromDADefinition.h"
#include "model/structure/wiring/FromInputDefinition.h"
#include "model/structure/wiring/IfDefinition.h"
#include "model/structure/wiring/InputDefinition.h"
#include "model/structure/wiring/LayoutDADefinition.h"
#include "model/structure/wiring/LayoutDefinition.h"
#include "model/structure/wiring/OutputDefinition.h"
#include "model/structure/wiring/ToDADefinition.h"
#include "model/structure/wiring/ToOutputDefinition.h"
#include "tests/model/structure/StructureTestSupport.h"

using OV4::StructureMember;
using structuretest::bytesOf;
using structuretest::fill;
using structuretest::framed;
using structuretest::hexOf;
using structuretest::VersionedStream;

namespace {

// Properties, condition, debug info and children of a plain member: all empty.
const std::string kPlainMemberCommon = "00000000 00000000 00000000 00000000";

// One kind of member with its expected bytes. make returns a new object that the caller owns, and
// framed is hex text in which blanks only separate the fields.
struct Kind {
    char const* what;
    std::function<StructureMember*()> make;
    std::string framed;  ///< the member type code, the common part, the body
};

const std::vector<Kind>& kinds() {
    // Built on the first call and shared by the tests. The size checks pick entries 8, 14, 15 and
    // 16 by position, so a new kind belongs at the end unless those indices are changed too.
    static const std::vector<Kind> all = {
        {"input", [] { return new OV4::InputDefinition("In", 5); },
         "00000008" + kPlainMemberCommon + "00000002 496E 00000005"},
        {"output", [] { return new OV4::OutputDefinition("Out", 6); },
         "00000009" + kPlainMemberCommon + "00000003 4F7574 00000006"},
        {"layout", [] { return new OV4::LayoutDefinition(OV4::LAYOUT_AUTO); },
         "0000000A" + kPlainMemberCommon + "00000001"},
        {"from input", [] { return new OV4::FromInputDefinition("In", 5); },
         "0000000B" + kPlainMemberCommon + "00000002 496E 00000005"},
        {"to output", [] { return new OV4::ToOutputDefinition("Out", 5); },
         "0000000C" + kPlainMemberCommon + "00000003 4F7574 00000005"},
        {"via DA", [] { return new OV4::LayoutDADefinition("EQ", "In", "Out", 7, 0xFFFFFFFE); },
         "0000000D" + kPlainMemberCommon + "00000002 4551 00000002 496E 00000003 4F7574 00000007 FFFFFFFE"},
        {"to DA", [] { return new OV4::ToDADefinition("EQ", "Gain", 9); },
         "0000000E" + kPlainMemberCommon + "00000002 4551 00000004 4761696E 00000009"},
        {"from DA", [] { return new OV4::FromDADefinition("EQ", "Gain", 0x80000000); },
         "0000000F" + kPlainMemberCommon + "00000002 4551 00000004 4761696E 80000000"},
        {"object", [] { return new OV4::KivObjectDefinition(1200, ""); },
         "00000006" + kPlainMemberCommon + "04B0 00000000"},
        {"enum", [] { return new OV4::EnumDefinition("1+1", false); },
         "00000010" + kPlainMemberCommon + "00000003 312B31 00"},
        {"attribute value", [] { return new OV4::AttributeValueDefinition("Max", "Chan * 10"); },
         "00000012" + kPlainMemberCommon + "00000003 4D6178 00000009 4368616E202A203130"},
        {"condition", [] { return new OV4::IfDefinition; }, "00000002" + kPlainMemberCommon},
        {"DA", [] { return new OV4::DeviceAbstractionDefinition(3, "Peq", "EQ"); },
         "00000004" + kPlainMemberCommon + "00000003 00000000 00000002 4551 00000003 506571"},
        {"DA reference", [] { return new OV4::DAReferenceDefinition(3, 2, "EQ", "Main", true); },
         "00000005" + kPlainMemberCommon + "00000003 00000002 00000002 4551 00000000 00000004 4D61696E 01"},
        {"binding",
         [] {
             // The body holds the three texts with their lengths, one byte for each flag (00 and
             // 01 here), two words for the parameter index and a last text that is empty.
             return new OV4::BindingDefinition("Gain", "EQ", "g", false, true, OV4::DAParameterIndex(0, 0),
                                               "");
         },
         "00000007" + kPlainMemberCommon +
             "00000004 4761696E 00000002 4551 00000001 67 00 01 00000000 00000000 00000000"},
        {"parameter value",
         [] {
             // A typed kind has one more byte right after its type code, 06 for float and 04 for
             // int in this table, so the value type is known before the common part is read. The
             // value 2.0f is written as 40000000.
             return new OV4::DAParameterValueDefinition<float>("EQ", "Gain", OV4::DAParameterIndex(1, 0),
                                                               2.0f);
         },
         "00000013 06" + kPlainMemberCommon +
             "00000002 4551 00000004 4761696E 00000001 00000000 40000000 00 00000000"},
        {"property instance", [] { return new OV4::PropertyInstanceDefinition<int>("w", false, "", 4); },
         "00000014 04" + kPlainMemberCommon + "00000001 77 00 00000000 00000004"},
    };
    return all;
}

/// The container kinds (with only their type code as fixture), each with a body after its children.
const std::vector<Kind>& containers() {
    // framed stops after the type code, and after the value type byte for the typed kinds, because
    // the test that uses it appends a common part of its own with a false child count.
    static const std::vector<Kind> all = {
        {"condition", [] { return new OV4::IfDefinition; }, "00000002"},
        {"object", [] { return new OV4::KivObjectDefinition(7, "Amp"); }, "00000006"},
        {"input", [] { return new OV4::InputDefinition("In", 1); }, "00000008"},
        {"output", [] { return new OV4::OutputDefinition("Out", 1); }, "00000009"},
        {"layout", [] { return new OV4::LayoutDefinition(OV4::LAYOUT_SINGLE_PATH); }, "0000000A"},
        {"DA", [] { return new OV4::DeviceAbstractionDefinition(3, 1, "EQ"); }, "00000004"},
        // Not containers, but their common part may hold children all the same.
        {"parameter value",
         [] {
             return new OV4::DAParameterValueDefinition<float>("EQ", "Gain", OV4::DAParameterIndex(), 1.0f);
         },
         "00000013 06"},
        {"property instance", [] { return new OV4::PropertyInstanceDefinition<int>("w", false, "", 4); },
         "00000014 04"},
    };
    return all;
}

TEST(MemberKindsStreamTest, BodiesFollowTheCommonPartAndReadBackToTheSameBytes) {
    // The typed kinds are created through what this registers, so it comes before the first read.
    // The layout test further down reads no typed member and does without it.
    OV4::registerTypedObjectCreators();
    for (auto const& kind : kinds()) {
        std::unique_ptr<StructureMember> member(kind.make());
        auto bytes = framed(*member);
        // The expected bytes are written out by hand in the table, so a change made to the writer
        // and reader together still fails here.
        EXPECT_EQ(bytes, bytesOf(kind.framed)) << kind.what << ": " << hexOf(bytes);
        VersionedStream in(9);
        // The reader is fed from the table and not from the bytes just written, which checks it
        // independently of the writer.
        fill(in, kind.framed);
        std::unique_ptr<StructureMember> read(StructureMember::deserializeMember(in));
        EXPECT_EQ(read->getMemberType(), member->getMemberType()) << kind.what;
        // Writing the copy again compares the fields without a getter for each: a field lost in
        // reading would change the bytes.
        EXPECT_EQ(framed(*read), bytes) << kind.what;
    }
    // 4 bytes of type code, 16 of common part, 2 for the class id (1200 is 04B0) and 4 for the
    // length of the empty name make 26.
    EXPECT_EQ(bytesOf(kinds()[8].framed).size(), 26u) << "object of class 1200, empty name";
    // 20 bytes come before the body. The texts take 8, 6 and 5, the flags 2, the index 8 and the
    // empty text 4, which makes 53.
    EXPECT_EQ(bytesOf(kinds()[14].framed).size(), 53u) << "binding";
    // The value type byte brings the part before the body to 21. Texts of 6 and 8, an index of 8,
    // a value of 4, then 1 and 4 bytes more make 52.
    EXPECT_EQ(bytesOf(kinds()[15].framed).size(), 52u) << "parameter value";
    EXPECT_EQ(bytesOf(kinds()[16].framed).size(), 35u) << "property instance";
}

TEST(MemberKindsStreamTest, EveryCutBodyFailsAndKeepsNothing) {
    OV4::registerTypedObjectCreators();
    for (auto const& kind : kinds()) {
        auto bytes = bytesOf(kind.framed);
        // Covers each prefix from the empty stream up to one byte short of the whole, so cuts
        // inside a length, inside a text and between two fields are all met. None may pass as a
        // shorter but valid member.
        for (size_t length = 0; length < bytes.size(); ++length) {
            VersionedStream in(9);
            // For length 0 the stream is left untouched instead of being given a write of no
            // bytes.
            if (length) in.write(bytes.data(), static_cast<unsigned int>(length));
            EXPECT_THROW(delete StructureMember::deserializeMember(in), OV4::KivStreamReadException)
                << kind.what << " cut at " << length;
        }
    }
}

TEST(MemberKindsStreamTest, LayoutTypesAreNamedAndUnknownOnesSaySo) {
    struct Case {
        unsigned int type;
        char const* name;
    };
    // 0 and 1 are the named types. The values 2 and FFFFFFFF check the next one up and the
    // largest, so the name lookup must not use the type as an unchecked index.
    const Case cases[] = {{0, "Single Path"}, {1, "Auto"}, {2, "Unknown"}, {0xFFFFFFFF, "Unknown"}};
    for (auto const& c : cases)
        EXPECT_EQ(OV4::LayoutDefinition::getTypeName(static_cast<OV4::LayoutType>(c.type)), c.name) << c.type;
    // A layout type outside the known ones is kept as read.
    VersionedStream in(9);
    fill(in, "0000000A" + kPlainMemberCommon + "00000007");
    std::unique_ptr<StructureMember> read(StructureMember::deserializeMember(in));
    // The cast holds because the type code 0000000A makes the reader create a layout. An unknown
    // type is no read error, so writing the member again would not lose it.
    EXPECT_EQ(static_cast<OV4::LayoutDefinition&>(*read).getLayoutType(), 7u);
}

// --- The reader's rules on nested containers ---

/// `depth` levels of the kind below an outermost one; the innermost holds one enum member.
StructureMember* nested(Kind const& kind, unsigned int depth) {
    // The returned outermost member owns the chain. The last member sits depth + 1 levels below
    // it, which the callers must allow for when they aim at the nesting bound.
    StructureMember* outer = kind.make();
    StructureMember* inner = outer;
    for (unsigned int i = 0; i < depth; ++i) {
        StructureMember* child = kind.make();
        inner->addMember(child);
        inner = child;
    }
    // The innermost member is of another kind, so a container must read a child by its own type
    // code and cannot assume one like itself.
    inner->addMember(new OV4::EnumDefinition("x", false));
    return outer;
}

TEST(MemberKindsStreamTest, ContainersNestAHundredLevelsBelowTheOutermostAndNoMore) {
    OV4::registerTypedObjectCreators();
    for (auto const& kind : containers()) {
        // Ninety-nine levels of the kind and the enum inside them: a hundred below the outermost.
        std::unique_ptr<StructureMember> deepest(nested(kind, 99));
        VersionedStream fits(9);
        StructureMember::serializeMember(fits, *deepest);
        std::unique_ptr<StructureMember> read(StructureMember::deserializeMember(fits));
        // Both sides are written out and compared as bytes, which covers all hundred levels at
        // once.
        EXPECT_EQ(framed(*read), framed(*deepest)) << kind.what;

        // One level more puts the enum at 101 below the outermost. It is the leaf that breaks the
        // bound here, so leaves count as levels just as containers do.
        std::unique_ptr<StructureMember> tooDeep(nested(kind, 100));
        VersionedStream over(9);
        StructureMember::serializeMember(over, *tooDeep);
        EXPECT_THROW(delete StructureMember::deserializeMember(over), OV4::KivStreamReadException)
            << kind.what;
    }
}

TEST(MemberKindsStreamTest, ContainersTrustNoCountAndFreeWhatTheyReadBeforeAFailure) {
    OV4::registerTypedObjectCreators();
    for (auto const& kind : containers()) {
        // Four billion children announced, none there: the stream runs out, nothing is reserved.
        VersionedStream in(9);
        // Three empty fields (properties, condition, debug info) and then a child count of
        // FFFFFFFF. The reader has to find the stream empty at the first child, and reserving room
        // by the count would ask for billions of entries.
        fill(in, kind.framed + "00000000 00000000 00000000 FFFFFFFF");
        EXPECT_THROW(delete StructureMember::deserializeMember(in), OV4::KivStreamReadException) << kind.what;

        // Children read, then the container's own body is cut: the sanitizer sees any leak.
        std::unique_ptr<StructureMember> tree(nested(kind, 3));
        auto bytes = framed(*tree);
        VersionedStream cut(9);
        // For kinds with a body, the last two bytes belong to the outermost member, so its
        // children are complete by then. A condition has no body, so there the cut falls into the
        // enum at the bottom while the conditions above are half read.
        cut.write(bytes.data(), static_cast<unsigned int>(bytes.size() - 2));
        EXPECT_THROW(delete StructureMember::deserializeMember(cut), OV4::KivStreamReadException)
            << kind.what;
    }
}

TEST(MemberKindsStreamTest, ContainersReadNoMoreMembersThanTheBudget) {
    OV4::registerTypedObjectCreators();
    // The limit is global, so the old value is kept for the last line of the test.
    unsigned long long limit = OV4::StructureBudget::getLimit();
    OV4::StructureBudget::setLimit(1000);
    for (auto const& kind : containers()) {
        std::unique_ptr<StructureMember> wide(kind.make());
        // A thousand small members side by side keep the nesting at one level, so the budget must
        // stop the read and not the nesting bound.
        for (int i = 0; i < 1000; ++i) wide->addMember(new OV4::EnumDefinition("x", false));
        VersionedStream out(9);
        StructureMember::serializeMember(out, *wide);
        try {
            delete StructureMember::deserializeMember(out);
            ADD_FAILURE() << kind.what << " was read";
        } catch (OV4::KivStreamReadException const& e) {
            // Both failures are of the same type, so the text is compared to make sure that it was
            // the budget.
            EXPECT_STREQ(e.what(), "Stream read error\nRead limit exceeded") << kind.what;
        }
    }
    // The checks in the loop are non-fatal, so this line is reached even when one fails. An ASSERT
    // there would return early and leave the low limit to later tests.
    OV4::StructureBudget::setLimit(limit);
}

}  // namespace
