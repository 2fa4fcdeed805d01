// RZ4TextBoxDelegate: an optional observer that may refuse what happens to a text box.
//
// Every query returns true to refuse. The box does not own its delegate. GUI thread only.
#pragma once

class RZ4TextBox;

class RZ4TextBoxDelegate {
public:
    virtual ~RZ4TextBoxDelegate() = default;

    /// The box is about to take the keyboard.
    virtual bool onTextBoxAttachWithIME(RZ4TextBox* sender) = 0;
    /// The box is about to give the keyboard up.
    virtual bool onTextBoxDetachWithIME(RZ4TextBox* sender) = 0;
    /// len bytes of text are about to be inserted at the caret, in place of a selection (a lone "\n"
    /// for an enter).
    virtual bool onTextBoxInsertText(RZ4TextBox* sender, const char* text, int len) = 0;
    /// The len bytes at deleted (the character before the caret for Backspace, the one after it for
    /// Delete, or the selected text) are about to be removed.
    virtual bool onTextBoxDeleteBackward(RZ4TextBox* sender, const char* deleted, int len) = 0;
};
