#include "controls/widgets/TextBoxTabOrder.h"

#include <algorithm>
#include <vector>

#include "controls/widgets/RZ4TextBox.h"
#include "framework/model/base/CCArray.h"

using namespace fw;

namespace {

/// How far apart (in points) the middle lines of two boxes of one row may lie.
constexpr float kSameRow = 1.f;

void collectBoxes(CCNode* node, std::vector<RZ4TextBox*>& boxes) {
    if (!node || !node->isVisible()) return;
    if (auto* box = dynamic_cast<RZ4TextBox*>(node))
        if (box->getLabel() && box->isRunning() && box->isTouchEnabled()) boxes.push_back(box);
    CCArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        collectBoxes(dynamic_cast<CCNode*>(children->objectAtIndex(i)), boxes);
}

}  // namespace

RZ4TextBox* TextBoxTabOrder::next(RZ4TextBox* from, bool backwards) {
    CCNode* root = from;
    while (root->getParent()) root = root->getParent();
    std::vector<RZ4TextBox*> boxes;
    collectBoxes(root, boxes);
    // Reading order on the screen: rows from the top, each row from the left. A row is the boxes
    // whose middle lines lie within a point of its topmost box's, wherever the points fall.
    struct Place {
        RZ4TextBox* box;
        float x, y;
    };
    std::vector<Place> places;
    for (RZ4TextBox* box : boxes) {
        const CCSize size = box->getContentSize();
        const CCPoint middle = box->convertToWorldSpace(CCPoint(size.width / 2, size.height / 2));
        places.push_back({box, middle.x, middle.y});
    }
    std::stable_sort(places.begin(), places.end(), [](Place const& a, Place const& b) { return a.y > b.y; });
    for (auto row = places.begin(); row != places.end();) {
        const float top = row->y;
        const auto rowEnd =
            std::find_if(row, places.end(), [&](Place const& p) { return top - p.y > kSameRow; });
        std::stable_sort(row, rowEnd, [](Place const& a, Place const& b) { return a.x < b.x; });
        row = rowEnd;
    }
    const auto at = std::find_if(places.begin(), places.end(), [&](Place const& p) { return p.box == from; });
    if (at == places.end() || places.size() < 2) return nullptr;
    const size_t i = size_t(at - places.begin()), n = places.size();
    return places[backwards ? (i + n - 1) % n : (i + 1) % n].box;
}
