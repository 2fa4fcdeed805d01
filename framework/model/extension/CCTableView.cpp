/*
 * Shows the rows of a data source in a scroll view and reuses the cells of rows that leave sight.
 * _updateCellPositions() must run first, since _updateContentSize() sizes the container from its
 * result and then scrolls to row 0. The table is its own scroll delegate, so each applied offset
 * reaches scrollViewDidScroll(), which recycles and fills rows. Each entry in m_cellsUsed and
 * m_cellsFreed owns one retain, which moves along when a cell changes lists. The touch methods add
 * highlights and tap reports to the inherited dragging.
 */
#include "framework/model/extension/CCTableView.h"

#include <algorithm>

#include "framework/model/base/ccCreate.h"
#include "framework/model/base/ccScopeExit.h"
#include "framework/model/extension/CCTableViewDataSource.h"
#include "framework/model/extension/CCTableViewDelegate.h"
#include "framework/model/input/CCTouch.h"

namespace fw {
namespace extension {

CCTableView::CCTableView() = default;

CCTableView::~CCTableView() {
    for (CCTableViewCell* cell : m_cellsUsed) cell->release();
    for (CCTableViewCell* cell : m_cellsFreed) cell->release();
    CC_SAFE_RELEASE(m_pTouchedCell);
}

// --- Creation ---

CCTableView* CCTableView::create(CCTableViewDataSource* dataSource, CCSize size) {
    return create(dataSource, size, nullptr);
}

CCTableView* CCTableView::create(CCTableViewDataSource* dataSource, CCSize size, CCNode* container) {
    CCTableView* table =
        ccCreate<CCTableView>([&](CCTableView* view) { return view->initWithViewSize(size, container); });
    if (!table) return nullptr;
    // The rows can be measured only once the data source is set. Applying the first offset in
    // _updateContentSize() then loads the visible cells, so the data source is already asked for
    // cells during create().
    table->setDataSource(dataSource);
    table->_updateCellPositions();
    table->_updateContentSize();
    return table;
}

bool CCTableView::initWithViewSize(CCSize size, CCNode* container) {
    if (!CCScrollView::initWithViewSize(size, container)) return false;
    m_eVordering = kCCTableViewFillBottomUp;
    // Has to follow the base initialisation, which sets the direction to both.
    setDirection(kCCScrollViewDirectionVertical);
    CCScrollView::setDelegate(this);
    return true;
}

void CCTableView::setVerticalFillOrder(CCTableViewVerticalFillOrder order) {
    if (m_eVordering == order) return;
    m_eVordering = order;
    // The measured row positions do not depend on the order, only the places derived from them;
    // with no cell in use there is nothing to place again.
    if (!m_cellsUsed.empty()) reloadData();
}

// --- Rows and cells ---

unsigned int CCTableView::numberOfCells() {
    // Because a missing data source counts as zero rows, code that has seen a count above zero can
    // use m_pDataSource without a check.
    return m_pDataSource ? m_pDataSource->numberOfCellsInTableView(this) : 0u;
}

void CCTableView::reloadData() {
    std::vector<CCTableViewCell*> used;
    // The list is emptied before the delegate is called, so cellAtIndex() finds no outgoing cell
    // and the loop is untouched by changes to m_cellsUsed.
    used.swap(m_cellsUsed);
    for (CCTableViewCell* cell : used) {
        // The retain of the used list passes to the reuse queue.
        if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellWillRecycle(this, cell);
        m_cellsFreed.push_back(cell);
        cell->reset();
        if (cell->getParent() == m_pContainer) m_pContainer->removeChild(cell, true);
    }
    _updateCellPositions();
    // This also refills the table: the offset it applies is reported to scrollViewDidScroll(),
    // which loads the rows in sight.
    _updateContentSize();
}

void CCTableView::updateCellAtIndex(unsigned int idx) {
    if (idx == CC_INVALID_INDEX) return;
    const unsigned int count = numberOfCells();
    if (count == 0 || idx >= count) return;
    // The old cell goes to the reuse queue first, so the data source can get it back from
    // dequeueCell() if no other cell is waiting before it.
    if (CCTableViewCell* shown = cellAtIndex(idx)) _moveCellOutOfSight(shown);
    CCTableViewCell* cell = m_pDataSource->tableCellAtIndex(this, idx);
    // The row stays empty, and the next scroll report asks for it again if it is in sight.
    if (!cell) return;
    _setIndexForCell(idx, cell);
    _addCellIfNecessary(cell);
}

CCTableViewCell* CCTableView::dequeueCell() {
    if (m_cellsFreed.empty()) return nullptr;
    CCTableViewCell* cell = m_cellsFreed.front();
    m_cellsFreed.erase(m_cellsFreed.begin());
    // The queue's retain is given up later through the autorelease pool, so the caller gets a live
    // cell but must retain it to keep it; _addCellIfNecessary() does so.
    cell->autorelease();
    return cell;
}

CCTableViewCell* CCTableView::cellAtIndex(unsigned int idx) {
    if (idx == CC_INVALID_INDEX) return nullptr;
    for (CCTableViewCell* cell : m_cellsUsed)
        if (cell->getIdx() == idx) return cell;
    return nullptr;
}

// --- Steps open to subclasses ---

CCPoint CCTableView::_rawOffsetFromIndex(unsigned int idx) {
    const float start = idx < m_vCellsPositions.size() ? m_vCellsPositions[idx] : 0.f;
    return m_eDirection == kCCScrollViewDirectionHorizontal ? CCPoint(start, 0.f) : CCPoint(0.f, start);
}

CCPoint CCTableView::_offsetFromIndex(unsigned int idx) {
    CCPoint offset = _rawOffsetFromIndex(idx);
    // Top-down rows are mirrored within the content height. With heights 30, 50 and 20, row 1
    // starts at 30 and lies at y = 100 - 30 - 50 = 20.
    if (m_eDirection != kCCScrollViewDirectionHorizontal && m_eVordering == kCCTableViewFillTopDown) {
        const float length =
            idx + 1 < m_vCellsPositions.size() ? m_vCellsPositions[idx + 1] - m_vCellsPositions[idx] : 0.f;
        offset.y = m_pContainer->getContentSize().height - offset.y - length;
    }
    return offset;
}

unsigned int CCTableView::_indexFromOffset(CCPoint offset) {
    // The last position is the total length, so fewer than two entries mean no rows.
    if (m_vCellsPositions.size() < 2) return CC_INVALID_INDEX;
    const auto first = m_vCellsPositions.begin();
    const auto last = m_vCellsPositions.end();
    const float total = m_vCellsPositions.back();
    if (m_eDirection != kCCScrollViewDirectionHorizontal && m_eVordering == kCCTableViewFillTopDown) {
        // Measured down from the top, row i covers (start i, start i+1]: the inverse of
        // _offsetFromIndex, whose lower edge belongs to its row.
        const float v = m_pContainer->getContentSize().height - offset.y;
        if (v <= 0.f || v > total) return CC_INVALID_INDEX;
        // With row ends 30, 80 and 100, y = 70 gives v = 30 and row 0, while y = 69 gives v = 31
        // and row 1.
        return static_cast<unsigned int>(std::lower_bound(first + 1, last, v) - (first + 1));
    }
    const float v = m_eDirection == kCCScrollViewDirectionHorizontal ? offset.x : offset.y;
    if (v < 0.f || v >= total) return CC_INVALID_INDEX;
    // Here a row owns its start: with starts 0, 30 and 80, v = 30 finds row 1. Of rows sharing a
    // start, the last is taken, which skips rows without length.
    return static_cast<unsigned int>(std::upper_bound(first, last, v) - first - 1);
}

void CCTableView::_updateCellPositions() {
    const unsigned int count = numberOfCells();
    // One extra entry holds the total, so the length of row i is entry i + 1 minus entry i, for
    // the last row too. Heights 30, 50 and 20 give 0, 30, 80, 100.
    m_vCellsPositions.assign(count + 1, 0.f);
    float position = 0.f;
    for (unsigned int i = 0; i < count; ++i) {
        m_vCellsPositions[i] = position;
        const CCSize size = m_pDataSource->tableCellSizeForIndex(this, i);
        position += m_eDirection == kCCScrollViewDirectionHorizontal ? size.width : size.height;
    }
    m_vCellsPositions[count] = position;
}

void CCTableView::_updateContentSize() {
    const float total = m_vCellsPositions.empty() ? 0.f : m_vCellsPositions.back();
    const bool horizontal = m_eDirection == kCCScrollViewDirectionHorizontal;
    setContentSize(horizontal ? CCSize(total, m_tViewSize.height) : CCSize(m_tViewSize.width, total));
    const bool topDown = !horizontal && m_eVordering == kCCTableViewFillTopDown;
    // A movement still running would carry the content to an offset chosen for the old rows.
    stopScrolling();
    // Top-down, row 0 is at the top of the content: a view of 60 over content of 100 starts at y =
    // -40. clampOffset() also lets short content rest at the view's top in either order.
    applyOffset(clampOffset(topDown ? CCPoint(0.f, minContainerOffset().y) : CCPointZero));
}

void CCTableView::_moveCellOutOfSight(CCTableViewCell* cell) {
    auto it = std::find(m_cellsUsed.begin(), m_cellsUsed.end(), cell);
    if (it == m_cellsUsed.end()) return;
    if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellWillRecycle(this, cell);
    // The delegate may have changed the lists; find the cell again.
    it = std::find(m_cellsUsed.begin(), m_cellsUsed.end(), cell);
    if (it == m_cellsUsed.end()) return;
    m_cellsUsed.erase(it);
    m_cellsFreed.push_back(cell);  // the used list's retain moves with it
    cell->reset();
    if (cell->getParent() == m_pContainer) m_pContainer->removeChild(cell, true);
}

void CCTableView::_setIndexForCell(unsigned int idx, CCTableViewCell* cell) {
    cell->setAnchorPoint(CCPointZero);
    // The place depends on the content height when filling top-down, so the container must have
    // its size before cells are placed.
    cell->setPosition(_offsetFromIndex(idx));
    cell->setIdx(idx);
}

void CCTableView::_addCellIfNecessary(CCTableViewCell* cell) {
    auto freed = std::find(m_cellsFreed.begin(), m_cellsFreed.end(), cell);
    const bool wasFreed = freed != m_cellsFreed.end();
    if (wasFreed) m_cellsFreed.erase(freed);  // its retain passes to the used list below
    // A cell new to both lists is retained, one from the queue brings its retain along, and one
    // found in both gives up the surplus. A cell already in use keeps the single retain it has.
    if (std::find(m_cellsUsed.begin(), m_cellsUsed.end(), cell) == m_cellsUsed.end()) {
        if (!wasFreed) cell->retain();
        m_cellsUsed.push_back(cell);
    } else if (wasFreed) {
        cell->release();
    }
    if (cell->getParent() != m_pContainer) {
        // The used list's retain, settled above, keeps the cell alive between the two parents.
        if (cell->getParent()) cell->removeFromParentAndCleanup(false);
        m_pContainer->addChild(cell);
    }
}

// --- Scroll reports ---

void CCTableView::scrollViewDidScroll(CCScrollView* view) {
    CC_UNUSED_PARAM(view);
    // Rows known from the last measuring; a count that changed since waits for reloadData().
    const long count = std::min<long>(long(numberOfCells()), long(m_vCellsPositions.size()) - 1);
    // This is an empty span: without rows, the first loop below recycles the cells in use and the
    // second does not run.
    long start = 0, end = -1;
    if (count > 0) {
        // The span of the view along the scroll direction, in row positions.
        const CCPoint offset = getContentOffset();
        float from, to;
        if (m_eDirection == kCCScrollViewDirectionHorizontal) {
            // Dividing by the scale turns view points into container points: offset -100, view 200
            // and scale 2 give the span 50 to 150.
            from = -offset.x / m_pContainer->getScaleX();
            to = from + m_tViewSize.width / m_pContainer->getScaleX();
        } else {
            const float bottom = -offset.y / m_pContainer->getScaleY();
            const float top = bottom + m_tViewSize.height / m_pContainer->getScaleY();
            from = bottom, to = top;
            if (m_eVordering == kCCTableViewFillTopDown) {
                const float height = m_pContainer->getContentSize().height;
                // Row positions count down from the top here, so the span is flipped. Height 100,
                // view 60 and offset -40 give bottom 40 and top 100, hence 0 to 60.
                from = height - top, to = height - bottom;
            }
        }
        const auto first = m_vCellsPositions.begin();
        // Row i shows when it ends after `from` and starts before `to`.
        start = std::upper_bound(first + 1, first + count + 1, from) - (first + 1);
        // For that span and positions 0, 30, 80, 100, start is 0 and end is 1; row 2 starts at 80,
        // beyond the view.
        end = (std::lower_bound(first, first + count, to) - first) - 1;
    }

    // Works on a copy because _moveCellOutOfSight() erases from m_cellsUsed. Recycling before
    // filling puts the freed cells within reach of dequeueCell().
    std::vector<CCTableViewCell*> used = m_cellsUsed;
    for (CCTableViewCell* cell : used) {
        const long idx = cell->getIdx() == CC_INVALID_INDEX ? -1 : long(cell->getIdx());
        if (idx < start || idx > end) _moveCellOutOfSight(cell);
    }
    for (long i = start; i <= end; ++i)
        if (!cellAtIndex(static_cast<unsigned int>(i))) updateCellAtIndex(static_cast<unsigned int>(i));

    // Told last, so the table's delegate finds the new rows in place.
    if (m_pTableViewDelegate) m_pTableViewDelegate->scrollViewDidScroll(this);
}

void CCTableView::scrollViewDidZoom(CCScrollView* view) {
    CC_UNUSED_PARAM(view);
    if (m_pTableViewDelegate) m_pTableViewDelegate->scrollViewDidZoom(this);
}

// --- Touch ---

void CCTableView::releaseTouchedCell() {
    CC_SAFE_RELEASE_NULL(m_pTouchedCell);
}

bool CCTableView::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    if (!CCScrollView::ccTouchBegan(touch, event)) return false;
    // A cell can still be held from a touch that onExit() dropped without an end or a cancel.
    releaseTouchedCell();
    const unsigned int idx = _indexFromOffset(m_pContainer->convertTouchToNodeSpace(touch));
    if (CCTableViewCell* cell = cellAtIndex(idx)) {
        // The extra retain keeps the cell valid if it is recycled, and perhaps handed out again,
        // while the finger is down.
        cell->retain();
        m_pTouchedCell = cell;
        if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellHighlight(this, cell);
    }
    return true;
}

void CCTableView::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    // Let go of the cell before the drag scrolls it away, so the delegate sees its row.
    if (m_pTouchedCell && touch == m_pTouch && !dragStep(touch).equals(CCPointZero)) {
        CCTableViewCell* cell = m_pTouchedCell;
        // Cleared before the delegate is called, so the cell is released once only, and
        // ccTouchEnded() later finds no cell to report as tapped.
        m_pTouchedCell = nullptr;
        ccScopeExit releaseCell([cell] { cell->release(); });
        if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellUnhighlight(this, cell);
    }
    // The base moves the stored touch point on, so the dragStep() test above has to come before
    // it.
    CCScrollView::ccTouchMoved(touch, event);
}

void CCTableView::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    CCTableViewCell* cell = m_pTouchedCell;
    m_pTouchedCell = nullptr;
    const bool moved = isTouchMoved();
    // Runs with or without a held cell, since it frees the touch and starts the glide.
    CCScrollView::ccTouchEnded(touch, event);
    if (!cell) return;
    ccScopeExit releaseCell([cell] { cell->release(); });
    if (!m_pTableViewDelegate) return;
    m_pTableViewDelegate->tableCellUnhighlight(this, cell);
    if (moved || !isVisibleWithAncestors()) return;
    const CCPoint point = convertTouchToNodeSpace(touch);
    // Sideways movement in a vertical table does not count as a drag, so an unmoved touch can
    // still end outside the view.
    if (!CCRect(0.f, 0.f, m_tViewSize.width, m_tViewSize.height).containsPoint(point)) return;
    // The rows may have scrolled or been reloaded under a still finger: only the cell of the row
    // under it counts.
    if (cellAtIndex(_indexFromOffset(m_pContainer->convertTouchToNodeSpace(touch))) != cell) return;
    // Comes last, so a handler may reload the table; the scope guard holds the cell until this
    // method returns.
    m_pTableViewDelegate->tableCellTouched(this, cell);
}

void CCTableView::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    CCTableViewCell* cell = m_pTouchedCell;
    m_pTouchedCell = nullptr;
    CCScrollView::ccTouchCancelled(touch, event);
    if (!cell) return;
    ccScopeExit releaseCell([cell] { cell->release(); });
    // A cancelled touch ends the highlight without reporting a tap.
    if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellUnhighlight(this, cell);
}

}  // namespace extension
}  // namespace fw
