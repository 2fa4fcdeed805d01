// SdlClipboard: the window system's clipboard through SDL2, so that text copied in the application
// can be pasted elsewhere and the other way round.
//
// Needs SDL's video subsystem (the window's); EAGLView installs one as the shared Clipboard for as long
// as its window lives. Main thread only.
#pragma once

#include "framework/model/input/Clipboard.h"

namespace fw {

class SdlClipboard : public Clipboard {
public:
    /// "" when the clipboard is empty, holds no text or cannot be read.
    std::string text() override;
    void setText(const std::string& text) override;
};

}  // namespace fw
