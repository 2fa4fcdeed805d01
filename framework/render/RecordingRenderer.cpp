/*
 * Copies each submitted vertex run into its own command, because the base class refills the same
 * vertex buffer on its next draw.
 */
#include "framework/render/RecordingRenderer.h"

namespace fw {

void RecordingRenderer::onBeginFrame(const FrameInfo& frame) {
    (void)frame;
    m_commands.clear();
    ++m_framesBegun;
}

void RecordingRenderer::submit(Primitive type, const RenderVertex* vertices, size_t count,
                               const RenderState& state) {
    m_commands.push_back(Command{type, std::vector<RenderVertex>(vertices, vertices + count), state});
}

}  // namespace fw
