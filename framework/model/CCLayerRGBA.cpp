/*
 * Creates an autoreleased layer, or nullptr when init fails, and starts it with a default colour
 * and opacity state.
 */
#include "CCLayerRGBA.h"

namespace fw {

CCLayerRGBA* CCLayerRGBA::create() {
    CCLayerRGBA* layer = new CCLayerRGBA();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool CCLayerRGBA::init() {
    if (!CCLayer::init()) return false;
    m_rgba = CCRGBAState();
    return true;
}

}  // namespace fw
