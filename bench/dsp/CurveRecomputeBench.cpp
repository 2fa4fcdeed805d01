// A full curve recompute as the EQ graphs do it on a redraw: prep each of 12 bands, then gainForFreq
// at every point of the grid, summing the bands. 201 points is the parametric-EQ grid, 601 the
// feedback-suppression graph's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "graphs/dsp/CurveCalculator.h"

namespace {

std::vector<float> logGrid(int count) {
    std::vector<float> grid;
    for (int i = 0; i < count; ++i)
        grid.push_back(float(20.0 * std::pow(22000.0 / 20.0, double(i) / (count - 1))));
    return grid;
}

// Bells and shelves spread over the band, gains of both signs, so every design branch runs.
void fillBands(CurveCalculator& calc) {
    calc.bandCount = CurveCalculator::kRowCount;
    for (int i = 0; i < CurveCalculator::kRowCount; ++i) {
        CurveCalculator::BandRow& band = calc.bandRows[i];
        band.frequency = 40.0 * std::pow(2.0, i * 0.8);
        band.gain = (i % 2 ? -1.0 : 1.0) * (3.0 + i);
        band.q = 0.7 + 0.6 * i;
        band.slope = 0.8 + 0.1 * i;
        band.type = i == 0 ? 1 : (i == CurveCalculator::kRowCount - 1 ? 2 : 0);
    }
}

void BM_FullRecompute(benchmark::State& state) {
    const std::vector<float> grid = logGrid(int(state.range(0)));
    CurveCalculator calc;
    calc.config = int(state.range(1));
    fillBands(calc);
    std::vector<float> sum(grid.size());
    for (auto _ : state) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (int band = 0; band < calc.bandCount; ++band) {
            calc.prep(band);
            for (size_t i = 0; i < grid.size(); ++i) sum[i] += calc.gainForFreq(grid[i]);
        }
        benchmark::DoNotOptimize(sum.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * calc.bandCount * int64_t(grid.size()));
}

}  // namespace

// Args: grid points, config (0 to 2 the parametric-EQ families, 3 the feedback-suppression bells).
BENCHMARK(BM_FullRecompute)
    ->ArgNames({"points", "config"})
    ->Args({201, 0})
    ->Args({201, 1})
    ->Args({201, 2})
    ->Args({201, 3})
    ->Args({601, 0})
    ->Args({601, 2})
    ->Args({601, 3})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
