/*
 * Shows the chosen item in a box and lets the user pick another from a list, by touch or by keys.
 * init copies the items and the label map and builds the parts; from then on every opening and
 * closing goes through setTableVisible, which also switches z-order, touch priority and key input.
 * A tap and the Return key meet in chooseRow, which stores the choice, calls setValue and starts a
 * short delay, after which cellTouchCallback closes the list and tells the listener.
 * m_selectedIndex and m_shownValue together decide the current row; setLabel and setSelectedIndex
 * each change just one of them, and getCurrentRow settles any disagreement.
 */
#include "controls/widgets/RZ4ComboBox.h"

#include <algorithm>

#include "controls/widgets/RZ4ComboBoxEventListener.h"
#include "controls/widgets/RZ4ComboBoxTableViewLayer.h"
#include "controls/widgets/RZ4ScrollView.h"
#include "framework/model/actions/CCCallFunc.h"
#include "framework/model/actions/CCDelayTime.h"
#include "framework/model/actions/CCSequence.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/extension/CCTableView.h"
#include "framework/model/extension/CCTableViewCell.h"
#include "framework/model/input/CCTouch.h"
#include "framework/model/input/CCTouchDispatcher.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/nodes/CCLabelTTF.h"
#include "framework/model/resources/CCTexture2D.h"
#include "framework/model/resources/CCTextureCache.h"
#include "framework/model/runtime/CCDirector.h"

using namespace fw;
using namespace fw::extension;

namespace {

constexpr int kTouchPriority = 1;
constexpr int kZMainBackground = 0;
constexpr int kZButton = 1;
constexpr int kZTextView = 1;
constexpr int kZLabel = 1;
constexpr int kZListBackground = 3;
constexpr int kZTableInList = 10;
constexpr int kZOpen = 150;
// Below every control and the menu bar, above dialogs and message boxes.
constexpr int kOpenTouchPriority = -100;
constexpr float kLabelX = 5.f;
constexpr float kCloseDelay = 0.05f;
/// Tag of the delayed close after a choice.
constexpr int kCloseActionTag = 1;
constexpr uint8_t kOpacityEnabled = 255;
constexpr uint8_t kOpacityDisabled = 100;

// A part whose image is missing is left undrawn rather than taking the box down with it.
CCScale9Sprite* spriteOrEmpty(CCScale9Sprite* sprite) {
    return sprite ? sprite : CCScale9Sprite::create();
}

// Gives a zero size for a null name or an image that does not load, so init can still work out the
// list background's rectangle and cap insets without a texture.
CCSize imageSize(const char* file) {
    CCTexture2D* texture = file ? CCTextureCache::sharedTextureCache()->addImage(file) : nullptr;
    return texture ? texture->getContentSize() : CCSizeZero;
}

}  // namespace

// --- Creation ---

RZ4ComboBox* RZ4ComboBox::create(std::vector<std::string>& items, std::map<std::string, std::string>& labels,
                                 int selectedIndex, CCSize size, const char* mainBackground,
                                 const char* dropDownButton, const char* unusedImage,
                                 const char* cellBackground, const char* tableBackground, int listFontSize,
                                 float inset, int expandDirection, const char* fontFile) {
    CC_UNUSED_PARAM(unusedImage);
    return fw::ccCreate<RZ4ComboBox>([&](RZ4ComboBox* box) {
        return box->init(items, labels, selectedIndex, size, mainBackground, dropDownButton, cellBackground,
                         tableBackground, listFontSize, inset, expandDirection, fontFile);
    });
}

// Balances the four retains made in init. CC_SAFE_RELEASE skips null, so a box whose init stopped
// halfway can be destroyed too. The button and the list background are not retained here: they
// live as children of the box.
RZ4ComboBox::~RZ4ComboBox() {
    CC_SAFE_RELEASE(m_label);
    CC_SAFE_RELEASE(m_mainBackground);
    CC_SAFE_RELEASE(m_listLayer);
    CC_SAFE_RELEASE(m_tableView);
}

// The order matters: the item and label copies must be filled before the list layer and the table
// are made from them, and both list parts must exist before setTableVisible is called, since it
// does nothing without them.
bool RZ4ComboBox::init(std::vector<std::string>& items, std::map<std::string, std::string>& labels,
                       int selectedIndex, CCSize size, const char* mainBackground, const char* dropDownButton,
                       const char* cellBackground, const char* tableBackground, int listFontSize, float inset,
                       int expandDirection, const char* fontFile) {
    if (!CCLayer::init()) return false;
    const float w = size.width, h = size.height;
    m_listFontSize = static_cast<float>(listFontSize);
    m_inset = inset;
    m_cellImage = cellBackground ? cellBackground : "";
    m_fontFile = fontFile ? fontFile : "";
    m_items = items;
    m_labels = labels;
    const int count = static_cast<int>(m_items.size());
    // An index past the end becomes the last item: 7 among 3 items gives 2. With no items, 0 gives
    // -1, which the next test treats as nothing chosen.
    m_selectedIndex = selectedIndex < count ? selectedIndex : count - 1;

    // A negative index from a panel names no item: show nothing rather than read before the list.
    std::string text;
    if (m_selectedIndex >= 0) {
        text = m_items[m_selectedIndex];
        m_shownValue = text;
        auto found = m_labels.find(text);
        if (found != m_labels.end()) text = found->second;
    } else {
        // Any negative index is stored as -1, so callers of getSelectedIndex see one value for no
        // choice.
        m_selectedIndex = -1;
    }

    // m_label and m_labelText point to the same object, once as a node to place and retain, once
    // through the text interface, so later code need not know which label class was made.
    if (!m_fontFile.empty()) {
        CCLabelBMFont* label = CCLabelBMFont::create(text.c_str(), m_fontFile.c_str());
        m_label = label;
        m_labelText = label;
    } else {
        CCLabelTTF* label = CCLabelTTF::create(text.c_str(), "Arial", 20.f);
        m_label = label;
        m_labelText = label;
    }
    if (!m_label) {
        m_labelText = nullptr;
        return false;
    }
    m_label->retain();

    m_mainBackground = spriteOrEmpty(CCScale9Sprite::create(mainBackground));
    m_mainBackground->setPreferredSize(size);
    m_mainBackground->setPosition(w / 2, h / 2);
    m_mainBackground->retain();
    addChild(m_mainBackground, kZMainBackground);

    m_dropDownButton = spriteOrEmpty(CCScale9Sprite::create(dropDownButton));
    const CCSize buttonSize = m_dropDownButton->getContentSize();
    m_dropDownButton->setAnchorPoint(CCPoint(1.f, 0.5f));
    m_dropDownButton->setPosition(m_mainBackground->getContentSize().width - buttonSize.width / 2,
                                  m_mainBackground->getContentSize().height / 2);
    addChild(m_dropDownButton, kZButton);

    // The text gets the box's width less the button's: a box 120 wide with a button 20 wide leaves
    // 100.
    RZ4ScrollView* textView = RZ4ScrollView::create(CCSize(w - buttonSize.width, h), nullptr);
    if (!textView) return false;
    textView->setPosition(CCPointZero);
    m_label->setAnchorPoint(CCPoint(0.f, 0.5f));
    m_label->setPosition(kLabelX, h / 2);
    textView->addChild(m_label, kZLabel);
    addChild(textView, kZTextView);

    // The layer is handed the addresses of m_items and m_labels, not copies. They are members
    // assigned in place, so the addresses stay good for as long as the box lives.
    m_listLayer = RZ4ComboBoxTableViewLayer::create(this, &m_items, &m_labels, m_cellImage.c_str(), inset,
                                                    m_listFontSize, fontFile, size);
    if (!m_listLayer) return false;
    m_listLayer->retain();
    // One row per item: items with the same value are still separate rows.
    const float rows = static_cast<float>(m_items.size());
    // The height holds all rows at the box's own height plus 2 points: 5 items in a box 24 high
    // give 122, and the background behind them is made 124.
    m_tableView = CCTableView::create(m_listLayer, CCSize(w, rows * h + 2));
    if (!m_tableView) return false;
    m_tableView->setDelegate(this);
    m_tableView->setBounceable(false);
    m_tableView->setVerticalFillOrder(kCCTableViewFillTopDown);
    m_tableView->retain();
    m_tableView->reloadData();
    // Remembered so that closing the list can put back the priority that opening it replaces.
    m_listTouchPriority = m_tableView->getTouchPriority();

    const CCSize listImage = imageSize(tableBackground);
    m_listBackground = spriteOrEmpty(
        CCScale9Sprite::create(tableBackground, CCRect(0.f, 0.f, listImage.width, listImage.height),
                               RZ4ComboBoxTableViewLayer::capInsetsFor(listImage, inset)));
    m_listBackground->setPreferredSize(CCSize(w, rows * h + 4));
    m_tableView->setPosition(2.f, 0.f);
    m_listBackground->addChild(m_tableView, kZTableInList);

    // Down, the list's top left corner hangs from the box's bottom edge (y 0). For any other value
    // its bottom left corner stands on the box's top edge (y h), so an unknown direction opens
    // upwards.
    if (expandDirection == EXPAND_DOWN) {
        m_listBackground->setAnchorPoint(CCPoint(0.f, 1.f));
        m_listBackground->setPosition(0.f, 0.f);
    } else {
        m_listBackground->setAnchorPoint(CCPointZero);
        m_listBackground->setPosition(0.f, h);
    }
    setTableVisible(false);
    addChild(m_listBackground, kZListBackground);

    setContentSize(size);
    setTouchMode(kCCTouchesOneByOne);
    // Set before touches are enabled, because registerWithTouchDispatcher reads the priority at
    // the moment it registers.
    setTouchPriority(kTouchPriority);
    setTouchEnabled(true);
    return true;
}

// --- What the box shows ---

void RZ4ComboBox::setLabel(const char* text) {
    if (!m_labelText) return;
    std::string shown = text ? text : "";
    // The text is kept as it came, before the label lookup, because getCurrentRow compares it with
    // the item values first. The selected index and m_value stay as they were.
    m_shownValue = shown;
    auto found = m_labels.find(shown);
    if (found != m_labels.end()) shown = found->second;
    m_labelText->setString(shown.c_str());
}

// This is the display text, which differs from the item's value wherever the label map has an
// entry for it.
std::string RZ4ComboBox::getLabel() {
    return m_labelText ? m_labelText->getString() : "";
}

void RZ4ComboBox::setComboBoxDataList(std::map<std::string, std::string> const& labels) {
    m_labels = labels;
}

void RZ4ComboBox::clearDataList() {
    m_labels.clear();
}

// --- State ---

void RZ4ComboBox::setEnabled(bool enabled) {
    m_enabled = enabled;
    setTouchEnabled(enabled);
    const uint8_t opacity = enabled ? kOpacityEnabled : kOpacityDisabled;
    if (m_mainBackground) m_mainBackground->setOpacity(opacity);
    if (m_dropDownButton) m_dropDownButton->setOpacity(opacity);
    if (!enabled) setLabel("");
}

bool RZ4ComboBox::isEnabled() {
    return m_enabled;
}

int RZ4ComboBox::getSelectedIndex() const {
    return m_selectedIndex;
}

// The index is not checked here; getCurrentRow tests it against the item count before reading the
// list with it.
void RZ4ComboBox::setSelectedIndex(unsigned int index) {
    m_selectedIndex = static_cast<int>(index);
}

std::string RZ4ComboBox::getValue() const {
    return m_value;
}

void RZ4ComboBox::setValue(std::string value) {
    m_value = std::move(value);
}

void RZ4ComboBox::setTableVisible(bool visible) {
    if (!m_listBackground || !m_tableView) return;
    // Read before the visibility changes below, since isTableVisible looks at the very flag they
    // set. The difference between the two tells a real opening or closing from a repeated call.
    const bool wasOpen = isTableVisible();
    m_listBackground->setVisible(visible);
    m_tableView->setVisible(visible);
    if (visible && !wasOpen) {
        // Saved only on the step from closed to open. A repeated call to open would otherwise save
        // the raised 150 as the box's own z-order, and closing could never lower it again.
        m_savedZOrder = getZOrder();
        // The value may have changed since the rows were made: mark the one shown now.
        m_markedRow = getCurrentRow();
        m_tableView->reloadData();
    }
    const int z = visible ? kZOpen : m_savedZOrder;
    m_listBackground->setZOrder(z);
    m_tableView->setZOrder(z);
    if (visible == wasOpen) return;
    // An open list lies over whatever its panel declares after the box: the box rises above its
    // siblings, and the list and then the box ask for touches before every control of the screen,
    // until the list closes.
    if (CCNode* parent = getParent()) parent->reorderChild(this, visible ? kZOpen : m_savedZOrder);
    // Lower numbers are asked first, so the open list at -101 comes before its box at -100 and a
    // tap on a row reaches the table before ccTouchBegan can judge it.
    m_tableView->setTouchPriority(visible ? kOpenTouchPriority - 1 : m_listTouchPriority);
    // Registered anew at its new priority, the box is also the first asked among its equals.
    setTouchPriority(visible ? kOpenTouchPriority : kTouchPriority);
    // Keys are listened for just while the list is open, so a closed box does not react to arrows
    // or Return meant for something else.
    setKeypadEnabled(visible);
}

// The selected index is tried first so that equal values stay apart: with items "a", "b", "a",
// index 2 and "a" shown, the answer is 2, where a plain search would give 0. If the index and the
// shown value disagree, the shown value wins.
int RZ4ComboBox::getCurrentRow() const {
    const int count = static_cast<int>(m_items.size());
    if (m_selectedIndex >= 0 && m_selectedIndex < count && m_items[m_selectedIndex] == m_shownValue)
        return m_selectedIndex;
    for (int i = 0; i < count; ++i)
        if (m_items[i] == m_shownValue) return i;
    // An empty item has already been looked for above. Going on would let an empty box match the
    // first item whose label is empty.
    if (m_shownValue.empty()) return -1;
    // Some callers pass setLabel a label instead of a value. With "1" labelled "One" and "One"
    // shown, no item equals the text, but this search finds the row of "1".
    for (int i = 0; i < count; ++i) {
        auto found = m_labels.find(m_items[i]);
        if (found != m_labels.end() && found->second == m_shownValue) return i;
    }
    return -1;
}

bool RZ4ComboBox::isTableVisible() const {
    return m_listBackground && m_listBackground->isVisible();
}

// The pointer is kept as given and null cannot clear it, so a listener has to live as long as this
// box may report a choice, or until another one replaces it.
void RZ4ComboBox::setEventListener(RZ4ComboBoxEventListener* listener) {
    if (listener) m_listener = listener;
}

// --- Touch ---

bool RZ4ComboBox::hits(CCNode* node, CCTouch* touch) {
    const CCSize& size = node->getContentSize();
    return CCRect(0.f, 0.f, size.width, size.height).containsPoint(node->convertTouchToNodeSpace(touch));
}

// The box is tested before the list, so a touch on it toggles whether the list is open or not.
// Returning false leaves the touch to other handlers; returning true claims it.
bool RZ4ComboBox::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    CC_UNUSED_PARAM(event);
    if (!m_enabled || !m_mainBackground) return false;
    if (hits(m_mainBackground, touch)) {
        setTableVisible(!isTableVisible());
        return false;
    }
    if (!isTableVisible()) return false;
    if (hits(m_listBackground, touch)) return true;
    // A touch beside the open list only closes it: claimed, it reaches nothing beneath, so a stray
    // tap cannot also press the button under it (and, say, switch the test signal on).
    setTableVisible(false);
    return true;
}

void RZ4ComboBox::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), true);
}

void RZ4ComboBox::setContentSize(CCSize const& size) {
    CCNode::setContentSize(size);
}

// Makes the same two tests as ccTouchBegan but changes nothing, so it can be asked without opening
// or closing the list.
bool RZ4ComboBox::claimTouch(CCTouch* touch) {
    if (!m_mainBackground) return false;
    return hits(m_mainBackground, touch) || (isTableVisible() && hits(m_listBackground, touch));
}

void RZ4ComboBox::touchUpInside(CCObject* sender, unsigned int event) {
    CC_UNUSED_PARAM(sender);
    CC_UNUSED_PARAM(event);
    setTableVisible(!isTableVisible());
}

std::string RZ4ComboBox::getSelectedText() {
    return std::string();
}

// --- Keys ---

void RZ4ComboBox::keyEscapeClicked() {
    if (isTableVisible()) setTableVisible(false);
}

void RZ4ComboBox::keyReturnClicked() {
    // A second Return while the chosen list waits to close must not send the choice again.
    if (!isTableVisible() || getActionByTag(kCloseActionTag)) return;
    const int row = m_markedRow;
    if (row < 0 || row >= static_cast<int>(m_items.size())) {
        setTableVisible(false);
        return;
    }
    // The same choice as a tap on the marked row, whose text is the item's label or empty.
    const auto found = m_labels.find(m_items[static_cast<size_t>(row)]);
    chooseRow(static_cast<unsigned int>(row), found != m_labels.end() ? found->second : std::string());
}

void RZ4ComboBox::keyUpClicked() {
    moveMark(-1);
}

void RZ4ComboBox::keyDownClicked() {
    moveMark(1);
}

// The mark stops at the ends instead of wrapping: with 5 rows, Down from row 4 stays at 4 and
// returns without a reload. The mark is also frozen while a chosen list waits to close, and moving
// it never changes the selected index or the value.
void RZ4ComboBox::moveMark(int rows) {
    const int count = static_cast<int>(m_items.size());
    if (!isTableVisible() || getActionByTag(kCloseActionTag) || count == 0 || !m_tableView) return;
    int row = m_markedRow;
    if (row < 0 || row >= count)
        row = rows > 0 ? 0 : count - 1;
    else
        row = std::max(0, std::min(count - 1, row + rows));
    if (row == m_markedRow) return;
    m_markedRow = row;
    // The list is as tall as its rows, so the marked row is always in view.
    m_tableView->reloadData();
}

// --- The list's reports ---

void RZ4ComboBox::tableCellTouched(CCTableView* table, CCTableViewCell* cell) {
    CC_UNUSED_PARAM(table);
    const unsigned int idx = cell->getIdx();
    // Rows past the items are dropped here, as keyReturnClicked does for the marked row, because
    // chooseRow reads m_items without a check of its own.
    if (idx >= m_items.size()) return;
    auto* rowLabel =
        dynamic_cast<CCLabelProtocol*>(cell->getChildByTag(RZ4ComboBoxTableViewLayer::TAG_LABEL));
    // A row without a label node leaves the box's present text in place; the value and index still
    // change.
    chooseRow(idx, rowLabel ? std::string(rowLabel->getString()) : m_labelText->getString());
}

void RZ4ComboBox::chooseRow(unsigned int idx, std::string const& shownText) {
    // The row the box already shows is no new choice: sent again, the unit would take the preset
    // for edited.
    const bool current = static_cast<int>(idx) == getCurrentRow();
    // The comparison above has to come before these assignments: getCurrentRow reads the shown
    // value and the index, so asked afterwards it would find the new row already current and
    // setValue would never be called.
    m_labelText->setString(shownText.c_str());
    m_shownValue = m_items[idx];
    m_selectedIndex = static_cast<int>(idx);
    // Called once the index and shown value are in place, so an override of setValue that reads
    // them sees the new choice.
    if (!current) setValue(m_items[idx]);
    CCAction* close = CCSequence::createWithTwoActions(
        CCDelayTime::create(kCloseDelay),
        CCCallFunc::create(this, callfunc_selector(RZ4ComboBox::cellTouchCallback)));
    // The tag is how keyReturnClicked and moveMark recognise that a choice is already made and the
    // list is about to close.
    close->setTag(kCloseActionTag);
    runAction(close);
}

// The list is closed first, so the listener finds the box in its closed state. It is told even
// when the current row was chosen again and setValue was skipped; the text argument is empty, so
// it must go by the index or ask the box.
void RZ4ComboBox::cellTouchCallback() {
    setTableVisible(false);
    if (m_listener) m_listener->onComboBoxSelected(m_selectedIndex, std::string(), this);
}
