// OV4Node: the mixin that links state-variable-bound nodes into a tree of their own.
//
// A widget class inherits it beside its framework base. A node registered under another lands in a
// flat list of descendants held by its new parent's parent when there is one, else by the new
// parent, so a panel root lists the bound nodes of the panel. The list does not own its entries.
// resubscribe() reaches every bound control of the interface through OV4GuiControl's registry. GUI thread
// only.
#pragma once

#include <vector>

namespace fw {
class CCNode;  // the framework node the mixin sits beside
}

class OV4Node {
public:
    OV4Node() = default;
    virtual ~OV4Node() = default;
    OV4Node(OV4Node const&) = delete;
    OV4Node& operator=(OV4Node const&) = delete;

    // --- Per frame ---
    /// Does nothing; bound nodes that work per frame override it.
    virtual void update(float dt);

    // --- Subscription ---
    /// Enables every registered control with resubscription, so each adapter binds its path afresh.
    /// Controls removed while the walk runs are skipped; controls added meanwhile are already bound.
    virtual void resubscribe();

    // --- Children (this node must also be a framework node) ---
    /// Adds `child` as a scene-graph child of this node, then registers it (addChildOV4). Throws
    /// OV4::OV4Exception "Couldn't cast OV4Node to CCNode" when this node is not a framework node.
    void addChild(fw::CCNode* child);
    void addChild(fw::CCNode* child, int zOrder);
    void addChild(fw::CCNode* child, int zOrder, int tag);
    /// Removes `child` from the scene graph (with clean-up) and, when it is bound, from this node's
    /// own descendants; a bound child not listed there throws OV4::OV4Exception "OV4Node cannot find
    /// object to remove" after the scene-graph removal. `cleanup` has no effect. Null does nothing.
    void removeChild(fw::CCNode* child, bool cleanup);
    /// Registers `child` when it is also an OV4Node; other nodes are ignored.
    virtual void addChildOV4(fw::CCNode* child);
    /// Makes this node the child's parent and appends the child, then the child's own descendants,
    /// to the holder's list: this node's parent when it has one, else this node.
    virtual void addChildOV4(OV4Node* child);

    OV4Node* getParentOV4() const { return _parent; }
    std::vector<OV4Node*> const& getDescendants() const { return _descendants; }

protected:
    OV4Node* _parent = nullptr;          ///< the node it was registered under; null for a root
    std::vector<OV4Node*> _descendants;  ///< bound nodes registered under this node (not owned)

private:
    fw::CCNode* asCCNode();
};
