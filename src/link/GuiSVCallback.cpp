#include "link/GuiSVCallback.h"

#include <cassert>

namespace Tarnhollow {

namespace {
bool hasBit(SV_ASPECT_TYPE aspect) {
    return aspect >= 0 && aspect < 32;
}
}  // namespace

GuiSVCallback::~GuiSVCallback() {
    try {
        destroy();
    } catch (...) {
        // Nothing leaves a destructor; the mirror's removal does not throw in practice.
    }
}

void GuiSVCallback::create(std::shared_ptr<GuiSV> const& sv, GuiSV::Callback const& function) {
    // The mirror would keep the address of a function that is about to be replaced.
    if (_aspects != 0) destroy();
    _sv = sv;
    _function = function;
}

void GuiSVCallback::subscribe(SV_ASPECT_TYPE aspect) {
    assert(_sv);
    // An aspect without a bit could never be unregistered, leaving the mirror a dangling address.
    assert(hasBit(aspect));
    if (!hasBit(aspect)) return;
    _sv->addCallback(&_function, aspect);
    _aspects |= 1u << aspect;
}

void GuiSVCallback::unsubscribe(SV_ASPECT_TYPE aspect) {
    assert(_sv);
    _sv->removeCallback(&_function, aspect);
    if (hasBit(aspect)) _aspects &= ~(1u << aspect);
}

void GuiSVCallback::destroy() {
    // Registered aspects are unregistered even without a function: the mirror holds the address.
    for (int a = 0; a < 32 && _aspects != 0; ++a) {
        if (_aspects & (1u << a)) unsubscribe(static_cast<SV_ASPECT_TYPE>(a));
    }
    _sv.reset();
}

std::shared_ptr<GuiSV>& GuiSVCallback::getSV() {
    assert(_sv);
    return _sv;
}

}  // namespace Tarnhollow
