// Frame time of the processing screens' graphs at their heaviest, through the director and the GL
// renderer into a hidden window (see FrameBench.h); target under 16 ms on two cores
// (taskset -c 0,1) with software GL.
//   PEQ: eight bands with handles, the room response, result, sum and target lines and both shades,
//   steady (curves stored) and recomputing the 8 x 201 band points every frame.
//   Compressor: its worst frame, T -30 with a 30 dB knee (about 600 knee circles, both knee strips
//   full at an input of 0 dB), a selected handle.
//   Crossover: three full-width bands, each curve sampled every 4 points, filled and outlined, with
//   their six handles, the first band selected.
//   Limiter: the limiter screen's worst frame, both its graphs at T -30 with a 30 dB knee (about
//   600 knee circles each) and the input at 0 dB, the large one's handle selected.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench/framework/FrameBench.h"
#include "controls/binding/ControlServices.h"
#include "controls/table/DeviceDefinition.h"
#include "framework/model/base/ccCreate.h"
#include "graphs/CompressorGraph.h"
#include "graphs/CrossoverGraph.h"
#include "graphs/GraphAxisPresets.h"
#include "graphs/LimiterGraph.h"
#include "graphs/PEQGraph.h"
#include "link/ControllerManager.h"

namespace {

/// The room equaliser's graph as the room view shows it.
class RoomPEQ : public PEQGraph {
public:
    using PEQGraph::PEQGraph;
    static RoomPEQ* create() { return fw::ccCreate<RoomPEQ>(fw::ccOwnInit{}, "RoomEQ"); }

protected:
    bool roomView() const override { return true; }
};

/// Levels of a measurement text: a smooth curve with a ripple, 672 of them.
std::string levels(float scale, float extraA, float extraB) {
    std::string text;
    for (int i = 0; i < PEQGraph::kLevelCount; ++i) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%s%.1f", i ? " " : "", double(scale * std::sin(float(i) * 0.03f)));
        text += buf;
    }
    if (extraA > 0.f) text += " " + std::to_string(extraA) + " " + std::to_string(extraB);
    return text;
}

void peqFrame(benchmark::State& state, bool recompute) {
    framebench::Stage stage;
    ControlServices::_deviceDefinition.address = "127.0.0.1";
    RoomPEQ* graph = RoomPEQ::create();
    _ticksForGraphType(graph, "PEQGraph");
    graph->setPreferredSize(fw::CCSize(1000.f, 372.f));
    graph->setAnchorPoint(fw::CCPoint(0.5f, 0.5f));
    graph->setPosition(512.f, 452.f);
    for (int b = 0; b < PEQGraph::kBandCount; ++b) {
        CurveCalculator::BandRow& row = graph->calculator.bandRows[b];
        row.frequency = 40.0 * std::pow(2.0, b);
        row.gain = b % 2 ? -6.0 : 8.0;
        row.q = 1.5;
        row.slope = 1.0;
        row.type = b == 0 ? 1 : b == 7 ? 2 : 0;
    }
    graph->responseStringSVChanged(levels(8.f, 0.f, 0.f));
    graph->targetStringSVChanged(levels(3.f, 35.f, 17000.f));
    int frame = 0;
    framebench::timeFrames(state, stage, graph, [&] {
        if (recompute) graph->calculator.bandRows[frame % 8].gain += (frame % 2 ? 0.1 : -0.1);
        ++frame;
    });
    state.counters["recomputes"] = graph->recomputeCount;
    ControlServices::getCtrlMgr()->stop();
}

void BM_PEQSteady(benchmark::State& state) {
    peqFrame(state, false);
}
void BM_PEQRecomputing(benchmark::State& state) {
    peqFrame(state, true);
}

void BM_CompressorWorstFrame(benchmark::State& state) {
    framebench::Stage stage;
    CompressorGraph* graph = CompressorGraph::create();
    _ticksForGraphType(graph, "CompressorGraph");
    graph->setPreferredSize(fw::CCSize(520.f, 520.f));
    graph->setPosition(20.f, 90.f);
    graph->threshold = -30.f;
    graph->silkBend = 30;
    graph->ratio = 4.f;
    graph->gain = 6.f;
    graph->maxInputLevel = 100.f;
    graph->ratioTouched = true;
    framebench::timeFrames(state, stage, graph);
}

/// A crossover graph in a configuration of three bands.
class ThreeBandCrossover : public CrossoverGraph {
public:
    static ThreeBandCrossover* create() { return fw::ccCreate<ThreeBandCrossover>(); }

protected:
    int crossoverConfiguration() const override { return 5; }
};

void BM_CrossoverThreeBands(benchmark::State& state) {
    framebench::Stage stage;
    ThreeBandCrossover* graph = ThreeBandCrossover::create();
    _ticksForGraphType(graph, "CrossoverGraph");
    graph->setPreferredSize(fw::CCSize(1000.f, 290.f));
    graph->setAnchorPoint(fw::CCPoint(0.f, 0.f));
    graph->setPosition(12.f, 330.f);
    // Each band over the whole width: its high-pass and low-pass off, the slopes steep.
    for (int b = 0; b < CrossoverGraph::kRecordCount; ++b) {
        CrossoverGraph::CrossoverBand& band = graph->bandCurves[size_t(b)];
        band.hpFrequency = CrossoverGraph::kHighPassOff;
        band.lpFrequency = CrossoverGraph::kLowPassOff;
        band.hpType = 7;
        band.lpType = 11;
        band.gain = -2.f * float(b);
    }
    framebench::timeFrames(state, stage, graph);
}

void BM_LimiterWorstFrame(benchmark::State& state) {
    framebench::Stage stage;
    auto place = [&](float side, float x, float y) {
        LimiterGraph* graph = LimiterGraph::create("Mid Outputs Limiter");
        _ticksForGraphType(graph, "LimiterGraph");
        graph->setPreferredSize(fw::CCSize(side, side));
        graph->setAnchorPoint(fw::CCPoint(0.f, 0.f));
        graph->setPosition(x, y);
        graph->threshold = -30.f;
        graph->silkBend = 30;
        graph->maxInputLevel = 100.f;
        return graph;
    };
    // As the panel places them: the large graph and the small one beside it.
    fw::CCNode* screen = fw::CCNode::create();
    LimiterGraph* large = place(520.f, 20.f, 90.f);
    large->thresholdTouched = true;
    screen->addChild(large);
    screen->addChild(place(280.f, 680.f, 350.f));
    framebench::timeFrames(state, stage, screen);
}

BENCHMARK(BM_PEQSteady)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PEQRecomputing)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_CompressorWorstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_CrossoverThreeBands)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LimiterWorstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
