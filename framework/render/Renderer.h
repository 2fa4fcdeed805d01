// Renderer: the one way the scene graph draws.
//
// Nodes never talk to GL. Their draw() calls the primitives below (directly or through the ccDraw*
// functions); the Renderer transforms every vertex on the CPU by the current transform (set by the
// node's visit) into world coordinates, i.e. design-resolution points with y up, resolves the colour
// (uniform or per vertex, with the program's rules) and hands the result to submit() together with a
// snapshot of the drawing state. Tests use RecordingRenderer; a headless run uses NullRenderer.
//
// How a GL backend implements it:
//  - Derive from Renderer and implement submit(); override onBeginFrame(), onEndFrame() and
//    textureDestroyed() (free the GL texture of a CCTexture2D that is going away; its address may
//    be reused by a later texture, so drop every cache entry keyed by it).
//  - onBeginFrame(): glViewport(frame.viewport) (window pixels; under the no-border policy it may
//    start at a negative origin and exceed the window), an orthographic projection mapping
//    (0, 0)..(designSize) to that viewport, clear to frame.clearColor. A frame may begin after one
//    that never ended (a draw() threw): drop anything still batched from it.
//  - submit(): vertices are already in world points with final colours, so consecutive commands
//    whose RenderState compares equal can share one draw call (append Lines, Points, Triangles;
//    turn strips, fans and loops into lists, or flush between them). Flush when the state changes
//    and in onEndFrame(). State to GL: blend -> glBlendFunc (blending is always on); lineWidth and
//    pointSize are in points (times frame.pixelsPerPoint); lineSmooth -> GL_LINE_SMOOTH with the
//    GL_NICEST hint; cullFace -> GL_CULL_FACE; scissor (world points, already intersected with
//    every enclosing one) -> glScissor through the viewport mapping; texture -> the GL texture of
//    that CCTexture2D, uploaded from getData() (RGBA8, premultiplied, top row first) on first use
//    and again whenever getContentVersion() changes, sampled per getTexParameters(); program -> the
//    shader of that key (one position-colour-texture shader may serve every key, because colours
//    arrive resolved).
//  - Sprites and glyphs arrive as Triangles under "ShaderPositionTextureColor" with a texture,
//    their colours already premultiplied by opacity, matching the default blend ONE /
//    ONE_MINUS_SRC_ALPHA. Untextured colours are straight floats 0..1 as the node chose them.
//  - pointSmooth draws points round instead of square (GL point smoothing does not apply to
//    points drawn by shaders).
//  - frame.onlyWhatChanged allows (does not require) redrawing only the pixels that the commands
//    differing from the last frame's can touch, on a picture kept between frames.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "framework/model/base/CCAffineTransform.h"
#include "framework/model/base/ccTypes.h"

namespace fw {

class CCTexture2D;

/// How a run of vertices is assembled, as in GL.
enum class Primitive { Points, Lines, LineStrip, LineLoop, Triangles, TriangleStrip, TriangleFan };

/// Program keys nodes ask for; they name behaviour, the backend chooses the shader.
extern const char* const kCCShader_PositionColor;         ///< "ShaderPositionColor": per-vertex colour
extern const char* const kCCShader_Position_uColor;       ///< "ShaderPosition_uColor": one colour per call
extern const char* const kCCShader_PositionTextureColor;  ///< "ShaderPositionTextureColor": sprites, glyphs

/// One vertex as submitted: world position, colour, texture coordinate (unused untextured). Texture
/// coordinates are fractions of the texture's size with (0, 0) at its top-left pixel, the first
/// pixel of CCTexture2D::getData(); they may exceed 1 for repeating textures.
struct RenderVertex {
    float x = 0.f, y = 0.f;
    ccColor4F color;
    float u = 0.f, v = 0.f;
};

/// Everything besides the vertices that decides how a command draws. Equal states may be batched.
struct RenderState {
    /// Interned by setProgram, so that copying a state or comparing keys never allocates.
    std::string_view program = kCCShader_PositionColor;
    const CCTexture2D* texture = nullptr;  ///< non-null for textured commands
    ccBlendFunc blend = kCCBlendFuncDefault;
    float lineWidth = 1.f;  ///< points
    float pointSize = 1.f;  ///< points
    bool lineSmooth = false;
    bool pointSmooth = false;  ///< round points instead of squares
    bool cullFace = false;
    bool scissorEnabled = false;
    CCRect scissor;  ///< world points, valid when scissorEnabled

    bool operator==(const RenderState& o) const;
    bool operator!=(const RenderState& o) const { return !(*this == o); }
};

/// Where and how large a frame is drawn; filled by the director.
struct FrameInfo {
    CCSize designSize;  ///< world points covered by the viewport
    CCRect viewport;    ///< window pixels the design area maps to
    CCSize windowSize;  ///< window pixels
    float pixelsPerPoint = 1.f;
    ccColor4F clearColor{0.f, 0.f, 0.f, 1.f};
    /// The backend may keep its picture between frames and redraw only where this frame's commands
    /// differ from the last frame's; the pixels must come out as a whole redraw would draw them.
    bool onlyWhatChanged = false;
};

class Renderer {
public:
    Renderer();
    virtual ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// The renderer draw() and the ccDraw* functions use; the director sets it. Never null: with
    /// none set it is a shared NullRenderer.
    static Renderer* current();
    static void setCurrent(Renderer* renderer);
    /// Tells every live renderer that a texture is going away (called by CCTexture2D's destructor).
    static void notifyTextureDestroyed(const CCTexture2D* texture);

    // --- Frame ---
    /// Resets the state and the transform, then lets the backend start the frame.
    void beginFrame(const FrameInfo& frame);
    void endFrame();
    const FrameInfo& frame() const { return m_frame; }

    // --- Transform: node space to world space ---
    void setTransform(const CCAffineTransform& t) { m_transform = t; }
    const CCAffineTransform& transform() const { return m_transform; }
    void pushTransform() { m_transformStack.push_back(m_transform); }
    void popTransform();

    // --- State ---
    const RenderState& state() const { return m_state; }
    void setBlendFunc(const ccBlendFunc& blend) { m_state.blend = blend; }
    void setBlendFunc(BlendFactor src, BlendFactor dst) { m_state.blend = ccBlendFunc{src, dst}; }
    void setLineWidth(float points) { m_state.lineWidth = points; }
    void setPointSize(float points) { m_state.pointSize = points; }
    void setLineSmooth(bool on) { m_state.lineSmooth = on; }
    void setPointSmooth(bool on) { m_state.pointSmooth = on; }
    void setCullFace(bool on) { m_state.cullFace = on; }
    /// Selects the program for untextured primitives (kCCShader_PositionColor by default).
    void setProgram(std::string_view key);
    /// The colour a "ShaderPosition_uColor" program draws with, whatever the vertices say.
    void setUniformColor(const ccColor4F& color) { m_uniformColor = color; }
    const ccColor4F& uniformColor() const { return m_uniformColor; }

    // --- Scissor: rectangles in node space of the current transform, nested by intersection ---
    void pushScissor(const CCRect& nodeRect);
    void popScissor();

    // --- Untextured primitives (node-space points) ---
    /// All vertices in the given colour, whatever the program.
    void drawPrimitives(Primitive type, const CCPoint* points, size_t count, const ccColor4F& color);
    /// One colour per vertex (colors has count entries); under "ShaderPosition_uColor" every vertex
    /// takes the uniform colour instead, as that program ignores vertex colours.
    void drawPrimitives(Primitive type, const CCPoint* points, const ccColor4F* colors, size_t count);
    /// A filled axis-aligned rectangle with corners origin and destination.
    void drawSolidRect(const CCPoint& origin, const CCPoint& destination, const ccColor4F& color);
    /// A filled polygon, convex or concave.
    void drawSolidPoly(const CCPoint* points, size_t count, const ccColor4F& color);

    // --- Textured quads (sprites, glyphs) ---
    /// Quads in node space with byte colours already premultiplied by opacity.
    void drawQuads(const CCTexture2D* texture, const ccV2F_C4B_T2F_Quad* quads, size_t count,
                   const ccBlendFunc& blend);

protected:
    // --- Backend hooks ---
    virtual void onBeginFrame(const FrameInfo& frame) { (void)frame; }
    virtual void onEndFrame() {}
    /// One command: vertices in world points with resolved colours, and the state to draw them with.
    virtual void submit(Primitive type, const RenderVertex* vertices, size_t count,
                        const RenderState& state) = 0;
    virtual void textureDestroyed(const CCTexture2D* texture) { (void)texture; }

private:
    RenderVertex worldVertex(const CCPoint& p, const ccColor4F& color) const;

    FrameInfo m_frame;
    RenderState m_state;
    CCAffineTransform m_transform;
    std::vector<CCAffineTransform> m_transformStack;
    std::vector<CCRect> m_scissorStack;  // world rectangles, each already intersected
    ccColor4F m_uniformColor{1.f, 1.f, 1.f, 1.f};
    std::vector<RenderVertex> m_scratch;
};

}  // namespace fw
