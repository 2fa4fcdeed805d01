#include "controls/binding/OV4Node.h"

#include <algorithm>

#include "controls/binding/OV4GuiControl.h"
#include "core/OV4Exception.h"
#include "framework/model/nodes/CCNode.h"

void OV4Node::update(float) {}

// ============================================================================================
// Subscription
// ============================================================================================

void OV4Node::resubscribe() {
    // A value delivered while a control subscribes again may complete a one-shot action, whose
    // completion starts or ends other bindings; so walk a copy and only call controls that are
    // still registered.
    const std::vector<OV4GuiControl*> snapshot = OV4GuiControl::_allGuiControls;
    for (OV4GuiControl* control : snapshot) {
        const auto& live = OV4GuiControl::_allGuiControls;
        if (std::find(live.begin(), live.end(), control) == live.end()) continue;
        control->enable(true);
    }
}

// ============================================================================================
// Children
// ============================================================================================

fw::CCNode* OV4Node::asCCNode() {
    fw::CCNode* self = dynamic_cast<fw::CCNode*>(this);
    if (!self) throw OV4::OV4Exception("Couldn't cast OV4Node to CCNode");
    return self;
}

void OV4Node::addChild(fw::CCNode* child) {
    asCCNode()->addChild(child);
    addChildOV4(child);
}

void OV4Node::addChild(fw::CCNode* child, int zOrder) {
    asCCNode()->addChild(child, zOrder);
    addChildOV4(child);
}

void OV4Node::addChild(fw::CCNode* child, int zOrder, int tag) {
    asCCNode()->addChild(child, zOrder, tag);
    addChildOV4(child);
}

void OV4Node::removeChild(fw::CCNode* child, bool) {
    if (!child) return;
    // Taken before the removal, which may release the child's last reference.
    OV4Node* bound = dynamic_cast<OV4Node*>(child);
    asCCNode()->removeChild(child, true);
    if (!bound) return;
    auto it = std::find(_descendants.begin(), _descendants.end(), bound);
    if (it == _descendants.end()) throw OV4::OV4Exception("OV4Node cannot find object to remove");
    _descendants.erase(it);
}

void OV4Node::addChildOV4(fw::CCNode* child) {
    if (OV4Node* bound = dynamic_cast<OV4Node*>(child)) addChildOV4(bound);
}

void OV4Node::addChildOV4(OV4Node* child) {
    child->_parent = this;
    OV4Node* holder = _parent ? _parent : this;
    holder->_descendants.push_back(child);
    // A copy: the child may be its own holder's list (registered under itself).
    const std::vector<OV4Node*> own = child->_descendants;
    holder->_descendants.insert(holder->_descendants.end(), own.begin(), own.end());
}
