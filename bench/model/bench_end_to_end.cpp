// The operator's Gain set through the object interface of the end-to-end test device, alternating
// -6 and -7 units: through the binding to the amp (one hardware update and a parameter notice
// each), the operator's VD callback and the device's hooks. Once with the binding copying units as
// they are, once through the binding script "sv * 0.5". The counter allocs_per_set counts the heap
// allocations of a set (the binary's operator new).
#include <benchmark/benchmark.h>

#include "tests/core/AllocationCounter.h"
#include "tests/model/endtoend/EndToEndSupport.h"

namespace {

void runGainSets(benchmark::State& state, OV4::KivString const& gainScript) {
    e2e::Model model(gainScript);
    model.log.recording = false;
    OV4::GlobalAddress const& op = model.operatorAddress;
    OV4::KivInterface& kiv = model.kiv();
    OV4::LocalSVAddress const gain(OV4::LocalObjectAddress(1, 2), 1);
    double const values[2] = {-6.0, -7.0};
    unsigned int i = 0;
    long const callsBefore = model.log.calls;
    rz4test::AllocationWindow window;
    for (auto _ : state) kiv.setSVValueFromUnits(gain, values[i++ & 1], op);
    long const allocations = window.allocationsOnThisThread();
    // Each set: the parameter notice, the VD callback and the device's SV hook.
    if (model.log.calls - callsBefore != 3 * static_cast<long>(state.iterations()))
        state.SkipWithError("a set missed a hook or the callback");
    state.counters["allocs_per_set"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

void BM_OperatorGainSet(benchmark::State& state) {
    runGainSets(state, "");
}
BENCHMARK(BM_OperatorGainSet);

void BM_OperatorGainSetThroughBindingScript(benchmark::State& state) {
    runGainSets(state, "sv * 0.5");
}
BENCHMARK(BM_OperatorGainSetThroughBindingScript);

}  // namespace
