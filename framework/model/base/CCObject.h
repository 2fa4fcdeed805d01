// CCObject: the reference-counted base of every framework object, and the handler typedefs.
//
// A new object holds one reference owned by its creator. retain() adds one, release() drops one
// and deletes the object at zero, autorelease() hands the creator's reference to the autorelease
// pool, which drops it when the director drains the pool at the end of a frame. Main thread only.
#pragma once

#include "framework/model/base/CCPlatformMacros.h"

namespace fw {

class CCNode;
class CCEvent;

class CCObject {
public:
    CCObject();
    virtual ~CCObject();
    CCObject(const CCObject&) = delete;
    CCObject& operator=(const CCObject&) = delete;

    // --- Reference counting ---
    void retain();
    /// Drops one reference; deletes the object when it was the last.
    void release();
    /// Hands one reference to the autorelease pool; returns this.
    CCObject* autorelease();
    unsigned int retainCount() const { return m_uReference; }

    /// A number unique among the objects of this run.
    unsigned int getID() const { return m_uID; }
    virtual bool isEqual(const CCObject* other) const { return this == other; }

    /// Called every frame by the scheduler for targets registered with scheduleUpdate.
    virtual void update(float dt) { CC_UNUSED_PARAM(dt); }

protected:
    unsigned int m_uID;
    unsigned int m_uReference = 1;
};

// --- Handlers: member functions of CCObject subclasses, cast to these types ---
typedef void (CCObject::*SEL_SCHEDULE)(float);
typedef void (CCObject::*SEL_CallFunc)();
typedef void (CCObject::*SEL_CallFuncN)(CCNode*);
typedef void (CCObject::*SEL_CallFuncO)(CCObject*);
typedef void (CCObject::*SEL_MenuHandler)(CCObject*);
/// A control event handler: the sender and the event mask that fired.
typedef void (CCObject::*SEL_CCControlHandler)(CCObject*, unsigned int);

#define schedule_selector(_SELECTOR) static_cast<fw::SEL_SCHEDULE>(&_SELECTOR)
#define callfunc_selector(_SELECTOR) static_cast<fw::SEL_CallFunc>(&_SELECTOR)
#define callfuncN_selector(_SELECTOR) static_cast<fw::SEL_CallFuncN>(&_SELECTOR)
#define callfuncO_selector(_SELECTOR) static_cast<fw::SEL_CallFuncO>(&_SELECTOR)
#define menu_selector(_SELECTOR) static_cast<fw::SEL_MenuHandler>(&_SELECTOR)
#define cccontrol_selector(_SELECTOR) static_cast<fw::SEL_CCControlHandler>(&_SELECTOR)

}  // namespace fw
