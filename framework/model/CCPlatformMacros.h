// Macros and the namespace alias shared by every framework header.
//
// The framework's real namespace is `fw`; code written against the scene-graph API names it
// `cocos2d`, so this header (included by every framework header) makes the two one namespace.
#pragma once

#include <cassert>
#include <cstdio>

namespace fw {
namespace extension {}
}  // namespace fw

namespace cocos2d = fw;

#define NS_CC_BEGIN namespace fw {
#define NS_CC_END }
#define USING_NS_CC using namespace fw
#define NS_CC_EXT_BEGIN \
    namespace fw {      \
    namespace extension {
#define NS_CC_EXT_END \
    }                 \
    }
#define USING_NS_CC_EXT using namespace fw::extension

// --- Reference counting helpers ---
#define CC_SAFE_DELETE(p) \
    do {                  \
        delete (p);       \
        (p) = nullptr;    \
    } while (0)
#define CC_SAFE_DELETE_ARRAY(p) \
    do {                        \
        delete[](p);            \
        (p) = nullptr;          \
    } while (0)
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
#define CC_BREAK_IF(cond) \
    if (cond) break

// The create() convention: construct, init, autorelease; nullptr when init fails.
#define CREATE_FUNC(__TYPE__)            \
    static __TYPE__* create() {          \
        __TYPE__* pRet = new __TYPE__(); \
        if (pRet->init()) {              \
            pRet->autorelease();         \
            return pRet;                 \
        }                                \
        delete pRet;                     \
        return nullptr;                  \
    }

// --- Diagnostics ---
#ifdef NDEBUG
#define CCLOG(...) \
    do {           \
    } while (0)
#else
#define CCLOG(...)                         \
    do {                                   \
        std::fprintf(stderr, __VA_ARGS__); \
        std::fputc('\n', stderr);          \
    } while (0)
#endif
#define CCLOGERROR(...) CCLOG(__VA_ARGS__)
#define CCLOGWARN(...) CCLOG(__VA_ARGS__)
#define CCAssert(cond, msg) assert((cond) && (msg))
#define CC_UNUSED_PARAM(p) (void)(p)

// --- Angles ---
#define CC_DEGREES_TO_RADIANS(a) ((a)*0.01745329252f)
#define CC_RADIANS_TO_DEGREES(a) ((a)*57.29577951f)
