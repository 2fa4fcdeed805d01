/*
 * Creates an autoreleased node whose colour and opacity state is reset on each init.
 */
#include "CCNodeRGBA.h"

namespace fw {

CCNodeRGBA* CCNodeRGBA::create() {
    CCNodeRGBA* node = new CCNodeRGBA();
    node->init();
    node->autorelease();
    return node;
}

bool CCNodeRGBA::init() {
    m_rgba = CCRGBAState();
    return CCNode::init();
}

}  // namespace fw
