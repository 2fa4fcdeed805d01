// Time to parse a configuration string of N objects (three per audio path, each path also naming an
// object of the path before it, and a state-variable section for every eighth object). At 24,000
// objects the string is about 1 MB. The time per object should not grow with N.
#include <benchmark/benchmark.h>

#include <string>

#include "formats/config/KovWizardGuiHelper.h"

namespace {

std::string configString(int objects) {
    std::string text = "PRESET,Bench,";
    for (int i = 0; i < objects; ++i) {
        if (i % 3 == 0) {
            text += "AUDIOPATH,";
            // A reference to an object of the previous path: the parser looks its name up.
            if (i >= 3) text += "PO" + std::to_string(i - 2) + ",";
        }
        text += "CLASS,OrbitlinePEQ,PO" + std::to_string(i) + ",NumChans,1,";
    }
    for (int i = 0; i < objects; i += 8) text += "SV,PO" + std::to_string(i) + ",Bypass,Off,";
    return text;
}

void BM_ParseConfigString(benchmark::State& state) {
    const std::string text = configString(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KovWizardGuiHelper helper;
        helper.setConfigString(text);
        benchmark::DoNotOptimize(helper.getRows().size());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["objects/s"] =
        benchmark::Counter(static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseConfigString)->Arg(3000)->Arg(6000)->Arg(12000)->Arg(24000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
