// A hidden 1024 x 768 window with a GL renderer for render tests, a fixture running a scene of the
// application's assets in it, and region checks on frames read back from it. The offscreen video
// driver is used unless the environment names another, so the tests need no display server.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "framework/gl/FrameImage.h"
#include "framework/gl/GLRenderer.h"
#include "framework/model/cocos2d.h"
#include "framework/platform/SdlWindow.h"

namespace gltest {

constexpr float kDesignWidth = 1024.f;
constexpr float kDesignHeight = 768.f;

struct Rgb {
    int r, g, b;
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << '(' << c.r << ", " << c.g << ", " << c.b << ')';
}

class GLTestContext {
public:
    GLTestContext() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        fw::SdlWindow::Options options;
        options.hidden = true;
        window_ = std::make_unique<fw::SdlWindow>(options);
        renderer_ = std::make_unique<fw::GLRenderer>(&fw::SdlWindow::procAddress);
        fw::Renderer::setCurrent(renderer_.get());
    }
    ~GLTestContext() {
        fw::Renderer::setCurrent(nullptr);
        renderer_.reset();
        window_.reset();
    }

    fw::GLRenderer& renderer() { return *renderer_; }
    fw::SdlWindow& window() { return *window_; }

    /// The frame description of the whole window showing the whole design area.
    fw::FrameInfo frameInfo(fw::ccColor4F clear = {0.f, 0.f, 0.f, 1.f}) const {
        fw::FrameInfo f;
        f.designSize = fw::CCSize(kDesignWidth, kDesignHeight);
        const float w = float(window_->drawableWidth()), h = float(window_->drawableHeight());
        f.viewport = fw::CCRect(0.f, 0.f, w, h);
        f.windowSize = fw::CCSize(w, h);
        f.pixelsPerPoint = w / kDesignWidth;
        f.clearColor = clear;
        return f;
    }

    void begin(fw::ccColor4F clear = {0.f, 0.f, 0.f, 1.f}) { renderer_->beginFrame(frameInfo(clear)); }

    /// Ends the frame and reads it back.
    fw::FrameImage finish() {
        renderer_->endFrame();
        return renderer_->readFrame();
    }

private:
    std::unique_ptr<fw::SdlWindow> window_;
    std::unique_ptr<fw::GLRenderer> renderer_;
};

/// The colour at a design point (y upwards) of a frame covering the design area.
inline Rgb colorAt(const fw::FrameImage& image, float x, float y) {
    const float sx = float(image.width()) / kDesignWidth, sy = float(image.height()) / kDesignHeight;
    const auto p = image.pixelFromBottom(int(x * sx), int(y * sy));
    return Rgb{p.r, p.g, p.b};
}

inline bool near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

/// Every sample of a 5 x 5 grid spread over the rectangle (design points, y upwards) is near the
/// colour.
inline ::testing::AssertionResult regionIs(const fw::FrameImage& image, float x, float y, float w, float h,
                                           Rgb expected, int tolerance = 8) {
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            const float px = x + w * (0.5f + float(i)) / 5.f, py = y + h * (0.5f + float(j)) / 5.f;
            const Rgb got = colorAt(image, px, py);
            if (!near(got, expected, tolerance))
                return ::testing::AssertionFailure()
                       << "at (" << px << ", " << py << ") colour " << got << ", expected " << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult pointIs(const fw::FrameImage& image, float x, float y, Rgb expected,
                                          int tolerance = 8) {
    const Rgb got = colorAt(image, x, y);
    if (near(got, expected, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "at (" << x << ", " << y << ") colour " << got << ", expected " << expected;
}

/// Pixels in the design rectangle whose red, green and blue are all at least `floor`.
inline int brightPixels(const fw::FrameImage& frame, const fw::CCRect& rect, int floor) {
    int count = 0;
    for (int y = int(rect.getMinY()); y < int(rect.getMaxY()); ++y)
        for (int x = int(rect.getMinX()); x < int(rect.getMaxX()); ++x) {
            const Rgb c = colorAt(frame, float(x) + 0.5f, float(y) + 0.5f);
            if (c.r >= floor && c.g >= floor && c.b >= floor) ++count;
        }
    return count;
}

/// A fresh director drawing into the GL test context over the whole design area, the application's
/// assets (the resource root the build lays out) and a running scene over a layer of one colour.
class GLSceneTest : public ::testing::Test {
protected:
    explicit GLSceneTest(fw::ccColor4B background = fw::ccc4(20, 40, 60, 255)) : background_(background) {}
    void SetUp() override {
        fw::CCDirector::purgeSharedDirector();
        fw::CCDirector* director = fw::CCDirector::sharedDirector();
        director->setRenderer(&gl.renderer());
        fw::CCEGLView* view = fw::CCEGLView::sharedOpenGLView();
        view->setFrameSize(float(gl.window().drawableWidth()), float(gl.window().drawableHeight()));
        view->setDesignResolutionSize(kDesignWidth, kDesignHeight, fw::kResolutionNoBorder);
        fw::CCFileUtils::sharedFileUtils()->setResourceRootPath(RZ4_BINARY_DIR "/resources");
        fw::CCFileUtils::sharedFileUtils()->setSearchPaths({"medium", "data"});
        scene = fw::CCScene::create();
        scene->addChild(fw::CCLayerColor::create(background_, kDesignWidth, kDesignHeight), -10);
        director->runWithScene(scene);
    }
    void TearDown() override {
        fw::CCDirector::purgeSharedDirector();
        fw::Renderer::setCurrent(nullptr);
        fw::CCTextureCache::purgeSharedTextureCache();
        fw::CCBMFontConfiguration::purgeCachedData();
    }
    /// Runs one frame and reads it back.
    fw::FrameImage drawFrame() {
        fw::CCDirector::sharedDirector()->step(1.f / 30.f);
        return gl.renderer().readFrame();
    }

    GLTestContext gl;
    fw::CCScene* scene = nullptr;

private:
    fw::ccColor4B background_;
};

}  // namespace gltest
