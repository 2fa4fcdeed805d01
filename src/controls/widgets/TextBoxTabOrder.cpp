#include "controls/widgets/TextBoxTabOrder.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "controls/widgets/RZ4TextBox.h"
#include "framework/model/base/CCArray.h"

using namespace fw;

namespace {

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
    // Reading order on the screen: rows from the top (boxes of a row share their middle line to
    // within a point), each row from the left.
    auto place = [](RZ4TextBox* box) {
        const CCSize size = box->getContentSize();
        const CCPoint middle = box->convertToWorldSpace(CCPoint(size.width / 2, size.height / 2));
        return std::make_tuple(-std::round(middle.y), middle.x);
    };
    std::stable_sort(boxes.begin(), boxes.end(),
                     [&](RZ4TextBox* a, RZ4TextBox* b) { return place(a) < place(b); });
    const auto at = std::find(boxes.begin(), boxes.end(), from);
    if (at == boxes.end() || boxes.size() < 2) return nullptr;
    const size_t i = size_t(at - boxes.begin()), n = boxes.size();
    return boxes[backwards ? (i + n - 1) % n : (i + 1) % n];
}
