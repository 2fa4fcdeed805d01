// OV4Layer: a framework layer that is also a bound node; the root of every loaded panel and the
// base of every screen.
//
// Bound controls added under it (addChild, which here is OV4Node's) are registered in its flat list
// of bound nodes, and its resubscribe() reaches every bound control of the interface. Owned by the
// scene graph (retain/release). GUI thread only.
#pragma once

#include "controls/binding/OV4Node.h"
#include "framework/model/nodes/CCLayer.h"

namespace Tarnhollow {
class ControllerManager;  // owner of the device link
}

class OV4Layer : public fw::CCLayer, public OV4Node {
public:
    /// A new layer, initialised and autoreleased; null (and nothing left behind) when its
    /// initialisation fails.
    static OV4Layer* create();

    /// Both the framework's scheduled update and the bound node's; does nothing (screens override
    /// it).
    void update(float dt) override;

    /// Adding a child registers it as a bound node too; removal is the framework's unless called
    /// as OV4Node::removeChild.
    using fw::CCLayer::removeChild;
    using OV4Node::addChild;

    /// The application's one controller manager (ControlServices::getCtrlMgr).
    static Tarnhollow::ControllerManager* getCtrlMgr();
};
