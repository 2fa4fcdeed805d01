// SdlClipboard: the window system's clipboard, so that text copied in the application can be
// pasted elsewhere and the other way round.
//
// On X11 a paste reads the CLIPBOARD selection from the program that holds it at that moment
// (XSelectionReader: whole or in parts, within kLongestWait). SDL's own read is not used there: when
// the owner refuses its request it reads what its property still holds from an earlier paste, it
// gives nothing for a text handed over in parts, and after a second without an answer it takes the
// clipboard from its owner with an empty text. A copy goes through SDL, which serves the selection
// to other programs. Elsewhere (Wayland, SDL_VIDEODRIVER=offscreen, where SDL keeps a clipboard of
// the process) SDL does both.
//
// Needs SDL's video subsystem (the window's); EAGLView installs one as the shared Clipboard for as
// long as its window lives. Main thread only.
#pragma once

#include <chrono>
#include <memory>

#include "framework/model/input/Clipboard.h"

namespace fw {

class XSelectionReader;

class SdlClipboard : public Clipboard {
public:
    /// How long a paste waits for the clipboard's owner to hand its text over, in all.
    static constexpr std::chrono::milliseconds kLongestWait{2000};

    SdlClipboard();
    ~SdlClipboard() override;
    SdlClipboard(const SdlClipboard&) = delete;
    SdlClipboard& operator=(const SdlClipboard&) = delete;

    std::optional<std::string> read() override;
    void setText(const std::string& text) override;

private:
    bool m_x11 = false;
    std::unique_ptr<XSelectionReader> m_reader;  ///< made at the first paste
};

}  // namespace fw
