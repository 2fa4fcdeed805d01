// Frame time of the heaviest frames the graphs draw, through the director and the GL renderer into
// a hidden window (offscreen video driver unless the environment names another). Each iteration is
// one whole frame: step, swap and wait for the driver to finish. The median_ms counter is the median
// frame time, the target being under 16 ms on two cores with software GL; cpu_ms is the median CPU
// time of the whole process per frame.
//   (a) 12 filled band curves (triangle strips of 1,202 vertices), 7,800 line segments, 40 labels
//       (RZ4_BENCH_FULL_WIDTH_BANDS=1: every band filled across the whole width, a worst case no
//       equaliser shows);
//   (b) about 600 circles of 30 segments at line width 0.5 and 2,000 solid quads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/framework/FrameBench.h"
#include "framework/gl/ccGLState.h"
#include "framework/model/cocos2d.h"

namespace {

using fw::CCPoint;

// Band curves, curve segments and labels, drawn the way the equaliser graphs draw them.
class CurvesNode : public fw::CCNode {
public:
    CurvesNode() {
        // Each band is a boost or cut around its own centre, as an equaliser band's response is; the
        // pathological variant fills the whole width with every band.
        const bool fullWidth = std::getenv("RZ4_BENCH_FULL_WIDTH_BANDS") != nullptr;
        for (int band = 0; band < 12; ++band) {
            std::vector<CCPoint> strip;
            const float centre = 50.f + 45.f * float(band),
                        gain = (band % 2 ? -1.f : 1.f) * (60.f + 8.f * float(band));
            for (int i = 0; i <= 600; ++i) {
                const float x = 40.f + float(i) * 1.5f;
                const float d = (float(i) - centre) / 40.f;
                const float y = 400.f + (fullWidth ? 150.f * std::sin(float(i) * 0.02f + float(band))
                                                   : gain * std::exp(-d * d));
                strip.emplace_back(x, 400.f);
                strip.emplace_back(x, y);
            }
            strips_.push_back(std::move(strip));
        }
        for (int i = 0; i <= 7800; ++i)
            curve_.emplace_back(40.f + float(i % 650) * 1.4f,
                                200.f + float(i / 650) * 40.f + 10.f * std::sin(float(i) * 0.1f));
        for (int i = 0; i < 40; ++i) {
            auto* label = fw::CCLabelBMFont::create("-12.5 dB", "Fonts/HelMid15pt.fnt");
            label->setPosition(CCPoint(60.f + float(i % 10) * 95.f, 700.f - float(i / 10) * 25.f));
            addChild(label);
        }
    }
    void draw() override {
        fw::CCGLProgram* program =
            fw::CCShaderCache::sharedShaderCache()->programForKey(fw::kCCShader_Position_uColor);
        program->use();
        program->setUniformsForBuiltins();
        const int colour = program->getUniformLocationForName("u_color");
        fw::ccGLBlendFunc(fw::BlendFactor::SrcAlpha, fw::BlendFactor::OneMinusSrcAlpha);
        for (size_t band = 0; band < strips_.size(); ++band) {
            const float rgba[4] = {0.2f + 0.05f * float(band), 0.5f, 0.8f, 0.5f};
            program->setUniformLocationWith4fv(colour, rgba, 1);
            fw::ccGLDrawTriangleStrip(strips_[band].data(), unsigned(strips_[band].size()));
        }
        fw::ccGLEnableLineSmooth(true);
        fw::ccGLLineWidth(2);
        fw::ccDrawColor4F(1.f, 1.f, 1.f, 1.f);
        for (size_t i = 0; i + 1 < curve_.size(); ++i) fw::ccDrawLine(curve_[i], curve_[i + 1]);
        fw::ccGLEnableLineSmooth(false);
        fw::ccGLBlendResetToCache();
    }

private:
    std::vector<std::vector<CCPoint>> strips_;
    std::vector<CCPoint> curve_;
};

// Filter handles and a grid of cells, as the crossover and analyser graphs draw them.
class CirclesNode : public fw::CCNode {
public:
    void draw() override {
        fw::ccGLLineWidth(0.5f);
        fw::ccDrawColor4F(0.9f, 0.6f, 0.1f, 1.f);
        for (int i = 0; i < 600; ++i)
            fw::ccDrawCircle(CCPoint(20.f + float(i % 30) * 33.f, 20.f + float(i / 30) * 36.f), 12.f,
                             float(M_PI), 30, false);
        for (int i = 0; i < 2000; ++i) {
            const float x = float(i % 50) * 20.f, y = float(i / 50) * 19.f;
            fw::ccDrawSolidRect(CCPoint(x, y), CCPoint(x + 15.f, y + 15.f),
                                fw::ccColor4F{0.1f, 0.4f + 0.0001f * float(i), 0.2f, 1.f});
        }
    }
};

template <typename NodeT>
void frameBench(benchmark::State& state) {
    framebench::Stage stage;
    auto* node = new NodeT();
    node->autorelease();
    framebench::timeFrames(state, stage, node);
}

void BM_CurvesStripsAndLabels(benchmark::State& state) {
    frameBench<CurvesNode>(state);
}
void BM_CirclesAndQuads(benchmark::State& state) {
    frameBench<CirclesNode>(state);
}

BENCHMARK(BM_CurvesStripsAndLabels)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_CirclesAndQuads)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
