/*
 * Registers the address of one function object on a list of mirrors and uses a bit mask of aspects
 * to take it off again. Subscribing reaches only the mirrors attached by then, so create has to
 * come before subscribe.
 */
#include "link/MultiGuiSVCallback.h"

#include <cassert>

namespace Tarnhollow {

namespace {
// Shifting a 32-bit mask by a negative count or by 32 or more is undefined.
bool hasAspectBit(SV_ASPECT_TYPE aspect) {
    return aspect >= 0 && aspect < 32;
}
}  // namespace

MultiGuiSVCallback::~MultiGuiSVCallback() {
    try {
        destroy();
    } catch (...) {
        // Nothing leaves a destructor.
    }
}

void MultiGuiSVCallback::create(std::shared_ptr<GuiSV> const& sv, GuiSV::Callback const& function) {
    _svs.push_back(sv);
    _function = function;
}

void MultiGuiSVCallback::subscribe(SV_ASPECT_TYPE aspect) {
    assert(hasAspectBit(aspect));
    if (!hasAspectBit(aspect)) return;
    for (const auto& sv : _svs) sv->addCallback(&_function, aspect);
    _aspects |= 1u << aspect;
}

void MultiGuiSVCallback::unsubscribe(SV_ASPECT_TYPE aspect) {
    for (const auto& sv : _svs) sv->removeCallback(&_function, aspect);
    if (hasAspectBit(aspect)) _aspects &= ~(1u << aspect);
}

void MultiGuiSVCallback::destroy() {
    for (int a = 0; a < 32 && _aspects != 0; ++a) {
        if (_aspects & (1u << a)) unsubscribe(static_cast<SV_ASPECT_TYPE>(a));
    }
    _svs.clear();
}

}  // namespace Tarnhollow
