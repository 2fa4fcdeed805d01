/*
 * Keeps a control's flags and state, and turns event masks into handler calls. Handlers sit in
 * m_dispatchTable, keyed by bit index rather than by mask, so adding, removing and sending share
 * the same loop over the nine event bits and act on those that are set. init sets up the touch
 * settings, and the touch helpers then give subclasses the touch in the control's own space. The
 * state setters end in needsLayout, which a subclass overrides to show the change.
 */
#include "framework/model/extension/CCControl.h"

#include "framework/model/base/ccCreate.h"
#include "framework/model/base/ccScopeExit.h"
#include "framework/model/input/CCTouch.h"
#include "framework/model/input/CCTouchDispatcher.h"
#include "framework/model/runtime/CCDirector.h"

namespace fw {
namespace extension {

CCControl::CCControl() = default;

CCControl::~CCControl() {
    // The table owns the reference that new gave each invocation, so it is given back here.
    for (auto& entry : m_dispatchTable)
        for (CCInvocation* invocation : entry.second) invocation->release();
}

CCControl* CCControl::create() {
    return ccCreate<CCControl>();
}

bool CCControl::init() {
    if (!CCLayerRGBA::init()) return false;
    setContentSize(CCSizeZero);
    m_bEnabled = true;
    m_bSelected = false;
    m_bHighlighted = false;
    m_eState = CCControlStateNormal;
    setTouchMode(kCCTouchesOneByOne);
    // The priority goes in before touches are enabled, because registerWithTouchDispatcher reads
    // it when it registers.
    setTouchPriority(kCCControlTouchPriority);
    setTouchEnabled(true);
    return true;
}

// --- State ---

void CCControl::setEnabled(bool enabled) {
    m_bEnabled = enabled;
    m_eState = enabled ? CCControlStateNormal : CCControlStateDisabled;
    needsLayout();
}

void CCControl::setSelected(bool selected) {
    m_bSelected = selected;
    needsLayout();
}

void CCControl::setHighlighted(bool highlighted) {
    m_bHighlighted = highlighted;
    needsLayout();
}

bool CCControl::hasVisibleParents() {
    for (CCNode* node = getParent(); node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

// --- Target-action ---

void CCControl::sendActionsForControlEvents(CCControlEvent controlEvents) {
    // A handler may release the last reference to this control (a screen switch) or change the
    // tables; keep both alive until the walk ends.
    retain();
    ccScopeExit releaseSelf([this] { release(); });
    // A mask of 0x21 (TouchDown and TouchUpInside) stops at bits 0 and 5; mask bits from 9 up are
    // ignored.
    for (int bit = 0; bit < kControlEventTotalNumber; ++bit) {
        if (!(controlEvents & (1u << bit))) continue;
        auto it = m_dispatchTable.find(bit);
        if (it == m_dispatchTable.end()) continue;
        // Handlers run from a copy, because adding or removing one would upset a walk over the
        // live list. One added for this bit waits for the next send, and one removed during the
        // walk still runs this time.
        std::vector<CCInvocation*> snapshot = it->second;
        for (CCInvocation* invocation : snapshot) invocation->retain();
        ccScopeExit releaseSnapshot([&snapshot] {
            for (CCInvocation* invocation : snapshot) invocation->release();
        });
        for (CCInvocation* invocation : snapshot) invocation->invoke(this);
    }
}

void CCControl::addTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                    CCControlEvent controlEvents) {
    for (int bit = 0; bit < kControlEventTotalNumber; ++bit) {
        if (!(controlEvents & (1u << bit))) continue;
        // One invocation per set bit, carrying that bit alone, so a later removal can take the
        // handler off one event and leave it on the others.
        CCInvocation* invocation = new CCInvocation(target, action, 1u << bit);
        m_dispatchTable[bit].push_back(invocation);
    }
}

void CCControl::removeTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                       CCControlEvent controlEvents) {
    for (int bit = 0; bit < kControlEventTotalNumber; ++bit) {
        if (!(controlEvents & (1u << bit))) continue;
        auto it = m_dispatchTable.find(bit);
        if (it == m_dispatchTable.end()) continue;
        std::vector<CCInvocation*>& list = it->second;
        // Survivors are collected in their old order, which is also the order they are called in.
        std::vector<CCInvocation*> kept;
        for (CCInvocation* invocation : list) {
            const bool targetMatches = !target || invocation->getTarget() == target;
            const bool actionMatches = !action || invocation->getAction() == action;
            if (targetMatches && actionMatches)
                invocation->release();
            else
                kept.push_back(invocation);
        }
        list.swap(kept);
    }
}

// --- Touch ---

void CCControl::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), true);
}

CCPoint CCControl::getTouchLocation(CCTouch* touch) {
    return convertToNodeSpace(touch->getLocation());
}

bool CCControl::isTouchInside(CCTouch* touch) {
    const CCSize& size = getContentSize();
    return CCRect(0.f, 0.f, size.width, size.height).containsPoint(getTouchLocation(touch));
}

}  // namespace extension
}  // namespace fw
