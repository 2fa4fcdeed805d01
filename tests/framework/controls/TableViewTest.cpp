// Table views: content size and row positions, the index/offset mapping of the fill orders, cell
// recycling while scrolling, taps on rows, and subclasses replacing the three overridable steps.
#include <algorithm>
#include <cmath>

#include "tests/framework/controls/ControlsTestSupport.h"

using namespace fw;
using namespace fw::extension;

namespace {

/// A cell that counts the live cells.
class CountedCell : public CCTableViewCell {
public:
    // Constructor and destructor keep a running balance, so the count shows cells still held
    // somewhere, including recycled ones that no row uses.
    CountedCell() { ++alive; }
    ~CountedCell() override { --alive; }
    static int alive;
};
int CountedCell::alive = 0;

/// count rows of one height; reuses recycled cells.
class Rows : public CCTableViewDataSource {
public:
    // Both values stay public and are read at each call, so a test can change the number of rows
    // under a live table.
    Rows(unsigned int count, float height) : count(count), height(height) {}
    CCSize cellSizeForTable(CCTableView*) override { return CCSize(100.f, height); }
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int idx) override {
        // Noted before a cell is found, so the list holds requests in order whether they were met
        // by a recycled or a new cell.
        asked.push_back(idx);
        CCTableViewCell* cell = table->dequeueCell();
        if (!cell) {
            // Autoreleased, so the cell lives on only if the table takes a reference to it. Only
            // this path raises the created count, which is how tests tell reuse from new cells.
            cell = new CountedCell();
            cell->autorelease();
            ++created;
        }
        return cell;
    }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return count; }

    unsigned int count;
    float height;
    int created = 0;
    std::vector<unsigned int> asked;
};

// Turns the delegate calls into readable text in the order they arrive, so a whole tap compares as
// one list. Recycling and scrolling are only counted.
class TableLog : public CCTableViewDelegate {
public:
    void tableCellTouched(CCTableView*, CCTableViewCell* cell) override {
        events.push_back("touched " + idx(cell));
    }
    void tableCellHighlight(CCTableView*, CCTableViewCell* cell) override {
        events.push_back("highlight " + idx(cell));
    }
    void tableCellUnhighlight(CCTableView*, CCTableViewCell* cell) override {
        events.push_back("unhighlight " + idx(cell));
    }
    void tableCellWillRecycle(CCTableView*, CCTableViewCell*) override { ++recycled; }
    void scrollViewDidScroll(CCScrollView*) override { ++scrolled; }
    void scrollViewDidZoom(CCScrollView*) override {}
    // Reads the index at the time of the call. A cell reused for another row between two events
    // therefore appears under its new number.
    static std::string idx(CCTableViewCell* cell) { return std::to_string(cell->getIdx()); }

    std::vector<std::string> events;
    int recycled = 0;
    int scrolled = 0;
};

/// Opens the steps that subclasses use.
class OpenTable : public CCTableView {
public:
    static OpenTable* create(CCTableViewDataSource* source, CCSize size) {
        OpenTable* table = new OpenTable();
        // The order matters: the view is set up first, the positions need the data source's rows,
        // and the content size follows from the positions.
        table->initWithViewSize(size);
        table->autorelease();
        table->setDataSource(source);
        table->_updateCellPositions();
        table->_updateContentSize();
        return table;
    }
    using CCTableView::_indexFromOffset;
    using CCTableView::_offsetFromIndex;
    using CCTableView::_rawOffsetFromIndex;
    using CCTableView::clampOffset;
    using CCTableView::m_vCellsPositions;
};

class TableViewTest : public fwtest::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // The counter is static and outlives a test, so each test starts it from zero.
        CountedCell::alive = 0;
    }
    /// A top-down table of view size 100 x viewHeight at (100, 100), reloaded.
    OpenTable* makeTable(Rows& rows, float viewHeight) {
        OpenTable* table = OpenTable::create(&rows, CCSize(100.f, viewHeight));
        table->setVerticalFillOrder(kCCTableViewFillTopDown);
        table->setDelegate(&log);
        table->setPosition(CCPoint(100.f, 100.f));
        scene->addChild(table);
        // Comes last, after the fill order, so that row 0 starts at the view's top and the first
        // cells are made for the final layout.
        table->reloadData();
        return table;
    }
    /// The rows that have cells, in rising order; each cell must sit where its row does.
    static std::vector<unsigned int> shownRows(OpenTable* table, unsigned int count) {
        std::vector<unsigned int> shown;
        for (unsigned int i = 0; i < count; ++i) {
            // Asks for every row, not just the expected ones, so a cell left behind for a row out
            // of view turns up in the result.
            CCTableViewCell* cell = table->cellAtIndex(i);
            if (!cell) continue;
            shown.push_back(i);
            EXPECT_EQ(cell->getIdx(), i);
            EXPECT_EQ(cell->getParent(), table->getContainer()) << i;
            EXPECT_EQ(cell->getPosition(), table->_offsetFromIndex(i)) << i;
        }
        return shown;
    }
    TableLog log;
};

TEST_F(TableViewTest, ContentSizeAndTheFirstRowsFollowTheFillOrder) {
    struct Case {
        const char* name;
        unsigned int count;
        CCTableViewVerticalFillOrder order;
        CCSize content;
        CCPoint offset;
        std::vector<unsigned int> shown;
        float row0y;
    };
    // Ten rows of 30 make 300. Top-down, the view's top meets the content's at 70 - 300 = -230,
    // and row 0 has its lower edge at 300 - 30 = 270. The third row shows just 10 of its points
    // but still needs a cell. Two rows make 60, so the offset is 70 - 60 = +10, which lifts them
    // to the top.
    const Case cases[] = {
        {"top-down, more rows than fit",
         10,
         kCCTableViewFillTopDown,
         CCSize(100, 300),
         CCPoint(0, -230),
         {0, 1, 2},
         270},
        {"bottom-up, more rows than fit",
         10,
         kCCTableViewFillBottomUp,
         CCSize(100, 300),
         CCPoint(0, 0),
         {0, 1, 2},
         0},
        {"top-down, rows that fit rest at the top",
         2,
         kCCTableViewFillTopDown,
         CCSize(100, 60),
         CCPoint(0, 10),
         {0, 1},
         30},
        {"no rows", 0, kCCTableViewFillTopDown, CCSize(100, 0), CCPoint(0, 70), {}, 0},
    };
    for (const Case& c : cases) {
        Rows rows(c.count, 30.f);
        OpenTable* table = OpenTable::create(&rows, CCSize(100.f, 70.f));
        table->setVerticalFillOrder(c.order);
        scene->addChild(table);
        table->reloadData();
        EXPECT_EQ(table->getContentSize(), c.content) << c.name;
        EXPECT_EQ(table->getContentOffset(), c.offset) << c.name;
        EXPECT_EQ(shownRows(table, c.count), c.shown) << c.name;
        // With no rows there is no cell to look at, and the lookup result would be dereferenced.
        if (c.count) {
            EXPECT_EQ(table->cellAtIndex(0)->getPositionY(), c.row0y) << c.name;
        }
        // The positions hold one entry more than there are rows: the start of each row, then the
        // end of the last one.
        EXPECT_EQ(table->m_vCellsPositions.size(), c.count + 1) << c.name;
        // The table leaves the scene while its data source, which is local to this pass, still
        // exists.
        table->removeFromParent();
    }
}

TEST_F(TableViewTest, ANewTableShowsItsRowsWithoutBeingReloaded) {
    Rows rows(10, 30.f);
    CCTableView* table = CCTableView::create(&rows, CCSize(100.f, 70.f));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getDirection(), kCCScrollViewDirectionVertical);
    EXPECT_EQ(table->getVerticalFillOrder(), kCCTableViewFillBottomUp);
    ASSERT_NE(table->cellAtIndex(0), nullptr);
    EXPECT_EQ(table->cellAtIndex(0)->getPosition(), CCPointZero);
    // Changing the order has to lay the rows out again without a reload: row 0 moves from 0 to 270
    // and the view follows it to the top.
    table->setVerticalFillOrder(kCCTableViewFillTopDown);
    ASSERT_NE(table->cellAtIndex(0), nullptr);
    EXPECT_EQ(table->cellAtIndex(0)->getPosition(), CCPoint(0.f, 270.f));
    EXPECT_EQ(table->getContentOffset(), CCPoint(0.f, -230.f));
    // Row 3 covers 180 to 210 of the container, while the view starts at 230.
    EXPECT_EQ(table->cellAtIndex(3), nullptr);
}

TEST_F(TableViewTest, ReloadingPutsRowZeroBackAtTheTop) {
    Rows rows(10, 30.f);
    OpenTable* table = makeTable(rows, 70.f);
    // Building the table may itself have recycled cells; only those from here on count.
    log.recycled = 0;
    table->setContentOffset(CCPoint(0.f, 0.f));
    // At offset 0 the view covers container heights 0 to 70: row 9 up to 30, row 8 up to 60 and
    // the lower part of row 7.
    EXPECT_EQ(shownRows(table, 10), (std::vector<unsigned int>{7, 8, 9}));
    rows.count = 12;
    table->reloadData();
    EXPECT_EQ(table->getContentSize().height, 360.f);
    EXPECT_EQ(table->getContentOffset(), CCPoint(0.f, 70.f - 360.f));
    EXPECT_EQ(shownRows(table, 12), (std::vector<unsigned int>{0, 1, 2}));
    EXPECT_EQ(log.recycled, 6) << "three cells at the scroll, three at the reload";
}

TEST_F(TableViewTest, RowsOfDifferentSizesGetTheirOwnPositions) {
    struct Sized : Rows {
        // The common row height is 0, so the sizes below can come only from the call made for each
        // row.
        Sized() : Rows(3, 0.f) {}
        CCSize tableCellSizeForIndex(CCTableView*, unsigned int idx) override {
            return CCSize(100.f, 10.f * (idx + 1));
        }
    } rows;
    OpenTable* table = makeTable(rows, 100.f);
    // Heights 10, 20 and 30 add up to these edges, measured from row 0 onwards. Top-down they are
    // flipped within the 60 points of content: row 0 lies at 60 - 10 = 50 and row 2 at 60 - 60 =
    // 0. The raw offset skips the flip and gives row 2's start, 30.
    EXPECT_EQ(table->m_vCellsPositions, (std::vector<float>{0, 10, 30, 60}));
    EXPECT_EQ(table->getContentSize(), CCSize(100.f, 60.f));
    EXPECT_EQ(table->_offsetFromIndex(0), CCPoint(0.f, 50.f));
    EXPECT_EQ(table->_offsetFromIndex(2), CCPoint(0.f, 0.f));
    EXPECT_EQ(table->_rawOffsetFromIndex(2), CCPoint(0.f, 30.f));
}

TEST_F(TableViewTest, IndexAndOffsetMapOntoEachOther) {
    for (CCTableViewVerticalFillOrder order : {kCCTableViewFillTopDown, kCCTableViewFillBottomUp}) {
        const char* name = order == kCCTableViewFillTopDown ? "top-down" : "bottom-up";
        Rows rows(5, 30.f);
        OpenTable* table = makeTable(rows, 70.f);
        table->setVerticalFillOrder(order);
        for (unsigned int i = 0; i < 5; ++i) {
            const CCPoint corner = table->_offsetFromIndex(i);
            // A row owns its lower edge in both fill orders. Its upper edge is the neighbour's
            // lower one, so the highest point tried within a row is 29 of its 30.
            EXPECT_EQ(table->_indexFromOffset(corner), i) << name << " row " << i << ": its lower edge";
            EXPECT_EQ(table->_indexFromOffset(corner + CCPoint(50.f, 15.f)), i) << name << " row " << i;
            EXPECT_EQ(table->_indexFromOffset(corner + CCPoint(0.f, 29.f)), i) << name << " row " << i;
        }
        // Whichever row is uppermost starts at 150 - 30 = 120: row 0 top-down, row 4 bottom-up.
        const unsigned int top = order == kCCTableViewFillTopDown ? 0u : 4u;
        EXPECT_EQ(table->_offsetFromIndex(top), CCPoint(0.f, 120.f)) << name;
        // One point beyond either end of the 150 points of rows must give the invalid index and
        // not the nearest row.
        for (float y : {-1.f, 151.f})
            EXPECT_EQ(table->_indexFromOffset(CCPoint(0.f, y)), CC_INVALID_INDEX) << name;
        table->removeFromParent();
    }
}

TEST_F(TableViewTest, ScrollingAHundredRowsReusesAViewfulOfCells) {
    Rows rows(100, 30.f);
    OpenTable* table = makeTable(rows, 210.f);  // seven rows
    // Forgets the requests for the first seven rows, so the list shows only what scrolling asks
    // for.
    rows.asked.clear();
    const float lowest = table->minContainerOffset().y;
    // Steps of 13.7 stay below the row height, so no row is jumped over, and they rarely meet a
    // row edge, so mostly parts of rows are in view. The last step ends at about -8.9, where row
    // 99 is already visible.
    for (float y = lowest; y <= 0.f; y += 13.7f) {
        table->setContentOffset(CCPoint(0.f, y));
        // The view spans container heights -y .. -y + 210, i.e. rows from the top (3000 + y - 210) / 30.
        const float fromTop = 3000.f + y - 210.f;
        const unsigned int first = unsigned(fromTop / 30.f);
        // The upper bound is exclusive, so a row that only touches the view's lower edge gets no
        // cell: at a scroll of 0, ceil(210 / 30) - 1 = 6. At 13.7 it is ceil(223.7 / 30) - 1 = 7,
        // making eight rows, which is where the limit of 8 cells comes from.
        const unsigned int last = std::min(99u, unsigned(std::ceil((fromTop + 210.f) / 30.f)) - 1);
        std::vector<unsigned int> expected;
        for (unsigned int i = first; i <= last; ++i) expected.push_back(i);
        EXPECT_EQ(shownRows(table, 100), expected) << "offset " << y;
        EXPECT_LE(CountedCell::alive, 8) << "offset " << y;
    }
    EXPECT_LE(rows.created, 8);
    std::vector<unsigned int> comingIn;
    for (unsigned int i = 7; i < 100; ++i) comingIn.push_back(i);
    // Also checks the order: going down the table, rows are requested by rising index with no
    // repeats.
    EXPECT_EQ(rows.asked, comingIn) << "each row coming into view is asked for once";

    // A jump far away refills the same cells.
    table->setContentOffset(CCPoint(0.f, lowest));
    EXPECT_EQ(shownRows(table, 100), (std::vector<unsigned int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_LE(CountedCell::alive, 8);
}

TEST_F(TableViewTest, ATapWithoutMovementTouchesTheRowUnderIt) {
    Rows rows(20, 30.f);
    OpenTable* table = makeTable(rows, 210.f);
    // 95 points scrolled: under the view's top edge (y = 310) the last 25 points of row 3, then 4 ...
    table->setContentOffset(CCPoint(0.f, table->getContentOffset().y + 95.f));
    // The row follows from the distance to the content's top, (310 - y + 95) / 30. Here 96 / 30
    // gives row 3; y = 280 gives 125 / 30, row 4; and y = 101 gives 304 / 30, row 10.
    tap(150.f, 309.f);
    tap(150.f, 280.f);
    tap(150.f, 101.f);
    EXPECT_EQ(log.events, (std::vector<std::string>{"highlight 3", "unhighlight 3", "touched 3",
                                                    "highlight 4", "unhighlight 4", "touched 4",
                                                    "highlight 10", "unhighlight 10", "touched 10"}));
}

TEST_F(TableViewTest, MovingOrLeavingCancelsTheTap) {
    struct Case {
        const char* name;
        // A plain function pointer, so the steps between press and release cannot capture anything
        // and get the table passed in.
        void (*during)(fwtest::ControlsTest* test, OpenTable* table);
        float upY;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a tap",
         [](fwtest::ControlsTest*, OpenTable*) {},
         290.f,
         {"highlight 0", "unhighlight 0", "touched 0"}},
        {"the finger moved",
         [](fwtest::ControlsTest*, OpenTable*) {},
         295.f,
         {"highlight 0", "unhighlight 0"}},
        {"released outside the view",
         [](fwtest::ControlsTest*, OpenTable*) {},
         20.f,
         {"highlight 0", "unhighlight 0"}},
        {"the table was hidden",
         [](fwtest::ControlsTest*, OpenTable* t) { t->setVisible(false); },
         290.f,
         {"highlight 0", "unhighlight 0"}},
        {"the rows scrolled away under the finger",
         [](fwtest::ControlsTest*, OpenTable* t) {
             // Two row heights. Rows 0 and 1 leave the view and rows 7 and 8 come in, so the
             // pressed cell is recycled and serves row 7 by the time it loses its highlight. That
             // is why the expected event names 7, and why no touch is reported.
             t->setContentOffset(t->getContentOffset() + CCPoint(0, 60));
         },
         290.f,
         {"highlight 0", "unhighlight 7"}},
    };
    for (const Case& c : cases) {
        Rows rows(20, 30.f);
        OpenTable* table = makeTable(rows, 210.f);
        log.events.clear();
        // 20 points below the view's top at 310, so within row 0.
        down(150.f, 290.f);
        c.during(this, table);
        // Where upY is the press height of 290, this move covers no distance and must not spoil
        // the tap.
        move(150.f, c.upY);
        up(150.f, c.upY);
        EXPECT_EQ(log.events, c.expected) << c.name;
        table->removeFromParent();
    }
    // A touch below the view is not the table's.
    Rows rows(20, 30.f);
    makeTable(rows, 210.f);
    log.events.clear();
    tap(150.f, 50.f);
    EXPECT_TRUE(log.events.empty());
}

namespace {

/// Takes every wheel turn, as a modal layer ahead of the table would.
class WheelTaker : public CCLayer {
public:
    // Ignores where the pointer is, so being asked before the table is enough to keep a turn from
    // it.
    bool ccWheelScrolled(CCTouch*, float) override { return true; }
};

/// A wheel turn at world point (x, y), through the view's wheel entry; whether a handler took it.
bool wheel(float x, float y, float lines) {
    // The wheel entry counts y from the top of a window 768 points high, so a world height of 200
    // goes in as 568.
    return CCEGLView::sharedOpenGLView()->handleWheel(x, 768.f - y, lines);
}

}  // namespace

TEST_F(TableViewTest, TheWheelScrollsTheTableUnderThePointerWithinItsRows) {
    Rows rows(20, 30.f);
    OpenTable* table = makeTable(rows, 210.f);
    const float top = table->getContentOffset().y;  // row 0 at the top
    ASSERT_LT(top, 0.f);
    struct Case {
        const char* name;
        float x, y, lines;
        bool taken;
        float offsetAfter;
    };
    // Each case starts where the one before left the table.
    const Case cases[] = {
        {"towards the user: later rows", 150.f, 200.f, -1.f, true, top + CCScrollView::kWheelStep},
        {"a touch pad's fraction", 150.f, 200.f, -0.5f, true, top + 1.5f * CCScrollView::kWheelStep},
        {"away: back towards row 0", 150.f, 200.f, 1.f, true, top + 0.5f * CCScrollView::kWheelStep},
        {"past the first row: held at the top, still taken", 150.f, 200.f, 3.f, true, top},
        {"beside the table: not taken", 50.f, 200.f, -1.f, false, top},
        {"below the table: not taken", 150.f, 90.f, -1.f, false, top},
        {"past the last row: held at the bottom", 150.f, 200.f, -100.f, true, 0.f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wheel(c.x, c.y, c.lines), c.taken) << c.name;
        EXPECT_FLOAT_EQ(table->getContentOffset().y, c.offsetAfter) << c.name;
    }
    // The rows that came into view have cells where they sit.
    EXPECT_EQ(shownRows(table, 20).back(), 19u);

    // A hidden table, or one behind a layer that takes the wheel, does not move.
    const float before = table->getContentOffset().y;
    // The refusal is seen in the return value here; the offset is compared only after the next
    // turn, and covers both.
    table->setVisible(false);
    EXPECT_FALSE(wheel(150.f, 200.f, 1.f));
    table->setVisible(true);
    WheelTaker* taker = new WheelTaker();
    taker->init();
    taker->autorelease();
    // Priority -1000 puts it ahead of the table. The turn is reported as taken although the table
    // stays still, so both the result and the offset have to be checked.
    dispatcher()->addTargetedDelegate(taker, -1000, true);
    EXPECT_TRUE(wheel(150.f, 200.f, 1.f));
    EXPECT_FLOAT_EQ(table->getContentOffset().y, before);
    dispatcher()->removeDelegate(taker);
    // The same turn reaches the table once the layer is gone, which shows that the layer, and not
    // the table's state, held it back.
    EXPECT_TRUE(wheel(150.f, 200.f, 1.f));
    EXPECT_FLOAT_EQ(table->getContentOffset().y, before - CCScrollView::kWheelStep);
}

TEST_F(TableViewTest, ATapAfterAFlingTouchesTheRowUnderThePointer) {
    struct Case {
        const char* name;
        float fromY, toY;  // the fling's drag
        float stepY;       // the drag's last step sets the glide's speed
        int glideFrames;   // frames it glides before the tap
    };
    const Case cases[] = {
        {"tap while the glide runs", 150.f, 200.f, 10.f, 3},
        {"tap after a fast glide reached the last row", 110.f, 300.f, 190.f, 3},
        {"tap after the glide came to rest", 150.f, 190.f, 10.f, 200},
    };
    for (const Case& c : cases) {
        Rows rows(20, 30.f);
        OpenTable* table = makeTable(rows, 210.f);
        down(150.f, c.fromY);
        // The first move repeats the press point, and the loop stops before toY - stepY, so the
        // move after it covers the rest: in the first case 150, 160, 170, 180, then 200. In the
        // second case the loop does not run at all and the finger goes from 110 to 300 in one
        // move.
        for (float y = c.fromY; y < c.toY - c.stepY; y += c.stepY) move(150.f, y);
        move(150.f, c.toY);
        up(150.f, c.toY);
        for (int i = 0; i < c.glideFrames; ++i) step(0.02f);
        // Drops whatever the drag itself reported, so only the tap can supply the event looked
        // for.
        log.events.clear();
        tap(150.f, 250.f);
        // The row under the pointer, where the tap left the rows.
        const CCPoint inContainer = table->getContainer()->convertToNodeSpace(CCPoint(150.f, 250.f));
        const unsigned int row = table->_indexFromOffset(inContainer);
        ASSERT_NE(row, CC_INVALID_INDEX) << c.name;
        const std::string expected = "touched " + std::to_string(row);
        // Searches for the touch instead of comparing the list, since highlight events come with
        // it.
        EXPECT_NE(std::find(log.events.begin(), log.events.end(), expected), log.events.end())
            << c.name << ": " << ::testing::PrintToString(log.events);
        // Rows pulled past their end by the glide ease back once the tap lets go.
        for (int i = 0; i < 30; ++i) step(0.02f);
        // An offset that clamping leaves unchanged lies within the limits, so this holds only if
        // the rows have finished easing back.
        EXPECT_EQ(table->getContentOffset(), table->clampOffset(table->getContentOffset())) << c.name;
        table->removeFromParent();
    }
    // Rows pulled past the first one ease back on release; a tap during that lets them finish.
    Rows rows(20, 30.f);
    OpenTable* table = makeTable(rows, 210.f);
    down(150.f, 250.f);
    move(150.f, 200.f);
    move(150.f, 150.f);
    // A move over no distance, so the drag ends at rest and the release starts no glide that would
    // mix with the easing back.
    move(150.f, 150.f);
    up(150.f, 150.f);
    // Waits, for at most 40 frames, until the offset is outside the limits; if it already is, the
    // loop does nothing. The check below then makes sure that the tap lands while the rows are
    // still on their way back.
    for (int i = 0; i < 40 && table->getContentOffset() == table->clampOffset(table->getContentOffset()); ++i)
        step(0.02f);
    step(0.02f);
    ASSERT_NE(table->getContentOffset(), table->clampOffset(table->getContentOffset()))
        << "past the first row";
    tap(150.f, 250.f);
    for (int i = 0; i < 30; ++i) step(0.02f);
    EXPECT_EQ(table->getContentOffset(), table->clampOffset(table->getContentOffset()));
}

TEST_F(TableViewTest, RowRefreshesAndLookupsStayWithinTheRows) {
    Rows rows(5, 30.f);
    OpenTable* table = makeTable(rows, 70.f);
    CCTableViewCell* before = table->cellAtIndex(1);
    ASSERT_NE(before, nullptr);
    rows.asked.clear();
    table->updateCellAtIndex(1);
    EXPECT_EQ(rows.asked, (std::vector<unsigned int>{1}));
    // The cell shown is recycled before the data source is asked, so the request finds that same
    // cell and no second one is made.
    EXPECT_EQ(table->cellAtIndex(1), before) << "its own recycled cell comes back";
    EXPECT_EQ(table->cellAtIndex(4), nullptr) << "out of view";
    // The first index after the last row is 5; that one, the invalid index and one far beyond must
    // all be dropped before the data source is asked.
    for (unsigned int idx : {CC_INVALID_INDEX, 5u, 100u}) table->updateCellAtIndex(idx);
    EXPECT_EQ(rows.asked.size(), 1u);
    // The refreshed row took its cell back, so none is left waiting for reuse.
    EXPECT_EQ(table->dequeueCell(), nullptr);
    // The table is not reloaded and still shows a cell for row 0, so the refresh has to go by the
    // data source's present count.
    rows.count = 0;
    table->updateCellAtIndex(0);
    EXPECT_EQ(rows.asked.size(), 1u);
}

// --- Subclasses replacing the three steps, as the application's list table does ---

/// A data source that must never be asked for cells or sizes.
class CountOnly : public CCTableViewDataSource {
public:
    explicit CountOnly(unsigned int count) : count(count) {}
    CCSize tableCellSizeForIndex(CCTableView*, unsigned int) override {
        // Notes a failure without ending the test; the zero size and the null cell below merely
        // let the calls return.
        ADD_FAILURE() << "size asked of the data source";
        return CCSizeZero;
    }
    CCTableViewCell* tableCellAtIndex(CCTableView*, unsigned int) override {
        ADD_FAILURE() << "cell asked of the data source";
        return nullptr;
    }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return count; }
    unsigned int count;
};

// Replaces how cells are made, where rows sit and how high they are, leaving scrolling, recycling
// and taps to the base class. The data source then supplies the row count alone.
class OwnCellsTable : public OpenTable {
public:
    static OwnCellsTable* create(CCTableViewDataSource* source, CCSize size) {
        OwnCellsTable* table = new OwnCellsTable();
        table->initWithViewSize(size);
        table->autorelease();
        table->setDataSource(source);
        table->setVerticalFillOrder(kCCTableViewFillTopDown);
        // Runs through the object's own type, so the override sets rows of 40 before the content
        // size is taken from them.
        table->_updateCellPositions();
        table->_updateContentSize();
        return table;
    }
    void updateCellAtIndex(unsigned int idx) override {
        // Kept ahead of everything else: an index without a row must neither take a cell nor
        // appear in the list of updates.
        if (idx == CC_INVALID_INDEX || idx >= getDataSource()->numberOfCellsInTableView(this)) return;
        // Recycling the old cell first leaves it free for the request just below and keeps a row
        // from having two cells.
        if (CCTableViewCell* shown = cellAtIndex(idx)) _moveCellOutOfSight(shown);
        CCTableViewCell* cell = dequeueCell();
        if (!cell) cell = CCTableViewCell::create();
        updated.push_back(idx);
        // The cell gets its index before it is added, so it joins the container already assigned
        // to its row.
        _setIndexForCell(idx, cell);
        _addCellIfNecessary(cell);
    }
    CCPoint _offsetFromIndex(unsigned int idx) override {
        // Shifts the base result by 5 points across, a mark that shows in a cell's position only
        // if the table asks this override.
        return OpenTable::_offsetFromIndex(idx) + CCPoint(5.f, 0.f);
    }
    void _updateCellPositions() override {
        const unsigned int count = getDataSource()->numberOfCellsInTableView(this);
        m_vCellsPositions.assign(count + 1, 0.f);
        // Runs up to and including count, since the last entry is the end of the last row: ten
        // rows give 0, 40 and so on up to 400.
        for (unsigned int i = 0; i <= count; ++i) m_vCellsPositions[i] = 40.f * i;
    }
    std::vector<unsigned int> updated;
};

TEST_F(TableViewTest, SubclassStepsReplaceTheDataSourcesCellsAndSizes) {
    CountOnly source(10);
    OwnCellsTable* table = OwnCellsTable::create(&source, CCSize(100.f, 100.f));
    table->setDelegate(&log);
    table->setPosition(CCPoint(100.f, 100.f));
    scene->addChild(table);
    // Leaves out rows updated while the table was being built, so the list shows the reload alone.
    table->updated.clear();
    table->reloadData();
    EXPECT_EQ(table->getContentSize(), CCSize(100.f, 400.f)) << "rows 40 high from the subclass";
    // Rows of 40 fill the view's 100 points with two whole rows and half of a third.
    EXPECT_EQ(table->updated, (std::vector<unsigned int>{0, 1, 2}));
    EXPECT_EQ(table->cellAtIndex(0)->getPosition(), CCPoint(5.f, 360.f)) << "the subclass places the rows";

    table->setContentOffset(CCPoint(0.f, -200.f));
    // The view covers container heights 200 to 300. Row 2 spans 280 to 320 and row 4 spans 200 to
    // 240; row 5 ends exactly at 200 and so gets no cell.
    EXPECT_EQ(shownRows(table, 10), (std::vector<unsigned int>{2, 3, 4}));
    tap(150.f, 150.f);  // 50 points from the view's top: row 3
    EXPECT_EQ(log.events.back(), "touched 3");
}

}  // namespace
