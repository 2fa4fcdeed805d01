#include "framework/gl/GLRenderer.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "framework/gl/BandStrip.h"
#include "framework/gl/GLFunctions.h"
#include "framework/gl/GLProgram.h"
#include "framework/gl/GLShaders.h"
#include "framework/model/resources/CCTexture2D.h"

// Index
// - Vertex layout and batch keys
// - Impl: programs, GL state cache, textures, batch
// - Frame
// - Submission and merging
// - Flush
// - Kept picture: recording, damage, replay, presenting
// - Read-back

namespace fw {

// --- Vertex layout and batch keys ---------------------------------------------------------------

namespace {

/// What the GPU receives: 20 bytes a vertex, one layout for every program.
struct GLVertex {
    float x, y;
    uint8_t r, g, b, a;
    float u, v;
};
static_assert(sizeof(GLVertex) == 20, "the attribute offsets below assume a packed vertex");

/// Vertices drawn after which the driver is told to start on them (see Impl::flush).
constexpr size_t kFlushVertices = 10000;

/// The list primitive a command becomes once strips, loops and fans are unrolled.
enum class Mode { Points, Lines, Triangles };

Mode modeOf(Primitive type) {
    switch (type) {
        case Primitive::Points:
            return Mode::Points;
        case Primitive::Lines:
        case Primitive::LineStrip:
        case Primitive::LineLoop:
            return Mode::Lines;
        default:
            return Mode::Triangles;
    }
}

GLenum glMode(Mode mode) {
    switch (mode) {
        case Mode::Points:
            return GL_POINTS;
        case Mode::Lines:
            return GL_LINES;
        default:
            return GL_TRIANGLES;
    }
}

GLenum glBlendFactor(BlendFactor f) {
    switch (f) {
        case BlendFactor::Zero:
            return GL_ZERO;
        case BlendFactor::One:
            return GL_ONE;
        case BlendFactor::SrcColor:
            return GL_SRC_COLOR;
        case BlendFactor::OneMinusSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::SrcAlpha:
            return GL_SRC_ALPHA;
        case BlendFactor::OneMinusSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::DstColor:
            return GL_DST_COLOR;
        case BlendFactor::OneMinusDstColor:
            return GL_ONE_MINUS_DST_COLOR;
        case BlendFactor::DstAlpha:
            return GL_DST_ALPHA;
        case BlendFactor::OneMinusDstAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
    }
    return GL_ONE;
}

uint8_t colorByte(float v) {
    // Written so that NaN becomes 0 rather than an undefined conversion.
    return !(v > 0.f) ? 0 : v >= 1.f ? 255 : uint8_t(v * 255.f + 0.5f);
}

/// Converts vertices, remembering the last colour: a command's vertices nearly always share one.
class VertexConverter {
public:
    GLVertex operator()(const RenderVertex& in) {
        if (!(in.color == color_)) {
            color_ = in.color;
            bytes_[0] = colorByte(in.color.r), bytes_[1] = colorByte(in.color.g);
            bytes_[2] = colorByte(in.color.b), bytes_[3] = colorByte(in.color.a);
        }
        return GLVertex{in.x, in.y, bytes_[0], bytes_[1], bytes_[2], bytes_[3], in.u, in.v};
    }

private:
    ccColor4F color_{0.f, 0.f, 0.f, 0.f};
    uint8_t bytes_[4] = {0, 0, 0, 0};
};

/// Scissor box in window pixels, GL orientation.
struct PixelBox {
    GLint x = 0, y = 0;
    GLsizei width = 0, height = 0;
    bool operator==(const PixelBox& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool empty() const { return width <= 0 || height <= 0; }
    PixelBox intersection(const PixelBox& o) const {
        const GLint x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        const GLint x1 = std::min(x + width, o.x + o.width), y1 = std::min(y + height, o.y + o.height);
        return PixelBox{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
    PixelBox united(const PixelBox& o) const {
        if (empty()) return o;
        if (o.empty()) return *this;
        const GLint x0 = std::min(x, o.x), y0 = std::min(y, o.y);
        const GLint x1 = std::max(x + width, o.x + o.width), y1 = std::max(y + height, o.y + o.height);
        return PixelBox{x0, y0, x1 - x0, y1 - y0};
    }
};

/// One command of a frame as submitted, kept to compare with the next frame's.
struct Recorded {
    Primitive type;
    RenderState state;
    unsigned textureVersion;  // a texture's pixels may change under the same address
    ccTexParams textureParams;
    size_t first, count;      // in the frame's vertex store
    CCRect bounds;            // world points that its pixels can reach
};

}  // namespace

// --- Impl: programs, GL state cache, textures, batch --------------------------------------------

struct GLRenderer::Impl {
    GLFunctions gl;
    bool es = false;
    std::unique_ptr<GLProgram> positionColor;
    std::unique_ptr<GLProgram> positionTextureColor;
    GLuint vertexBuffer = 0;
    GLuint whiteTexture = 0;

    // What the context is known to hold, so that unchanged state costs no GL call. Reset each frame.
    struct Cache {
        const GLProgram* program = nullptr;
        GLuint texture = 0;
        bool blendKnown = false;
        ccBlendFunc blend;
        int cull = -1, scissor = -1, lineSmooth = -1;
        PixelBox scissorBox;
        float lineWidth = -1.f;
        bool texCoordAttrib = false;
    } cache;

    // Per program: the frame whose projection its u_MVPMatrix holds.
    std::unordered_map<const GLProgram*, unsigned> projectionFrame;
    unsigned frameSerial = 0;
    float projection[16] = {};
    FrameInfo frame;

    struct TextureEntry {
        GLuint id = 0;
        unsigned version = 0;
        ccTexParams params;
    };
    std::unordered_map<const CCTexture2D*, TextureEntry> textures;

    // The batch being collected.
    Mode mode = Mode::Triangles;
    RenderState state;
    const GLProgram* program = nullptr;
    std::vector<GLVertex> vertices;
    std::vector<RenderVertex> bandScratch;  // a band strip re-triangulated
    std::vector<GLVertex> converted;        // the command being appended
    VertexConverter toGL;

    FrameStats current, last;
    size_t verticesUnflushed = 0;  // drawn since the last glFlush

    // The kept picture: frames are drawn into `picture` and copied to the window. Once a frame has
    // asked for it, every frame is recorded first, compared with the last one and redrawn only
    // inside the box its differing commands can touch (`clip`), then the whole picture is shown.
    bool keeping = false;
    bool keepingFailed = false;  // no framebuffer objects, or an incomplete one: draw directly
    GLuint framebuffer = 0, picture = 0;
    int pictureWidth = 0, pictureHeight = 0;
    bool recording = false;
    std::vector<Recorded> records, lastRecords;
    std::vector<RenderVertex> recorded, lastRecorded;
    bool lastValid = false;  // lastRecords show what the picture holds
    FrameInfo lastFrame;
    std::vector<const CCTexture2D*> destroyedWhileRecording;
    bool clipping = false;
    PixelBox clip;

    // Colours arrive resolved per vertex, "u_color" included, so one program serves every untextured
    // key and draws of different uniform colours still merge.
    const GLProgram* programFor(const RenderState& s) const {
        return s.texture ? positionTextureColor.get() : positionColor.get();
    }

    bool startKeeping();
    void record(Primitive type, const RenderVertex* in, size_t count, const RenderState& s);
    PixelBox damage() const;
    PixelBox pixelsOf(const Recorded& r) const;
    void replay();
    void present();
    bool continues(Mode m, const RenderState& s, const GLProgram* p) const;
    void append(Primitive type, const RenderVertex* in, size_t count);
    void flush();
    void applyState();
    void bindTexture(const CCTexture2D* texture);
    PixelBox scissorPixels(const CCRect& world) const;
};

// --- Frame ---------------------------------------------------------------------------------------

namespace {

// A software rasteriser takes a few hundred kilobytes of heap for every few thousand vertices of a
// draw and gives them back at its end, so a frame of large batches (a graph of many curves) grows
// and shrinks the heap dozens of times. Left to its defaults the allocator hands that memory back to
// the system each time, and every frame then pays for faulting it in again; under load the faults
// cost more than the drawing. Keeping up to 32 MB of freed heap (and serving blocks up to that size
// from the heap) ends the churn.
void keepHeapBetweenDraws() {
    static const bool once = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
        return true;
    }();
    (void)once;
}

}  // namespace

GLRenderer::GLRenderer(ProcLoader loader) : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    keepHeapBetweenDraws();
    d.gl.load(loader);
    const char* version = reinterpret_cast<const char*>(d.gl.GetString(GL_VERSION));
    d.es = version && std::strncmp(version, "OpenGL ES", 9) == 0;
    d.positionColor = std::make_unique<GLProgram>(
        d.gl, kCCShader_PositionColor, shaders::kPositionColorVertex, shaders::kPositionColorFragment, d.es);
    d.positionTextureColor = std::make_unique<GLProgram>(d.gl, kCCShader_PositionTextureColor,
                                                         shaders::kPositionTextureColorVertex,
                                                         shaders::kPositionTextureColorFragment, d.es);
    d.gl.GenBuffers(1, &d.vertexBuffer);
    // Stands in for a texture without pixels, so a textured command still draws its tint.
    const uint8_t white[4] = {255, 255, 255, 255};
    d.gl.GenTextures(1, &d.whiteTexture);
    d.gl.BindTexture(GL_TEXTURE_2D, d.whiteTexture);
    d.gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    d.gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    d.gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

GLRenderer::~GLRenderer() {
    Impl& d = *impl_;
    for (auto& entry : d.textures) d.gl.DeleteTextures(1, &entry.second.id);
    d.gl.DeleteTextures(1, &d.whiteTexture);
    if (d.framebuffer) d.gl.DeleteFramebuffers(1, &d.framebuffer);
    if (d.picture) d.gl.DeleteTextures(1, &d.picture);
    d.gl.DeleteBuffers(1, &d.vertexBuffer);
}

void GLRenderer::onBeginFrame(const FrameInfo& frame) {
    Impl& d = *impl_;
    d.frame = frame;
    ++d.frameSerial;
    d.current = FrameStats{};
    d.verticesUnflushed = 0;
    d.vertices.clear();
    d.cache = Impl::Cache{};

    // World points (0, 0)..designSize fill the viewport; the viewport may overhang the window.
    const float w = frame.designSize.width > 0.f ? frame.designSize.width : 1.f;
    const float h = frame.designSize.height > 0.f ? frame.designSize.height : 1.f;
    std::fill(std::begin(d.projection), std::end(d.projection), 0.f);
    d.projection[0] = 2.f / w;
    d.projection[5] = 2.f / h;
    d.projection[10] = -1.f;
    d.projection[12] = -1.f;
    d.projection[13] = -1.f;
    d.projection[15] = 1.f;

    GLFunctions& gl = d.gl;
    d.recording = (frame.onlyWhatChanged || d.keeping) && d.startKeeping();
    d.clipping = false;
    if (d.recording) {
        d.records.clear();
        d.recorded.clear();
        d.destroyedWhileRecording.clear();
        gl.BindFramebuffer(GL_FRAMEBUFFER, d.framebuffer);
    }
    gl.Viewport(GLint(std::lround(frame.viewport.origin.x)), GLint(std::lround(frame.viewport.origin.y)),
                GLsizei(std::lround(frame.viewport.size.width)),
                GLsizei(std::lround(frame.viewport.size.height)));
    gl.Disable(GL_SCISSOR_TEST);
    d.cache.scissor = 0;
    gl.Disable(GL_DEPTH_TEST);
    gl.Enable(GL_BLEND);
    if (!d.es) {
        // Desktop GL takes gl_PointSize and gl_PointCoord only with these on.
        gl.Enable(GL_VERTEX_PROGRAM_POINT_SIZE);
        gl.Enable(GL_POINT_SPRITE);
        gl.Hint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    }
    gl.CullFace(GL_BACK);
    gl.FrontFace(GL_CCW);
    gl.ClearColor(frame.clearColor.r, frame.clearColor.g, frame.clearColor.b, frame.clearColor.a);
    // A recorded frame clears what it redraws once it knows where that is.
    if (!d.recording) gl.Clear(GL_COLOR_BUFFER_BIT);

    gl.BindBuffer(GL_ARRAY_BUFFER, d.vertexBuffer);
    gl.EnableVertexAttribArray(GLProgram::kAttribPosition);
    gl.EnableVertexAttribArray(GLProgram::kAttribColor);
    gl.DisableVertexAttribArray(GLProgram::kAttribTexCoord);
    gl.ActiveTexture(GL_TEXTURE0);
}

void GLRenderer::onEndFrame() {
    Impl& d = *impl_;
    if (d.recording) {
        d.replay();
        d.present();
        d.recording = false;
    }
    d.flush();
    d.last = d.current;
}

void GLRenderer::finish() {
    impl_->flush();
    impl_->gl.Finish();
}

const GLRenderer::FrameStats& GLRenderer::lastFrameStats() const {
    return impl_->last;
}

void GLRenderer::textureDestroyed(const CCTexture2D* texture) {
    Impl& d = *impl_;
    // Another texture may take its address: nothing kept may be compared by it any more.
    for (const Recorded& r : d.lastRecords)
        if (r.state.texture == texture) d.lastValid = false;
    if (d.recording) d.destroyedWhileRecording.push_back(texture);
    // A batch may still point at it; draw what was queued while the texture is alive.
    if (d.state.texture == texture) d.flush();
    auto it = d.textures.find(texture);
    if (it == d.textures.end()) return;
    if (d.cache.texture == it->second.id) d.cache.texture = 0;
    d.gl.DeleteTextures(1, &it->second.id);
    d.textures.erase(it);
}

// --- Submission and merging ----------------------------------------------------------------------

void GLRenderer::submit(Primitive type, const RenderVertex* vertices, size_t count,
                        const RenderState& state) {
    if (count == 0) return;
    Impl& d = *impl_;
    if (d.recording) {
        d.record(type, vertices, count, state);
        return;
    }
    const Mode mode = modeOf(type);
    const GLProgram* program = d.programFor(state);
    if (!d.continues(mode, state, program)) {
        d.flush();
        d.mode = mode;
        d.state = state;
        d.program = program;
    }
    d.append(type, vertices, count);
}

bool GLRenderer::Impl::continues(Mode m, const RenderState& s, const GLProgram* p) const {
    if (vertices.empty()) return false;
    if (m != mode || p != program || s.texture != state.texture || s.blend != state.blend ||
        s.cullFace != state.cullFace || s.scissorEnabled != state.scissorEnabled)
        return false;
    if (s.scissorEnabled && !s.scissor.equals(state.scissor)) return false;
    // Width and smoothing only matter to lines, size and roundness only to points.
    if (m == Mode::Lines && (s.lineWidth != state.lineWidth || s.lineSmooth != state.lineSmooth))
        return false;
    if (m == Mode::Points && (s.pointSize != state.pointSize || s.pointSmooth != state.pointSmooth))
        return false;
    return true;
}

void GLRenderer::Impl::append(Primitive type, const RenderVertex* in, size_t count) {
    // A band's new triangles need not keep the winding of those they replace, so only with culling
    // off.
    if (type == Primitive::TriangleStrip && !state.texture && !state.cullFace &&
        splitBandStrip(in, count, 1.f / std::max(frame.pixelsPerPoint, 1e-3f), bandScratch)) {
        for (const RenderVertex& v : bandScratch) vertices.push_back(toGL(v));
        bandScratch.clear();
        return;
    }
    // Strips, loops and fans use most vertices more than once: convert each once.
    converted.clear();
    for (size_t i = 0; i < count; ++i) converted.push_back(toGL(in[i]));
    const GLVertex* v = converted.data();
    switch (type) {
        case Primitive::Points:
        case Primitive::Triangles:
        case Primitive::Lines: {
            // A trailing partial line or triangle would shift every primitive after it in the batch.
            const size_t per = type == Primitive::Points ? 1 : type == Primitive::Lines ? 2 : 3;
            vertices.insert(vertices.end(), v, v + (count - count % per));
            break;
        }
        case Primitive::LineStrip:
        case Primitive::LineLoop: {
            if (count < 2) return;
            for (size_t i = 0; i + 1 < count; ++i) {
                vertices.push_back(v[i]);
                vertices.push_back(v[i + 1]);
            }
            if (type == Primitive::LineLoop && count > 2) {
                vertices.push_back(v[count - 1]);
                vertices.push_back(v[0]);
            }
            break;
        }
        case Primitive::TriangleStrip: {
            // GL orders every odd triangle of a strip (n+1, n, n+2) so all keep the strip's winding,
            // which back-face culling depends on.
            for (size_t i = 0; i + 2 < count; ++i) {
                const bool odd = (i & 1) != 0;
                vertices.push_back(v[odd ? i + 1 : i]);
                vertices.push_back(v[odd ? i : i + 1]);
                vertices.push_back(v[i + 2]);
            }
            break;
        }
        case Primitive::TriangleFan: {
            for (size_t i = 1; i + 1 < count; ++i) {
                vertices.push_back(v[0]);
                vertices.push_back(v[i]);
                vertices.push_back(v[i + 1]);
            }
            break;
        }
    }
}

// --- Flush ---------------------------------------------------------------------------------------

PixelBox GLRenderer::Impl::scissorPixels(const CCRect& world) const {
    const float sx = frame.designSize.width > 0.f ? frame.viewport.size.width / frame.designSize.width : 1.f;
    const float sy =
        frame.designSize.height > 0.f ? frame.viewport.size.height / frame.designSize.height : 1.f;
    const long x0 = std::lround(frame.viewport.origin.x + world.getMinX() * sx);
    const long x1 = std::lround(frame.viewport.origin.x + world.getMaxX() * sx);
    const long y0 = std::lround(frame.viewport.origin.y + world.getMinY() * sy);
    const long y1 = std::lround(frame.viewport.origin.y + world.getMaxY() * sy);
    return PixelBox{GLint(x0), GLint(y0), GLsizei(std::max(0L, x1 - x0)), GLsizei(std::max(0L, y1 - y0))};
}

void GLRenderer::Impl::applyState() {
    if (cache.program != program) {
        gl.UseProgram(program->id());
        cache.program = program;
    }
    unsigned& projected = projectionFrame[program];
    if (projected != frameSerial) {
        gl.UniformMatrix4fv(program->mvpLocation(), 1, GL_FALSE, projection);
        if (program->textureLocation() >= 0) gl.Uniform1i(program->textureLocation(), 0);
        projected = frameSerial;
    }
    if (mode == Mode::Points) {
        if (program->pointSizeLocation() >= 0)
            gl.Uniform1f(program->pointSizeLocation(), std::max(1.f, state.pointSize * frame.pixelsPerPoint));
    }
    if (program->roundPointsLocation() >= 0)
        gl.Uniform1f(program->roundPointsLocation(), mode == Mode::Points && state.pointSmooth ? 1.f : 0.f);

    if (!cache.blendKnown || cache.blend != state.blend) {
        gl.BlendFunc(glBlendFactor(state.blend.src), glBlendFactor(state.blend.dst));
        cache.blend = state.blend;
        cache.blendKnown = true;
    }
    if (cache.cull != int(state.cullFace)) {
        (state.cullFace ? gl.Enable : gl.Disable)(GL_CULL_FACE);
        cache.cull = int(state.cullFace);
    }
    if (cache.scissor != int(state.scissorEnabled || clipping)) {
        (state.scissorEnabled || clipping ? gl.Enable : gl.Disable)(GL_SCISSOR_TEST);
        cache.scissor = int(state.scissorEnabled || clipping);
    }
    if (state.scissorEnabled || clipping) {
        PixelBox box = clipping ? clip : scissorPixels(state.scissor);
        if (clipping && state.scissorEnabled) box = box.intersection(scissorPixels(state.scissor));
        if (!(box == cache.scissorBox)) {
            gl.Scissor(box.x, box.y, box.width, box.height);
            cache.scissorBox = box;
        }
    }
    if (mode == Mode::Lines) {
        const float width = state.lineWidth * frame.pixelsPerPoint;
        if (cache.lineWidth != width) {
            gl.LineWidth(width);
            cache.lineWidth = width;
        }
        // GLES has no line smoothing; lines there stay aliased.
        if (!es && cache.lineSmooth != int(state.lineSmooth)) {
            (state.lineSmooth ? gl.Enable : gl.Disable)(GL_LINE_SMOOTH);
            cache.lineSmooth = int(state.lineSmooth);
        }
    }
    if (state.texture) bindTexture(state.texture);
}

void GLRenderer::Impl::flush() {
    if (vertices.empty()) return;
    applyState();

    const bool wantTexCoord = program == positionTextureColor.get();
    if (cache.texCoordAttrib != wantTexCoord) {
        (wantTexCoord ? gl.EnableVertexAttribArray : gl.DisableVertexAttribArray)(GLProgram::kAttribTexCoord);
        cache.texCoordAttrib = wantTexCoord;
    }

    // Respecifying the whole store each flush lets the driver hand out fresh memory instead of
    // waiting for the previous draw to finish with it.
    const GLsizeiptr bytes = GLsizeiptr(vertices.size() * sizeof(GLVertex));
    gl.BufferData(GL_ARRAY_BUFFER, bytes, vertices.data(), GL_STREAM_DRAW);
    const GLsizei stride = sizeof(GLVertex);
    gl.VertexAttribPointer(GLProgram::kAttribPosition, 2, GL_FLOAT, GL_FALSE, stride,
                           reinterpret_cast<const void*>(offsetof(GLVertex, x)));
    gl.VertexAttribPointer(GLProgram::kAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                           reinterpret_cast<const void*>(offsetof(GLVertex, r)));
    if (wantTexCoord)
        gl.VertexAttribPointer(GLProgram::kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                               reinterpret_cast<const void*>(offsetof(GLVertex, u)));
    gl.DrawArrays(glMode(mode), 0, GLsizei(vertices.size()));

    ++current.drawCalls;
    current.vertices += vertices.size();
    // A software rasteriser fills what it was sent only once told to; with a large batch sent, let
    // it start while the next batches are still being prepared.
    verticesUnflushed += vertices.size();
    if (verticesUnflushed >= kFlushVertices) {
        gl.Flush();
        verticesUnflushed = 0;
    }
    vertices.clear();
}

void GLRenderer::Impl::bindTexture(const CCTexture2D* texture) {
    const std::vector<uint8_t>& pixels = texture->getData();
    const GLsizei width = GLsizei(texture->getPixelsWide()), height = GLsizei(texture->getPixelsHigh());
    if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height) * 4) {
        if (cache.texture != whiteTexture) {
            gl.BindTexture(GL_TEXTURE_2D, whiteTexture);
            cache.texture = whiteTexture;
        }
        return;
    }
    TextureEntry& entry = textures[texture];
    const bool fresh = entry.id == 0;
    if (fresh) gl.GenTextures(1, &entry.id);
    if (cache.texture != entry.id) {
        gl.BindTexture(GL_TEXTURE_2D, entry.id);
        cache.texture = entry.id;
    }
    if (fresh || entry.version != texture->getContentVersion()) {
        // Rows go up top row first, so t = 0 is the image's top, as the texture coordinates expect.
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        entry.version = texture->getContentVersion();
        ++current.textureUploads;
    }
    const ccTexParams& params = texture->getTexParameters();
    if (fresh || !(entry.params == params)) {
        auto filter = [](TexFilter f) { return GLint(f == TexFilter::Nearest ? GL_NEAREST : GL_LINEAR); };
        auto wrap = [](TexWrap w) { return GLint(w == TexWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE); };
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter(params.minFilter));
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter(params.magFilter));
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap(params.wrapS));
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap(params.wrapT));
        entry.params = params;
    }
}

// --- Kept picture: recording, damage, replay, presenting ----------------------------------------

bool GLRenderer::Impl::startKeeping() {
    if (keepingFailed) return false;
    const int width = int(std::lround(frame.windowSize.width));
    const int height = int(std::lround(frame.windowSize.height));
    if (width <= 0 || height <= 0) return false;
    if (!gl.GenFramebuffers || !gl.BindFramebuffer || !gl.FramebufferTexture2D ||
        !gl.CheckFramebufferStatus || !gl.DeleteFramebuffers) {
        keepingFailed = true;
        return false;
    }
    if (keeping && width == pictureWidth && height == pictureHeight) return true;
    if (!framebuffer) gl.GenFramebuffers(1, &framebuffer);
    if (!picture) gl.GenTextures(1, &picture);
    gl.BindTexture(GL_TEXTURE_2D, picture);
    // Desktop drivers give windows BGRA pixels; a picture laid out alike is copied without conversion
    // (and a software rasteriser compiles no second set of shaders for it).
    if (es)
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    else
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    // Copied to the window pixel for pixel.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture, 0);
    const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        keepingFailed = true;
        keeping = false;
        return false;
    }
    keeping = true;
    pictureWidth = width;
    pictureHeight = height;
    lastValid = false;  // a new picture holds nothing yet
    return true;
}

void GLRenderer::Impl::record(Primitive type, const RenderVertex* in, size_t count, const RenderState& s) {
    Recorded r{type,     s, s.texture ? s.texture->getContentVersion() : 0u,
               s.texture ? s.texture->getTexParameters() : ccTexParams(), recorded.size(), count, CCRect()};
    float x0 = in[0].x, x1 = in[0].x, y0 = in[0].y, y1 = in[0].y;
    for (size_t i = 0; i < count; ++i) {
        x0 = std::min(x0, in[i].x), x1 = std::max(x1, in[i].x);
        y0 = std::min(y0, in[i].y), y1 = std::max(y1, in[i].y);
    }
    // Wide lines, large points and smoothing reach past the vertices.
    const Mode m = modeOf(type);
    const float reach = (m == Mode::Lines ? s.lineWidth : m == Mode::Points ? s.pointSize : 0.f) / 2.f;
    r.bounds = CCRect(x0 - reach, y0 - reach, x1 - x0 + 2.f * reach, y1 - y0 + 2.f * reach);
    recorded.insert(recorded.end(), in, in + count);
    records.push_back(r);
}

PixelBox GLRenderer::Impl::pixelsOf(const Recorded& r) const {
    // Two pixels of margin cover rounding and the fringe of smoothed lines and points.
    PixelBox box = scissorPixels(r.bounds);
    return PixelBox{box.x - 2, box.y - 2, box.width + 4, box.height + 4};
}

PixelBox GLRenderer::Impl::damage() const {
    const PixelBox all{0, 0, GLsizei(pictureWidth), GLsizei(pictureHeight)};
    if (!frame.onlyWhatChanged || !lastValid || !(frame.viewport == lastFrame.viewport) ||
        !(frame.designSize == lastFrame.designSize) || !(frame.clearColor == lastFrame.clearColor) ||
        frame.pixelsPerPoint != lastFrame.pixelsPerPoint)
        return all;
    auto same = [this](const Recorded& a, const Recorded& b) {
        return a.type == b.type && a.count == b.count && a.textureVersion == b.textureVersion &&
               a.textureParams == b.textureParams && a.state == b.state &&
               std::memcmp(&recorded[a.first], &lastRecorded[b.first], a.count * sizeof(RenderVertex)) == 0;
    };
    // Commands that match at both ends are drawn alike; what lies between may differ.
    const size_t n = records.size(), m = lastRecords.size();
    size_t head = 0;
    while (head < n && head < m && same(records[head], lastRecords[head])) ++head;
    size_t tail = 0;
    while (tail < n - head && tail < m - head && same(records[n - 1 - tail], lastRecords[m - 1 - tail])) ++tail;
    PixelBox box;
    if (n == m) {
        // The same number of commands: only those that differ pairwise changed.
        for (size_t i = head; i < n - tail; ++i)
            if (!same(records[i], lastRecords[i])) box = box.united(pixelsOf(records[i])).united(pixelsOf(lastRecords[i]));
    } else {
        for (size_t i = head; i < n - tail; ++i) box = box.united(pixelsOf(records[i]));
        for (size_t i = head; i < m - tail; ++i) box = box.united(pixelsOf(lastRecords[i]));
    }
    return box.intersection(all);
}

void GLRenderer::Impl::replay() {
    clip = damage();
    if (!clip.empty()) {
        clipping = true;
        gl.Enable(GL_SCISSOR_TEST);
        gl.Scissor(clip.x, clip.y, clip.width, clip.height);
        cache.scissor = 1;
        cache.scissorBox = clip;
        gl.Clear(GL_COLOR_BUFFER_BIT);
        for (const Recorded& r : records) {
            // A texture gone before its frame was drawn cannot be drawn; the next frame redraws all.
            if (r.state.texture && std::find(destroyedWhileRecording.begin(), destroyedWhileRecording.end(),
                                             r.state.texture) != destroyedWhileRecording.end())
                continue;
            // What cannot reach the redrawn box needs no drawing.
            if (pixelsOf(r).intersection(clip).empty()) continue;
            const Mode m = modeOf(r.type);
            const GLProgram* p = programFor(r.state);
            if (!continues(m, r.state, p)) {
                flush();
                mode = m;
                state = r.state;
                program = p;
            }
            append(r.type, &recorded[r.first], r.count);
        }
        flush();
        clipping = false;
    }
    records.swap(lastRecords);
    recorded.swap(lastRecorded);
    lastValid = destroyedWhileRecording.empty();
    lastFrame = frame;
}

void GLRenderer::Impl::present() {
    // The whole picture to the window, unblended, texel for pixel.
    gl.Disable(GL_SCISSOR_TEST);
    cache = Cache{};
    if (gl.BlitFramebuffer) {
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        gl.BlitFramebuffer(0, 0, pictureWidth, pictureHeight, 0, 0, pictureWidth, pictureHeight,
                           GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Viewport(0, 0, pictureWidth, pictureHeight);
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_CULL_FACE);
    const GLProgram* copy = positionTextureColor.get();
    gl.UseProgram(copy->id());
    float pixels[16] = {};
    pixels[0] = 2.f / float(pictureWidth);
    pixels[5] = 2.f / float(pictureHeight);
    pixels[10] = -1.f;
    pixels[12] = -1.f;
    pixels[13] = -1.f;
    pixels[15] = 1.f;
    gl.UniformMatrix4fv(copy->mvpLocation(), 1, GL_FALSE, pixels);
    if (copy->textureLocation() >= 0) gl.Uniform1i(copy->textureLocation(), 0);
    projectionFrame[copy] = 0;  // the next frame sets its projection again
    gl.BindTexture(GL_TEXTURE_2D, picture);
    const float w = float(pictureWidth), h = float(pictureHeight);
    const GLVertex quad[6] = {{0.f, 0.f, 255, 255, 255, 255, 0.f, 0.f}, {w, 0.f, 255, 255, 255, 255, 1.f, 0.f},
                              {w, h, 255, 255, 255, 255, 1.f, 1.f},     {0.f, 0.f, 255, 255, 255, 255, 0.f, 0.f},
                              {w, h, 255, 255, 255, 255, 1.f, 1.f},     {0.f, h, 255, 255, 255, 255, 0.f, 1.f}};
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof quad), quad, GL_STREAM_DRAW);
    const GLsizei stride = sizeof(GLVertex);
    gl.EnableVertexAttribArray(GLProgram::kAttribTexCoord);
    gl.VertexAttribPointer(GLProgram::kAttribPosition, 2, GL_FLOAT, GL_FALSE, stride,
                           reinterpret_cast<const void*>(offsetof(GLVertex, x)));
    gl.VertexAttribPointer(GLProgram::kAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                           reinterpret_cast<const void*>(offsetof(GLVertex, r)));
    gl.VertexAttribPointer(GLProgram::kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                           reinterpret_cast<const void*>(offsetof(GLVertex, u)));
    gl.DrawArrays(GL_TRIANGLES, 0, 6);
    gl.Enable(GL_BLEND);
    cache = Cache{};
}

// --- Read-back -----------------------------------------------------------------------------------

FrameImage GLRenderer::readFrame() {
    Impl& d = *impl_;
    d.flush();
    const int width = int(std::lround(d.frame.windowSize.width));
    const int height = int(std::lround(d.frame.windowSize.height));
    if (width <= 0 || height <= 0) return FrameImage();
    std::vector<uint8_t> bottomUp(size_t(width) * size_t(height) * 4);
    if (d.gl.ReadBuffer) d.gl.ReadBuffer(GL_BACK);
    d.gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    d.gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());

    // GL rows run bottom-up; images run top-down. The window is opaque whatever alpha blending left.
    std::vector<uint8_t> topDown(bottomUp.size());
    const size_t rowBytes = size_t(width) * 4;
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = &bottomUp[size_t(height - 1 - y) * rowBytes];
        uint8_t* dst = &topDown[size_t(y) * rowBytes];
        std::memcpy(dst, src, rowBytes);
        for (size_t x = 3; x < rowBytes; x += 4) dst[x] = 255;
    }
    return FrameImage(width, height, std::move(topDown));
}

}  // namespace fw
