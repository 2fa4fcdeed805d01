/*
 * Builds scenes that read the shared director's win size once, during init, so it must be set
 * before then.
 */
#include "framework/model/nodes/CCScene.h"

#include "framework/model/base/ccCreate.h"
#include "framework/model/runtime/CCDirector.h"

namespace fw {

CCScene* CCScene::create() {
    return ccCreate<CCScene>();
}

bool CCScene::init() {
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    setContentSize(CCDirector::sharedDirector()->getWinSize());
    return true;
}

}  // namespace fw
