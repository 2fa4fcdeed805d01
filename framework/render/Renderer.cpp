/*
 * Turns node-space geometry into world-space commands. The draw calls fill the shared m_scratch
 * buffer through worldVertex(), copy m_state, adjust that copy and pass both to submit(), so
 * drawing never alters the state that nodes have set. Transforms and scissors live on two stacks
 * that beginFrame() empties, which keeps pushes left over from an unfinished frame out of the next
 * one. Separately from the current renderer, a list of live ones lets a texture's destruction
 * reach them all.
 */
#include "framework/render/Renderer.h"

#include <algorithm>
#include <set>

#include "framework/render/NullRenderer.h"
#include "framework/render/PolygonTriangulation.h"

namespace fw {

const char* const kCCShader_PositionColor = "ShaderPositionColor";
const char* const kCCShader_Position_uColor = "ShaderPosition_uColor";
const char* const kCCShader_PositionTextureColor = "ShaderPositionTextureColor";

namespace {

Renderer* s_current = nullptr;

// A local static is built on first use, so a global renderer in another source file can register
// during start-up, and the list outlives it at exit.
std::vector<Renderer*>& liveRenderers() {
    static std::vector<Renderer*> renderers;
    return renderers;
}

}  // namespace

bool RenderState::operator==(const RenderState& o) const {
    // The rectangle counts only while scissoring is on; a differing unused one must not split a
    // batch.
    return program == o.program && texture == o.texture && blend == o.blend && lineWidth == o.lineWidth &&
           pointSize == o.pointSize && lineSmooth == o.lineSmooth && pointSmooth == o.pointSmooth &&
           cullFace == o.cullFace && scissorEnabled == o.scissorEnabled &&
           (!scissorEnabled || scissor.equals(o.scissor));
}

Renderer::Renderer() {
    liveRenderers().push_back(this);
}

Renderer::~Renderer() {
    auto& live = liveRenderers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    // Without this, current() would return a dangling pointer instead of the fallback.
    if (s_current == this) s_current = nullptr;
}

Renderer* Renderer::current() {
    if (s_current) return s_current;
    static NullRenderer fallback;
    return &fallback;
}

void Renderer::setCurrent(Renderer* renderer) {
    // Ownership stays with the caller; null brings the fallback back.
    s_current = renderer;
}

void Renderer::notifyTextureDestroyed(const CCTexture2D* texture) {
    // Walks the list itself, so a textureDestroyed() override must not create or destroy a
    // renderer.
    for (Renderer* r : liveRenderers()) r->textureDestroyed(texture);
}

// --- Frame ---

void Renderer::beginFrame(const FrameInfo& frame) {
    m_frame = frame;
    m_state = RenderState();
    m_transform = CCAffineTransform();
    m_transformStack.clear();
    m_scissorStack.clear();
    m_uniformColor = ccColor4F{1.f, 1.f, 1.f, 1.f};
    // Runs last so that an override sees the state already reset and may change it.
    onBeginFrame(frame);
}

void Renderer::endFrame() {
    onEndFrame();
}

void Renderer::popTransform() {
    assert(!m_transformStack.empty() && "popTransform without pushTransform");
    // Covers builds where assert is compiled out: back() on an empty vector is undefined.
    if (m_transformStack.empty()) return;
    m_transform = m_transformStack.back();
    m_transformStack.pop_back();
}

// --- State ---

void Renderer::setProgram(std::string_view key) {
    for (const char* known :
         {kCCShader_PositionColor, kCCShader_Position_uColor, kCCShader_PositionTextureColor})
        if (key == known) {
            // Stores the constant, not key: the state holds only a view, and the caller's string
            // may be gone by the time it is read.
            m_state.program = known;
            return;
        }
    // Any other key is kept for the rest of the run; nodes only ever name a handful.
    static std::set<std::string, std::less<>> others;
    // Set elements never move, so the view stays valid as more keys arrive; a repeated key yields
    // the existing element.
    m_state.program = *others.emplace(key).first;
}

// --- Scissor ---

void Renderer::pushScissor(const CCRect& nodeRect) {
    CCRect world = CCRectApplyAffineTransform(nodeRect, m_transform);
    // The top entry already includes its ancestors, so one intersection is enough: x 0..100 on the
    // stack and 50..150 pushed leave 50..100.
    if (!m_scissorStack.empty()) world = world.intersection(m_scissorStack.back());
    m_scissorStack.push_back(world);
    m_state.scissorEnabled = true;
    m_state.scissor = world;
}

void Renderer::popScissor() {
    assert(!m_scissorStack.empty() && "popScissor without pushScissor");
    if (m_scissorStack.empty()) return;
    m_scissorStack.pop_back();
    m_state.scissorEnabled = !m_scissorStack.empty();
    m_state.scissor = m_scissorStack.empty() ? CCRect() : m_scissorStack.back();
}

// --- Primitives ---

RenderVertex Renderer::worldVertex(const CCPoint& p, const ccColor4F& color) const {
    CCPoint w = CCPointApplyAffineTransform(p, m_transform);
    RenderVertex v;
    v.x = w.x;
    v.y = w.y;
    v.color = color;
    return v;
}

void Renderer::drawPrimitives(Primitive type, const CCPoint* points, size_t count, const ccColor4F& color) {
    if (count == 0) return;
    // Clearing keeps the capacity for reuse. The pointer given to submit() is therefore good only
    // during that call.
    m_scratch.clear();
    for (size_t i = 0; i < count; ++i) m_scratch.push_back(worldVertex(points[i], color));
    RenderState state = m_state;
    state.texture = nullptr;
    submit(type, m_scratch.data(), m_scratch.size(), state);
}

void Renderer::drawPrimitives(Primitive type, const CCPoint* points, const ccColor4F* colors, size_t count) {
    if (count == 0) return;
    // When this is true, colors is never read.
    bool uniform = m_state.program == kCCShader_Position_uColor;
    m_scratch.clear();
    for (size_t i = 0; i < count; ++i)
        m_scratch.push_back(worldVertex(points[i], uniform ? m_uniformColor : colors[i]));
    RenderState state = m_state;
    state.texture = nullptr;
    submit(type, m_scratch.data(), m_scratch.size(), state);
}

void Renderer::drawSolidRect(const CCPoint& origin, const CCPoint& destination, const ccColor4F& color) {
    CCPoint corners[4] = {origin, CCPoint(destination.x, origin.y), destination,
                          CCPoint(origin.x, destination.y)};
    drawPrimitives(Primitive::TriangleFan, corners, 4, color);
}

void Renderer::drawSolidPoly(const CCPoint* points, size_t count, const ccColor4F& color) {
    if (count < 3) return;
    if (isConvexPolygon(points, count)) {
        drawPrimitives(Primitive::TriangleFan, points, count, color);
        return;
    }
    // A fan would spill outside a concave outline; ear clipping fills any simple one.
    std::vector<CCPoint> triangles = triangulatePolygon(points, count);
    drawPrimitives(Primitive::Triangles, triangles.data(), triangles.size(), color);
}

void Renderer::drawQuads(const CCTexture2D* texture, const ccV2F_C4B_T2F_Quad* quads, size_t count,
                         const ccBlendFunc& blend) {
    if (count == 0) return;
    m_scratch.clear();
    auto add = [this](const ccV2F_C4B_T2F& corner) {
        RenderVertex v =
            worldVertex(CCPoint(corner.vertices.x, corner.vertices.y), ccc4FFromccc4B(corner.colors));
        v.u = corner.texCoords.u;
        v.v = corner.texCoords.v;
        m_scratch.push_back(v);
    };
    // Two triangles per quad, so that quads of one texture batch into a single list.
    for (size_t i = 0; i < count; ++i) {
        const ccV2F_C4B_T2F_Quad& q = quads[i];
        // Both triangles wind the same way, which matters under cullFace: with bl (0,0) and tr
        // (1,1), each runs counter-clockwise. Two quads give 12 vertices.
        add(q.bl), add(q.br), add(q.tl);
        add(q.tl), add(q.br), add(q.tr);
    }
    RenderState state = m_state;
    state.program = kCCShader_PositionTextureColor;
    state.texture = texture;
    state.blend = blend;
    submit(Primitive::Triangles, m_scratch.data(), m_scratch.size(), state);
}

}  // namespace fw
