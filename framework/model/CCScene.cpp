/*
 * Creates an autoreleased scene sized to the director's window. The size is copied in init, so a
 * later window change does not alter it here.
 */
#include "CCScene.h"

#include "CCDirector.h"

namespace fw {

CCScene* CCScene::create() {
    CCScene* scene = new CCScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

bool CCScene::init() {
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    setContentSize(CCDirector::sharedDirector()->getWinSize());
    return true;
}

}  // namespace fw
