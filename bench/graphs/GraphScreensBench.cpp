// Frame time of the processing screens' graphs at their heaviest, through the director and the GL
// renderer into a hidden window (see FrameBench.h); target under 16 ms on two cores
// (taskset -c 0,1) with software GL.
//   PEQ: eight bands with handles, the room response, result, sum and target lines and both shades,
//   steady (curves stored) and recomputing the 8 x 201 band points every frame.
//   Compressor: its worst frame, T -30 with a 30 dB knee (about 600 knee circles, both knee strips
//   full at an input of 0 dB), a selected handle.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "CompressorGraph.h"
#include "ControlServices.h"
#include "ControllerManager.h"
#include "DeviceDefinition.h"
#include "FrameBench.h"
#include "GraphAxisPresets.h"
#include "PEQGraph.h"

namespace {

/// The room equaliser's graph as the room view shows it.
class RoomPEQ : public PEQGraph {
public:
    using PEQGraph::PEQGraph;
    static RoomPEQ* create() { return makeGraph<RoomPEQ>("RoomEQ"); }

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

BENCHMARK(BM_PEQSteady)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PEQRecomputing)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_CompressorWorstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
