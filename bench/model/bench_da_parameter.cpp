// Element writes of a device-abstraction parameter: setValueFromDouble across the eight elements of
// an 8 x 1 Float32 parameter with one listener.
#include <benchmark/benchmark.h>

#include "model/da/DAParameter.h"
#include "model/da/DAParameterIndex.h"
#include "model/da/DAParameterListener.h"

using namespace OV4;

namespace {

struct Counting : DAParameterListener {
    void onChange(DAParameterBase&, DAParameterIndex const&, bool changed) override { calls += changed; }
    long calls = 0;
};

void BM_SetFloat32Elements(benchmark::State& state) {
    DAParameter<float> parameter(1, "gains", 0, 0, -1.f, 1.f, 0.f, 8, 1, "", "");
    Counting listener;
    parameter.addListener(&listener);
    DAParameterIndex const elements[8] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}};
    double x = 0;
    unsigned int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parameter.setValueFromDouble(x, elements[i & 7]));
        ++i;
        x = x > 0.9 ? -0.9 : x + 0.01;
    }
    benchmark::DoNotOptimize(listener.calls);
}
BENCHMARK(BM_SetFloat32Elements);

}  // namespace
