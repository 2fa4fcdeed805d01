// RZ4Table<Cell, Definition>: the scrolling list table of the application.
//
// A layer holding the table view (RZ4TableView<Cell>) over a TableDataSource, a dark background,
// an optional header row and title, and a vertical scroll bar whose knob can be dragged. A tap on
// a row selects it in the data source; the owner calls update() once per frame, and the table then
// applies the data source's change flags (a replaced list reloads, a dirty row refreshes its cell).
// Definition names the row type the owner reads back; the table itself uses only DefinitionBase.
// The data source belongs to the owner and outlives the table. GUI thread only.
#pragma once

#include "controls/widgets/nsGuiSpecification.h"

#include <algorithm>
#include <climits>
#include <string>

#include "controls/table/Columns.h"
#include "controls/table/RZ4TableView.h"
#include "controls/table/TableDataSource.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/extension/CCTableViewDelegate.h"
#include "framework/model/input/CCTouch.h"
#include "framework/model/input/CCTouchDispatcher.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/nodes/CCLayer.h"
#include "framework/model/runtime/CCDirector.h"

/// Fixed values of every list table.
namespace RZ4TableLook {
/// Asked before every other handler of the screen, so the scroll bar wins over what lies below.
constexpr int TOUCH_PRIORITY = INT_MIN + 1;
constexpr float SCROLL_BAR_WIDTH = 24.f;
constexpr float MIN_KNOB_HEIGHT = 24.f;
constexpr int Z_SCROLL_BAR = 10;
constexpr int Z_BACKGROUND = -1;
constexpr int TAG_HEADER = 10000;
constexpr const char* SCROLL_BAR_IMAGE = "Common/scrollBar.png";
constexpr const char* SCROLL_KNOB_IMAGE = "Common/scrollKnob.png";
constexpr const char* BACKGROUND_IMAGE = "Common/Black80.png";
constexpr const char* FONT_BIG_TYPE = nsGuiSpecification::FONT_BIG_TYPE;
inline fw::ccColor3B grey() { return nsGuiSpecification::ccGREY; }
inline fw::ccColor3B darkGrey() { return nsGuiSpecification::ccDARK_GREY; }
}  // namespace RZ4TableLook

template <typename Cell, typename Definition>
class RZ4Table : public fw::CCLayer, public fw::extension::CCTableViewDelegate {
public:
    using DefinitionType = Definition;

    // --- Creation ---
    /// A table whose rows' top edge is centred on topCentre, visibleRows rows of rowHeight high,
    /// rows alternating grey and dark grey with white text; autoreleased.
    static RZ4Table* create(fw::CCPoint topCentre, TableDataSource& source, float rowHeight, int visibleRows,
                            Columns const& columns, float margin);
    /// Keeps a copy of the columns; the width is their truncated sum.
    RZ4Table(TableDataSource& source, Columns const& columns, float rowHeight, int visibleRows, float margin);
    using fw::CCLayer::init;
    /// Places the table, builds the view, the scroll bar and the background; true.
    bool init(fw::CCPoint topCentre, Columns const& columns, float margin, fw::ccColor3B oddRowColour,
              fw::ccColor3B evenRowColour, fw::ccColor3B textColour);

    // --- Header and title ---
    /// Adds headerRow (drawn by Cell::populate) above the rows and moves the table down by its
    /// height, so its top edge takes the rows' place. Call at most once.
    void createHeader(DefinitionBase const& headerRow, float headerHeight, fw::ccColor3B background,
                      fw::ccColor3B textColour);
    /// Adds a title in the big font, left-aligned, gap points above the header.
    void setTableLabel(std::string const& text, float gap);

    // --- Rows ---
    /// Applies the data source's flags: a replaced list reloads the view (and shows the selected
    /// row); otherwise each dirty row's cell is refreshed and the row made clean.
    void update(float dt) override;
    /// Scrolls so that the selected row shows about in the middle. Throws as
    /// TableDataSource::getSelectedIndex.
    void jumpToSelected();

    // --- Scroll bar ---
    /// Places bar and knob over the rightmost 24 points of the rows and turns touches on.
    void enableVerticalScrollBar(fw::extension::CCScale9Sprite* bar, fw::extension::CCScale9Sprite* knob);
    /// Sizes and places the knob for the view's scroll position (not while it is dragged).
    void draw() override;

    // --- Touch ---
    /// On the layer and on its view together.
    void setTouchEnabled(bool enabled) override;
    /// Targeted at TOUCH_PRIORITY, swallowing what it claims.
    void registerWithTouchDispatcher() override;
    /// Claims a touch on the knob (to drag it) or on the bar (to ignore it); others pass on, and so
    /// does every touch while the table or an ancestor is hidden.
    bool ccTouchBegan(fw::CCTouch* touch, fw::CCEvent* event) override;
    /// Drags the knob and scrolls the rows with it, both held within their range.
    void ccTouchMoved(fw::CCTouch* touch, fw::CCEvent* event) override;
    void ccTouchEnded(fw::CCTouch* touch, fw::CCEvent* event) override;
    void ccTouchCancelled(fw::CCTouch* touch, fw::CCEvent* event) override;

    // --- The view's reports ---
    /// Selects the tapped row.
    void tableCellTouched(fw::extension::CCTableView* table, fw::extension::CCTableViewCell* cell) override;
    void scrollViewDidScroll(fw::extension::CCScrollView* view) override { CC_UNUSED_PARAM(view); }
    void scrollViewDidZoom(fw::extension::CCScrollView* view) override { CC_UNUSED_PARAM(view); }

    // --- Parts ---
    /// The view, where the owner sets the selected and highlighted colours.
    RZ4TableView<Cell>* getView() const { return m_view; }
    fw::CCLayer* getHeader() const { return m_header; }
    fw::extension::CCScale9Sprite* getScrollBar() const { return m_bar; }
    fw::extension::CCScale9Sprite* getScrollKnob() const { return m_knob; }
    float getWidth() const { return m_width; }
    /// visibleRows x rowHeight.
    float getViewHeight() const { return m_rowHeight * static_cast<float>(m_visibleRows); }

private:
    struct Knob {
        float height;
        float fraction;
    };
    /// The knob's height and where it sits (0 bottom, 1 top) for the view's offset.
    Knob knobForOffset();
    /// Whether neither the table nor any of its ancestors is hidden.
    bool shownWithAncestors();

    TableDataSource& m_source;
    RZ4TableView<Cell>* m_view = nullptr;
    fw::CCLayer* m_header = nullptr;
    Columns m_columns;
    float m_width;
    float m_rowHeight;
    int m_visibleRows;
    float m_margin;
    float m_headerHeight = 0.f;
    fw::CCPoint m_touchStart;
    fw::extension::CCScale9Sprite* m_bar = nullptr;   // with m_knob: null until the scroll bar is shown
    fw::extension::CCScale9Sprite* m_knob = nullptr;
    bool m_knobTouched = false;
    fw::CCPoint m_knobStart;
};

// --- Creation ---

template <typename Cell, typename Definition>
RZ4Table<Cell, Definition>* RZ4Table<Cell, Definition>::create(fw::CCPoint topCentre, TableDataSource& source,
                                                               float rowHeight, int visibleRows,
                                                               Columns const& columns, float margin) {
    // The table is made whatever its initialiser answers.
    return fw::ccCreate<RZ4Table>(
        [&](RZ4Table* table) {
            table->init(topCentre, columns, margin, RZ4TableLook::grey(), RZ4TableLook::darkGrey(),
                        fw::ccWHITE);
            return true;
        },
        source, columns, rowHeight, visibleRows, margin);
}

template <typename Cell, typename Definition>
RZ4Table<Cell, Definition>::RZ4Table(TableDataSource& source, Columns const& columns, float rowHeight,
                                     int visibleRows, float margin)
    : m_source(source),
      m_columns(columns),
      m_width(columns.getTotalWidth()),
      m_rowHeight(rowHeight),
      m_visibleRows(visibleRows),
      m_margin(margin) {}

template <typename Cell, typename Definition>
bool RZ4Table<Cell, Definition>::init(fw::CCPoint topCentre, Columns const& columns, float margin,
                                      fw::ccColor3B oddRowColour, fw::ccColor3B evenRowColour,
                                      fw::ccColor3B textColour) {
    using namespace fw::extension;
    CCLayer::init();
    // Registered from onEnter, so the dispatcher holds the table only while it is on stage.
    setTouchMode(fw::kCCTouchesOneByOne);
    setTouchPriority(RZ4TableLook::TOUCH_PRIORITY);
    const float viewHeight = getViewHeight();
    setPosition(topCentre.x - m_width / 2, topCentre.y - viewHeight);

    m_view = RZ4TableView<Cell>::create(&m_source, fw::CCSize(m_width, viewHeight),
                                        fw::CCSize(m_width, m_rowHeight), columns, margin, oddRowColour,
                                        evenRowColour, textColour, nullptr);
    m_view->setDirection(kCCScrollViewDirectionVertical);
    m_view->setVerticalFillOrder(kCCTableViewFillTopDown);
    m_view->setDelegate(this);
    addChild(m_view);

    enableVerticalScrollBar(CCScale9Sprite::create(RZ4TableLook::SCROLL_BAR_IMAGE),
                            CCScale9Sprite::create(RZ4TableLook::SCROLL_KNOB_IMAGE));

    if (CCScale9Sprite* background = CCScale9Sprite::create(RZ4TableLook::BACKGROUND_IMAGE)) {
        background->setAnchorPoint(fw::CCPointZero);
        background->setPreferredSize(fw::CCSize(static_cast<float>(static_cast<int>(m_width)),
                                                static_cast<float>(static_cast<int>(viewHeight))));
        addChild(background, RZ4TableLook::Z_BACKGROUND);
    }
    return true;
}

// --- Header and title ---

template <typename Cell, typename Definition>
void RZ4Table<Cell, Definition>::createHeader(DefinitionBase const& headerRow, float headerHeight,
                                              fw::ccColor3B background, fw::ccColor3B textColour) {
    setPositionY(getPositionY() - headerHeight);
    m_headerHeight = headerHeight;
    m_header = fw::CCLayer::create();
    m_header->setContentSize(fw::CCSize(m_width, headerHeight));
    m_header->setPosition(0.f, getViewHeight());
    addChild(m_header, getZOrder(), RZ4TableLook::TAG_HEADER);
    Cell::populate(*m_header, headerRow, fw::CCSize(m_width, headerHeight), background, textColour,
                   background, m_columns, m_margin);
}

template <typename Cell, typename Definition>
void RZ4Table<Cell, Definition>::setTableLabel(std::string const& text, float gap) {
    fw::CCLabelBMFont* label = fw::CCLabelBMFont::create(text.c_str(), RZ4TableLook::FONT_BIG_TYPE);
    if (!label) return;
    label->setAnchorPoint(fw::CCPointZero);
    label->setPosition(0.f, getViewHeight() + m_headerHeight + gap);
    addChild(label);
}

// --- Rows ---

template <typename Cell, typename Definition>
void RZ4Table<Cell, Definition>::update(float dt) {
    CC_UNUSED_PARAM(dt);
    if (m_source.dirty) {
        m_view->reloadData();
        if (m_source.selectedIndex != TableDataSource::NO_INDEX) jumpToSelected();
        m_source.dirty = false;
        return;
    }
    for (unsigned int i = 0; i < m_source.rows.size(); ++i) {
        DefinitionBase& row = *m_source.rows[i];
        if (!row.dirty) continue;
        m_view->updateCellAtIndex(i);
        row.dirty = false;
    }
}

template <typename Cell, typename Definition>
void RZ4Table<Cell, Definition>::jumpToSelected() {
    const long rowCount = static_cast<long>(m_source.rows.size());
    const long selected = static_cast<long>(m_source.getSelectedIndex());
    const float viewHeight = getViewHeight();
    const float contentHeight = m_view->getContentSize().height;
    float y;
    if (contentHeight <= viewHeight) {
        y = viewHeight - contentHeight;
    } else {
        // The selected row's lower edge goes half a view (in whole rows) above the view's bottom.
        const float d = m_rowHeight * static_cast<float>((rowCount - 1 - selected) - m_visibleRows / 2);
        const float range = contentHeight - viewHeight;
        y = d < 0.f ? 0.f : d > range ? -range : -d;
    }
    m_view->setContentOffset(fw::CCPoint(0.f, y), false);
}

// --- Scroll bar ---

template <typename Cell, typename Definition>
void RZ4Table<Cell, Definition>::enableVerticalScrollBar(fw::extension::CCScale9Sprite* bar,
                                                         fw::extension::CCScale9Sprite* knob) {
    if (!bar || !knob) return;
    const float x = static_cast<float>(static_cast<int>(m_width)) - RZ4TableLook::SCROLL_BAR_WIDTH;
    bar->setAnchorPoint(fw::CCPointZero);
    bar->setPosition(x, 0.f);
    bar->setPreferredSize(
        fw::CCSize(RZ4TableLook::SCROLL_BAR_WIDTH, static_cast<float>(static_cast<int>(getViewHeight()))));
    addChild(bar, RZ4TableLook::Z_SCROLL_BAR);
    knob->setAnchorPoint(fw::CCPointZero);
    knob->setPosition(x, 0.f);
    knob->setPreferredSize(fw::CCSize(RZ4TableLook::SCROLL_BAR_WIDTH, RZ4TableLook::MIN_KNOB_HEIGHT));
    addChild(knob, RZ4TableLook::Z_SCROLL_BAR);
    setTouchEnabled(true);
    m_bar = bar;
    m_knob = knob;
}

template <typename Cell, typename Definition>
typename RZ4Table<Cell, Definition>::Knob RZ4Table<Cell, Definition>::knobForOffset() {
    const float viewHeight = getViewHeight();
    const float contentHeight = m_view->getContentSize().height;
    if (contentHeight <= viewHeight) return Knob{viewHeight, 0.f};
    const float height = std::max(RZ4TableLook::MIN_KNOB_HEIGHT, viewHeight / contentHeight * viewHeight);
    const float fraction = -m_view->getContentOffset().y / (contentHeight - viewHeight);
    return Knob{height, std::clamp(fraction, 0.f, 1.f)};
}

template <typename Cell, typename Definition>
bool RZ4Table<Cell, Definition>::shownWithAncestors() {
    for (fw::CCNode* node = this; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

template <typename Cell, typename Definition>
void RZ4Table<Cell, Definition>::draw() {
    CCLayer::draw();
    if (!m_knob || m_knobTouched) return;
    const Knob knob = knobForOffset();
    m_knob->setPreferredSize(fw::CCSize(RZ4TableLook::SCROLL_BAR_WIDTH, knob.height));
    m_knob->setPosition(m_width - RZ4TableLook::SCROLL_BAR_WIDTH,
                        (getViewHeight() - knob.height) * knob.fraction);
}

// --- Touch ---

template <typename Cell, typename Definition>
void RZ4Table<Cell, Definition>::setTouchEnabled(bool enabled) {
    CCLayer::setTouchEnabled(enabled);
    if (m_view) m_view->setTouchEnabled(enabled);
}

template <typename Cell, typename Definition>
void RZ4Table<Cell, Definition>::registerWithTouchDispatcher() {
    fw::CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(
        this, RZ4TableLook::TOUCH_PRIORITY, true);
}

template <typename Cell, typename Definition>
bool RZ4Table<Cell, Definition>::ccTouchBegan(fw::CCTouch* touch, fw::CCEvent* event) {
    CC_UNUSED_PARAM(event);
    m_knobTouched = false;
    // The dispatcher still holds a table its screen has hidden (or that hides itself).
    if (!m_knob || !shownWithAncestors()) return false;
    const fw::CCSize& knobSize = m_knob->getContentSize();
    if (fw::CCRect(0.f, 0.f, knobSize.width, knobSize.height)
            .containsPoint(m_knob->convertTouchToNodeSpace(touch))) {
        m_knobTouched = true;
        m_touchStart = convertTouchToNodeSpace(touch);
        m_knobStart = m_knob->getPosition();
        return true;
    }
    // A touch on the bar beside the knob is claimed so that nothing below acts on it.
    const fw::CCSize& barSize = m_bar->getContentSize();
    return fw::CCRect(0.f, 0.f, barSize.width, barSize.height)
        .containsPoint(m_bar->convertTouchToNodeSpace(touch));
}

template <typename Cell, typename Definition>
void RZ4Table<Cell, Definition>::ccTouchMoved(fw::CCTouch* touch, fw::CCEvent* event) {
    CC_UNUSED_PARAM(event);
    if (!m_knobTouched) return;
    const float viewHeight = getViewHeight();
    const float contentHeight = m_view->getContentSize().height;
    if (contentHeight <= viewHeight) return;
    const float travel = viewHeight - knobForOffset().height;
    // A view no higher than the smallest knob leaves it no room to travel.
    if (travel <= 0.f) return;
    const fw::CCPoint point = convertTouchToNodeSpace(touch);
    const float fraction = std::clamp((point.y - m_touchStart.y + m_knobStart.y) / travel, 0.f, 1.f);
    m_knob->setPosition(m_width - RZ4TableLook::SCROLL_BAR_WIDTH, travel * fraction);
    m_view->setContentOffset(fw::CCPoint(0.f, -(contentHeight - viewHeight) * fraction), false);
}

template <typename Cell, typename Definition>
void RZ4Table<Cell, Definition>::ccTouchEnded(fw::CCTouch* touch, fw::CCEvent* event) {
    CC_UNUSED_PARAM(touch);
    CC_UNUSED_PARAM(event);
    m_knobTouched = false;
}

template <typename Cell, typename Definition>
void RZ4Table<Cell, Definition>::ccTouchCancelled(fw::CCTouch* touch, fw::CCEvent* event) {
    ccTouchEnded(touch, event);
}

// --- The view's reports ---

template <typename Cell, typename Definition>
void RZ4Table<Cell, Definition>::tableCellTouched(fw::extension::CCTableView* table,
                                                  fw::extension::CCTableViewCell* cell) {
    CC_UNUSED_PARAM(table);
    m_source.selectDataElementByIndex(cell->getIdx());
}
