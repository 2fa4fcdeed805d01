// CCScene: the root of what the director shows; as large as the design resolution.
#pragma once

#include "framework/model/nodes/CCNode.h"

namespace fw {

class CCScene : public CCNode {
public:
    static CCScene* create();
    /// Content size = the director's win size, anchor in the middle, positioned by its origin.
    bool init() override;
};

}  // namespace fw
