#include "controls/widgets/ClearPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "controls/widgets/RZ4TextBox.h"
#include "framework/model/base/CCAffineTransform.h"
#include "framework/model/base/CCArray.h"
#include "framework/model/extension/CCControl.h"
#include "framework/model/nodes/CCLabelProtocol.h"
#include "framework/model/nodes/CCNode.h"
#include "framework/model/nodes/CCRGBAProtocol.h"

using namespace fw;

namespace {

// Columns tried, as shares of the widest; the narrowest given is tried last.
constexpr float kColumnShares[] = {1.f, 0.75f, 0.55f, 0.4f, 0.3f, 0.25f};
// A cover this small is an edge shared, not a text hidden.
constexpr float kNoCover = 1.f;
// What one line more costs against nearness, per point of height: a place a little further off is
// worth fewer lines, one across the screen is not.
constexpr float kHeightCost = 0.25f;

// The area of `spot` that `others` cover; it stops adding once past `enough` (a place covering
// that much has lost already).
float coverOf(CCRect const& spot, std::vector<CCRect> const& others,
              float enough = std::numeric_limits<float>::max()) {
    float covered = 0.f;
    for (CCRect const& other : others) {
        if (!spot.intersectsRect(other)) continue;
        const CCRect common = spot.intersection(other);
        covered += common.size.width * common.size.height;
        if (covered > enough) break;
    }
    return covered;
}

// Clamps each of `edges` so that `extent` fits between `low` and `high`, and drops repeats: the rows
// of a table share their edges, and each place is weighed once.
void clampedOnce(std::vector<float>& edges, float low, float high, float extent) {
    for (float& edge : edges) edge = std::max(low, std::min(edge, high - extent));
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
}

float distance(CCRect const& a, CCRect const& b) {
    const float dx = std::max({0.f, b.getMinX() - a.getMaxX(), a.getMinX() - b.getMaxX()});
    const float dy = std::max({0.f, b.getMinY() - a.getMaxY(), a.getMinY() - b.getMaxY()});
    return std::sqrt(dx * dx + dy * dy);
}

// Below the subject reads first, as a field's hint does; then above, right, left.
float sideCost(CCRect const& spot, CCRect const& subject) {
    if (spot.getMaxY() <= subject.getMinY()) return 0.f;
    if (spot.getMinY() >= subject.getMaxY()) return 0.5f;
    if (spot.getMinX() >= subject.getMaxX()) return 1.f;
    return 1.5f;
}

void collect(CCNode* node, std::vector<CCNode const*> const& skip, std::vector<CCRect>& frames) {
    if (!node || !node->isVisible()) return;
    if (std::find(skip.begin(), skip.end(), node) != skip.end()) return;
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(node); rgba && rgba->getDisplayedOpacity() == 0) return;
    auto* label = dynamic_cast<CCLabelProtocol*>(node);
    const bool text = label && label->getString() && *label->getString();
    if (text || dynamic_cast<RZ4TextBox*>(node) || dynamic_cast<extension::CCControl*>(node)) {
        const CCRect frame = ClearPlacement::worldFrame(node);
        if (frame.size.width > 0.f && frame.size.height > 0.f) frames.push_back(frame);
        return;
    }
    if (label) return;
    CCArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        collect(dynamic_cast<CCNode*>(children->objectAtIndex(i)), skip, frames);
}

}  // namespace

CCRect ClearPlacement::worldFrame(CCNode* node) {
    const CCSize size = node->getContentSize();
    return CCRectApplyAffineTransform(CCRect(0.f, 0.f, size.width, size.height),
                                      node->nodeToWorldTransform());
}

std::vector<CCRect> ClearPlacement::shownFrames(CCNode* node, std::vector<CCNode const*> const& skip) {
    std::vector<CCRect> frames;
    if (!node) return frames;
    CCNode* root = node;
    while (root->getParent()) root = root->getParent();
    collect(root, skip, frames);
    return frames;
}

ClearPlacement::Place ClearPlacement::place(CCRect const& subject, std::vector<CCRect> const& others,
                                            CCRect const& room, Layout const& layout, float widest,
                                            float narrowest, float gap) {
    narrowest = std::min(narrowest, widest);
    std::vector<float> columns;
    for (float share : kColumnShares)
        if (widest * share > narrowest) columns.push_back(widest * share);
    columns.push_back(narrowest);

    // The subject with its gap: nothing may come nearer.
    const CCRect kept(subject.getMinX() - gap + 0.5f, subject.getMinY() - gap + 0.5f,
                      subject.size.width + 2 * gap - 1.f, subject.size.height + 2 * gap - 1.f);
    Place best;
    best.covered = std::numeric_limits<float>::max();
    float bestCost = std::numeric_limits<float>::max();
    for (float column : columns) {
        const CCSize size = layout(column);
        // Edges a free place lines up with: the subject's, the room's and every other's.
        std::vector<float> xs = {subject.getMinX(),
                                 subject.getMaxX() + gap,
                                 subject.getMinX() - gap - size.width,
                                 subject.getMaxX() - size.width,
                                 subject.getMidX() - size.width / 2,
                                 room.getMinX(),
                                 room.getMaxX() - size.width};
        std::vector<float> ys = {subject.getMinY() - gap - size.height, subject.getMaxY() + gap,
                                 subject.getMidY() - size.height / 2, room.getMinY(),
                                 room.getMaxY() - size.height};
        for (CCRect const& other : others) {
            xs.push_back(other.getMaxX() + gap);
            xs.push_back(other.getMinX() - gap - size.width);
            ys.push_back(other.getMaxY() + gap);
            ys.push_back(other.getMinY() - gap - size.height);
        }
        clampedOnce(xs, room.getMinX(), room.getMaxX(), size.width);
        clampedOnce(ys, room.getMinY(), room.getMaxY(), size.height);
        for (float x : xs) {
            for (float y : ys) {
                const CCRect spot(x, y, size.width, size.height);
                if (spot.intersectsRect(kept)) continue;
                const float cost =
                    distance(spot, subject) + kHeightCost * size.height + sideCost(spot, subject);
                // Once a clear place is found only a nearer clear one can win.
                if (best.covered == 0.f && cost >= bestCost) continue;
                float covered = coverOf(spot, others, std::max(best.covered, kNoCover));
                if (covered < kNoCover) covered = 0.f;
                if (covered < best.covered || (covered == best.covered && cost < bestCost)) {
                    best.frame = spot;
                    best.column = column;
                    best.covered = covered;
                    bestCost = cost;
                }
            }
        }
    }
    if (bestCost == std::numeric_limits<float>::max()) {
        // No place in the room misses the subject (a room no larger than it): under it, at the
        // room's left edge.
        const CCSize size = layout(narrowest);
        best.frame = CCRect(room.getMinX(), subject.getMinY() - gap - size.height, size.width, size.height);
        best.column = narrowest;
        best.covered = coverOf(best.frame, others);
    }
    return best;
}
