// Shared frame-time measurement of the GL benchmarks: a hidden window on the offscreen video driver
// (unless the environment names another) with the built resources, and the loop that times whole
// frames (step, swap, wait for the driver). median_ms is the median frame time, cpu_ms the median CPU
// time of the whole process per frame, draw_calls the last frame's.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "framework/model/cocos2d.h"
#include "framework/platform/EAGLView.h"

namespace framebench {

/// The director drawing into a hidden 1024 x 768 window with the built resources.
struct Stage {
    Stage() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        fw::SdlWindow::Options options;
        options.hidden = true;
        view = std::make_unique<fw::EAGLView>(options);
        fw::CCEGLView::setSharedOpenGLView(view.get());
        view->setDesignResolutionSize(1024.f, 768.f, fw::kResolutionNoBorder);
        fw::CCDirector* director = fw::CCDirector::sharedDirector();
        director->setOpenGLView(view.get());
        director->setRenderer(&view->renderer());
        fw::CCFileUtils::sharedFileUtils()->setResourceRootPath(RZ4_BINARY_DIR "/resources");
        fw::CCFileUtils::sharedFileUtils()->setSearchPaths({"medium", "data"});
    }
    ~Stage() {
        fw::CCDirector::purgeSharedDirector();
        fw::CCEGLView::setSharedOpenGLView(nullptr);
    }
    std::unique_ptr<fw::EAGLView> view;
};

// CPU time of every thread of the process, the driver's rasterising threads included: what a frame
// costs the machine, which other load on it does not inflate the way it inflates the frame time.
inline double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

/// Times frames of a scene holding `node` (which the scene retains) on the stage; `beforeFrame`, when
/// given, runs untimed before each frame.
inline void timeFrames(benchmark::State& state, Stage& stage, fw::CCNode* node,
                       std::function<void()> const& beforeFrame = {}) {
    fw::CCScene* scene = fw::CCScene::create();
    scene->addChild(node);
    fw::CCDirector* director = fw::CCDirector::sharedDirector();
    // Every iteration draws the whole frame, as when the graphs change everywhere at once.
    director->setRedrawEveryFrame(true);
    director->runWithScene(scene);
    director->step(1.f / 30.f);  // first frame uploads the textures
    stage.view->renderer().finish();

    std::vector<double> frames, cpu;
    for (auto _ : state) {
        if (beforeFrame) beforeFrame();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds();
        director->step(1.f / 30.f);
        stage.view->renderer().finish();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frames.push_back(seconds);
        cpu.push_back(processCpuSeconds() - cpuStart);
        state.SetIterationTime(seconds);
    }
    std::sort(frames.begin(), frames.end());
    std::sort(cpu.begin(), cpu.end());
    state.counters["median_ms"] = frames.empty() ? 0.0 : frames[frames.size() / 2] * 1000.0;
    state.counters["cpu_ms"] = cpu.empty() ? 0.0 : cpu[cpu.size() / 2] * 1000.0;
    state.counters["draw_calls"] = stage.view->renderer().lastFrameStats().drawCalls;
}

}  // namespace framebench
