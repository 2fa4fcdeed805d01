/*
 * Creates colour-aware nodes; init restores default colour, opacity and cascade flags before the
 * base init.
 */
#include "framework/model/nodes/CCNodeRGBA.h"

#include "framework/model/base/ccCreate.h"

namespace fw {

CCNodeRGBA* CCNodeRGBA::create() {
    return ccCreate<CCNodeRGBA>();
}

bool CCNodeRGBA::init() {
    m_rgba = CCRGBAState();
    return CCNode::init();
}

}  // namespace fw
