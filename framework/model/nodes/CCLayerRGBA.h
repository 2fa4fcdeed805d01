// CCLayerRGBA: a layer with a colour and an opacity that may cascade to its children.
//
// The same cascading rules as CCNodeRGBA; the base of colour layers and controls.
#pragma once

#include "framework/model/nodes/CCLayer.h"
#include "framework/model/nodes/CCRGBAMixin.h"

namespace fw {

class CCLayerRGBA : public CCRGBAMixin<CCLayer> {
public:
    static CCLayerRGBA* create();
    bool init() override;
};

}  // namespace fw
