// CCTouchDispatcher: hands each touch to the registered handlers.
//
// Targeted handlers are asked first, in rising priority; among equal priorities the one
// registered last is asked first. A claim by a swallowing handler stops the touch there; a
// non-swallowing claimer lets it go on to later handlers. Standard handlers then get the touches
// nobody swallowed. Adding or removing handlers while a dispatch runs takes effect when it ends;
// a handler removed meanwhile is not called again. Handlers are retained while registered.
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "framework/model/base/CCObject.h"
#include "framework/model/base/ccDeferredEdits.h"

namespace fw {

class CCEvent;
class CCSet;
class CCTouch;
class CCTouchDelegate;

/// Priority of handlers that must see touches before every other one.
constexpr int kCCMenuHandlerPriority = -128;

class CCTouchDispatcher : public CCObject {
public:
    CCTouchDispatcher();
    ~CCTouchDispatcher() override;

    // --- Registration ---
    /// Registers a handler of single touches. A delegate already registered as targeted keeps
    /// its entry and priority.
    void addTargetedDelegate(CCTouchDelegate* delegate, int priority, bool swallowsTouches);
    /// Registers a handler of touch sets; a delegate already registered as standard keeps its entry.
    void addStandardDelegate(CCTouchDelegate* delegate, int priority);
    /// Removes every registration of delegate.
    void removeDelegate(CCTouchDelegate* delegate);
    void removeAllDelegates();
    /// Changes the priority of delegate's registrations; it goes first among its new equals.
    void setPriority(int priority, CCTouchDelegate* delegate);
    bool isRegistered(CCTouchDelegate* delegate) const;


    // --- Dispatch ---
    void touchesBegan(CCSet* touches, CCEvent* event);
    void touchesMoved(CCSet* touches, CCEvent* event);
    void touchesEnded(CCSet* touches, CCEvent* event);
    void touchesCancelled(CCSet* touches, CCEvent* event);
    /// Offers a wheel turn to the targeted handlers in their order until one takes it (see
    /// CCTouchDelegate::ccWheelScrolled); false when none did or while touches are dropped.
    bool wheelScrolled(CCTouch* pointer, float lines);

private:
    enum class Phase { Began, Moved, Ended, Cancelled };
    struct Handler;
    struct Pending;

    void touches(CCSet* touches, CCEvent* event, Phase phase);
    /// One walk of the handlers for touches.
    void dispatch(CCSet* touches, CCEvent* event, Phase phase);
    void add(std::unique_ptr<Handler> handler);
    void insertSorted(std::vector<std::unique_ptr<Handler>>& list, std::unique_ptr<Handler> handler);
    void remove(CCTouchDelegate* delegate);
    void applyPending();

    std::vector<std::unique_ptr<Handler>> m_targeted;
    std::vector<std::unique_ptr<Handler>> m_standard;
    ccDeferredEdits<Pending> m_edits;  // registration changes asked for during a dispatch
};

}  // namespace fw
