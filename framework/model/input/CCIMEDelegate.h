// CCIMEDelegate: a receiver of typed text (a text field).
//
// The dispatcher asks canAttachWithIME() before making a delegate the one that receives text,
// then calls didAttachWithIME(); detaching likewise asks canDetachWithIME() and then calls
// didDetachWithIME(). A delegate registers itself on construction and leaves on destruction.
#pragma once

#include <string>

#include "framework/model/base/CCGeometry.h"

namespace fw {

/// What the platform reports about an on-screen keyboard, in window coordinates.
struct CCIMEKeyboardNotificationInfo {
    CCRect begin;
    CCRect end;
    float duration = 0.f;
};

class CCIMEDelegate {
public:
    virtual ~CCIMEDelegate();

    /// Asks the dispatcher to make this the receiver of text; false when refused.
    virtual bool attachWithIME();
    /// Gives up receiving text; false when this was not the receiver or the detach was refused.
    virtual bool detachWithIME();

    // --- Called by the dispatcher ---
    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}
    /// Text typed: len bytes (not NUL-terminated).
    virtual void insertText(const char* text, int len) { (void)text, (void)len; }
    virtual void deleteBackward() {}
    virtual const char* getContentText() { return ""; }
    virtual void keyboardWillShow(CCIMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardWillHide(CCIMEKeyboardNotificationInfo& info) { (void)info; }
    /// The on-screen keyboard changed size (width and height in window points; 0 when gone).
    virtual void keyboardDimensionChanged(float width, float height) { (void)width, (void)height; }

protected:
    CCIMEDelegate();
};

}  // namespace fw
