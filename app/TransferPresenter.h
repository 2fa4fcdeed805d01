// TransferPresenter: what the window does while a transfer blocks the GUI thread.
//
// Installed by the application controller as the TransferProgress presenter once the window
// exists. Each frame it presents: takes the window system's events so the window keeps answering
// (touches, keys and text are dropped, since no screen may act mid-transfer), puts a band with the
// transfer's name, its progress and "Cancel" over the running scene and draws the whole scene once.
// Escape, a touch on "Cancel" and a close request stop the transfer at once; a close request is
// held and handed over when the transfer has ended, so the application then exits. Main thread
// only; one per window.
#pragma once

#include <string>

#include "shell/TransferProgress.h"

namespace fw {
class CCLabelTTF;
class CCLayerColor;
class EAGLView;
}  // namespace fw

class TransferPresenter final : public TransferProgress::Presenter {
public:
    explicit TransferPresenter(fw::EAGLView& view);
    /// Removes the band if it is still shown.
    ~TransferPresenter();
    TransferPresenter(TransferPresenter const&) = delete;
    TransferPresenter& operator=(TransferPresenter const&) = delete;

    void present(std::string const& what, double fraction) override;
    void finish() override;

    /// Frames presented while transfers blocked, since the process started (tests read it).
    static unsigned long framesPresented();
    /// Writes the next frame presented while a transfer blocks as a PNG to `file` (tests).
    static void captureNextFrameTo(std::string const& file);
    /// The band's text for a transfer: "Transferring NAME" and the percent when the size is known.
    static std::string bandText(std::string const& what, double fraction);

    /// True when the touch at frame pixels (origin top-left) falls on the band's "Cancel".
    static bool touchesCancel(float frameX, float frameY);

private:
    void removeBand();

    fw::EAGLView& _view;
    fw::CCLayerColor* _band = nullptr;  ///< retained while shown
    fw::CCLabelTTF* _label = nullptr;   ///< child of the band
    bool _quitHeld = false;
};
