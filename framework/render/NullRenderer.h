// NullRenderer: a Renderer that draws nothing; for headless runs and as the fallback current one.
#pragma once

#include "framework/render/Renderer.h"

namespace fw {

class NullRenderer : public Renderer {
protected:
    void submit(Primitive type, const RenderVertex* vertices, size_t count,
                const RenderState& state) override {
        (void)type, (void)vertices, (void)count, (void)state;
    }
};

}  // namespace fw
