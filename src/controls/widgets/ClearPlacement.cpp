#include "controls/widgets/ClearPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "controls/widgets/RZ4TextBox.h"
#include "framework/model/base/CCAffineTransform.h"
#include "framework/model/base/CCArray.h"
#include "framework/model/extension/CCControl.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/extension/CCScrollView.h"
#include "framework/model/nodes/CCLabelProtocol.h"
#include "framework/model/nodes/CCNode.h"
#include "framework/model/nodes/CCRGBAProtocol.h"
#include "framework/model/nodes/CCSprite.h"

using namespace fw;

namespace {

// Columns tried, as shares of the widest; the narrowest given is tried last.
constexpr float kColumnShares[] = {1.f, 0.75f, 0.55f, 0.4f, 0.3f, 0.25f};
// A cover this small is an edge shared, not a text hidden.
constexpr float kNoCover = 1.f;
// What one line more costs against nearness, per point of height: a place a little further off is
// worth fewer lines, one across the screen is not.
constexpr float kHeightCost = 0.25f;

float area(CCRect const& r) {
    return r.size.width * r.size.height;
}

// The area of `spot` that `others` cover; it stops adding once past `enough` (a place covering
// that much has lost already).
float coverOf(CCRect const& spot, std::vector<CCRect const*> const& others,
              float enough = std::numeric_limits<float>::max()) {
    float covered = 0.f;
    for (CCRect const* other : others) {
        if (!spot.intersectsRect(*other)) continue;
        covered += area(spot.intersection(*other));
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

// How far the span [low, low + extent] lies from [from, to].
float apart(float low, float extent, float from, float to) {
    return std::max({0.f, from - (low + extent), low - to});
}

// Below the subject reads first, as a field's hint does; then above, right, left.
float sideCost(CCRect const& spot, CCRect const& subject) {
    if (spot.getMaxY() <= subject.getMinY()) return 0.f;
    if (spot.getMinY() >= subject.getMaxY()) return 0.5f;
    if (spot.getMinX() >= subject.getMaxX()) return 1.f;
    return 1.5f;
}

// Edges along one axis, each with how far a place starting there lies from the subject, nearest
// first; `order` keeps the edge's rank among the edges ascending (ties go to the lower one).
struct Edge {
    float at;
    float off;
    size_t order;
};
std::vector<Edge> nearestFirst(std::vector<float> const& edges, float extent, float from, float to) {
    std::vector<Edge> out;
    out.reserve(edges.size());
    for (size_t i = 0; i < edges.size(); ++i) out.push_back({edges[i], apart(edges[i], extent, from, to), i});
    std::stable_sort(out.begin(), out.end(), [](Edge const& a, Edge const& b) { return a.off < b.off; });
    return out;
}

// --- What shows on the stage ---

struct Shown {
    std::vector<CCRect> frames;    // boxes, controls, texts
    std::vector<CCRect> pictures;  // pictures, and the tracks they move along
    std::vector<CCRect> controls;  // buttons and other controls, among the frames
};

bool isPicture(CCNode* node) {
    if (dynamic_cast<CCLabelProtocol*>(node)) return false;  // a text, drawn from its own texture
    if (auto* sprite = dynamic_cast<CCSprite*>(node)) return sprite->getTexture() != nullptr;
    return dynamic_cast<extension::CCScale9Sprite*>(node) != nullptr;
}

// A group that holds pictures and nothing else (a speaker and the track it slides along) shows as
// a whole: the picture may stand anywhere in it.
bool isTrack(CCNode* node) {
    CCArray* children = node->getChildren();
    if (!children || children->count() == 0 || dynamic_cast<CCSprite*>(node)) return false;
    for (unsigned int i = 0; i < children->count(); ++i)
        if (!isPicture(dynamic_cast<CCNode*>(children->objectAtIndex(i)))) return false;
    return true;
}

// `frame` as far as `clip` shows it; an empty clip clips nothing.
bool clipped(CCRect& frame, CCRect const& clip) {
    if (clip.size.width <= 0.f && clip.size.height <= 0.f)
        return frame.size.width > 0.f && frame.size.height > 0.f;
    if (!frame.intersectsRect(clip)) return false;
    frame = frame.intersection(clip);
    return frame.size.width > 0.f && frame.size.height > 0.f;
}

void collect(CCNode* node, std::vector<CCNode const*> const& skip, CCRect const& clip, Shown& shown) {
    if (!node || !node->isVisible()) return;
    if (std::find(skip.begin(), skip.end(), node) != skip.end()) return;
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(node); rgba && rgba->getDisplayedOpacity() == 0) return;
    auto* label = dynamic_cast<CCLabelProtocol*>(node);
    const bool text = label && label->getString() && *label->getString();
    if (text || dynamic_cast<RZ4TextBox*>(node) || dynamic_cast<extension::CCControl*>(node)) {
        CCRect frame = ClearPlacement::worldFrame(node);
        if (clipped(frame, clip)) {
            shown.frames.push_back(frame);
            if (dynamic_cast<extension::CCControl*>(node)) shown.controls.push_back(frame);
        }
        return;
    }
    if (label) return;
    const bool picture = isPicture(node);
    if (picture || isTrack(node)) {
        CCRect frame = ClearPlacement::worldFrame(node);
        if (clipped(frame, clip)) shown.pictures.push_back(frame);
        // A picture's own children (a nine-slice's parts) are the picture; a sprite may carry more.
        if (dynamic_cast<extension::CCScale9Sprite*>(node) || !picture) return;
    }
    CCRect inner = clip;
    if (auto* view = dynamic_cast<extension::CCScrollView*>(node)) {
        // A list shows its rows within its view only.
        const CCSize size = view->getViewSize();
        CCRect viewFrame = CCRectApplyAffineTransform(CCRect(0.f, 0.f, size.width, size.height),
                                                      node->nodeToWorldTransform());
        if (!clipped(viewFrame, clip)) return;
        inner = viewFrame;
    }
    CCArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        collect(dynamic_cast<CCNode*>(children->objectAtIndex(i)), skip, inner, shown);
}

}  // namespace

CCRect ClearPlacement::worldFrame(CCNode* node) {
    const CCSize size = node->getContentSize();
    return CCRectApplyAffineTransform(CCRect(0.f, 0.f, size.width, size.height),
                                      node->nodeToWorldTransform());
}

std::vector<CCRect> ClearPlacement::shownFrames(CCNode* node, std::vector<CCNode const*> const& skip) {
    if (!node) return {};
    CCNode* root = node;
    while (root->getParent()) root = root->getParent();
    Shown shown;
    collect(root, skip, CCRect(), shown);
    // A picture that something else stands on wholly is the backdrop of what is drawn over it (a
    // bar, a panel, a row's band), not a picture the user reads.
    for (CCRect const& picture : shown.pictures) {
        const bool backdrop = std::any_of(shown.frames.begin(), shown.frames.end(), [&](CCRect const& f) {
            return f.getMinX() >= picture.getMinX() && f.getMaxX() <= picture.getMaxX() &&
                   f.getMinY() >= picture.getMinY() && f.getMaxY() <= picture.getMaxY();
        });
        if (!backdrop) shown.frames.push_back(picture);
    }
    return shown.frames;
}

std::vector<CCRect> ClearPlacement::shownControls(CCNode* node, std::vector<CCNode const*> const& skip) {
    if (!node) return {};
    CCNode* root = node;
    while (root->getParent()) root = root->getParent();
    Shown shown;
    collect(root, skip, CCRect(), shown);
    return shown.controls;
}

ClearPlacement::Place ClearPlacement::place(CCRect const& subject, std::vector<CCRect> const& allOthers,
                                            CCRect const& room, Layout const& layout, float widest,
                                            float narrowest, float gap, std::vector<CCRect> const& never) {
    narrowest = std::min(narrowest, widest);
    std::vector<float> columns;
    for (float share : kColumnShares)
        if (widest * share > narrowest) columns.push_back(widest * share);
    columns.push_back(narrowest);

    // Only what lies within the room can be covered.
    std::vector<CCRect const*> others;
    for (CCRect const& other : allOthers)
        if (area(other.intersection(room)) > 0.f) others.push_back(&other);

    // The subject with its gap: nothing may come nearer.
    const CCRect kept(subject.getMinX() - gap + 0.5f, subject.getMinY() - gap + 0.5f,
                      subject.size.width + 2 * gap - 1.f, subject.size.height + 2 * gap - 1.f);
    Place best;
    best.covered = std::numeric_limits<float>::max();
    float bestCost = std::numeric_limits<float>::max();
    // Among places equal in cover and cost, the first of the columns, then of x, then of y, wins.
    std::tuple<size_t, size_t, size_t> bestOrder;
    std::vector<CCRect const*> band;
    for (size_t c = 0; c < columns.size(); ++c) {
        const float column = columns[c];
        const CCSize size = layout(column);
        const float heightCost = kHeightCost * size.height;
        // Once a clear place is found only a nearer clear one can win.
        if (best.covered == 0.f && heightCost > bestCost) continue;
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
        for (CCRect const* other : others) {
            xs.push_back(other->getMaxX() + gap);
            xs.push_back(other->getMinX() - gap - size.width);
            ys.push_back(other->getMaxY() + gap);
            ys.push_back(other->getMinY() - gap - size.height);
        }
        clampedOnce(xs, room.getMinX(), room.getMaxX(), size.width);
        clampedOnce(ys, room.getMinY(), room.getMaxY(), size.height);
        // Nearest first, so that the first clear place found leaves the rest out by their distance
        // alone, without weighing what they cover.
        const std::vector<Edge> byX = nearestFirst(xs, size.width, subject.getMinX(), subject.getMaxX());
        const std::vector<Edge> byY = nearestFirst(ys, size.height, subject.getMinY(), subject.getMaxY());
        for (Edge const& y : byY) {
            if (best.covered == 0.f && y.off + heightCost > bestCost) break;
            // What lies across this row of places: each place of it weighs only these.
            band.clear();
            for (CCRect const* other : others)
                if (other->getMaxY() >= y.at && other->getMinY() <= y.at + size.height) band.push_back(other);
            for (Edge const& x : byX) {
                const float near = std::sqrt(x.off * x.off + y.off * y.off);
                if (best.covered == 0.f && near + heightCost > bestCost) break;
                const CCRect spot(x.at, y.at, size.width, size.height);
                if (spot.intersectsRect(kept)) continue;
                if (std::any_of(never.begin(), never.end(), [&](CCRect const& control) {
                        return spot.intersectsRect(control) && area(spot.intersection(control)) >= kNoCover;
                    }))
                    continue;
                const float cost = near + heightCost + sideCost(spot, subject);
                const std::tuple<size_t, size_t, size_t> order(c, x.order, y.order);
                const bool before = cost < bestCost || (cost == bestCost && order < bestOrder);
                if (best.covered == 0.f && !before) continue;
                float covered = coverOf(spot, band, std::max(best.covered, kNoCover));
                if (covered < kNoCover) covered = 0.f;
                if (covered < best.covered || (covered == best.covered && before)) {
                    best.frame = spot;
                    best.column = column;
                    best.covered = covered;
                    bestCost = cost;
                    bestOrder = order;
                }
            }
        }
    }
    // Every place covers a control: the one that covers least of everything.
    if (bestCost == std::numeric_limits<float>::max() && !never.empty())
        return place(subject, allOthers, room, layout, widest, narrowest, gap, {});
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
