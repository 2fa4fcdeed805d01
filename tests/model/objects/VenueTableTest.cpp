// The venue table: editing, what its node is told, validation, the stream form with its limits and
// the diagnostic print.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/OV4Exception.h"
#include "core/streams/KivMemoryStream.h"
#include "model/objects/VenueTable.h"
#include "model/objects/VenueTableListener.h"
#include "model/objects/errors/VenueTableContentException.h"
#include "tests/model/structure/StructureTestSupport.h"
#include "tests/support/ExceptionText.h"

using OV4::KivMemoryStream;
using OV4::LocalAction;
using OV4::VenueTable;
using structuretest::bytesOf;
using structuretest::hexOf;
using testsupport::messageOf;

namespace {

/// Stands in for the node: counts what it is told.
class CountingNode : public OV4::VenueTableListener {
public:
    void onVenueTableChange() override { ++changes; }
    // Public so that a test can set it back to zero just before the table goes out of scope and
    // then count only what the destructor sends.
    int changes = 0;
};

// Exceptions from serialize pass through, which lets the refusal tests run this inside messageOf.
std::string bytesWritten(VenueTable const& table) {
    KivMemoryStream out(64);
    table.serialize(out);
    return hexOf(out.getBytes());
}

/// A stream holding the fixture's bytes, ready to be read.
std::unique_ptr<KivMemoryStream> streamOf(std::string const& hex) {
    auto in = std::make_unique<KivMemoryStream>(64);
    auto bytes = bytesOf(hex);
    // An empty fixture has nothing to write, and data() of an empty container may be null, so
    // write is skipped then.
    if (!bytes.empty()) in->write(bytes.data(), static_cast<unsigned int>(bytes.size()));
    return in;
}

/// Each venue as "id: target/vd/code ..." in id order.
std::string contentsOf(VenueTable const& table) {
    // The target is shown as its name or its id, whichever the recall data type selects. The other
    // half is left out because the stream does not carry it, so a table and its copy can still
    // compare equal. An empty venue shows as "4:;".
    std::string text;
    for (auto const& venue : table.getVenueRecallMap()) {
        text += std::to_string(venue.first) + ":";
        for (LocalAction const& a : venue.second)
            text += " " +
                    (table.getRecallDataType() == OV4::KIV_STRING ? std::string(a.localRecallName)
                                                                  : std::to_string(a.localRecallId)) +
                    "/" + std::to_string(a.vdId) + "/" + std::to_string(a.action);
        text += ";";
    }
    return text;
}

TEST(VenueTableTest, ItsStreamFormCarriesTheTargetAsTheRecallDataTypeSays) {
    // The expected bytes are the venue count (2 bytes) and the recall data type (1), then per
    // venue its id (2) and action count (2), then per action the target, the VD id (1) and the
    // action code (1). Here the target is the 2-byte id 12, 000c.
    VenueTable byId;
    byId.addLocalAction(1, LocalAction(12, "Main", 2, LocalAction::PRESET));
    EXPECT_EQ(bytesWritten(byId),
              "0001"
              "03"
              "0001"
              "0001"
              "000c"
              "02"
              "04");

    // With names the type byte is 09 and the target becomes a 4-byte length and the characters,
    // "Main" being 4d61696e. The id 12 is not written.
    VenueTable byName(OV4::KIV_STRING);
    byName.addLocalAction(1, LocalAction(12, "Main", 2, LocalAction::PRESET));
    EXPECT_EQ(bytesWritten(byName),
              "0001"
              "09"
              "0001"
              "0001"
              "00000004"
              "4d61696e"
              "02"
              "04");

    // Round trips, a code past the known ones included: it is stored and written as it is.
    for (VenueTable* table : {&byId, &byName}) {
        table->addLocalAction(1, LocalAction(3, "Side", 0, 7));
        // These values sit at the top of their fields. Venue 40000 and target 65535 would turn
        // negative if read as signed 16-bit numbers, and the empty name is written as a length of
        // zero.
        table->addLocalAction(40000, LocalAction(65535, "", 255, LocalAction::SVS_ONLY));
        // The copy starts with the default recall data type, so for byName the equal types show
        // that deserialize takes the type from the stream.
        VenueTable copy;
        copy.deserialize(*streamOf(bytesWritten(*table)));
        EXPECT_EQ(copy.getRecallDataType(), table->getRecallDataType());
        EXPECT_EQ(contentsOf(copy), contentsOf(*table));
        EXPECT_EQ(bytesWritten(copy), bytesWritten(*table));
    }
    EXPECT_EQ(contentsOf(byName), "1: Main/2/4 Side/0/7;40000: /255/0;");
}

TEST(VenueTableTest, ReadingReplacesTheTableAndARepeatedVenueKeepsItsLaterList) {
    VenueTable table;
    // Venue 9 is not in the stream, so it would show up in the text if reading merged instead of
    // replacing.
    table.addLocalAction(9, LocalAction());
    // The stream announces two venues and both have id 1. The first brings 5/1/2 and 7/6/3, the
    // second only 8/2/3, and the second list replaces the first rather than being appended.
    table.deserialize(*streamOf("0002 03  0001 0002 0005 01 02  0007 06 03   0001 0001 0008 02 03"));
    EXPECT_EQ(contentsOf(table), "1: 8/2/3;");

    // A table of an unknown recall data type with one empty venue reads, writes and reads back.
    table.deserialize(*streamOf("0001 05 0004 0000"));
    EXPECT_EQ(table.getRecallDataType(), 5);
    EXPECT_EQ(contentsOf(table), "4:;");
    EXPECT_EQ(bytesWritten(table), "00010500040000");
    EXPECT_TRUE(table.validate());
    // A venue that was read empty yields an empty list, not the null pointer that an absent venue
    // gives.
    EXPECT_EQ(table.getLocalActions(4)->size(), 0u);
    EXPECT_FALSE(table.deleteLocalAction(4, LocalAction()));
}

TEST(VenueTableTest, AFailedReadKeepsTheVenuesReadBeforeIt) {
    struct Case {
        char const* name;
        char const* bytes;
        char const* message;
        char const* kept;
    };
    // In the first row venue 2's target needs two bytes from offset 15, but the stream is 16 bytes
    // long, so venue 2 is not kept. In the second row venue 1 has no targets and is kept; the
    // error comes only when venue 2 needs a target of type 4.
    Case const cases[] = {
        {"stream ends in the second venue", "0002 03 0001 0001 0005 01 02 0002 0001 00",
         "Stream read error at offset 16", "1: 5/1/2;"},
        {"targets of an unknown type", "0002 04 0001 0000 0002 0001 0005 01 02", "Invalid Venue Table",
         "1:;"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        VenueTable table;
        // Declared after the table, so it is destroyed first. That requires the table not to call
        // its node while being destroyed.
        CountingNode node;
        table.setParentNode(&node);
        auto in = streamOf(c.bytes);
        EXPECT_EQ(messageOf([&] { table.deserialize(*in); }), c.message);
        EXPECT_EQ(contentsOf(table), c.kept);
        // The second notice arrives even though the read throws, so the node also learns of a
        // partly filled table.
        EXPECT_EQ(node.changes, 2);  // the emptying, then what was read
    }
}

TEST(VenueTableTest, EditsKeepOneCopyOfAnActionAndDropEmptiedVenues) {
    VenueTable table;
    LocalAction scene(12, "", 2, LocalAction::SCENE);
    EXPECT_TRUE(table.addLocalAction(1, scene));
    // Adding an equal action again also returns true; the result does not tell whether the list
    // grew.
    EXPECT_TRUE(table.addLocalAction(1, scene));
    EXPECT_TRUE(table.addLocalAction(1, LocalAction(12, "", 3, LocalAction::SCENE)));
    EXPECT_EQ(contentsOf(table), "1: 12/2/2 12/3/2;");
    EXPECT_EQ(table.getLocalActions(-1), nullptr);

    // A match needs the action code too: SNAPSHOT with the same target and VD id does not remove
    // the SCENE entry.
    EXPECT_FALSE(table.deleteLocalAction(1, LocalAction(12, "", 2, LocalAction::SNAPSHOT)));
    EXPECT_TRUE(table.deleteLocalAction(1, scene));
    EXPECT_TRUE(table.deleteLocalAction(1, LocalAction(12, "", 3, LocalAction::SCENE)));
    EXPECT_TRUE(table.getVenueRecallMap().empty());

    // Venue ids are 16 bits: -1 is venue 65535.
    table.addLocalAction(65535, scene);
    ASSERT_NE(table.getLocalActions(-1), nullptr);
    EXPECT_EQ(table.getLocalActions(-1)->front(), scene);
}

TEST(VenueTableTest, TheNodeHearsOfEveryChangeButNotOfTheTablesEnd) {
    // Lives outside the block so that its count can still be checked after the table is gone.
    CountingNode node;
    {
        VenueTable table;
        table.setParentNode(&node);
        table.addLocalAction(1, LocalAction());
        // A repeated add leaves the list as it was but still notifies, whereas the two failed
        // deletes below do not.
        table.addLocalAction(1, LocalAction());
        EXPECT_EQ(node.changes, 2);
        EXPECT_FALSE(table.deleteLocalAction(2, LocalAction()));
        EXPECT_FALSE(table.deleteLocalAction(1, LocalAction(1, "", 0, 0)));
        EXPECT_EQ(node.changes, 2);
        table.deleteLocalAction(1, LocalAction());
        EXPECT_EQ(node.changes, 3);
        // Reading sends two notices even for a stream without venues, which takes the count from 3
        // to 5.
        table.deserialize(*streamOf("0000 03"));
        EXPECT_EQ(node.changes, 5);
        table.addLocalAction(1, LocalAction());
        table.removeAll();
        EXPECT_EQ(node.changes, 7);
        // Leaves an action in the table, so that its destruction has something to discard when
        // silence is checked.
        table.addLocalAction(1, LocalAction());
        node.changes = 0;
    }
    EXPECT_EQ(node.changes, 0);
}

TEST(VenueTableTest, ValidationRefusesUnknownCodesAndUnknownRecallTypes) {
    VenueTable table;
    table.addLocalAction(1, LocalAction(1, "", 0, LocalAction::DO_NOTHING));
    EXPECT_TRUE(table.validate());
    // Code 7 is one past DO_NOTHING, the highest known code. validate answers false for it but
    // throws for a recall data type it cannot handle.
    table.addLocalAction(2, LocalAction(1, "", 0, 7));
    EXPECT_FALSE(table.validate());

    // A table of longs is accepted while it has no targets, and it can be written as a zero count
    // and type 04. Adding an action succeeds too; only validate and serialize then refuse it.
    VenueTable ofLongs(OV4::KIV_LONG);
    EXPECT_TRUE(ofLongs.validate());
    EXPECT_EQ(bytesWritten(ofLongs), "000004");
    ofLongs.addLocalAction(1, LocalAction());
    EXPECT_EQ(messageOf([&] { ofLongs.validate(); }), "Invalid Venue Table");
    EXPECT_EQ(messageOf<OV4::VenueTableContentException>([&] { bytesWritten(ofLongs); }),
              "Invalid Venue Table");
}

TEST(VenueTableTest, ATableItsStreamFormCannotCarryIsRefusedBeforeAByteIsWritten) {
    VenueTable codes;
    // Code 255 is the largest that fits the single byte. Writing checks the size of a code, not
    // whether it is a known one.
    codes.addLocalAction(1, LocalAction(1, "", 0, 255));
    EXPECT_EQ(bytesWritten(codes),
              "000103000100010001"
              "00"
              "ff");
    // Venue 1 can still be written, so the zero size expected below proves that the check covers
    // the whole table before output starts.
    codes.addLocalAction(2, LocalAction(1, "", 0, 256));

    VenueTable actions;
    actions.addLocalAction(1, LocalAction());
    // Working on the list itself bypasses the one-copy rule of addLocalAction. The default action
    // pushed last equals the first entry and would otherwise not lengthen the list.
    VenueTable::Actions* list = actions.getLocalActions(1);
    // One action is already there and the loop adds 65534, giving 65535, the largest count that
    // two bytes hold.
    for (unsigned int i = 1; i < 65535; ++i)
        list->push_back(LocalAction(static_cast<unsigned short>(i), "", 0, 0));
    KivMemoryStream fits(0);
    actions.serialize(fits);
    EXPECT_EQ(fits.getSize(), 2u + 1u + 4u + 65535u * 4u);
    list->push_back(LocalAction());

    VenueTable venues;
    // Venue ids 0 to 65535 are valid one by one, but together they are 65536 venues, one too many
    // for the 2-byte count. The counter is wider than an id because a 16-bit one would wrap and
    // never end the loop.
    for (unsigned int id = 0; id < 65536; ++id)
        venues.addLocalAction(static_cast<unsigned short>(id), LocalAction());

    for (VenueTable const* table : {&codes, &actions, &venues}) {
        KivMemoryStream out(0);
        EXPECT_EQ(messageOf<OV4::KivStreamWriteException>([&] { table->serialize(out); }),
                  "Stream write error");
        EXPECT_EQ(out.getSize(), 0u);
    }
}

TEST(VenueTableTest, ThePrintListsEachVenuesActionsBetweenRules) {
    std::string const rule(55, '-');
    VenueTable byId;
    byId.addLocalAction(3, LocalAction(12, "", 2, LocalAction::SUBSCRIPTIONS_ONLY));
    // An unknown code does not stop the print; it appears as "Unknown !!".
    byId.addLocalAction(3, LocalAction(13, "", 1, 7));
    VenueTable byName(OV4::KIV_STRING);
    byName.addLocalAction(1, LocalAction(0, "Main", 0, LocalAction::VENUE));

    testing::internal::CaptureStdout();
    byId.vPrintVenueTable();
    byName.vPrintVenueTable();
    VenueTable().vPrintVenueTable();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              rule +
                  "\nNumber of Venue Ids = 1\nVenue Recall Id 3\n"
                  "\tLocal Recall Id = 12\n\tVD Id = 2\n\tLocal Action = Subscriptions Only\n"
                  "\tLocal Recall Id = 13\n\tVD Id = 1\n\tLocal Action = Unknown !!\n" +
                  rule + "\n" + rule +
                  "\nNumber of Venue Ids = 1\nVenue Recall Id 1\n"
                  "\tLocal Recall String = 'Main'\n\tVD Id = 0\n\tLocal Action = Venue\n" +
                  rule + "\n" + rule + "\nNumber of Venue Ids = 0\n" + rule + "\n");

    // The position in this array is the action code. Since the same numbers go into the stream,
    // reordering the codes would change the meaning of stored tables.
    char const* const names[] = {"SVs Only", "Subscriptions Only", "Scene", "Snapshot", "Preset",
                                 "Venue",    "Do Nothing"};
    for (unsigned int code = 0; code < 7; ++code) EXPECT_STREQ(LocalAction::actionName(code), names[code]);
}

}  // namespace
