// CCTableViewDataSource: where a table view gets its row count, row sizes and cells.
//
// The table view asks for sizes only from _updateCellPositions() and for cells only from
// updateCellAtIndex(), so a table subclass that replaces those two never reaches the data source
// for them.
#pragma once

#include "framework/model/base/CCGeometry.h"
#include "framework/model/base/CCPlatformMacros.h"

namespace fw {
namespace extension {

class CCTableView;
class CCTableViewCell;

class CCTableViewDataSource {
public:
    virtual ~CCTableViewDataSource() = default;
    /// The size of row idx; cellSizeForTable() unless replaced.
    virtual CCSize tableCellSizeForIndex(CCTableView* table, unsigned int idx) {
        CC_UNUSED_PARAM(idx);
        return cellSizeForTable(table);
    }
    /// One size for every row; zero unless replaced.
    virtual CCSize cellSizeForTable(CCTableView* table) {
        CC_UNUSED_PARAM(table);
        return CCSizeZero;
    }
    /// The cell for row idx: a recycled one from table->dequeueCell() or a new one (autoreleased).
    virtual CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int idx) = 0;
    virtual unsigned int numberOfCellsInTableView(CCTableView* table) = 0;
};

}  // namespace extension
}  // namespace fw
