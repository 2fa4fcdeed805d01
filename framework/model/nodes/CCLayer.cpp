/*
 * Ties a screen-sized node to the director's touch and keypad dispatchers while it is on stage.
 * The enabled flags record what the layer wants, and m_bRunning decides whether a setter talks to
 * a dispatcher at once or leaves that to onEnter. onExit drops the registrations but keeps the
 * flags, so a layer that enters again registers again.
 */
#include "framework/model/nodes/CCLayer.h"

#include "framework/model/base/ccCreate.h"
#include "framework/model/input/CCKeypadDispatcher.h"
#include "framework/model/input/CCTouchDispatcher.h"
#include "framework/model/runtime/CCDirector.h"

namespace fw {

CCLayer::CCLayer() {
    ignoreAnchorPointForPosition(true);
    // The position places the origin, yet scale and rotation still turn about the middle.
    setAnchorPoint(CCPoint(0.5f, 0.5f));
}

CCLayer* CCLayer::create() {
    return ccCreate<CCLayer>();
}

bool CCLayer::init() {
    setContentSize(CCDirector::sharedDirector()->getWinSize());
    return true;
}

void CCLayer::onEnter() {
    // Register before the children enter: among equal priorities the later registration is asked
    // first, so children see touches before their parent.
    if (m_bTouchEnabled) registerWithTouchDispatcher();
    if (m_bKeypadEnabled) CCDirector::sharedDirector()->getKeypadDispatcher()->addDelegate(this);
    CCNode::onEnter();
}

void CCLayer::onExit() {
    CCDirector* director = CCDirector::sharedDirector();
    director->getTouchDispatcher()->removeDelegate(this);
    director->getKeypadDispatcher()->removeDelegate(this);
    CCNode::onExit();
}

// --- Touch ---

void CCLayer::registerWithTouchDispatcher() {
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    if (m_eTouchMode == kCCTouchesAllAtOnce)
        dispatcher->addStandardDelegate(this, 0);
    else
        dispatcher->addTargetedDelegate(this, m_nTouchPriority, true);
}

void CCLayer::setTouchEnabled(bool enabled) {
    if (m_bTouchEnabled == enabled) return;
    m_bTouchEnabled = enabled;
    // Off stage only the flag changes; onEnter reads it and registers then.
    if (!m_bRunning) return;
    if (enabled)
        registerWithTouchDispatcher();
    else
        CCDirector::sharedDirector()->getTouchDispatcher()->removeDelegate(this);
}

void CCLayer::setTouchMode(ccTouchesMode mode) {
    if (m_eTouchMode == mode) return;
    m_eTouchMode = mode;
    if (m_bTouchEnabled) {
        // The mode is read only at registration, so the layer must leave and register again. A
        // lone setTouchEnabled(true) would return early because the flag is already set.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void CCLayer::setTouchPriority(int priority) {
    if (m_nTouchPriority == priority) return;
    m_nTouchPriority = priority;
    if (m_bTouchEnabled) {
        // In all-at-once mode the new priority is stored, but registration still passes 0.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

// --- Keys ---

void CCLayer::setKeypadEnabled(bool enabled) {
    if (m_bKeypadEnabled == enabled) return;
    m_bKeypadEnabled = enabled;
    if (!m_bRunning) return;
    CCKeypadDispatcher* dispatcher = CCDirector::sharedDirector()->getKeypadDispatcher();
    if (enabled)
        dispatcher->addDelegate(this);
    else
        dispatcher->removeDelegate(this);
}

}  // namespace fw
