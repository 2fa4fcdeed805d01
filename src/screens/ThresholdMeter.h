// ThresholdMeter: the four-image threshold meter of the compressor and limiter screens. The unit's
// "ThresholdMeter" (0 or below green, 1 yellow, 2 red, 3 or above off) shows exactly one of the
// panel's images "ThresholdMeterGreen", "…Yellow", "…Red" and "…Off"; a missing image is skipped.
// Owned by its screen, which ends it in onUnload. GUI thread only.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>

#include "link/NetPath.h"

namespace fw {
class CCNode;
namespace extension {
class CCScale9Sprite;
}
}  // namespace fw
template <typename T>
class OV4GuiSVUnits;

class ThresholdMeter {
public:
    ThresholdMeter();
    ~ThresholdMeter();

    /// Takes the four images from the screen's components (null when missing or not nine-slice
    /// sprites), shows green, then binds the meter at `path` (polled), so that a value the unit
    /// already holds shows at once.
    void bind(std::map<std::string, fw::CCNode*> const& components, Tarnhollow::NetPath const& path);
    /// Ends the binding; the images stay as they are.
    void unbind();
    /// Shows the image of the value (clamped to 0..3), hides the others.
    void show(int value);

    std::array<fw::extension::CCScale9Sprite*, 4> sprites{};  ///< green, yellow, red, off
    std::unique_ptr<OV4GuiSVUnits<int>> control;
};
