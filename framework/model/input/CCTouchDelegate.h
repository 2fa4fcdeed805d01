// CCTouchDelegate: what a touch handler can receive.
//
// A targeted handler gets one touch at a time: ccTouchBegan claims it by returning true, and only
// the claimer receives that touch's moves, end or cancel. A standard handler gets sets of touches
// (the ccTouches* members). A turn of the mouse wheel goes to the targeted handlers in their order
// until one takes it. Implementers must also be CCObjects: the dispatcher retains them.
#pragma once

#include "framework/model/base/CCPlatformMacros.h"

namespace fw {

class CCEvent;
class CCSet;
class CCTouch;

class CCTouchDelegate {
public:
    virtual ~CCTouchDelegate() = default;

    // --- Targeted ---
    /// Returns true to claim the touch.
    virtual bool ccTouchBegan(CCTouch* touch, CCEvent* event) {
        CC_UNUSED_PARAM(touch), CC_UNUSED_PARAM(event);
        return false;
    }
    virtual void ccTouchMoved(CCTouch* touch, CCEvent* event) {
        CC_UNUSED_PARAM(touch), CC_UNUSED_PARAM(event);
    }
    virtual void ccTouchEnded(CCTouch* touch, CCEvent* event) {
        CC_UNUSED_PARAM(touch), CC_UNUSED_PARAM(event);
    }
    virtual void ccTouchCancelled(CCTouch* touch, CCEvent* event) {
        CC_UNUSED_PARAM(touch), CC_UNUSED_PARAM(event);
    }

    // --- Wheel (targeted handlers) ---
    /// The wheel turned by `lines` notches (positive: away from the user, so the content above
    /// comes into view) with the pointer at `pointer`. Returns true to take it: no handler after
    /// this one sees it.
    virtual bool ccWheelScrolled(CCTouch* pointer, float lines) {
        CC_UNUSED_PARAM(pointer), CC_UNUSED_PARAM(lines);
        return false;
    }

    // --- Standard ---
    virtual void ccTouchesBegan(CCSet* touches, CCEvent* event) {
        CC_UNUSED_PARAM(touches), CC_UNUSED_PARAM(event);
    }
    virtual void ccTouchesMoved(CCSet* touches, CCEvent* event) {
        CC_UNUSED_PARAM(touches), CC_UNUSED_PARAM(event);
    }
    virtual void ccTouchesEnded(CCSet* touches, CCEvent* event) {
        CC_UNUSED_PARAM(touches), CC_UNUSED_PARAM(event);
    }
    virtual void ccTouchesCancelled(CCSet* touches, CCEvent* event) {
        CC_UNUSED_PARAM(touches), CC_UNUSED_PARAM(event);
    }
};

}  // namespace fw
