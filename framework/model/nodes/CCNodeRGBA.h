// CCNodeRGBA: a node with a colour and an opacity that may cascade to its children.
//
// Cascading is off by default. When on, the node's displayed colour/opacity multiply into every
// CCRGBAProtocol child (and on down while they cascade too), including children added later.
#pragma once

#include "framework/model/nodes/CCNode.h"
#include "framework/model/nodes/CCRGBAMixin.h"

namespace fw {

class CCNodeRGBA : public CCRGBAMixin<CCNode> {
public:
    static CCNodeRGBA* create();
    bool init() override;
};

}  // namespace fw
