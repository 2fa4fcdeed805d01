// CCTableView: a scroll view showing rows of a data source, with cells only for the rows in view.
//
// reloadData() (and creation) asks the data source for the row count, the row positions
// (_updateCellPositions) and puts the first row in view: at the top for a vertical table filled
// top-down, at the left for a horizontal one. Changing the fill order of a table showing cells
// reloads it. Scrolling recycles the cells of rows that leave the view into a reuse queue
// (dequeueCell) and asks for cells of rows that come in (updateCellAtIndex), so no more cells live
// than fit in the view plus one. A touch that goes down on a row and comes up without moving is
// reported to the delegate as tableCellTouched. The table is its own scroll-view delegate and
// passes the scroll reports on to its table delegate. Neither delegate nor data source is
// retained. Main thread only.
//
// Subclasses may replace how one row is refreshed (updateCellAtIndex), where a row sits
// (_offsetFromIndex) and how row positions are measured (_updateCellPositions); the data source's
// cells and sizes are asked for only inside these.
#pragma once

#include <vector>

#include "framework/model/extension/CCScrollView.h"
#include "framework/model/extension/CCScrollViewDelegate.h"
#include "framework/model/extension/CCTableViewCell.h"

namespace fw {
namespace extension {

class CCTableViewDataSource;
class CCTableViewDelegate;

enum CCTableViewVerticalFillOrder {
    kCCTableViewFillTopDown,  ///< row 0 at the top
    kCCTableViewFillBottomUp  ///< row 0 at the bottom
};

class CCTableView : public CCScrollView, public CCScrollViewDelegate {
public:
    CCTableView();
    ~CCTableView() override;

    // --- Creation ---
    /// A vertical table, filled bottom-up until told otherwise, its positions and content size
    /// taken from the data source; autoreleased.
    static CCTableView* create(CCTableViewDataSource* dataSource, CCSize size);
    static CCTableView* create(CCTableViewDataSource* dataSource, CCSize size, CCNode* container);
    bool initWithViewSize(CCSize size, CCNode* container = nullptr) override;

    // --- Sources ---
    CCTableViewDataSource* getDataSource() { return m_pDataSource; }
    void setDataSource(CCTableViewDataSource* source) { m_pDataSource = source; }
    CCTableViewDelegate* getDelegate() { return m_pTableViewDelegate; }
    void setDelegate(CCTableViewDelegate* delegate) { m_pTableViewDelegate = delegate; }
    /// Reloads when the order changes while cells are shown.
    void setVerticalFillOrder(CCTableViewVerticalFillOrder order);
    CCTableViewVerticalFillOrder getVerticalFillOrder() { return m_eVordering; }

    // --- Rows and cells ---
    /// Recycles every cell, measures the rows again and shows the first rows.
    void reloadData();
    /// Refreshes row idx: its cell (if any) is recycled and the data source's tableCellAtIndex
    /// gives the one shown. Nothing for CC_INVALID_INDEX or a row past the end.
    virtual void updateCellAtIndex(unsigned int idx);
    /// A recycled cell to fill again (autoreleased), or nullptr when the queue is empty.
    CCTableViewCell* dequeueCell();
    /// The cell shown for row idx, or nullptr when the row has none.
    CCTableViewCell* cellAtIndex(unsigned int idx);

    // --- Scroll reports ---
    /// Recycles cells of rows out of view, makes cells for rows coming into view, then tells the
    /// table delegate.
    void scrollViewDidScroll(CCScrollView* view) override;
    void scrollViewDidZoom(CCScrollView* view) override;

    // --- Touch ---
    /// As the scroll view; a touch on a row also highlights its cell.
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    /// A touch that moves unhighlights its cell and will not count as a tap.
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    /// Unhighlights; reports tableCellTouched when the touch never moved, ends inside the visible
    /// view and the touched cell is still the one of the row under it.
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

protected:
    // --- Steps open to subclasses ---
    /// Where row idx sits in the container (its lower-left corner), after the fill order.
    virtual CCPoint _offsetFromIndex(unsigned int idx);
    /// The position before the fill order: the row's start along the scroll direction.
    CCPoint _rawOffsetFromIndex(unsigned int idx);
    /// The row under a container point, after the fill order; CC_INVALID_INDEX outside the rows.
    unsigned int _indexFromOffset(CCPoint offset);
    /// Fills m_vCellsPositions: entry i is the start of row i along the scroll direction, the last
    /// entry the total length, from the data source's tableCellSizeForIndex.
    virtual void _updateCellPositions();
    /// The container takes the rows' total length (and the view's breadth) and moves so that the
    /// first rows are in view; the scroll report that follows brings their cells.
    void _updateContentSize();
    /// Hands cell to the reuse queue and takes it out of the container.
    void _moveCellOutOfSight(CCTableViewCell* cell);
    /// Gives cell row idx and puts it where that row sits.
    void _setIndexForCell(unsigned int idx, CCTableViewCell* cell);
    /// Adds cell to the container (if not there) and to the cells in use (leaving the reuse queue
    /// if it was there).
    void _addCellIfNecessary(CCTableViewCell* cell);
    unsigned int numberOfCells();

    CCTableViewDataSource* m_pDataSource = nullptr;
    CCTableViewDelegate* m_pTableViewDelegate = nullptr;
    CCTableViewVerticalFillOrder m_eVordering = kCCTableViewFillBottomUp;
    /// Row starts along the scroll direction, one more entry than rows.
    std::vector<float> m_vCellsPositions;

private:
    void releaseTouchedCell();

    std::vector<CCTableViewCell*> m_cellsUsed;   // retained; a view's worth, searched by index
    std::vector<CCTableViewCell*> m_cellsFreed;  // retained, oldest first
    CCTableViewCell* m_pTouchedCell = nullptr;   // retained while a touch holds it
};

}  // namespace extension
}  // namespace fw
