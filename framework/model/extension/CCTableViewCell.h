// CCTableViewCell: one row of a table view, a plain node that knows its row index.
//
// The table view places, recycles and reuses cells; a cell out of use has the index
// CC_INVALID_INDEX. Main thread only.
#pragma once

#include <climits>

#include "CCNode.h"

namespace fw {
namespace extension {

/// The index of no row.
constexpr unsigned int CC_INVALID_INDEX = UINT_MAX;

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
