// CCIMEDelegate: a receiver of typed text (a text field).
//
// The dispatcher asks canAttachWithIME() before making a delegate the one that receives text,
// then calls didAttachWithIME(); detaching likewise asks canDetachWithIME() and then calls
// didDetachWithIME(). A delegate registers itself on construction and leaves on destruction.
// Editing commands (caret moves, forward delete, select all, copy, cut, paste, Tab) reach the
// attached delegate through the dispatcher too; a delegate that has no use for them ignores them.
#pragma once

#include <string>

#include "framework/model/base/CCGeometry.h"

namespace fw {

/// Where a caret key moves the caret: one character left or right, or to the text's start or end.
enum class CCIMECaretMove { Left, Right, Home, End };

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
    /// Deletes the character before the caret (or the selection).
    virtual void deleteBackward() {}
    /// Deletes the character after the caret (or the selection).
    virtual void deleteForward() {}
    /// Moves the caret; with extend (Shift held) the text passed over is selected from where the
    /// selection began, else a selection ends.
    virtual void moveCaret(CCIMECaretMove move, bool extend) { (void)move, (void)extend; }
    virtual const char* getContentText() { return ""; }
    /// Selects the whole text (what typing, deleting, copying and cutting then act on).
    virtual void selectAll() {}
    /// The selected text as it may leave the field for the clipboard: "" when nothing is selected or
    /// the field keeps its text to itself (a password).
    virtual std::string selectedText() { return {}; }
    /// Removes the selected text (the second half of a cut).
    virtual void deleteSelection() {}
    /// A paste: the clipboard's line (CCIMEDispatcher::pastedLine) as it is, control characters and
    /// all. By default its
    /// printable characters are inserted as typed text, and a line longer than
    /// CCIMEDispatcher::kLongestPaste bytes pastes nothing; a field that says why it refuses a paste
    /// overrides this.
    virtual void pasteText(const std::string& line);
    /// A paste found the clipboard unreadable (its owner did not hand the text over in time); a
    /// field that says why a paste did nothing says so.
    virtual void pasteFailed() {}
    /// Tab: hands the keyboard to the next field of the same screen (the one before, backwards).
    virtual void focusNextField(bool backwards) { (void)backwards; }
    virtual void keyboardWillShow(CCIMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardWillHide(CCIMEKeyboardNotificationInfo& info) { (void)info; }
    /// The on-screen keyboard changed size (width and height in window points; 0 when gone).
    virtual void keyboardDimensionChanged(float width, float height) { (void)width, (void)height; }

protected:
    CCIMEDelegate();
};

}  // namespace fw
