// CCIMEDispatcher: routes typed text to the one attached CCIMEDelegate.
//
// Every live delegate is registered (by its constructor); at most one is attached and receives
// insertText, the deletions, the caret moves and the editing commands (copy, cut and paste go through the
// shared Clipboard). Keyboard notifications go to every registered delegate. The dispatcher never owns a
// delegate. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "framework/model/input/CCIMEDelegate.h"

namespace fw {

class CCIMEDispatcher {
public:
    static CCIMEDispatcher* sharedDispatcher();

    // --- Platform input ---
    /// Hands len bytes of text to the attached delegate; dropped when none is attached.
    void dispatchInsertText(const char* text, int len);
    void dispatchDeleteBackward();
    void dispatchDeleteForward();
    /// A caret key (Left, Right, Home, End), with extend while Shift is held.
    void dispatchMoveCaret(CCIMECaretMove move, bool extend);
    // --- Editing commands of the attached delegate ---
    void dispatchSelectAll();
    /// The selection's text goes to the clipboard (when there is any that may leave the field).
    void dispatchCopy();
    /// As a copy, then the selection is removed; a field that keeps its text to itself keeps it.
    void dispatchCut();
    /// The clipboard's pastedLine() goes to the field (CCIMEDelegate::pasteText), which inserts its
    /// printable characters as if typed, so it passes the field's own rules; a line break never
    /// becomes an enter. By default a line longer than kLongestPaste bytes pastes nothing; a field
    /// that says why it refuses a paste may count it in characters. A clipboard that cannot be read
    /// is the field's CCIMEDelegate::pasteFailed.
    void dispatchPaste();
    static constexpr size_t kLongestPaste = 4096;
    /// What a paste of `text` gives a field, which is one line: the first line that holds a
    /// printable character other than a space, as it is (a copy from a terminal or a list may start
    /// with an empty line, or one of spaces or tabs). Without one, the first line that is not empty,
    /// else the line breaks themselves, so that the field says it got nothing it takes; "" only for
    /// an empty text.
    static std::string pastedLine(const std::string& text);
    /// Tab (or Shift+Tab, backwards).
    void dispatchFocusNext(bool backwards);
    /// The attached delegate's text, or "" when none is attached.
    const char* getContentText();
    void dispatchKeyboardWillShow(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDimensionChanged(float width, float height);

    // --- Delegates ---
    void addDelegate(CCIMEDelegate* delegate);
    void removeDelegate(CCIMEDelegate* delegate);
    /// Makes delegate the receiver when it agrees (canAttachWithIME) and the current one agrees
    /// to leave (canDetachWithIME); true when delegate is attached afterwards.
    bool attachDelegateWithIME(CCIMEDelegate* delegate);
    /// Detaches delegate when it is attached and agrees; true on success.
    bool detachDelegateWithIME(CCIMEDelegate* delegate);
    CCIMEDelegate* attachedDelegate() const { return m_attached; }

private:
    CCIMEDispatcher() = default;
    bool isRegistered(CCIMEDelegate* delegate) const;
    /// The delegates as they are now; a callback may register or destroy delegates.
    template <typename Fn>
    void forEach(Fn fn);

    std::vector<CCIMEDelegate*> m_delegates;
    CCIMEDelegate* m_attached = nullptr;
};

}  // namespace fw
