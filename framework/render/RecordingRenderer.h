// RecordingRenderer: a Renderer that keeps every command of the frames it draws, for tests.
//
// Each submitted command is stored with its vertices (world points, resolved colours) and state.
// The list is cleared at beginFrame(), so after a director step it holds exactly that frame.
#pragma once

#include <vector>

#include "framework/render/Renderer.h"

namespace fw {

class RecordingRenderer : public Renderer {
public:
    struct Command {
        Primitive type;
        std::vector<RenderVertex> vertices;
        RenderState state;
    };

    const std::vector<Command>& commands() const { return m_commands; }
    int framesBegun() const { return m_framesBegun; }
    int framesEnded() const { return m_framesEnded; }
    /// The textures whose destruction was announced, in order.
    const std::vector<const CCTexture2D*>& destroyedTextures() const { return m_destroyed; }
    void clearCommands() { m_commands.clear(); }

protected:
    void onBeginFrame(const FrameInfo& frame) override;
    void onEndFrame() override { ++m_framesEnded; }
    void submit(Primitive type, const RenderVertex* vertices, size_t count,
                const RenderState& state) override;
    void textureDestroyed(const CCTexture2D* texture) override { m_destroyed.push_back(texture); }

private:
    std::vector<Command> m_commands;
    std::vector<const CCTexture2D*> m_destroyed;
    int m_framesBegun = 0;
    int m_framesEnded = 0;
};

}  // namespace fw
