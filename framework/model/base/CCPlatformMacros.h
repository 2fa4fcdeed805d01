// Macros and the namespace alias shared by every framework header.
//
// The framework's real namespace is `fw`; code written against the scene-graph API names it
// `cocos2d`, so this header (included by every framework header) makes the two one namespace.
#pragma once

#include <cassert>
#include <cstdio>

#include "framework/model/base/CCLog.h"

namespace fw {
namespace extension {}
}  // namespace fw

namespace cocos2d = fw;

// --- Reference counting helpers ---
#define CC_SAFE_RELEASE(p)     \
    do {                       \
        if (p) (p)->release(); \
    } while (0)
#define CC_SAFE_RELEASE_NULL(p) \
    do {                        \
        if (p) {                \
            (p)->release();     \
            (p) = nullptr;      \
        }                       \
    } while (0)
#define CC_SAFE_RETAIN(p)     \
    do {                      \
        if (p) (p)->retain(); \
    } while (0)

// --- Diagnostics ---
#ifdef NDEBUG
#define CCLOG(...) \
    do {           \
    } while (0)
#else
#define CCLOG(...) fw::CCLog(__VA_ARGS__)
#endif
#define CC_UNUSED_PARAM(p) (void)(p)

// --- Angles ---
#define CC_DEGREES_TO_RADIANS(a) ((a)*0.01745329252f)
