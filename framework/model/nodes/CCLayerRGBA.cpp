/*
 * Sets up the layer, then resets its colour and opacity to a default-constructed CCRGBAState.
 */
#include "framework/model/nodes/CCLayerRGBA.h"

#include "framework/model/base/ccCreate.h"

namespace fw {

CCLayerRGBA* CCLayerRGBA::create() {
    return ccCreate<CCLayerRGBA>();
}

bool CCLayerRGBA::init() {
    if (!CCLayer::init()) return false;
    m_rgba = CCRGBAState();
    return true;
}

}  // namespace fw
