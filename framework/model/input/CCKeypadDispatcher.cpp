/*
 * Passes each key press to the registered delegates, holding a reference on those that are
 * CCObjects. Adds and removes are first offered to m_edits.defer(); if it declines, doAdd() and
 * doRemove() change m_delegates at once, otherwise the second function given to walk() applies
 * them through the same two. That is what lets dispatch() loop over m_delegates while handlers
 * register and unregister.
 */
#include "framework/model/input/CCKeypadDispatcher.h"

#include <algorithm>

#include "framework/model/input/CCKeypadDelegate.h"

namespace fw {

CCKeypadDispatcher::~CCKeypadDispatcher() {
    // The member list is emptied before the first release, so a delegate that calls
    // removeDelegate() while being destroyed finds no entry and is not released twice.
    std::vector<CCKeypadDelegate*> delegates;
    delegates.swap(m_delegates);
    for (CCKeypadDelegate* d : delegates)
        if (auto* o = dynamic_cast<CCObject*>(d)) o->release();
}

void CCKeypadDispatcher::addDelegate(CCKeypadDelegate* delegate) {
    if (!delegate) return;
    if (!m_edits.defer(Change{true, delegate})) doAdd(delegate);
}

void CCKeypadDispatcher::removeDelegate(CCKeypadDelegate* delegate) {
    if (!delegate) return;
    if (!m_edits.defer(Change{false, delegate})) doRemove(delegate);
}

bool CCKeypadDispatcher::isRegistered(CCKeypadDelegate* delegate) const {
    return std::find(m_delegates.begin(), m_delegates.end(), delegate) != m_delegates.end();
}

void CCKeypadDispatcher::doAdd(CCKeypadDelegate* delegate) {
    if (isRegistered(delegate)) return;
    // The cast yields null for a delegate that is not a CCObject; its owner must keep it alive
    // while it is registered.
    if (auto* o = dynamic_cast<CCObject*>(delegate)) o->retain();
    m_delegates.push_back(delegate);
}

void CCKeypadDispatcher::doRemove(CCKeypadDelegate* delegate) {
    auto it = std::find(m_delegates.begin(), m_delegates.end(), delegate);
    if (it == m_delegates.end()) return;
    // Erased before the release, which may destroy the delegate and let its destructor call back
    // in.
    m_delegates.erase(it);
    if (auto* o = dynamic_cast<CCObject*>(delegate)) o->release();
}

namespace {
/// Key presses handed round by every dispatcher of the process, so that a number names one press.
unsigned long dispatchesSoFar = 0;
}  // namespace

bool CCKeypadDispatcher::dispatchKeypadMSG(ccKeypadMSGType msgType) {
    // Counted before the empty test, so a press that finds no delegate uses up a number too.
    m_dispatches = ++dispatchesSoFar;
    if (m_delegates.empty()) return false;
    m_edits.walk([&] { dispatch(msgType); },
                 [this] {
                     for (const Change& c : m_edits.take()) c.add ? doAdd(c.delegate) : doRemove(c.delegate);
                 });
    return true;
}

void CCKeypadDispatcher::dispatch(ccKeypadMSGType msgType) {
    for (CCKeypadDelegate* d : m_delegates) {
        switch (msgType) {
            case kTypeBackClicked:
                d->keyBackClicked();
                break;
            case kTypeMenuClicked:
                d->keyMenuClicked();
                break;
            case kTypeEscapeClicked:
                d->keyEscapeClicked();
                break;
            case kTypeReturnClicked:
                d->keyReturnClicked();
                break;
            case kTypeUpClicked:
                d->keyUpClicked();
                break;
            case kTypeDownClicked:
                d->keyDownClicked();
                break;
        }
    }
}

}  // namespace fw
