// DiscoGrid: where the discovery screen puts its unit buttons.
//
// Four columns by four rows in the tablet layout, five by three in the mobile one, filling the
// screen's window from its top-left cell row by row; rows beyond the last cell get no button. Pure
// geometry in design points.
#pragma once

#include <cstddef>
#include <vector>

#include "framework/model/base/CCGeometry.h"

class DiscoGrid {
public:
    /// The grid of `layout` (1 tablet, anything else mobile) in a window of `windowSize` whose
    /// centre is `windowCentre`.
    DiscoGrid(int layout, fw::CCSize windowSize, fw::CCPoint windowCentre);

    /// The centres of the first `count` buttons, at most columns x rows of them, in row order.
    std::vector<fw::CCPoint> centres(size_t count) const;

    /// How many buttons fit.
    size_t capacity() const { return size_t(_columns) * size_t(_rows); }
    int columns() const { return _columns; }
    int rows() const { return _rows; }
    fw::CCSize cellSize() const { return _cell; }

private:
    int _columns;
    int _rows;
    fw::CCSize _cell;
    fw::CCPoint _first;  ///< centre of the top-left cell
};
