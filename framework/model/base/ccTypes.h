// Colour, blending, texture-parameter and vertex types of the scene graph.
//
// Colours come in bytes (ccColor3B, ccColor4B) and floats (ccColor4F, 0..1). Blend factors and
// texture parameters are our own enums; only the GL backend maps them to GL values.
#pragma once

#include <cstdint>

#include "framework/model/base/CCPlatformMacros.h"

namespace fw {

// --- Colours ---

/// An opaque colour, one byte per channel.
struct ccColor3B {
    uint8_t r = 0, g = 0, b = 0;
};
/// A colour with alpha, one byte per channel.
struct ccColor4B {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};
/// A colour with alpha, one float (0..1) per channel.
typedef struct _ccColor4F {
    float r = 0.f, g = 0.f, b = 0.f, a = 0.f;
} ccColor4F;

inline bool operator==(const ccColor3B& a, const ccColor3B& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}
inline bool operator!=(const ccColor3B& a, const ccColor3B& b) {
    return !(a == b);
}
inline bool operator==(const ccColor4B& a, const ccColor4B& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
inline bool operator!=(const ccColor4B& a, const ccColor4B& b) {
    return !(a == b);
}
inline bool operator==(const ccColor4F& a, const ccColor4F& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
inline bool operator!=(const ccColor4F& a, const ccColor4F& b) {
    return !(a == b);
}

inline ccColor3B ccc3(uint8_t r, uint8_t g, uint8_t b) {
    return ccColor3B{r, g, b};
}
inline ccColor4B ccc4(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return ccColor4B{r, g, b, a};
}
inline ccColor4F ccc4f(float r, float g, float b, float a) {
    return ccColor4F{r, g, b, a};
}
inline ccColor4F ccc4FFromccc3B(ccColor3B c) {
    return ccColor4F{c.r / 255.f, c.g / 255.f, c.b / 255.f, 1.f};
}
inline ccColor4F ccc4FFromccc4B(ccColor4B c) {
    return ccColor4F{c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f};
}
inline ccColor4B ccc4BFromccc4F(ccColor4F c) {
    auto byte = [](float v) {
        return static_cast<uint8_t>(v <= 0.f ? 0 : v >= 1.f ? 255 : v * 255.f + 0.5f);
    };
    return ccColor4B{byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}
inline bool ccc4FEqual(ccColor4F a, ccColor4F b) {
    return a == b;
}

extern const ccColor3B ccWHITE;
extern const ccColor3B ccYELLOW;
extern const ccColor3B ccBLUE;
extern const ccColor3B ccGREEN;
extern const ccColor3B ccRED;
extern const ccColor3B ccMAGENTA;
extern const ccColor3B ccBLACK;
extern const ccColor3B ccORANGE;
extern const ccColor3B ccGRAY;

// --- Blending ---

enum class BlendFactor {
    Zero,
    One,
    SrcColor,
    OneMinusSrcColor,
    SrcAlpha,
    OneMinusSrcAlpha,
    DstColor,
    OneMinusDstColor,
    DstAlpha,
    OneMinusDstAlpha,
};

/// A source and a destination blend factor.
struct ccBlendFunc {
    BlendFactor src = BlendFactor::One;
    BlendFactor dst = BlendFactor::OneMinusSrcAlpha;
};
inline bool operator==(const ccBlendFunc& a, const ccBlendFunc& b) {
    return a.src == b.src && a.dst == b.dst;
}
inline bool operator!=(const ccBlendFunc& a, const ccBlendFunc& b) {
    return !(a == b);
}

/// Textures hold premultiplied alpha, so the default blend adds the source unscaled.
constexpr ccBlendFunc kCCBlendFuncDefault{BlendFactor::One, BlendFactor::OneMinusSrcAlpha};
/// Straight-alpha blending, used by code that draws non-premultiplied colours.
constexpr ccBlendFunc kCCBlendFuncAlpha{BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha};

// --- Texture parameters ---

enum class TexFilter { Nearest, Linear };
enum class TexWrap { ClampToEdge, Repeat };

/// Sampling of a texture: filters for minification and magnification, wrapping on s and t.
struct ccTexParams {
    TexFilter minFilter = TexFilter::Linear;
    TexFilter magFilter = TexFilter::Linear;
    TexWrap wrapS = TexWrap::ClampToEdge;
    TexWrap wrapT = TexWrap::ClampToEdge;
};
inline bool operator==(const ccTexParams& a, const ccTexParams& b) {
    return a.minFilter == b.minFilter && a.magFilter == b.magFilter && a.wrapS == b.wrapS &&
           a.wrapT == b.wrapT;
}
inline bool operator!=(const ccTexParams& a, const ccTexParams& b) {
    return !(a == b);
}

// --- Vertices ---

struct ccVertex2F {
    float x = 0.f, y = 0.f;
};
struct ccTex2F {
    float u = 0.f, v = 0.f;
};
/// One corner of a textured quad: position (node space), colour, texture coordinate.
struct ccV2F_C4B_T2F {
    ccVertex2F vertices;
    ccColor4B colors;
    ccTex2F texCoords;
};
/// A textured quad: top-left, bottom-left, top-right, bottom-right.
struct ccV2F_C4B_T2F_Quad {
    ccV2F_C4B_T2F tl, bl, tr, br;
};

// --- Text alignment ---

enum CCTextAlignment { kCCTextAlignmentLeft, kCCTextAlignmentCenter, kCCTextAlignmentRight };
enum CCVerticalTextAlignment {
    kCCVerticalTextAlignmentTop,
    kCCVerticalTextAlignmentCenter,
    kCCVerticalTextAlignmentBottom
};

}  // namespace fw
