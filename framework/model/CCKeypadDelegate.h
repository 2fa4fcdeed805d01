// CCKeypadDelegate: receiver of the device's back and menu keys.
//
// The desktop platform sends no keypad events; the hooks exist for code that maps a key to them.
#pragma once

namespace fw {

class CCKeypadDelegate {
public:
    virtual ~CCKeypadDelegate() = default;
    virtual void keyBackClicked() {}
    virtual void keyMenuClicked() {}
};

}  // namespace fw
