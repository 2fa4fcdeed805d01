// The combo box: the shown item, opening and closing the list (Escape and Return too), its geometry, the mark
// on the current choice and the arrow keys that move it, choosing a row and the disabled state.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "controls/bound/OV4ComboBox.h"
#include "controls/widgets/RZ4ComboBox.h"
#include "controls/widgets/RZ4ComboBoxEventListener.h"
#include "controls/widgets/RZ4ComboBoxTableViewLayer.h"
#include "framework/model/input/CCKeypadDispatcher.h"
#include "framework/model/runtime/CCDirector.h"
#include "tests/controls/ControlsTestSupport.h"
#include "tests/controls/WidgetTestSupport.h"

using namespace fw;
using namespace fw::extension;

namespace {

/// What lies under the box on a screen: counts the touches that reach it.
class ScreenProbe : public CCLayer {
public:
    // The mode and priority are set before touches are enabled. In cocos2d a lower priority number
    // is asked earlier, so at 2 the probe hears a touch after handlers at 1, -50 or -100. The
    // probe is autoreleased, so the caller must add it to a parent to keep it.
    static ScreenProbe* create() {
        auto* probe = new ScreenProbe();
        probe->init();
        probe->setTouchMode(kCCTouchesOneByOne);
        probe->setTouchPriority(2);
        probe->setTouchEnabled(true);
        probe->autorelease();
        return probe;
    }
    // A probe that claims refuses touches outside its own rectangle without counting them, while
    // one that does not claim counts a touch wherever it lands and returns false, letting the
    // touch go on to later handlers. A count that stays put therefore means an earlier handler
    // claimed the touch.
    bool ccTouchBegan(CCTouch* touch, CCEvent*) override {
        if (claims && !CCRect(0.f, 0.f, getContentSize().width, getContentSize().height)
                           .containsPoint(convertTouchToNodeSpace(touch)))
            return false;
        ++touches;
        return claims;
    }
    int touches = 0;
    bool claims = false;  ///< claims touches on itself, as a control does
};

// Records each notification as one string, so a test can compare the number, order and content of
// the calls in a single check. Row 1 chosen with an empty text gives "1 '' box".
class Listener : public RZ4ComboBoxEventListener {
public:
    void onComboBoxSelected(int index, std::string const& text, RZ4ComboBox* box) override {
        calls.push_back(std::to_string(index) + " '" + text + "' " + (box ? "box" : "none"));
    }
    std::vector<std::string> calls;
};

// Reads the text from the row's drawn label, found by its tag, not from the items given to the
// box. A row the table holds no cell for gives "(no cell)", which cannot be mistaken for a row
// with an empty label.
std::string shownRow(CCTableView* table, unsigned int idx) {
    CCTableViewCell* cell = table->cellAtIndex(idx);
    if (!cell) return "(no cell)";
    return dynamic_cast<CCLabelProtocol*>(cell->getChildByTag(RZ4ComboBoxTableViewLayer::TAG_LABEL))
        ->getString();
}

/// The rows of the open list that carry the mark of the current choice, with their text's colour.
std::vector<unsigned int> markedRows(CCTableView* table, unsigned int count) {
    // Rows without a cell, a mark or a label are left out of the result. For the others the colour
    // check runs on each call, so a test that only asks which rows are marked also verifies that
    // black text and a visible mark agree.
    std::vector<unsigned int> marked;
    for (unsigned int i = 0; i < count; ++i) {
        CCTableViewCell* cell = table->cellAtIndex(i);
        if (!cell) continue;
        CCNode* mark = cell->getChildByTag(RZ4ComboBoxTableViewLayer::TAG_MARK);
        auto* text = dynamic_cast<CCNodeRGBA*>(cell->getChildByTag(RZ4ComboBoxTableViewLayer::TAG_LABEL));
        if (!mark || !text) continue;
        const bool dark = text->getColor().r == 0 && text->getColor().g == 0 && text->getColor().b == 0;
        EXPECT_EQ(mark->isVisible(), dark) << "row " << i << ": the mark and a dark text go together";
        if (mark->isVisible()) marked.push_back(i);
    }
    return marked;
}

// Goes through the director's dispatcher instead of calling the box, so the key arrives only if
// the box has registered itself there. That lets the tests see that a closed list hears nothing.
void pressEscapeOnTheKeypad() {
    CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(kTypeEscapeClicked);
}

void pressReturnOnTheKeypad() {
    CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(kTypeReturnClicked);
}

/// U up, D down, R return, E escape.
void pressOnTheKeypad(char key) {
    const std::map<char, ccKeypadMSGType> keys = {
        {'U', kTypeUpClicked}, {'D', kTypeDownClicked}, {'R', kTypeReturnClicked}, {'E', kTypeEscapeClicked}};
    // A letter outside the four makes at() throw, so a mistyped key string fails the test instead
    // of sending some other key.
    CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(keys.at(key));
}

// Boxes are children of the screen probe, and their touches are judged by that probe's count: a
// tap the box lets through adds one, a tap it claims adds none.
class RZ4ComboBoxTest : public widgettest::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // The images must exist before a box is created from them. The 16-point size of the cell
        // and list images matters to the stretching test, where a third of 16, cut to 5, is the
        // expected corner.
        image("Common/ComboMain.png", 16, 16);
        image("Common/ComboButton.png", 20, 30);
        image("Common/ComboCell.png", 16, 16);
        image("Common/ComboBox.png", 16, 16);
        screen = ScreenProbe::create();
        scene->addChild(screen);
    }

    /// A 200 x 30 box at (300, 300) over items A, B, C labelled a, b (C has none).
    RZ4ComboBox* addBox(int selected = 0, int direction = RZ4ComboBox::EXPAND_UP,
                        std::vector<std::string> items = {"A", "B", "C"},
                        std::map<std::string, std::string> labels = {{"A", "a"}, {"B", "b"}}) {
        // The 4.f is the image inset, which the stretching test sets to 0 instead. This fixture
        // generates no image for "Common/Unused.png", and the box is made all the same. The
        // closing null names no font file, unlike the test that expects a missing font to prevent
        // the box.
        RZ4ComboBox* box = RZ4ComboBox::create(
            items, labels, selected, CCSize(200.f, 30.f), "Common/ComboMain.png", "Common/ComboButton.png",
            "Common/Unused.png", "Common/ComboCell.png", "Common/ComboBox.png", 20, 4.f, direction, nullptr);
        // EXPECT and not ASSERT, because the fatal assertions of GoogleTest can be used only in
        // functions returning void.
        EXPECT_NE(box, nullptr);
        box->setPosition(300.f, 300.f);
        screen->addChild(box);
        step();
        return box;
    }

    // Owned by the scene once added; this is a plain pointer for the tests to read counts from and
    // to add children to.
    ScreenProbe* screen = nullptr;
};

TEST_F(RZ4ComboBoxTest, TheBoxShowsTheSelectedItemsLabelOrTheItemItself) {
    const struct {
        int selected;
        std::vector<std::string> items;
        std::string shown;
        int index;
    } cases[] = {
        {0, {"A", "B", "C"}, "a", 0}, {1, {"A", "B", "C"}, "b", 1},
        {2, {"A", "B", "C"}, "C", 2}, {5, {"A", "B", "C"}, "C", 2},  // past the end: the last item
        {3, {"A", "B", "C"}, "C", 2}, {0, {}, "", -1},
        {-1, {"A", "B"}, "", -1},
    };
    // The default labels cover A and B but not C, so C appears as itself. Index 5 over three items
    // becomes 2, while -1 stays -1 with nothing shown, and an empty item list gives -1 even when 0
    // was asked for.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        RZ4ComboBox* box = addBox(c.selected, RZ4ComboBox::EXPAND_UP, c.items);
        EXPECT_EQ(box->getLabel(), c.shown);
        EXPECT_EQ(box->getSelectedIndex(), c.index);
        box->removeFromParent();
    }
}

TEST_F(RZ4ComboBoxTest, ATapOnTheBoxTogglesTheListAndIsNeverClaimed) {
    RZ4ComboBox* box = addBox();
    EXPECT_FALSE(box->isTableVisible());
    tap(350.f, 315.f);
    EXPECT_TRUE(box->isTableVisible());
    EXPECT_TRUE(box->getTableView()->isVisible());
    EXPECT_EQ(box->getListBackground()->getZOrder(), 150);
    // The probe ranks behind the box, so its count of 1 shows that the box acted on the touch and
    // still let it pass.
    EXPECT_EQ(screen->touches, 1);
    tap(350.f, 315.f);
    EXPECT_FALSE(box->isTableVisible());
    EXPECT_FALSE(box->getTableView()->isVisible());
    EXPECT_EQ(screen->touches, 2);
}

TEST_F(RZ4ComboBoxTest, ATapOutsideAnOpenListOnlyClosesItWhileOneOnTheListIsKept) {
    RZ4ComboBox* box = addBox();
    tap(350.f, 315.f);
    ASSERT_TRUE(box->isTableVisible());
    // The open list covers x 300 to 500 and y 330 to 424, and its rows begin 2 points in, at x
    // 302. A tap at x 301 is thus inside the list but on no row.
    tap(301.f, 420.f);  // the list's frame, left of the rows
    EXPECT_TRUE(box->isTableVisible());
    EXPECT_EQ(screen->touches, 1) << "a touch on the open list does not reach the screen";

    // This point is outside both the box and the list. The count stays at 1, from the tap that
    // opened the list, because the box claims the closing tap.
    tap(700.f, 600.f);
    EXPECT_FALSE(box->isTableVisible());
    EXPECT_EQ(screen->touches, 1) << "the tap that closed the list reached nothing beneath";

    tap(700.f, 600.f);
    EXPECT_EQ(screen->touches, 2) << "with the list closed, a tap elsewhere goes on";
    // A hidden list must give up its area: the same point was claimed while the list was open and
    // now reaches the screen.
    tap(301.f, 420.f);  // where the closed list would be
    EXPECT_EQ(screen->touches, 3);
}

TEST_F(RZ4ComboBoxTest, AnOpenListLiesAboveAndTakesTouchesBeforeAControlDeclaredAfterTheBox) {
    // A slider-like control later in the same panel, where the list opens downward over it.
    RZ4ComboBox* box = addBox(0, RZ4ComboBox::EXPAND_DOWN);
    // Covers x 250 to 650 and y 200 to 300, so it lies under the downward list and also extends
    // beside it. With priority 1 and claiming on, it would take these touches before the screen
    // probe if the open list did not come first.
    ScreenProbe* later = ScreenProbe::create();
    later->setTouchPriority(1);
    later->claims = true;
    later->setContentSize(CCSize(400.f, 100.f));
    later->setPosition(250.f, 200.f);
    screen->addChild(later);
    step();
    // Read before the tap because opening raises the box among its siblings. Without the saved
    // value the test could not tell whether closing puts it back.
    const int closedZ = box->getZOrder();

    // At y 315 the tap hits the box but lies above the later control's top edge at 300, so opening
    // the list adds nothing to that control's count.
    tap(350.f, 315.f);
    ASSERT_TRUE(box->isTableVisible());
    EXPECT_GT(box->getZOrder(), later->getZOrder()) << "drawn over the later control";
    // The middle row (B) of the list running from 300 down to 206, 2 points of frame at its top.
    tap(350.f, 300.f - 2.f - 45.f);
    // The tap was at y 253, inside row B, which spans 238 to 268: the first row takes the 30
    // points below 298 and B the next 30.
    EXPECT_EQ(box->getValue(), "B");
    EXPECT_EQ(later->touches, 0) << "the control under the list never saw the touch";
    run(0.1f);
    EXPECT_FALSE(box->isTableVisible());
    EXPECT_EQ(box->getZOrder(), closedZ) << "back in its place once closed";

    // Closed, the control has its touches again; open, a touch on it beside the list only closes
    // the list, however the control ranks among the handlers of its own priority.
    tap(350.f, 250.f);
    EXPECT_EQ(later->touches, 1);
    tap(350.f, 315.f);
    ASSERT_TRUE(box->isTableVisible());
    // At x 600 the tap is right of the list's edge at 500 yet still on the later control, which
    // makes it a tap beside the list and over something that would otherwise claim it.
    tap(600.f, 210.f);
    EXPECT_FALSE(box->isTableVisible());
    EXPECT_EQ(later->touches, 1) << "the tap that closed the list pressed nothing beneath it";
    tap(600.f, 210.f);
    EXPECT_EQ(later->touches, 2);
    tap(350.f, 250.f);
    EXPECT_EQ(later->touches, 3);
}

TEST_F(RZ4ComboBoxTest, ATapBesideAnOpenListReachesNoHandlerOfItsPriorityNorTheMenuBar) {
    RZ4ComboBox* box = addBox();
    // Handlers that ask before the screen's controls: one of the open list's own priority, there
    // before the list opened, and one of the menu bar's.
    ScreenProbe* rival = ScreenProbe::create();
    // The rival shares the open list's priority and was registered earlier, so plain registration
    // order would ask it first. Neither the rival nor the menu bar claims touches, hence the
    // opening tap is counted by both and still gets to the box.
    rival->setTouchPriority(-100);
    scene->addChild(rival);
    ScreenProbe* menuBar = ScreenProbe::create();
    menuBar->setTouchPriority(-50);
    scene->addChild(menuBar);
    step();
    tap(350.f, 315.f);
    ASSERT_TRUE(box->isTableVisible());
    ASSERT_EQ(rival->touches, 1);
    ASSERT_EQ(menuBar->touches, 1);
    tap(700.f, 600.f);
    EXPECT_FALSE(box->isTableVisible());
    EXPECT_EQ(menuBar->touches, 1);
    EXPECT_EQ(screen->touches, 1) << "only the tap that opened the list went on";
    EXPECT_EQ(rival->touches, 1) << "the open list's box is asked first among its equals";
    // The precedence lasts only while the list is open: the same tap now reaches the rival again.
    tap(700.f, 600.f);
    EXPECT_EQ(rival->touches, 2);
}

TEST_F(RZ4ComboBoxTest, TheListHasOneRowPerItemAboveOrBelowTheBox) {
    const struct {
        const char* what;
        int direction;
        std::vector<std::string> items;
        std::map<std::string, std::string> labels;
        CCRect list;
    } cases[] = {
        {"upward, three labels",
         RZ4ComboBox::EXPAND_UP,
         {"A", "B", "C"},
         {{"A", "a"}, {"B", "b"}, {"C", "c"}},
         CCRect(0.f, 30.f, 200.f, 94.f)},
        {"downward",
         RZ4ComboBox::EXPAND_DOWN,
         {"A", "B", "C"},
         {{"A", "a"}},
         CCRect(0.f, -94.f, 200.f, 94.f)},
        {"a value offered twice",
         RZ4ComboBox::EXPAND_UP,
         {"A", "A", "B"},
         {{"A", "a"}, {"B", "b"}},
         CCRect(0.f, 30.f, 200.f, 94.f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RZ4ComboBox* box = addBox(0, c.direction, c.items, c.labels);
        // The rectangle is in the box's own coordinates. Three rows of 30 take 90 of its 94 points
        // in height. Upward it starts at 30, the top of the box; downward it starts at -94 and
        // ends at the box's lower edge.
        EXPECT_EQ(box->getListBackground()->boundingBox(), c.list);
        EXPECT_EQ(box->getTableView()->getViewSize(), CCSize(200.f, 92.f));
        EXPECT_EQ(box->getTableView()->getPosition(), CCPoint(2.f, 0.f));
        box->setTableVisible(true);
        step();
        // Rows follow the item list, not the label map: a value offered twice has two rows with
        // the same label, and an item without a label has an empty row instead of showing its
        // value.
        for (unsigned int i = 0; i < c.items.size(); ++i) {
            auto label = c.labels.find(c.items[i]);
            EXPECT_EQ(shownRow(box->getTableView(), i), label == c.labels.end() ? "" : label->second) << i;
        }
        box->removeFromParent();
    }
}

TEST_F(RZ4ComboBoxTest, ChoosingARowShowsItsLabelAtOnceAndClosesTheListShortlyAfter) {
    RZ4ComboBox* box = addBox();
    Listener listener;
    box->setEventListener(&listener);
    // Passing null does not remove the listener set just before: the choice below is still
    // expected to reach it.
    box->setEventListener(nullptr);
    tap(350.f, 315.f);
    // Rows of 30 from the top of the list, which starts at y 330 (2 points of frame at the top).
    tap(350.f, 330.f + 92.f - 45.f);
    // The tap at y 377 falls in row 1, which spans 362 to 392, below row 0 at 392 to 422. Label,
    // index and value are checked before another frame is run, so they must change with the tap
    // itself and not when the list closes.
    EXPECT_EQ(box->getLabel(), "b");
    EXPECT_EQ(box->getSelectedIndex(), 1);
    EXPECT_EQ(box->getValue(), "B");
    EXPECT_EQ(screen->touches, 1);
    step(0.01f);
    EXPECT_TRUE(box->isTableVisible()) << "the list stays a moment so the tap shows";
    EXPECT_TRUE(listener.calls.empty());
    run(0.1f);
    EXPECT_FALSE(box->isTableVisible());
    // The listener hears of the choice when the list closes, not at the tap. It gets the row's
    // index with an empty text, although the box shows "b", so a listener has to go by the index.
    EXPECT_EQ(listener.calls, std::vector<std::string>{"1 '' box"});

    tap(350.f, 315.f);
    tap(350.f, 330.f + 92.f - 75.f);  // C, which has no label
    run(0.1f);
    // Choosing a row shows the row's label, which is empty for C, whereas setLabel falls back to
    // the value when the map has no entry. Looking labels up with operator[] while drawing would
    // insert an empty entry for C and break that fallback, which the next two lines check.
    EXPECT_EQ(box->getLabel(), "");
    EXPECT_EQ(box->getValue(), "C");
    box->setLabel("C");
    EXPECT_EQ(box->getLabel(), "C") << "drawing C's empty row did not give C an empty label";
}

TEST_F(RZ4ComboBoxTest, EscapeClosesAnOpenListAndLeavesTheChoiceAsItWas) {
    RZ4ComboBox* box = addBox(1);
    Listener listener;
    box->setEventListener(&listener);
    tap(350.f, 315.f);
    ASSERT_TRUE(box->isTableVisible());
    step();
    pressEscapeOnTheKeypad();
    step();
    EXPECT_FALSE(box->isTableVisible());
    EXPECT_FALSE(box->getTableView()->isVisible());
    EXPECT_EQ(box->getLabel(), "b");
    EXPECT_EQ(box->getSelectedIndex(), 1);
    // getValue gives what a choice stored. The item selected at creation does not count as one, so
    // the value is still empty although "b" is shown.
    EXPECT_EQ(box->getValue(), "");
    EXPECT_TRUE(listener.calls.empty()) << "nothing was chosen";
    // Notifications come a moment after a choice, so the empty list has to be checked again once
    // that delay has passed.
    run(0.1f);
    EXPECT_TRUE(listener.calls.empty());

    // Closed, the box no longer listens; open again, the next Escape closes it again.
    EXPECT_FALSE(CCDirector::sharedDirector()->getKeypadDispatcher()->isRegistered(box));
    tap(350.f, 315.f);
    ASSERT_TRUE(box->isTableVisible());
    step();
    pressEscapeOnTheKeypad();
    EXPECT_FALSE(box->isTableVisible());
    tap(350.f, 315.f);
    EXPECT_TRUE(box->isTableVisible()) << "a tap on the box still opens it after an Escape";
}

// Keys on the open list over A, B, C (labels a, b), B shown: Up and Down move the mark within the
// list, Return chooses the marked row as a tap on it would, Escape closes choosing nothing. The row
// the box already shows is no choice: nothing goes to setValue.
TEST_F(RZ4ComboBoxTest, KeysOnAnOpenListMoveTheMarkAndChooseOnlyANewRow) {
    struct Case {
        const char* what;
        const char* shown;                 // given to setLabel before opening; null: as made (item B)
        const char* keys;                  // U up, D down, R return, E escape
        std::vector<unsigned int> marked;  // before the last key
        const char* label;                 // shown after the keys
        int index;
        const char* value;  // what reached setValue; empty: nothing
        std::vector<std::string> calls;
    };
    const std::vector<std::string> none;
    // For "DUR" the mark goes from row 1 to 2 and back to 1, and Return then picks the row already
    // shown: no value is stored, yet the listener still hears 1. For "X" followed by "D" no row is
    // marked at first, so the mark enters at row 0.
    const Case cases[] = {
        {"Return on the current row", nullptr, "R", {1}, "b", 1, "", {"1 '' box"}},
        {"Down, Return", nullptr, "DR", {2}, "", 2, "C", {"2 '' box"}},
        {"Up, Return", nullptr, "UR", {0}, "a", 0, "A", {"0 '' box"}},
        {"Down stops at the last row", nullptr, "DDDR", {2}, "", 2, "C", {"2 '' box"}},
        {"Up stops at the first row", nullptr, "UUUR", {0}, "a", 0, "A", {"0 '' box"}},
        {"down and back up to the current row", nullptr, "DUR", {1}, "b", 1, "", {"1 '' box"}},
        {"Escape after a move chooses nothing", nullptr, "DE", {2}, "b", 1, "", none},
        {"from no marked row Down marks the first", "X", "DR", {0}, "a", 0, "A", {"0 '' box"}},
        {"from no marked row Up marks the last", "X", "UR", {2}, "", 2, "C", {"2 '' box"}},
        {"Return with no row marked only closes", "X", "R", {}, "X", 1, "", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " (" + c.keys + ")");
        RZ4ComboBox* box = addBox(1);
        Listener listener;
        box->setEventListener(&listener);
        // Setting a label changes what is shown but not the selected index. That is why the last
        // case ends with "X" shown and index 1.
        if (c.shown) box->setLabel(c.shown);
        tap(350.f, 315.f);
        ASSERT_TRUE(box->isTableVisible());
        step();
        for (const char* key = c.keys; *key; ++key) {
            // key[1] is the terminator when key points at the last letter, so the marks are read
            // just before that letter is sent. For "DR" this is after Down has moved the mark to
            // row 2 and before Return picks it.
            if (!key[1]) EXPECT_EQ(markedRows(box->getTableView(), 3), c.marked);
            pressOnTheKeypad(*key);
        }
        // Return leaves the list open for a short while. Keys arriving in that interval must not
        // choose twice or alter the result checked below.
        if (c.keys[std::strlen(c.keys) - 1] == 'R') {
            pressOnTheKeypad('R');  // a second one before the list closes chooses nothing more
            pressOnTheKeypad('U');  // nor does the mark move while it closes
        }
        EXPECT_EQ(box->getLabel(), c.label);
        EXPECT_EQ(box->getSelectedIndex(), c.index);
        EXPECT_EQ(box->getValue(), c.value);
        run(0.1f);
        EXPECT_FALSE(box->isTableVisible());
        EXPECT_EQ(listener.calls, c.calls);
        pressOnTheKeypad('R');
        pressOnTheKeypad('D');
        EXPECT_EQ(listener.calls, c.calls) << "a closed list hears no keys";
        EXPECT_FALSE(box->isTableVisible()) << "no key opens the list";
        // The next case puts a new box in the same place, so this one has to go or it would
        // receive the same taps.
        box->removeFromParent();
    }
}

TEST_F(RZ4ComboBoxTest, TheOpenListMarksTheRowOfTheItemTheBoxShows) {
    struct Case {
        const char* what;
        int selected;
        std::vector<std::string> items;
        const char* shown;  // given to setLabel before opening; null: as made
        std::vector<unsigned int> marked;
    };
    // With a value offered twice, the selected index decides as long as the box is as made: index
    // 1 marks row 1. Once the text is reported through setLabel, the first matching row is marked,
    // so "A" gives row 0 even though index 2 was selected.
    const Case cases[] = {
        {"as made", 1, {"A", "B", "C"}, nullptr, {1}},
        {"a value the unit reported", 0, {"A", "B", "C"}, "C", {2}},
        {"a label given for its value", 0, {"A", "B", "C"}, "b", {1}},
        {"a value that is no item", 0, {"A", "B", "C"}, "X", {}},
        {"an emptied box", 0, {"A", "B", "C"}, "", {}},
        {"a value offered twice, the selected one", 1, {"A", "A", "B"}, nullptr, {1}},
        {"a value offered twice, reported", 2, {"A", "A", "B"}, "A", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RZ4ComboBox* box = addBox(c.selected, RZ4ComboBox::EXPAND_UP, c.items);
        if (c.shown) box->setLabel(c.shown);
        tap(350.f, 315.f);
        step();
        EXPECT_EQ(markedRows(box->getTableView(), unsigned(c.items.size())), c.marked);
        box->removeFromParent();
    }

    // A row chosen is the one marked the next time the list opens.
    RZ4ComboBox* box = addBox(0);
    tap(350.f, 315.f);
    step();
    ASSERT_EQ(markedRows(box->getTableView(), 3), std::vector<unsigned int>{0});
    tap(350.f, 330.f + 92.f - 75.f);  // C
    run(0.1f);
    ASSERT_FALSE(box->isTableVisible());
    tap(350.f, 315.f);
    step();
    // Choosing C leaves the box with an empty text, and yet row 2 is marked, whereas emptying the
    // box through setLabel marks none. The mark therefore cannot be derived from the shown text
    // alone.
    EXPECT_EQ(markedRows(box->getTableView(), 3), std::vector<unsigned int>{2});
}

TEST_F(RZ4ComboBoxTest, RowsAndTheListStretchOnlyTheMiddleOfTheirImages) {
    // A row or list far wider than its image keeps the image's frame at its own width: with no
    // inset given, a third of the image (in whole points) stays at each side.
    const struct {
        CCSize image;
        float inset;
        CCRect caps;
    } cases[] = {
        {CCSize(32.f, 32.f), 0.f, CCRect(10.f, 10.f, 12.f, 12.f)},
        {CCSize(16.f, 16.f), 0.f, CCRect(5.f, 5.f, 6.f, 6.f)},
        {CCSize(40.f, 20.f), 0.f, CCRect(6.f, 6.f, 28.f, 8.f)},
        {CCSize(32.f, 32.f), 4.f, CCRect(4.f, 4.f, 24.f, 24.f)},
        {CCSize(0.f, 0.f), 0.f, CCRect(0.f, 0.f, 0.f, 0.f)},
    };
    // The inset comes from the smaller side and is used on both axes: for 40 x 20, 20 / 3 is cut
    // to 6, leaving a middle of 40 - 12 = 28 by 20 - 12 = 8. A given inset is taken as it is, so 4
    // on 32 x 32 leaves 24. An empty image gives an empty rectangle, not a negative one.
    for (const auto& c : cases)
        EXPECT_EQ(RZ4ComboBoxTableViewLayer::capInsetsFor(c.image, c.inset), c.caps)
            << c.image.width << " x " << c.image.height << " inset " << c.inset;

    // As the panels make it, with no inset: the 16-point images keep 5 points at each corner.
    std::vector<std::string> items{"A", "B"};
    std::map<std::string, std::string> labels{{"A", "a"}, {"B", "b"}};
    RZ4ComboBox* box = RZ4ComboBox::create(items, labels, 0, CCSize(200.f, 30.f), "Common/ComboMain.png",
                                           "Common/ComboButton.png", "", "Common/ComboCell.png",
                                           "Common/ComboBox.png", 20, 0.f, RZ4ComboBox::EXPAND_UP, nullptr);
    ASSERT_NE(box, nullptr);
    box->setPosition(300.f, 300.f);
    screen->addChild(box);
    tap(350.f, 315.f);
    step();
    CCTableViewCell* cell = box->getTableView()->cellAtIndex(0);
    ASSERT_NE(cell, nullptr);
    CCScale9Sprite* row = nullptr;
    for (unsigned int i = 0; i < cell->getChildren()->count(); ++i)
        if (auto* sprite = dynamic_cast<CCScale9Sprite*>(cell->getChildren()->objectAtIndex(i))) row = sprite;
    ASSERT_NE(row, nullptr);
    for (CCScale9Sprite* sprite : {row, box->getListBackground()}) {
        const auto quads = sprite->getQuads();
        ASSERT_EQ(quads.size(), 9u);
        const auto& corner = quads.front();  // bottom left
        // The quad's opposite corners give its drawn width and height. A 16-point image stretched
        // as a whole to 200 points would be enlarged 12.5 times, corners included; 5 points here
        // shows that the corner kept its size.
        EXPECT_FLOAT_EQ(corner.tr.vertices.x - corner.bl.vertices.x, 5.f);
        EXPECT_FLOAT_EQ(corner.tr.vertices.y - corner.bl.vertices.y, 5.f);
    }
}

TEST_F(RZ4ComboBoxTest, ADisabledBoxIsEmptyDimmedAndDeaf) {
    RZ4ComboBox* box = addBox(1);
    box->setEnabled(false);
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(box->getLabel(), "");
    EXPECT_EQ(box->getMainBackground()->getOpacity(), 100);
    EXPECT_EQ(box->getDropDownButton()->getOpacity(), 100);
    tap(350.f, 315.f);
    EXPECT_FALSE(box->isTableVisible());
    // A disabled box ignores the tap but does not swallow it, so it still reaches the screen.
    EXPECT_EQ(screen->touches, 1);

    box->setEnabled(true);
    EXPECT_EQ(box->getMainBackground()->getOpacity(), 255);
    EXPECT_EQ(box->getDropDownButton()->getOpacity(), 255);
    EXPECT_EQ(box->getLabel(), "") << "the old text does not come back by itself";
    tap(350.f, 315.f);
    EXPECT_TRUE(box->isTableVisible());
}

TEST_F(RZ4ComboBoxTest, TheLabelMapDecidesWhatAValueShows) {
    RZ4ComboBox* box = addBox();
    box->setLabel("B");
    EXPECT_EQ(box->getLabel(), "b");
    box->setLabel("X");
    EXPECT_EQ(box->getLabel(), "X");
    box->setComboBoxDataList({{"X", "ex"}});
    box->setLabel("X");
    EXPECT_EQ(box->getLabel(), "ex");
    box->clearDataList();
    box->setLabel("B");
    EXPECT_EQ(box->getLabel(), "B");
    // Index and text are separate state: a caller that wants both changed has to set both.
    box->setSelectedIndex(2);
    EXPECT_EQ(box->getSelectedIndex(), 2);
    EXPECT_EQ(box->getLabel(), "B") << "the index alone changes nothing shown";
}

TEST_F(RZ4ComboBoxTest, ABoxWhoseFontDoesNotLoadIsNotMade) {
    std::vector<std::string> items{"A"};
    std::map<std::string, std::string> labels;
    EXPECT_EQ(RZ4ComboBox::create(items, labels, 0, CCSize(200.f, 30.f), "Common/ComboMain.png",
                                  "Common/ComboButton.png", "", "Common/ComboCell.png", "Common/ComboBox.png",
                                  20, 4.f, 0, "Fonts/Missing.fnt"),
              nullptr);
}

// --- The bound box ---

const std::string MODE = R"(\Preset\Zrn\SV\Mode)";
// The opening quote is left unclosed on purpose: each message appends the rest of the path and the
// closing quote. With \$" "X" appended, the quoted path ends in Mode\$ and the value "X" follows.
const std::string MODE_Q = R"("\\Preset\Zrn\SV\Mode)";

class OV4ComboBoxTest : public RZ4ComboBoxTest {
protected:
    OV4ComboBoxTest() : manager(std::make_unique<Tarnhollow::ControllerManager>()) {
        manager->workCallback = [] {};
        units.installOn(*manager);
    }
    // The base tear-down runs first because it frees the scene with the bound boxes on it;
    // checking earlier would find them still there. The manager is still alive at this point,
    // since fixture members are destroyed after TearDown.
    void TearDown() override {
        RZ4ComboBoxTest::TearDown();
        ctltest::expectNoControlsLeft();
    }

    OV4ComboBox* addBound() {
        std::vector<std::string> items{"A", "B", "C"};
        std::map<std::string, std::string> labels{{"A", "a"}, {"B", "b"}};
        OV4ComboBox* box = OV4ComboBox::create(items, labels, 0, CCSize(200.f, 30.f), "Common/ComboMain.png",
                                               "Common/ComboButton.png", "", "Common/ComboCell.png",
                                               "Common/ComboBox.png", 20, 4.f, RZ4ComboBox::EXPAND_UP,
                                               *manager, ctltest::pathOn("unit", MODE), nullptr);
        EXPECT_NE(box, nullptr);
        box->setPosition(300.f, 300.f);
        screen->addChild(box);
        step();
        return box;
    }
    // A box must have been bound first: the offline unit is looked up by name and dereferenced
    // without a check.
    void receive(std::string const& line) { ctltest::receive(*manager, *units.find("unit"), {line}); }
    ctltest::Lines sent() { return ctltest::drain(units.find("unit")); }

    // Declared before the units, so it is created first and destroyed last, after the units
    // installed on it.
    std::unique_ptr<Tarnhollow::ControllerManager> manager;
    ctltest::OfflineUnits units;
};

TEST_F(OV4ComboBoxTest, ABoundBoxShowsTheUnitsValueThroughTheLabelMap) {
    OV4ComboBox* box = addBound();
    receive("subr " + MODE_Q + R"(\*" "B" "1" "50" "1")");
    EXPECT_EQ(box->getLabel(), "b");
    receive("set " + MODE_Q + R"(\$" "X")");
    EXPECT_EQ(box->getLabel(), "X") << "a value without a label shows itself";
    receive("set " + MODE_Q + R"(\$" "C")");
    EXPECT_EQ(box->getLabel(), "C");
}

TEST_F(OV4ComboBoxTest, ChoosingARowSendsTheItemsValueAndShowsItsLabelAtOnce) {
    OV4ComboBox* box = addBound();
    // Discards what binding the box has sent, so that the next check sees only lines caused by the
    // choice.
    sent();
    tap(350.f, 315.f);
    tap(350.f, 330.f + 92.f - 15.f);  // row 0 before the unit has reported anything
    EXPECT_TRUE(sent().empty()) << "nothing is sent before the box has a value";
    // Gives the list time to close. If it were still open, the next tap on the box would not open
    // it and the row tap after it would miss.
    run(0.1f);

    receive("subr " + MODE_Q + R"(\*" "B" "1" "50" "1")");
    tap(350.f, 315.f);
    tap(350.f, 330.f + 92.f - 15.f);
    EXPECT_EQ(box->getLabel(), "a");
    EXPECT_EQ(box->getSelectedIndex(), 0);
    // Comparing the whole list proves that exactly one line went out, newline included. It carries
    // the item's value "A", not the label "a" that the box shows.
    EXPECT_EQ(sent(), ctltest::Lines{"set " + MODE_Q +
                                     R"(\$" "A")"
                                     "\n"});
    EXPECT_EQ(box->getValue(), "") << "the bound box sends the value instead of keeping it";
    run(0.1f);
    EXPECT_FALSE(box->isTableVisible());
    receive("setr " + MODE_Q + R"(\$" "A")");
    EXPECT_EQ(box->getLabel(), "a");
}

TEST_F(OV4ComboBoxTest, TheOpenListMarksTheUnitsCurrentValue) {
    OV4ComboBox* box = addBound();
    receive("subr " + MODE_Q + R"(\*" "B" "1" "50" "1")");
    sent();
    tap(350.f, 315.f);
    step();
    EXPECT_EQ(markedRows(box->getTableView(), 3), std::vector<unsigned int>{1});
    // Escape closes the list at once, so the next tap on the box opens it again without waiting.
    // The value C arrives in between, while the list is closed, and the mark must follow it.
    pressEscapeOnTheKeypad();
    receive("set " + MODE_Q + R"(\$" "C")");
    tap(350.f, 315.f);
    step();
    EXPECT_EQ(markedRows(box->getTableView(), 3), std::vector<unsigned int>{2});
    EXPECT_TRUE(sent().empty()) << "opening and Escape send nothing";
}

// Choosing the unit's current value again, by Return or by a tap on its row, sends nothing (the unit
// would take the preset for edited); a new row, by the arrow keys and Return, sends its value once.
TEST_F(OV4ComboBoxTest, OnlyANewChoiceIsSentByKeysOrTouch) {
    OV4ComboBox* box = addBound();
    receive("subr " + MODE_Q + R"(\*" "B" "1" "50" "1")");
    // C is now the unit's current value, so Return and the tap on row 2 below both repeat it,
    // while Up leads from row 2 to row 1 and so to the new value B.
    receive("set " + MODE_Q + R"(\$" "C")");
    sent();
    tap(350.f, 315.f);
    step();
    pressReturnOnTheKeypad();
    run(0.1f);
    EXPECT_FALSE(box->isTableVisible());
    tap(350.f, 315.f);
    tap(350.f, 330.f + 92.f - 75.f);  // row 2, C
    run(0.1f);
    EXPECT_FALSE(box->isTableVisible());
    EXPECT_TRUE(sent().empty()) << "the current value is not sent again";

    tap(350.f, 315.f);
    step();
    pressOnTheKeypad('U');
    pressReturnOnTheKeypad();
    EXPECT_EQ(box->getLabel(), "b");
    // Checked before time is run on, so the value has to leave with the Return itself and not when
    // the list closes.
    EXPECT_EQ(sent(), ctltest::Lines{"set " + MODE_Q +
                                     R"(\$" "B")"
                                     "\n"});
    run(0.1f);
    EXPECT_FALSE(box->isTableVisible());
}

TEST_F(OV4ComboBoxTest, AStateVariableThatIsDisabledLeavesTheBoxEmptyDimmedAndDeaf) {
    OV4ComboBox* box = addBound();
    receive("subr " + MODE_Q + R"(\*" "A" "0" "0" "0")");
    ASSERT_EQ(box->getLabel(), "a");
    // This addresses the Enabled part of the same path, where the other messages address its value
    // through \$. The box must react to it as it does to setEnabled: text cleared, images dimmed,
    // taps ignored.
    receive("set " + MODE_Q + R"(\Enabled" "false")");
    EXPECT_EQ(box->getLabel(), "");
    EXPECT_EQ(box->getMainBackground()->getOpacity(), 100);
    tap(350.f, 315.f);
    EXPECT_FALSE(box->isTableVisible());
    receive("set " + MODE_Q + R"(\$" "B")");
    EXPECT_EQ(box->getLabel(), "") << "values wait until the state variable is enabled again";

    receive("set " + MODE_Q + R"(\Enabled" "true")");
    EXPECT_EQ(box->getMainBackground()->getOpacity(), 255);
    receive("set " + MODE_Q + R"(\$" "C")");
    EXPECT_EQ(box->getLabel(), "C");
}

}  // namespace
