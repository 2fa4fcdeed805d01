#include <benchmark/benchmark.h>

#include "model/TypedObjectCreators.h"

// The model's benchmarks make typed objects without starting the whole model, so its creators are
// installed before any benchmark runs.
int main(int argc, char** argv) {
    OV4::registerTypedObjectCreators();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
