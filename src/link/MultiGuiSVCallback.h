// MultiGuiSVCallback: one callback registered on several mirrors at once.
//
// The same holder as GuiSVCallback for a list of mirrors: every registration and removal goes to
// each mirror in the order attached. Neither copyable nor movable. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "link/GuiSV.h"

namespace Tarnhollow {

class MultiGuiSVCallback {
public:
    MultiGuiSVCallback() = default;
    virtual ~MultiGuiSVCallback();
    MultiGuiSVCallback(MultiGuiSVCallback const&) = delete;
    MultiGuiSVCallback(MultiGuiSVCallback&&) = delete;
    MultiGuiSVCallback& operator=(MultiGuiSVCallback const&) = delete;
    MultiGuiSVCallback& operator=(MultiGuiSVCallback&&) = delete;

    /// Appends the mirror and stores the function.
    void create(std::shared_ptr<GuiSV> const& sv, GuiSV::Callback const& function);
    void subscribe(SV_ASPECT_TYPE aspect);
    void unsubscribe(SV_ASPECT_TYPE aspect);
    /// Unregisters every registered aspect in ascending order, then forgets the mirrors.
    void destroy();

    std::vector<std::shared_ptr<GuiSV>>& getSVs() { return _svs; }
    operator GuiSV::Callback&() { return _function; }
    operator GuiSV::Callback*() { return &_function; }

private:
    std::vector<std::shared_ptr<GuiSV>> _svs;
    uint32_t _aspects = 0;  ///< bit n: registered for aspect n on every mirror
    GuiSV::Callback _function;
};

}  // namespace Tarnhollow
