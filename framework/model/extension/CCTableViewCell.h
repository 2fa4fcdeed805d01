// CCTableViewCell: one row of a table view, a plain node that knows its row index.
//
// The table view places, recycles and reuses cells; a cell out of use has the index
// CC_INVALID_INDEX (the framework's index of nothing). Main thread only.
#pragma once

#include "framework/model/base/CCArray.h"
#include "framework/model/nodes/CCNode.h"

namespace fw {
namespace extension {

class CCTableViewCell : public CCNode {
public:
    CCTableViewCell() = default;
    static CCTableViewCell* create();

    unsigned int getIdx() const { return m_uIdx; }
    void setIdx(unsigned int idx) { m_uIdx = idx; }
    /// Marks the cell as out of use.
    void reset() { m_uIdx = CC_INVALID_INDEX; }

private:
    unsigned int m_uIdx = CC_INVALID_INDEX;
};

}  // namespace extension
}  // namespace fw
