// Frame time of the feedback-suppression graph with all 12 notches shown (12 strips of 1,202
// vertices, 13 outlines of 600 segments, grid and labels), through the director and the GL renderer
// into a hidden window (see FrameBench.h); target under 16 ms on two cores (taskset -c 0,1) with
// software GL. Steady: the curves stay cached. Recomputing: one Q changes before every frame, so the
// 12 x 601 filter evaluations run each frame. vertices: the last frame's, after unrolling.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/framework/FrameBench.h"
#include "controls/binding/ControlServices.h"
#include "controls/table/DeviceDefinition.h"
#include "graphs/GraphAxisPresets.h"
#include "graphs/ZRNGraph.h"
#include "link/ControllerManager.h"

namespace {

void zrnFrame(benchmark::State& state, bool recompute) {
    framebench::Stage stage;
    ControlServices::_deviceDefinition.address = "127.0.0.1";
    ZRNGraph* graph = ZRNGraph::create();
    _ticksForGraphType(graph, "ZRNGraph");
    graph->setPreferredSize(fw::CCSize(960.f, 500.f));
    graph->setAnchorPoint(fw::CCPoint(0.5f, 0.5f));
    graph->setPosition(512.f, 370.f);
    // Twelve wide notches, each deeper than the floor over part of its width.
    for (int b = 0; b < ZRNGraph::kBandCount; ++b) {
        CurveCalculator::BandRow& row = graph->calculator.bandRows[b];
        row.frequency = 40.0 * std::pow(1.7, b);
        row.gain = -4.0 - 2.0 * b;
        row.q = 2.0;
    }
    int frame = 0;
    framebench::timeFrames(state, stage, graph, [&] {
        if (recompute) graph->calculator.bandRows[frame % ZRNGraph::kBandCount].q += (frame % 2 ? 0.01 : -0.01);
        ++frame;
    });
    state.counters["recomputes"] = graph->recomputeCount;
    state.counters["vertices"] = double(stage.view->renderer().lastFrameStats().vertices);
    ControlServices::getCtrlMgr()->stop();
}

void BM_ZRNSteady(benchmark::State& state) {
    zrnFrame(state, false);
}
void BM_ZRNRecomputing(benchmark::State& state) {
    zrnFrame(state, true);
}

}  // namespace

BENCHMARK(BM_ZRNSteady)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ZRNRecomputing)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
