// GuiSVCallback: one callback registered on one mirror, unregistered when the holder is dropped.
//
// Owns the function object and a shared reference to the mirror, and remembers the aspects it is
// registered for. The mirror identifies the callback by the function object's address, so a holder
// can be neither copied nor moved. Every bound-control adapter owns one. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "link/GuiSV.h"

namespace Tarnhollow {

class GuiSVCallback {
public:
    GuiSVCallback() = default;
    /// Unregisters every aspect still registered (ascending), then lets go of the mirror.
    virtual ~GuiSVCallback();
    GuiSVCallback(GuiSVCallback const&) = delete;
    GuiSVCallback(GuiSVCallback&&) = delete;
    GuiSVCallback& operator=(GuiSVCallback const&) = delete;
    GuiSVCallback& operator=(GuiSVCallback&&) = delete;

    /// Attaches the mirror and the function; a holder still registered is unregistered first.
    void create(std::shared_ptr<GuiSV> const& sv, GuiSV::Callback const& function);
    /// Registers the function for the aspect (0 to 31; a second time is ignored by the mirror).
    void subscribe(SV_ASPECT_TYPE aspect);
    void unsubscribe(SV_ASPECT_TYPE aspect);
    /// Unregisters every registered aspect in ascending order, then drops the mirror.
    void destroy();

    /// The mirror; the holder must have one.
    std::shared_ptr<GuiSV>& getSV();
    operator GuiSV::Callback&() { return _function; }
    operator GuiSV::Callback*() { return &_function; }

private:
    std::shared_ptr<GuiSV> _sv;
    uint32_t _aspects = 0;  ///< bit n: registered for aspect n
    GuiSV::Callback _function;
};

}  // namespace Tarnhollow
