// CCTableViewDelegate: what a table view tells its owner, besides the scroll view's reports.
#pragma once

#include "framework/model/base/CCPlatformMacros.h"
#include "framework/model/extension/CCScrollViewDelegate.h"

namespace fw {
namespace extension {

class CCTableView;
class CCTableViewCell;

class CCTableViewDelegate : public CCScrollViewDelegate {
public:
    /// A touch went down and came up on cell without moving.
    virtual void tableCellTouched(CCTableView* table, CCTableViewCell* cell) = 0;
    /// A touch went down on cell.
    virtual void tableCellHighlight(CCTableView* table, CCTableViewCell* cell) {
        CC_UNUSED_PARAM(table), CC_UNUSED_PARAM(cell);
    }
    /// The touch on cell moved or ended.
    virtual void tableCellUnhighlight(CCTableView* table, CCTableViewCell* cell) {
        CC_UNUSED_PARAM(table), CC_UNUSED_PARAM(cell);
    }
    /// cell is about to leave its row for the reuse queue.
    virtual void tableCellWillRecycle(CCTableView* table, CCTableViewCell* cell) {
        CC_UNUSED_PARAM(table), CC_UNUSED_PARAM(cell);
    }
};

}  // namespace extension
}  // namespace fw
