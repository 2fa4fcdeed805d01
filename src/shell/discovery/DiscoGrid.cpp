#include "shell/discovery/DiscoGrid.h"

namespace {

// Left edge of the first column inside the window.
constexpr float kLeftMargin = 20.f;

}  // namespace

DiscoGrid::DiscoGrid(int layout, fw::CCSize windowSize, fw::CCPoint windowCentre) {
    const bool tablet = layout == 1;
    _columns = tablet ? 4 : 5;
    _rows = tablet ? 4 : 3;
    // One row's height more than the rows shown: the bottom of the window stays free.
    _cell = fw::CCSize(windowSize.width / float(_columns), windowSize.height / (tablet ? 5.f : 4.f));
    _first = fw::CCPoint(_cell.width * 0.5f + kLeftMargin,
                         windowCentre.y + _cell.height * (float(_rows) * 0.5f - 0.5f));
}

std::vector<fw::CCPoint> DiscoGrid::centres(size_t count) const {
    std::vector<fw::CCPoint> result;
    fw::CCPoint at = _first;
    for (size_t i = 0; i < count && i < capacity(); ++i) {
        result.push_back(at);
        if ((i + 1) % size_t(_columns) != 0) {
            at.x += _cell.width;
        } else {
            at.x = _first.x;
            at.y -= _cell.height;
        }
    }
    return result;
}
