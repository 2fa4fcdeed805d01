// The tunings table: its columns, the texts each row reads from the data-file manager's groups (type,
// brand and series, state, action, and a group a listing has dropped), redrawing after the page
// changes an action, and the header.
#include <memory>
#include <string>
#include <vector>

#include "datafiles/FTPFileManager.h"
#include "tests/wizard/WizardTestSupport.h"
#include "wizard/TuningsTable.h"

namespace {

using wizardtest::rowShown;
using Group = FTPFileManager::ItemGroup;
using Strings = std::vector<std::string>;

// Fills the data-file manager with groups, puts a tunings table on the stage and compares the
// texts it draws. A row holds just a group's name; its texts are looked up in the manager when
// update() draws it, so a test stores groups with group(), makes the table with add(), gives it
// names with addItem() and then calls update(). The manager is a singleton shared with other
// tests, while the item records its groups point to belong to the fixture.
class TuningsTableTest : public wizardtest::WizardStageTest {
protected:
    void TearDown() override {
        WizardStageTest::TearDown();
        // The manager outlives the test. Groups left in it would reach the next test and would
        // still point at records of `items`, which go away with this fixture.
        manager().itemGroups.clear();
    }
    static FTPFileManager& manager() { return *FTPFileManager::getInstance(); }

    /// A group of the manager, with one item of each given type.
    Group& group(std::string const& name, std::string brand, std::string series, int state, int resolution,
                 std::vector<FTPFileManager::ItemType> const& types) {
        auto made = std::make_unique<Group>();
        made->brand = std::move(brand);
        made->series = std::move(series);
        // Plain ints are cast in so that a case can hold a value the table has no text for, such
        // as state 4 or resolution 3.
        made->state = static_cast<Group::State>(state);
        made->resolution = static_cast<Group::Resolution>(resolution);
        for (FTPFileManager::ItemType type : types) {
            // The group keeps a raw pointer to the record. Holding each record through its own
            // unique_ptr keeps that pointer good when the vector grows and moves its elements.
            items.push_back(std::make_unique<FTPFileManager::ItemInfo>());
            items.back()->type = type;
            made->items.push_back(items.back().get());
        }
        // Taken before the move: the group itself stays where it is on the heap when its
        // unique_ptr moves, so the reference holds until the name is erased or stored again.
        Group& stored = *made;
        manager().itemGroups[name] = std::move(made);
        return stored;
    }
    TuningsTable* add(fw::CCSize size) {
        TuningsTable* tunings = TuningsTable::create(size);
        EXPECT_NE(tunings, nullptr);
        scene->addChild(tunings);
        return tunings;
    }

    std::vector<std::unique_ptr<FTPFileManager::ItemInfo>> items;  // the manager's item records
};

constexpr auto AMP = FTPFileManager::AMPLIFIER_DATA;
constexpr auto SPK = FTPFileManager::SPEAKER_TUNING;

TEST_F(TuningsTableTest, ColumnsTakeFixedSharesOfTheWholeWidth) {
    TuningsTable* tunings = add(fw::CCSize(617.9f, 300.f));
    // The fraction of the width is dropped first: 617.9 counts as 617, and the columns take 15,
    // 35, 25 and 25 percent of it. Positions add up the whole parts of the widths: 92, then 92 +
    // 215 = 307, then 307 + 154 = 461, which with the last 154 gives the table's 615.
    const float widths[] = {92.55f, 215.95f, 154.25f, 154.25f};
    const float positions[] = {0.f, 92.f, 307.f, 461.f};
    for (unsigned long i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(tunings->columns.getColumnWidth(i), widths[i]) << i;
        EXPECT_FLOAT_EQ(tunings->columns.getColumnPosition(i), positions[i]) << i;
    }
    EXPECT_FLOAT_EQ(tunings->table->getWidth(), 615.f);
    // Whole rows: 300 less one 35 for a header leaves 265, room for seven rows and not for eight.
    EXPECT_FLOAT_EQ(tunings->table->getViewHeight(), 7 * 35.f);
}

TEST_F(TuningsTableTest, EachRowReadsItsGroupFromTheManager) {
    group("Acme.Line", "Acme", "Line", 1, 2, {AMP, AMP});
    // One speaker item among amplifiers is enough for "SPK", wherever it stands. Without one the
    // type reads "AMP", even for the group below that has no items.
    group("Bolt.X", "Bolt", "X", 2, 1, {AMP, SPK, AMP});
    // Brand and series are joined by a space, so two empty texts still show " ".
    group(".", "", "", 3, 2, {});
    group("Zero.Z", "Zero", "Z", 0, 0, {SPK});
    group("Four.F", "Four", "F", 4, 1, {SPK});
    group("Bad.B", "Bad", "B", 1, 3, {SPK});
    // An unknown state takes the action text with it, while an unknown resolution leaves the state
    // readable. A name without a group shows "?" in all four columns.
    const struct {
        const char* name;
        Strings shown;
    } cases[] = {
        {"Acme.Line", {"AMP", "Acme Line", "Has Update", "Will Update"}},
        {"Bolt.X", {"SPK", "Bolt X", "Loaded", "Will Remove"}},
        {".", {"AMP", " ", "Not Loaded", "Will Load"}},
        {"Zero.Z", {"SPK", "Zero Z", "?", "?"}},
        {"Four.F", {"SPK", "Four F", "?", "?"}},
        {"Bad.B", {"SPK", "Bad B", "Has Update", "?"}},
        {"Gone.Gone", {"?", "?", "?", "?"}},
    };
    TuningsTable* tunings = add(fw::CCSize(800.f, 400.f));
    for (const auto& c : cases) tunings->addItem(c.name);
    tunings->update(0.f);
    for (unsigned int i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(rowShown(tunings->table, i, 4), cases[i].shown) << cases[i].name;
    // Indexing the map with operator[] would store a null group under the name, for later readers
    // to trip over.
    EXPECT_EQ(manager().itemGroups.count("Gone.Gone"), 0u) << "a missing group is not added to the manager";

    // Redrawn after the manager dropped a group, the row shows "?" instead of reading a null group.
    manager().itemGroups.erase("Acme.Line");
    tunings->makeDirty();
    tunings->update(0.f);
    EXPECT_EQ(rowShown(tunings->table, 0, 4), (Strings{"?", "?", "?", "?"}));
    EXPECT_EQ(manager().itemGroups.count("Acme.Line"), 0u);
}

TEST_F(TuningsTableTest, TheActionTextFollowsStateAndResolution) {
    const struct {
        int state;
        // Indexed by resolution 0 to 2. Removing says something for states 1 and 2, where a file
        // is loaded; loading reads "Will Update" in state 1, "Will Load" in state 3 and "No
        // Change" in state 2.
        const char* actions[3];
    } table[] = {
        {1, {"No Change", "Will Remove", "Will Update"}},
        {2, {"No Change", "Will Remove", "No Change"}},
        {3, {"No Change", "No Change", "Will Load"}},
        {0, {"?", "?", "?"}},
        {4, {"?", "?", "?"}},
    };
    for (const auto& row : table)
        for (int resolution = 0; resolution < 3; ++resolution)
            EXPECT_EQ(TuningsTable::_resolutionDesc(row.state, resolution), row.actions[resolution])
                << row.state << "/" << resolution;
    // A known state does not make up for a resolution outside 0 to 2, and both ends of that range
    // count.
    EXPECT_EQ(TuningsTable::_resolutionDesc(1, 3), "?");
    EXPECT_EQ(TuningsTable::_resolutionDesc(3, -1), "?");
}

TEST_F(TuningsTableTest, MakeDirtyRedrawsEveryRowAndKeepsTheSelection) {
    // The reference lets the test change the group in place later on, without going through the
    // table.
    Group& acme = group("Acme.Line", "Acme", "Line", 1, 2, {SPK});
    group("Bolt.X", "Bolt", "X", 3, 0, {AMP});
    TuningsTable* tunings = add(fw::CCSize(800.f, 400.f));
    tunings->addItem("Acme.Line");
    tunings->addItem("Bolt.X");
    tunings->update(0.f);
    ASSERT_TRUE(tunings->source.selectDataElementByIndex(0));
    tunings->update(0.f);
    EXPECT_EQ(rowShown(tunings->table, 0, 4)[3], "Will Update");

    acme.resolution = Group::NO_CHANGE;
    manager().itemGroups["Bolt.X"]->resolution = Group::LOAD;
    tunings->makeDirty();
    // The redraw travels through the rows' own dirty flags and leaves the flag of the whole list
    // alone, which keeps the selection below.
    EXPECT_FALSE(tunings->source.dirty) << "rows change, not the list";
    tunings->update(0.f);
    EXPECT_EQ(rowShown(tunings->table, 0, 4), (Strings{"SPK", "Acme Line", "Has Update", "No Change"}));
    EXPECT_EQ(rowShown(tunings->table, 1, 4), (Strings{"AMP", "Bolt X", "Not Loaded", "Will Load"}));
    EXPECT_EQ(tunings->source.selectedIndex, 0u);
    EXPECT_EQ(tunings->source.getAtSelected<TuningsDefinitionBase>().name, "Acme.Line");
    // The draw clears the flags that makeDirty() set.
    for (DefinitionBase* row : tunings->source.rows) EXPECT_FALSE(row->dirty);
}

TEST_F(TuningsTableTest, TheHeaderComesWithTheFirstRowAndStays) {
    TuningsTable* tunings = add(fw::CCSize(800.f, 400.f));
    tunings->update(0.f);
    EXPECT_EQ(tunings->table->getHeader(), nullptr);
    // The name needs no group behind it: adding a row is what builds the header, and an update()
    // of an empty table does not.
    tunings->addItem("Gone.Gone");
    fw::CCLayer* header = tunings->table->getHeader();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(wizardtest::labelsOf(header, 4), (Strings{"Type", "Brand / Series", "State", "Action"}));
    EXPECT_FLOAT_EQ(header->getContentSize().height, 35.f);
    // Clearing takes the rows but leaves the header, and the next first row must find that same
    // header instead of building a second one.
    tunings->clearItems();
    tunings->addItem("Gone.Gone");
    EXPECT_EQ(tunings->table->getHeader(), header);
    EXPECT_EQ(tunings->source.rows.size(), 1u);
}

}  // namespace
