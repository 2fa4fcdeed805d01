// CCKeypadDelegate: receiver of the device's back and menu keys, and of the keyboard's Escape and
// Return where no text field takes them, and of its Up and Down arrows.
//
// The desktop platform sends no back or menu key; it sends Escape, Up and Down always and Return
// while no text field has the keyboard (there Return ends the entry instead).
#pragma once

namespace fw {

class CCKeypadDelegate {
public:
    virtual ~CCKeypadDelegate() = default;
    virtual void keyBackClicked() {}
    virtual void keyMenuClicked() {}
    virtual void keyEscapeClicked() {}
    virtual void keyReturnClicked() {}
    virtual void keyUpClicked() {}
    virtual void keyDownClicked() {}
};

}  // namespace fw
