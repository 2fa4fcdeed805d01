// The list table: columns, the data source's selection and row replacement, the view's cells and
// colours, the per-frame update, scrolling to the selection and the scroll bar.
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "controls/table/CellBase.h"
#include "controls/table/Columns.h"
#include "controls/table/DeviceDefinition.h"
#include "controls/table/Line.h"
#include "controls/table/RZ4Table.h"
#include "controls/table/Rect.h"
#include "controls/table/TableDataSource.h"
#include "core/OV4Exception.h"
#include "framework/model/runtime/CCEGLView.h"
#include "tests/controls/WidgetTestSupport.h"

using namespace fw;
using namespace fw::extension;

namespace {

// --- A row type and a cell type that report what the table does with them ---

class NamedRow : public DefinitionBase {
public:
    // Counts the object in live, so a test can compare the number of rows alive with the number it
    // expects after a list is replaced or freed.
    explicit NamedRow(std::string name, std::string extra = "")
        : name(std::move(name)), extra(std::move(extra)) {
        ++live;
    }
    // Copies must be counted too, because the destructor lowers live for them as well. With the
    // implicit copy constructor one copy would leave the count at -1.
    NamedRow(NamedRow const& other) : DefinitionBase(other), name(other.name), extra(other.extra) { ++live; }
    // Assignment creates no object, so the default is right and live stays as it is.
    NamedRow& operator=(NamedRow const&) = default;
    ~NamedRow() override { --live; }
    // Compares the name alone. Two rows that differ only in extra count as equal, which the tests
    // use to see whether an update replaced a row or kept it.
    bool operator==(NamedRow const& other) const { return name == other.name; }

    std::string name;
    std::string extra;
    static int live;
};
int NamedRow::live = 0;

// The key is the same field that operator== compares. The reference points into the row and is
// valid only while that row lives.
std::string const& rowKey(NamedRow const& row) {
    return row.name;
}

// Shares only the base class with NamedRow, so a dynamic_cast to NamedRow fails and throws
// std::bad_cast.
class OtherRow : public DefinitionBase {};

// The arguments of one fill. The row is stored by name and not by pointer, so a record stays
// readable after the row has been deleted.
struct CellCall {
    std::string kind;  // "populate" or "repopulate"
    std::string row;
    CCSize size;
    ccColor3B cell, text, highlight;
    float margin;
};

// Stands in for a real cell type as the template argument of RZ4Table. Its static functions hide
// those of CellBase, record their arguments and then forward, so the usual frame is still built.
class ProbeCell : public CellBase {
public:
    // The new cell is handed to the autorelease pool, so whoever wants to keep it must retain it
    // or add it to a parent.
    static ProbeCell* create() {
        auto* cell = new ProbeCell();
        cell->autorelease();
        return cell;
    }
    static void populate(CCNode& cell, DefinitionBase const& row, CCSize size, ccColor3B cellColour,
                         ccColor3B textColour, ccColor3B highlightColour, Columns const& columns,
                         float margin) {
        // The cast to a reference throws std::bad_cast for a row of another type, before anything
        // is recorded.
        calls.push_back({"populate", dynamic_cast<NamedRow const&>(row).name, size, cellColour, textColour,
                         highlightColour, margin});
        CellBase::populate(cell, row, size, cellColour, textColour, highlightColour, columns, 0.f);
    }
    static void repopulate(CCNode& cell, DefinitionBase const& row, CCSize size, ccColor3B cellColour,
                           ccColor3B textColour, ccColor3B highlightColour, Columns const& columns,
                           float margin) {
        calls.push_back({"repopulate", dynamic_cast<NamedRow const&>(row).name, size, cellColour, textColour,
                         highlightColour, margin});
        CellBase::repopulate(cell, row, size, cellColour, textColour, highlightColour, columns, margin);
    }
    // Static, because populate and repopulate have no object to store into. It outlives a single
    // test, so RZ4TableTest::SetUp has to clear it.
    static std::vector<CellCall> calls;
};
std::vector<CellCall> ProbeCell::calls;

using Table = RZ4Table<ProbeCell, NamedRow>;

// The two greys are what the table is expected to use on its own: kDarkGrey for even row indexes,
// kGrey for odd ones. The other colours are set by the tests.
const ccColor3B kGrey = ccc3(90, 90, 90);
const ccColor3B kDarkGrey = ccc3(63, 63, 63);
const ccColor3B kRed = ccc3(166, 13, 13);
const ccColor3B kBlue = ccc3(0, 0, 200);
const ccColor3B kYellow = ccc3(250, 250, 0);

// Returns owning raw pointers. They are meant to go into a TableDataSource or to updateDataSource,
// which then deletes them.
std::vector<DefinitionBase*> namedRows(std::vector<std::string> const& names) {
    std::vector<DefinitionBase*> rows;
    for (const auto& n : names) rows.push_back(new NamedRow(n));
    return rows;
}

std::vector<std::string> names(TableDataSource const& source) {
    std::vector<std::string> out;
    for (unsigned int i = 0; i < source.rows.size(); ++i) out.push_back(source.getAtIndex<NamedRow>(i).name);
    return out;
}

// A snapshot with one flag per row, so a single comparison shows both the rows that were marked
// and those that were not.
std::vector<bool> dirtyFlags(TableDataSource const& source) {
    std::vector<bool> out;
    for (DefinitionBase* row : source.rows) out.push_back(row->dirty);
    return out;
}

// Turns the expected exception into its text. Only OV4Exception is caught; another type such as
// std::bad_cast passes through and fails the test. A call that throws nothing yields a text that
// matches none of the expected messages.
std::string thrownText(std::function<void()> const& f) {
    try {
        f();
    } catch (OV4::OV4Exception const& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// --- Columns ---

TEST(ColumnsTest, PositionsAndWidthTruncateEachPartialSum) {
    // The running sum is cut to a whole number after every column and the cut value is carried on.
    // For the second case: 92.55 gives 92, 92 + 215.95 gives 307, 307 + 154.25 gives 461 and 461 +
    // 154.25 gives 615, while the plain sum would be 617.
    const struct {
        std::vector<float> widths;
        std::vector<float> positions;
        float width;
    } cases[] = {
        {{10.5f, 10.5f, 20.f}, {0.f, 10.f, 20.f}, 40.f},
        {{92.55f, 215.95f, 154.25f, 154.25f}, {0.f, 92.f, 307.f, 461.f}, 615.f},
        {{100.f, 200.f}, {0.f, 100.f}, 300.f},
        {{}, {}, 0.f},
    };
    for (const auto& c : cases) {
        Columns columns(c.widths);
        SCOPED_TRACE(::testing::PrintToString(c.widths));
        for (size_t i = 0; i < c.positions.size(); ++i) {
            EXPECT_FLOAT_EQ(columns.getColumnPosition(i), c.positions[i]) << "column " << i;
            // Only positions and the total are cut; each width comes back as it was given.
            EXPECT_FLOAT_EQ(columns.getColumnWidth(i), c.widths[i]);
        }
        EXPECT_FLOAT_EQ(columns.getTotalWidth(), c.width);
        // The number of columns is the first index that is refused. For the empty list that is
        // already index 0.
        EXPECT_EQ(thrownText([&] { columns.getColumnWidth(c.widths.size()); }),
                  "Invalid index supplied to RZ4Table");
        EXPECT_EQ(thrownText([&] { columns.getColumnPosition(c.widths.size()); }),
                  "Invalid index supplied to RZ4Table");
    }
}

// --- The data source ---

class TableDataSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        source = std::make_unique<TableDataSource>();
        source->rows = namedRows({"A", "B", "C", "D"});
        // A new data source starts with dirty set. Clearing it here lets a test see whether
        // updateDataSource sets it again.
        source->dirty = false;
    }
    void TearDown() override {
        // The data source deletes its rows when it is destroyed, so it has to go before the count
        // is checked.
        source.reset();
        EXPECT_EQ(NamedRow::live, 0) << "every row was deleted exactly once";
    }
    // Resets the row flags only. The selection, the highlight and the dirty flag of the source
    // itself stay.
    void clean() {
        for (DefinitionBase* row : source->rows) row->dirty = false;
    }
    std::unique_ptr<TableDataSource> source;
};

TEST_F(TableDataSourceTest, StartsWithAReloadPendingAndNothingSelected) {
    TableDataSource fresh;
    EXPECT_TRUE(fresh.dirty);
    EXPECT_EQ(fresh.selectedIndex, TableDataSource::NO_INDEX);
    EXPECT_EQ(fresh.highlightedIndex, TableDataSource::NO_INDEX);
    // The view argument may be null here, as the count comes from the rows alone.
    EXPECT_EQ(fresh.numberOfCellsInTableView(nullptr), 0u);
    EXPECT_EQ(source->numberOfCellsInTableView(nullptr), 4u);
}

// The steps run on one data source, so each starts from the selection the previous one left. Going
// from row 1 to row 3 marks both, since one loses and the other gains the flag. A refused index
// changes nothing, and NO_INDEX is refused as well: only deselect() clears the selection.
TEST_F(TableDataSourceTest, SelectingMarksOnlyTheRowsWhoseFlagChanged) {
    const struct {
        unsigned int index;
        bool changed;
        unsigned int selectedAfter;
        std::vector<bool> dirty;
    } steps[] = {
        {1, true, 1, {false, true, false, false}},
        {1, false, 1, {false, false, false, false}},  // already selected
        {3, true, 3, {false, true, false, true}},
        {TableDataSource::NO_INDEX, false, 3, {false, false, false, false}},
        {4, false, 3, {false, false, false, false}},  // one past the end
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.index);
        // Without this the marks of earlier steps would add up and hide which rows this step
        // touched.
        clean();
        EXPECT_EQ(source->selectDataElementByIndex(s.index), s.changed);
        EXPECT_EQ(source->selectedIndex, s.selectedAfter);
        EXPECT_EQ(dirtyFlags(*source), s.dirty);
    }
    EXPECT_TRUE(source->getAtIndex<NamedRow>(3).selected);
    EXPECT_FALSE(source->getAtIndex<NamedRow>(1).selected);
    EXPECT_EQ(source->getSelectedIndex(), 3u);
    EXPECT_EQ(source->getAtSelected<NamedRow>().name, "D");

    clean();
    source->deselect();
    EXPECT_EQ(source->selectedIndex, TableDataSource::NO_INDEX);
    // Only row 3 lost its flag, so only row 3 has to be drawn again.
    EXPECT_EQ(dirtyFlags(*source), (std::vector<bool>{false, false, false, true}));
}

// The two states have separate indexes and separate row flags. Highlighting row 2 therefore leaves
// row 0 selected and unmarked, and repeating it or passing an index past the end returns false.
TEST_F(TableDataSourceTest, HighlightingIsIndependentOfTheSelection) {
    source->selectDataElementByIndex(0);
    clean();
    EXPECT_TRUE(source->highlightDataElementByIndex(2));
    EXPECT_FALSE(source->highlightDataElementByIndex(2));
    EXPECT_FALSE(source->highlightDataElementByIndex(9));
    EXPECT_EQ(source->highlightedIndex, 2u);
    EXPECT_EQ(source->selectedIndex, 0u);
    EXPECT_EQ(dirtyFlags(*source), (std::vector<bool>{false, false, true, false}));
    EXPECT_TRUE(source->getAtIndex<NamedRow>(2).highlighted);
    EXPECT_TRUE(source->getAtIndex<NamedRow>(0).selected);
}

TEST_F(TableDataSourceTest, SelectDataElementFindsTheFirstRowWithTheSameKey) {
    // The argument is only a pattern to search for: its extra differs from that of row "C", but
    // the key is the name.
    EXPECT_TRUE(source->selectDataElement(NamedRow("C", "whatever"), false));
    EXPECT_EQ(source->selectedIndex, 2u);
    // With true as second argument the row found is highlighted, and the selection stays on row 2.
    EXPECT_TRUE(source->selectDataElement(NamedRow("B"), true));
    EXPECT_EQ(source->highlightedIndex, 1u);
    EXPECT_EQ(source->selectedIndex, 2u);
    // A key that is not found returns false and leaves the old selection in place.
    EXPECT_FALSE(source->selectDataElement(NamedRow("Z"), false));
    EXPECT_EQ(source->selectedIndex, 2u);
}

TEST_F(TableDataSourceTest, AnEqualListKeepsTheRowsAndTheSelectionAndFreesTheGivenRows) {
    source->selectDataElementByIndex(2);
    // Remembers the address, since a replaced row would have an equal name and could not be told
    // apart by its contents.
    DefinitionBase* kept = source->rows[2];
    std::vector<DefinitionBase*> same = namedRows({"A", "B", "C", "D"});
    // Four rows in the source and four in the new list.
    EXPECT_EQ(NamedRow::live, 8);
    // The call takes the rows over even when it returns false: it deletes them and empties the
    // vector, so the caller must not use or delete them afterwards.
    EXPECT_FALSE(source->updateDataSource<NamedRow>(same));
    EXPECT_EQ(NamedRow::live, 4) << "the given rows were deleted";
    EXPECT_TRUE(same.empty());
    EXPECT_EQ(source->rows[2], kept);
    EXPECT_EQ(source->selectedIndex, 2u);
    EXPECT_FALSE(source->dirty);
}

TEST_F(TableDataSourceTest, AChangedListKeepsTheSelectionByKeyOrDropsIt) {
    // "C" is at index 2 before each update. In the first and third lists it is at 2 again, but as
    // a new object, so the selected and dirty flags have to be set on that object too.
    const struct {
        const char* what;
        std::vector<std::string> newNames;
        unsigned int selectedAfter;
    } cases[] = {
        {"selected row moved", {"X", "D", "C", "A"}, 2},
        {"selected row gone", {"A", "B"}, TableDataSource::NO_INDEX},
        {"longer list", {"A", "B", "C", "D", "E"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives each case a new source. Assigning it destroys the previous source with its rows,
        // so live counts only the rows of the current case.
        SetUp();
        source->selectDataElementByIndex(2);  // "C"
        source->highlightDataElementByIndex(1);
        std::vector<DefinitionBase*> fresh = namedRows(c.newNames);
        EXPECT_TRUE(source->updateDataSource<NamedRow>(fresh));
        EXPECT_EQ(NamedRow::live, static_cast<int>(c.newNames.size())) << "the old rows were deleted";
        EXPECT_EQ(names(*source), c.newNames);
        EXPECT_EQ(source->selectedIndex, c.selectedAfter);
        // NO_INDEX is no valid position in rows, so the flags can be checked only when the
        // selection survived.
        if (c.selectedAfter != TableDataSource::NO_INDEX) {
            EXPECT_TRUE(source->rows[c.selectedAfter]->selected);
            EXPECT_TRUE(source->rows[c.selectedAfter]->dirty);
        }
        EXPECT_EQ(source->highlightedIndex, 1u) << "the highlighted index is left as it was";
        EXPECT_TRUE(source->dirty);
    }
}

// Here equality covers more than the key. The first list has the same values in new objects and is
// treated as unchanged. In the second, one record has a new name and version and another place,
// yet it is recognised, so the selection moves with it from index 1 to 0.
TEST_F(TableDataSourceTest, UnitRecordsAreComparedWholeAndFoundAgainByAddress) {
    TableDataSource units;
    units.rows = {new DeviceDefinition(DeviceDefinition::DM_DISCOVERY, "Stage", "127.0.0.2", "00:11", "1.0"),
                  new DeviceDefinition(DeviceDefinition::DM_DISCOVERY, "Hall", "127.0.0.3", "00:12", "1.0")};
    units.selectDataElementByIndex(1);
    std::vector<DefinitionBase*> same = {
        new DeviceDefinition(DeviceDefinition::DM_DISCOVERY, "Stage", "127.0.0.2", "00:11", "1.0"),
        new DeviceDefinition(DeviceDefinition::DM_DISCOVERY, "Hall", "127.0.0.3", "00:12", "1.0")};
    EXPECT_FALSE(units.updateDataSource<DeviceDefinition>(same));
    std::vector<DefinitionBase*> renamed = {
        new DeviceDefinition(DeviceDefinition::DM_DISCOVERY, "Hall B", "127.0.0.3", "00:12", "1.1"),
        new DeviceDefinition(DeviceDefinition::DM_DISCOVERY, "Stage", "127.0.0.2", "00:11", "1.0")};
    EXPECT_TRUE(units.updateDataSource<DeviceDefinition>(renamed));
    EXPECT_EQ(units.selectedIndex, 0u);
    EXPECT_EQ(units.getAtSelected<DeviceDefinition>().name, "Hall B");
}

TEST_F(TableDataSourceTest, UpdatingOneElementCopiesItOnlyWhenItsKeyDiffers) {
    source->selectDataElementByIndex(1);
    clean();
    // The names are equal, so the differing extra is not taken over and the row is not marked.
    EXPECT_FALSE(source->updateDataSourceElement(1, NamedRow("B", "new extra")));
    EXPECT_EQ(source->getAtIndex<NamedRow>(1).extra, "") << "an unchanged name keeps every text";
    EXPECT_FALSE(source->rows[1]->dirty);

    // A different name copies the whole record into the existing row. The temporary was never
    // selected, but the row must stay selected, because selectedIndex still points at it.
    EXPECT_TRUE(source->updateDataSourceElement(1, NamedRow("B2", "slot 2")));
    const NamedRow& row = source->getAtIndex<NamedRow>(1);
    EXPECT_EQ(row.name, "B2");
    EXPECT_EQ(row.extra, "slot 2");
    EXPECT_TRUE(row.dirty);
    EXPECT_TRUE(row.selected) << "the row's own flags stay";
}

// Each call is wrapped in a lambda so that it runs inside thrownText. The lambdas capture by
// reference, which is why the empty source is declared ahead of the table.
TEST_F(TableDataSourceTest, FailuresCarryTheirFixedTexts) {
    const std::string invalidIndex = "Invalid index supplied to RZ4Table";
    TableDataSource empty;
    const struct {
        const char* what;
        std::function<void()> call;
        std::string text;
    } cases[] = {
        {"row past the end", [&] { source->getAtIndex<NamedRow>(4); }, invalidIndex},
        {"element past the end", [&] { source->updateDataSourceElement(4, NamedRow("x")); }, invalidIndex},
        {"element -1", [&] { source->updateDataSourceElement(0xFFFFFFFFul, NamedRow("x")); }, invalidIndex},
        {"no selection", [&] { source->getSelectedIndex(); },
         "Invalid call to RZ4Table (no selection active)"},
        {"selection without row", [&] { source->getAtSelected<NamedRow>(); },
         "Invalid call to RZ4Table (no selection active)"},
        {"selection past the end",
         [&] {
             // An index set without any rows passes the check for "no selection" and reaches the
             // second check, which compares it with the number of rows.
             empty.selectedIndex = 0;
             empty.getSelectedIndex();
         },
         "RZ4Table has invalid index"},
        {"size asked of the data source", [&] { source->tableCellSizeForIndex(nullptr, 0); },
         "TableDataSource::tableCellSizeForIndex() called, not expected for true MVC specialisation"},
        {"cell asked of the data source", [&] { source->tableCellAtIndex(nullptr, 0); },
         "TableDataSource::tableCellAtIndex() called, not expected for true MVC specialisation"},
    };
    for (const auto& c : cases) EXPECT_EQ(thrownText(c.call), c.text) << c.what;

    // std::bad_cast is not an OV4Exception, so thrownText would not catch it and the type is
    // checked directly.
    EXPECT_THROW(source->getAtIndex<OtherRow>(0), std::bad_cast);
    // As many rows as the source holds, so the lengths alone do not tell the two lists apart.
    std::vector<DefinitionBase*> wrong = {new OtherRow(), new OtherRow(), new OtherRow(), new OtherRow()};
    EXPECT_THROW(source->updateDataSource<NamedRow>(wrong), std::bad_cast);
    EXPECT_TRUE(wrong.empty()) << "records of a refused list are deleted, not leaked";
}

// --- The frame of every cell ---

// Autoreleased children need the director's pool drained.
class CellBaseTest : public widgettest::WidgetTest {};

TEST_F(CellBaseTest, TheFrameHasABackgroundAnInsetRectangleAndALinePerColumnBoundary) {
    // Created with new and not added to a parent, so the test holds the only reference and has to
    // release it below.
    CCNode* cell = new CCNode();
    NamedRow row("A");
    CellBase::populate(*cell, row, CCSize(40.f, 36.f), kGrey, ccWHITE, kRed, Columns({10.5f, 10.5f, 20.f}),
                       5.f);

    // The children are found by fixed tags. Their negative z-orders stack background, rectangle
    // and lines in that order, all beneath content added at the default order 0.
    auto* background = dynamic_cast<CCLayerColor*>(cell->getChildByTag(10001));
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->getColor(), kGrey);
    EXPECT_EQ(background->getOpacity(), 255);
    EXPECT_EQ(background->getContentSize(), CCSize(40.f, 36.f));
    EXPECT_EQ(background->getZOrder(), -3);
    auto* rect = dynamic_cast<Rect*>(cell->getChildByTag(10002));
    ASSERT_NE(rect, nullptr);
    // In a cell of 40 by 36 the rectangle keeps 2 points free on the left and 1 on each other
    // side.
    EXPECT_EQ(rect->from, CCPoint(2.f, 1.f));
    EXPECT_EQ(rect->to, CCPoint(39.f, 35.f));
    EXPECT_EQ(rect->colour, ccc4f(90 / 255.f, 90 / 255.f, 90 / 255.f, 1.f));
    EXPECT_EQ(rect->getZOrder(), -2);
    // The tag is 10100 plus the column index, and x is the truncated column position: 10.5 gives
    // 10, then 10 + 10.5 gives 20.
    const struct {
        int tag;
        float x;
    } lines[] = {{10101, 10.f}, {10102, 20.f}};
    for (const auto& l : lines) {
        auto* line = dynamic_cast<Line*>(cell->getChildByTag(l.tag));
        ASSERT_NE(line, nullptr) << l.tag;
        EXPECT_EQ(line->from, CCPoint(l.x, 0.f));
        EXPECT_EQ(line->to, CCPoint(l.x, 36.f));
        EXPECT_EQ(line->getZOrder(), -1);
    }
    EXPECT_EQ(cell->getChildByTag(10100), nullptr) << "no line before the first column";
    // The background, the rectangle and two lines for three columns.
    EXPECT_EQ(cell->getChildrenCount(), 4u);

    // Repopulating recolours the existing children, so the pointers taken above can still be used.
    // They are invalid once the cell is released.
    CellBase::repopulate(*cell, row, CCSize(40.f, 36.f), kBlue, ccWHITE, kRed, Columns({40.f}), 0.f);
    EXPECT_EQ(background->getColor(), kBlue);
    EXPECT_EQ(rect->colour, ccc4f(0.f, 0.f, 200 / 255.f, 1.f));

    CCNode* bare = new CCNode();
    // A cell that was never populated has no background or rectangle to recolour.
    EXPECT_THROW(CellBase::repopulate(*bare, row, CCSize(), kBlue, ccWHITE, kRed, Columns(), 0.f),
                 std::bad_cast);
    bare->release();
    cell->release();

    CCNode* single = new CCNode();
    CellBase::populate(*single, row, CCSize(40.f, 36.f), kGrey, ccWHITE, kRed, Columns({40.f}), 0.f);
    EXPECT_EQ(single->getChildrenCount(), 2u) << "one column has no lines";
    single->release();
}

// --- The table ---

class RZ4TableTest : public widgettest::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        image("Common/scrollBar.png", 8, 8);
        image("Common/scrollKnob.png", 8, 8);
        image("Common/Black80.png", 8, 8);
        // The list is static and may still hold calls from an earlier test.
        ProbeCell::calls.clear();
    }
    void TearDown() override {
        // The base is torn down first, while the rows still exist. They are then deleted by hand,
        // because the count is checked before the source member is destroyed, and the list is
        // cleared so that its destructor does not delete them again.
        WidgetTest::TearDown();
        for (DefinitionBase* row : source.rows) delete row;
        source.rows.clear();
        EXPECT_EQ(NamedRow::live, 0);
    }

    /// n rows "r0".."r<n-1>", a table of 5 rows of 36 whose top edge is centred at (512, 600),
    /// columns 100, 200.5, 99.7 (399 wide), after its first frame.
    Table* addTable(int n, int visibleRows = 5) {
        // The source is still dirty from its construction, so the first update below loads these
        // rows.
        for (int i = 0; i < n; ++i) source.rows.push_back(new NamedRow("r" + std::to_string(i)));
        // The width comes from the truncated sums: 100, then 300.5 gives 300, then 399.7 gives
        // 399.
        Table* table = Table::create(CCPoint(512.f, 600.f), source, 36.f, visibleRows,
                                     Columns({100.f, 200.5f, 99.7f}), 8.f);
        scene->addChild(table);
        table->update(0.f);
        step();
        return table;
    }
    std::vector<std::string> callsOf(std::string const& kind) const {
        std::vector<std::string> out;
        for (const auto& c : ProbeCell::calls)
            if (c.kind == kind) out.push_back(c.row);
        return out;
    }
    // The offset is negative while rows lie below the view and 0 when the last row sits at the
    // bottom edge.
    static float offsetY(Table* table) { return table->getView()->getContentOffset().y; }
    /// The last fill of a cell with row's contents.
    static const CellCall* lastCallFor(std::string const& row) {
        // Searches from the end, as a row may have been filled several times and only the latest
        // colours count. The pointer goes into calls, so the next fill or a clear() invalidates
        // it. A row without any fill gives null.
        for (auto c = ProbeCell::calls.rbegin(); c != ProbeCell::calls.rend(); ++c)
            if (c->row == row) return &*c;
        return nullptr;
    }

    TableDataSource source;
};

TEST_F(RZ4TableTest, TheTableHangsFromItsTopCentreWithTheScrollBarOverTheRightEdge) {
    Table* table = addTable(3);
    EXPECT_FLOAT_EQ(table->getWidth(), 399.f);
    // The position is the lower left corner: half the width of 399 to the left of 512, and five
    // rows of 36 below 600.
    EXPECT_EQ(table->getPosition(), CCPoint(512.f - 199.5f, 600.f - 180.f));
    EXPECT_EQ(table->getView()->getViewSize(), CCSize(399.f, 180.f));
    EXPECT_EQ(table->getView()->getCellSize(), CCSize(399.f, 36.f));
    // 399 - 24 = 375: the bar lies over the last 24 points of the rows and does not widen the
    // table.
    EXPECT_EQ(table->getScrollBar()->getPosition(), CCPoint(375.f, 0.f));
    EXPECT_EQ(table->getScrollBar()->getContentSize(), CCSize(24.f, 180.f));
    EXPECT_EQ(table->getScrollBar()->getZOrder(), 10);
    EXPECT_EQ(table->getScrollKnob()->getZOrder(), 10);

    table->createHeader(NamedRow("Header"), 54.f, kBlue, kYellow);
    // The table moves down by the header's height so that the top edge stays put: 366 + 180 + 54 =
    // 600.
    EXPECT_FLOAT_EQ(table->getPositionY(), 420.f - 54.f);
    CCNode* header = table->getChildByTag(10000);
    ASSERT_EQ(header, table->getHeader());
    EXPECT_EQ(header->getPosition(), CCPoint(0.f, 180.f));
    EXPECT_EQ(header->getContentSize(), CCSize(399.f, 54.f));
    // The header is filled through the cell type like a row, and it was the last one filled.
    const CellCall& call = ProbeCell::calls.back();
    EXPECT_EQ(call.row, "Header");
    EXPECT_EQ(call.size, CCSize(399.f, 54.f));
    EXPECT_EQ(call.cell, kBlue);
    EXPECT_EQ(call.text, kYellow);
    EXPECT_EQ(call.highlight, kBlue);
    EXPECT_FLOAT_EQ(call.margin, 8.f);

    // A title in the big font, its bottom edge 6 points above the header.
    image("Fonts/HelMid24pt.png", 8, 8);
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before setTableLabel needs it. It describes a single glyph, code 65, hence the title "A".
    std::ofstream(dir.file("Fonts/HelMid24pt.fnt"))
        << "info face=\"T\" size=10\ncommon lineHeight=12 base=10 scaleW=8 scaleH=8 pages=1\n"
           "page id=0 file=\"HelMid24pt.png\"\nchars count=1\n"
           "char id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=9 page=0 chnl=15\n";
    table->setTableLabel("A", 6.f);
    // The title is taken as the last child, so nothing else may be added to the table in between.
    auto* title = dynamic_cast<CCLabelBMFont*>(table->getChildren()->lastObject());
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->getString(), "A");
    EXPECT_EQ(title->getPosition(), CCPoint(0.f, 180.f + 54.f + 6.f));
    EXPECT_EQ(title->getAnchorPoint(), CCPointZero);
}

TEST_F(RZ4TableTest, RowsAlternateFromTheEvenColourAtTheTopAndTakeTheOptionalColours) {
    Table* table = addTable(4);
    const struct {
        std::string row;
        ccColor3B cell;
    } loaded[] = {{"r0", kDarkGrey}, {"r1", kGrey}, {"r2", kDarkGrey}, {"r3", kGrey}};
    for (const auto& l : loaded) {
        const CellCall* last = lastCallFor(l.row);
        ASSERT_NE(last, nullptr) << l.row;
        EXPECT_EQ(last->cell, l.cell) << l.row;
        EXPECT_EQ(last->text, ccWHITE);
        EXPECT_EQ(last->highlight, l.cell);
    }
    // Only new cells are checked, because a refill passes an inset of 0, as the end of this test
    // shows.
    for (const auto& c : ProbeCell::calls) {
        if (c.kind != "populate") continue;
        EXPECT_FLOAT_EQ(c.margin, 8.f) << "new cells take the table's text inset";
    }

    RZ4TableView<ProbeCell>* view = table->getView();
    // These rows are never put into the source. The view decides by the row's flags and the index
    // passed in, so both can be combined freely.
    NamedRow plain("p"), selected("s"), highlighted("h");
    selected.selected = true;
    highlighted.highlighted = true;
    EXPECT_EQ(view->getCellColour(selected, 1), kGrey) << "no selected colour set yet";
    EXPECT_EQ(view->getTextColour(selected, 1), ccWHITE);
    EXPECT_EQ(view->getHighlightColour(highlighted, 0), kDarkGrey);
    view->setSelectedColor(kBlue);
    view->setSelectedTextColor(kYellow);
    view->setHighlightedColor(kRed);
    // Selection changes the cell and text colours, and the highlight colour follows the cell.
    // Highlighting changes the highlight colour alone: at index 1 the cell stays kGrey and the
    // text white.
    const struct {
        DefinitionBase* row;
        unsigned int idx;
        ccColor3B cell, text, highlight;
    } cases[] = {
        {&plain, 0, kDarkGrey, ccWHITE, kDarkGrey},
        {&plain, 3, kGrey, ccWHITE, kGrey},
        {&selected, 2, kBlue, kYellow, kBlue},
        {&highlighted, 1, kGrey, ccWHITE, kRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(dynamic_cast<NamedRow*>(c.row)->name + " " + std::to_string(c.idx));
        EXPECT_EQ(view->getCellColour(*c.row, c.idx), c.cell);
        EXPECT_EQ(view->getTextColour(*c.row, c.idx), c.text);
        EXPECT_EQ(view->getHighlightColour(*c.row, c.idx), c.highlight);
    }

    ProbeCell::calls.clear();
    source.selectDataElementByIndex(1);
    table->update(0.f);
    // Nothing was selected before, so row 1 is the only dirty row and the only one refilled.
    ASSERT_EQ(ProbeCell::calls.size(), 1u);
    EXPECT_EQ(ProbeCell::calls[0].kind, "repopulate");
    EXPECT_EQ(ProbeCell::calls[0].cell, kBlue);
    EXPECT_EQ(ProbeCell::calls[0].text, kYellow);
    EXPECT_FLOAT_EQ(ProbeCell::calls[0].margin, 0.f) << "a reused cell gets no inset";
}

TEST_F(RZ4TableTest, UpdateReloadsFirstAndThenRefreshesOnlyDirtyRows) {
    Table* table = addTable(10);
    for (unsigned int i = 0; i < 5; ++i) EXPECT_NE(table->getView()->cellAtIndex(i), nullptr) << "row " << i;
    // Five rows of 36 fill the view, so row 5 is the first one outside it.
    EXPECT_EQ(table->getView()->cellAtIndex(5), nullptr) << "only the rows in view have cells";
    EXPECT_FALSE(source.dirty);

    ProbeCell::calls.clear();
    table->update(0.f);
    EXPECT_TRUE(ProbeCell::calls.empty()) << "nothing changed, nothing redrawn";

    // Row 1 is marked twice, by gaining and by losing the selection, but is refilled once. The
    // update then clears the flags, so the next frame has nothing to do.
    source.selectDataElementByIndex(1);
    source.selectDataElementByIndex(2);
    table->update(0.f);
    EXPECT_EQ(callsOf("repopulate"), (std::vector<std::string>{"r1", "r2"}));
    EXPECT_TRUE(callsOf("populate").empty());
    EXPECT_EQ(dirtyFlags(source), std::vector<bool>(10, false));
    EXPECT_TRUE(table->getView()->cellAtIndex(2)->isVisible());

    // A replaced list only reloads in the frame that sees it; its dirty rows wait for the next.
    ProbeCell::calls.clear();
    // "r2" is selected and keeps its key, so its new row comes out of the update selected and
    // dirty.
    std::vector<DefinitionBase*> fresh = namedRows({"a", "b", "r2", "c", "d", "e", "f"});
    ASSERT_TRUE(source.updateDataSource<NamedRow>(fresh));
    table->update(0.f);
    EXPECT_EQ(callsOf("repopulate").size(), 5u) << "the reload refills the cells in view";
    EXPECT_TRUE(source.rows[2]->dirty);
    EXPECT_FALSE(source.dirty);
    // The reload left the row's flag set, so the second update refills "r2" once more, and no
    // other row.
    ProbeCell::calls.clear();
    table->update(0.f);
    EXPECT_EQ(callsOf("repopulate"), (std::vector<std::string>{"r2"}));
}

TEST_F(RZ4TableTest, AnEmptyTableHasNoContentAndIgnoresRowRefreshes) {
    Table* table = addTable(0);
    // With n rows the list has one entry more than rows; with none, only the start at 0 is left.
    EXPECT_EQ(table->getView()->getCellPositions(), std::vector<float>{0.f});
    EXPECT_FLOAT_EQ(table->getView()->getContentSize().height, 0.f);
    // Neither an index without a row nor the invalid index may lead to a fill.
    table->getView()->updateCellAtIndex(0);
    table->getView()->updateCellAtIndex(fw::CC_INVALID_INDEX);
    EXPECT_TRUE(ProbeCell::calls.empty());
    EXPECT_EQ(table->getScrollKnob()->getContentSize(), CCSize(24.f, 180.f));
    EXPECT_EQ(table->getScrollKnob()->getPosition(), CCPoint(375.f, 0.f));
}

TEST_F(RZ4TableTest, JumpToSelectedPutsTheSelectionHalfAViewAboveTheBottom) {
    Table* table = addTable(20);
    // 720 points of rows in a view of 180: offsets run from -540 (first rows) to 0 (last rows).
    const struct {
        unsigned int selected;
        float offset;
    } cases[] = {{19, 0.f}, {17, 0.f}, {0, -540.f}, {10, -252.f}, {3, -504.f}};
    for (const auto& c : cases) {
        source.selectDataElementByIndex(c.selected);
        table->jumpToSelected();
        EXPECT_FLOAT_EQ(offsetY(table), c.offset) << "row " << c.selected;
    }
    // Runs a frame at the new offset before the cell of row 3 is looked up.
    step();
    CCTableViewCell* cell = table->getView()->cellAtIndex(3);
    ASSERT_NE(cell, nullptr);
    EXPECT_FLOAT_EQ(cell->getPositionY() + offsetY(table), 72.f) << "row 3's lower edge is two rows up";

    source.deselect();
    EXPECT_EQ(thrownText([&] { table->jumpToSelected(); }), "Invalid call to RZ4Table (no selection active)");
}

TEST_F(RZ4TableTest, ANewListShowsTheRowThatKeptTheSelectionAfterTheNextFrame) {
    Table* table = addTable(20);
    source.selectDataElementByIndex(5);
    std::vector<std::string> reordered;
    for (int i = 19; i >= 0; --i) reordered.push_back("r" + std::to_string(i));
    std::vector<DefinitionBase*> fresh = namedRows(reordered);
    ASSERT_TRUE(source.updateDataSource<NamedRow>(fresh));
    // Row "r5" is at 19 - 5 = 14 in the reversed list.
    EXPECT_EQ(source.selectedIndex, 14u);
    table->update(0.f);
    // Three rows of 36 give -108: the same two-row placement as in jumpToSelected, reached here by
    // update alone.
    EXPECT_FLOAT_EQ(offsetY(table), -36.f * (19 - 14 - 2));
}

TEST_F(RZ4TableTest, RowsThatFitSitAtTheTopWithAFullKnobThatCannotBeDragged) {
    Table* table = addTable(3);
    // Three rows take 108 of 180 points. The positive offset of 72 lifts them to the top and
    // leaves the space below them empty.
    EXPECT_FLOAT_EQ(offsetY(table), 180.f - 108.f);
    EXPECT_EQ(table->getScrollKnob()->getContentSize(), CCSize(24.f, 180.f));
    EXPECT_EQ(table->getScrollKnob()->getPosition(), CCPoint(375.f, 0.f));

    source.selectDataElementByIndex(2);
    table->jumpToSelected();
    EXPECT_FLOAT_EQ(offsetY(table), 72.f);

    const CCPoint origin = table->getPosition();
    // The press at x 380 is inside the bar, which runs from 375 to 399, and on the knob, which
    // fills it. The drag of 80 points must still move nothing.
    down(origin.x + 380.f, origin.y + 90.f);
    move(origin.x + 380.f, origin.y + 10.f);
    up(origin.x + 380.f, origin.y + 10.f);
    EXPECT_FLOAT_EQ(offsetY(table), 72.f);
}

TEST_F(RZ4TableTest, TheKnobFollowsTheRowsAndDraggingItScrollsWithinTheRange) {
    Table* table = addTable(10);
    // 360 points of rows in 180: the knob is 90 high and starts at the top with the first rows.
    EXPECT_FLOAT_EQ(offsetY(table), -180.f);
    // The knob takes the visible share of the bar: 180 * 180 / 360 = 90. That leaves 90 points of
    // travel for 180 points of scrolling, so the offset is -2 times the knob's position.
    EXPECT_EQ(table->getScrollKnob()->getContentSize(), CCSize(24.f, 90.f));
    EXPECT_EQ(table->getScrollKnob()->getPosition(), CCPoint(375.f, 90.f));

    const CCPoint origin = table->getPosition();
    const float x = origin.x + 385.f;
    const float grabY = origin.y + 120.f;
    down(x, grabY);
    // Each dy is measured from the point of the press, not from the previous move. With -45 the
    // knob goes from 90 to 45 and the offset to -90. After moves far beyond both ends, -9 still
    // gives 81 and -162, so overshooting does not shift the grip.
    const struct {
        float dy;
        float knobY;
        float offset;
    } drags[] = {
        {-45.f, 45.f, -90.f},   // half way
        {-500.f, 0.f, 0.f},     // past the bottom: last rows
        {300.f, 90.f, -180.f},  // past the top: first rows
        {-9.f, 81.f, -162.f},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.dy);
        move(x, grabY + d.dy);
        EXPECT_FLOAT_EQ(table->getScrollKnob()->getPositionY(), d.knobY);
        EXPECT_FLOAT_EQ(offsetY(table), d.offset);
        step();
        EXPECT_FLOAT_EQ(table->getScrollKnob()->getPositionY(), d.knobY)
            << "drawing leaves a held knob alone";
    }
    // The knob has to be released first, since it follows the rows only while it is not held.
    up(x, grabY - 9.f);

    table->getView()->setContentOffset(CCPoint(0.f, -45.f));
    step();
    // 45 points of offset are half as many on the bar.
    EXPECT_FLOAT_EQ(table->getScrollKnob()->getPositionY(), 22.5f);
    table->getView()->setContentOffset(CCPoint(0.f, 40.f));  // bounced past the end
    step();
    // An offset beyond the range leaves the knob at its end position.
    EXPECT_FLOAT_EQ(table->getScrollKnob()->getPositionY(), 0.f);
}

TEST_F(RZ4TableTest, TheBarSwallowsItsTouchesWhileATapOnARowSelectsIt) {
    Table* table = addTable(10);
    const CCPoint origin = table->getPosition();
    // Row 1 of the first rows lies from 108 to 144 in the table.
    tap(origin.x + 380.f, origin.y + 20.f);  // the bar, below the knob
    EXPECT_EQ(source.selectedIndex, TableDataSource::NO_INDEX);
    EXPECT_FLOAT_EQ(offsetY(table), -180.f) << "a touch on the bar does not scroll";

    // Height 120 is within row 1, so the tap marks it as selected and dirty.
    tap(origin.x + 50.f, origin.y + 120.f);
    EXPECT_EQ(source.selectedIndex, 1u);
    EXPECT_TRUE(source.rows[1]->dirty);

    table->setTouchEnabled(false);
    // Height 160 is in row 0, which runs from 144 to 180. If the tap were accepted, the selection
    // would change to 0.
    tap(origin.x + 50.f, origin.y + 160.f);
    EXPECT_EQ(source.selectedIndex, 1u) << "touch is off for the view too";
}

TEST_F(RZ4TableTest, TheWheelScrollsRowsAndKnobAndATapAfterAFlingSelectsTheRowUnderIt) {
    Table* table = addTable(20);  // 720 points of rows in 180
    const CCPoint origin = table->getPosition();
    // The wheel handler counts y from the top of the 768 high screen, while the test's positions
    // count from the bottom. It returns whether something under the pointer took the event.
    auto wheel = [](float x, float y, float lines) {
        return CCEGLView::sharedOpenGLView()->handleWheel(x, 768.f - y, lines);
    };
    const float top = offsetY(table);
    const float knobAtTop = table->getScrollKnob()->getPositionY();
    EXPECT_TRUE(wheel(origin.x + 50.f, origin.y + 100.f, -2.f));
    // Negative lines raise the offset, which moves towards the later rows.
    EXPECT_FLOAT_EQ(offsetY(table), top + 2.f * fw::extension::CCScrollView::kWheelStep);
    step();
    EXPECT_LT(table->getScrollKnob()->getPositionY(), knobAtTop) << "the knob follows the rows";
    // The table's rows end at a height of 180, so a pointer at 300 is outside it.
    EXPECT_FALSE(wheel(origin.x + 50.f, origin.y + 300.f, -2.f)) << "above the table";

    // A fling towards the later rows; the tap comes while the rows still glide.
    down(origin.x + 50.f, origin.y + 20.f);
    for (float y = 40.f; y <= 160.f; y += 40.f) move(origin.x + 50.f, origin.y + y);
    up(origin.x + 50.f, origin.y + 160.f);
    step();
    step();
    tap(origin.x + 50.f, origin.y + 100.f);
    // The row under the pointer where the tap left the rows: rows run down from the content's top.
    const float contentY = 100.f - offsetY(table);
    const unsigned int under = unsigned((720.f - contentY) / 36.f);
    EXPECT_EQ(source.selectedIndex, under);
}

TEST_F(RZ4TableTest, AHiddenTableOrOneUnderAHiddenNodeClaimsNoTouch) {
    CCNode* page = CCNode::create();
    scene->addChild(page);
    // The table is built here and not with addTable, which would attach it directly to the scene.
    // The page in between is needed to hide a parent while the table itself stays visible.
    for (DefinitionBase* row : namedRows({"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"}))
        source.rows.push_back(row);
    Table* table = Table::create(CCPoint(512.f, 600.f), source, 36.f, 5, Columns({100.f, 200.5f, 99.7f}), 8.f);
    page->addChild(table);
    table->update(0.f);
    step();
    const CCPoint origin = table->getPosition();
    const float x = origin.x + 385.f;
    const float knobY = origin.y + 120.f;
    const struct {
        const char* hidden;
        CCNode* node;
    } cases[] = {{"the table", table}, {"its page", page}};
    // One node is hidden at a time and shown again at the end of its turn, so the second turn
    // tests the page alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hidden);
        c.node->setVisible(false);
        down(x, knobY);
        move(x, knobY - 45.f);
        up(x, knobY - 45.f);
        EXPECT_FLOAT_EQ(offsetY(table), -180.f) << "the knob does not drag";
        tap(origin.x + 50.f, origin.y + 120.f);
        EXPECT_EQ(source.selectedIndex, TableDataSource::NO_INDEX) << "no row is selected";
        c.node->setVisible(true);
    }
    // The same drag as in the loop now works: 45 points on the bar scroll 90 points of rows. This
    // proves that the gesture does hit the knob and that only the hiding stopped it.
    down(x, knobY);
    move(x, knobY - 45.f);
    up(x, knobY - 45.f);
    EXPECT_FLOAT_EQ(offsetY(table), -90.f) << "shown again, the knob drags";
}

}  // namespace
