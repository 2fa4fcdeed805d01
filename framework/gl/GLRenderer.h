// GLRenderer: the Renderer on OpenGL 2.1 (compatibility context) or OpenGL ES 2.
//
// Commands arrive with world-space vertices and resolved colours ("u_color" included), so transform
// and colour changes never break a batch: consecutive commands that draw alike (textured or not,
// same texture, blend, culling, scissor, and for lines and points their width, size and smoothing)
// are merged into one draw call of a streaming vertex buffer. Strips, loops and fans are unrolled to
// lists so that they merge too; a one-colour graph band strip is re-triangulated into wide pieces
// covering the same pixels (BandStrip.h), which a software rasteriser fills several times faster.
// From the first frame that allows redrawing only what changed (FrameInfo::onlyWhatChanged) on, it
// draws into a picture of its own (a framebuffer object) that it keeps: each frame's commands are
// recorded, compared with the last frame's, and redrawn only inside the box that the differing ones
// can reach, clipped there; the whole picture is then copied to the window. Without framebuffer
// objects it draws every frame whole, straight to the window.
// Created, used and destroyed on the thread whose GL context is current; that context must outlive
// it. No GL header is visible through this file.
#pragma once

#include <memory>
#include <string>

#include "framework/gl/FrameImage.h"
#include "framework/render/Renderer.h"

namespace fw {

class GLRenderer : public Renderer {
public:
    /// Looks up one GL entry point by name; null when the driver has none.
    using ProcLoader = void* (*)(const char* name);

    /// Loads the GL entry points through `loader` and compiles the programs in the current context.
    /// Throws std::runtime_error naming what is missing or does not compile.
    explicit GLRenderer(ProcLoader loader);
    ~GLRenderer() override;

    // --- Read-back ---
    /// The back buffer as drawn by the last frame (call after endFrame, before the buffers are
    /// swapped), opaque, at the frame's window size in pixels.
    FrameImage readFrame();

    /// Waits until every command sent so far has been drawn (timing a frame, not just sending it).
    void finish();

    // --- Statistics of the last finished frame ---
    struct FrameStats {
        int drawCalls = 0;       ///< glDrawArrays calls (the copy of a kept picture not counted)
        size_t vertices = 0;     ///< vertices sent after unrolling strips and fans
        int textureUploads = 0;  ///< textures uploaded or re-uploaded
    };
    const FrameStats& lastFrameStats() const;

protected:
    void onBeginFrame(const FrameInfo& frame) override;
    void onEndFrame() override;
    void submit(Primitive type, const RenderVertex* vertices, size_t count,
                const RenderState& state) override;
    void textureDestroyed(const CCTexture2D* texture) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace fw
