// FrameDump: writes where the shown screen's parts and texts stand, for tests that check layout.
//
// One line a component (and a tagged child, as #TAG): the id, the frame in view points (left top
// width height, origin top-left, y down), then 1 when it shows (it and every parent visible) or 0.
// Then one line a text the screen draws: "text", its frame and shown flag the same way, the id of
// the component it belongs to (or -), and the text. Main thread only.
#pragma once

#include <string>

class FrameDump {
public:
    FrameDump() = delete;
    /// Writes the shown screen's frames to `file`; false when there is no screen or it cannot write.
    static bool write(std::string const& file);
};
