// Where a message stands on the most crowded screen: the presets screen, whose unit list holds 100
// rows of four cells and whose file list 100 rows of two, with the menu bar's tiles and the screen's
// buttons about them (613 frames). The message is laid out as a message box lays out its text and
// cause: narrower columns take more lines. Argument 0 speaks of the file list's name box, where the
// bar of buttons below the lists leaves a free place; argument 1 of a row in the middle of the unit
// list with the whole screen full, where no place is free and the one that covers least is sought.
// A frame lasts 33 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "controls/widgets/ClearPlacement.h"

namespace {

using fw::CCRect;
using fw::CCSize;

constexpr float kWidth = 1024.f, kHeight = 768.f;
constexpr float kRow = 40.f;

/// One list of `rows` rows of `cells` cells across [left, right), row `scrolled` - 1 at `bottom`
/// and those before it above it: the rows out of its view lie where the view carries them.
void list(std::vector<CCRect>& frames, float left, float right, float bottom, int rows, int cells, int scrolled) {
    const float cell = (right - left) / float(cells);
    for (int r = 0; r < rows; ++r) {
        const float y = bottom + float(scrolled - r - 1) * kRow;
        for (int c = 0; c < cells; ++c)
            frames.push_back(CCRect(left + float(c) * cell + 4.f, y + 6.f, cell - 8.f, kRow - 12.f));
    }
}

std::vector<CCRect> presetsScreen(bool full) {
    std::vector<CCRect> frames;
    // The menu bar: its tiles, the unit's name and slot, the meters.
    for (int i = 0; i < 5; ++i) frames.push_back(CCRect(536.f + 72.f * float(i), 698.f, 72.f, 70.f));
    frames.push_back(CCRect(24.f, 710.f, 60.f, 40.f));
    frames.push_back(CCRect(110.f, 700.f, 40.f, 60.f));
    frames.push_back(CCRect(170.f, 712.f, 220.f, 44.f));
    for (int i = 0; i < 4; ++i) frames.push_back(CCRect(906.f + 30.f * float(i), 702.f, 24.f, 62.f));
    // The title and the name box over the file list.
    frames.push_back(CCRect(420.f, 648.f, 184.f, 36.f));
    frames.push_back(CCRect(560.f, 600.f, 300.f, 36.f));
    // The lists.
    // Scrolled to their ends: eleven rows show down to y 150, the rows before them run up past
    // the menu bar.
    list(frames, 20.f, 500.f, 150.f, 100, 4, 100);
    list(frames, 540.f, 1000.f, 150.f, 100, 2, 100);
    // The buttons under the lists, the whole width when the screen is full.
    const int buttons = full ? 9 : 5;
    for (int i = 0; i < buttons; ++i) frames.push_back(CCRect(20.f + 110.f * float(i), full ? 40.f : 100.f, 100.f, 44.f));
    return frames;
}

// A message 589 points wide at most, its text on one line of 36 points and its cause of 400 points
// in lines of 18 points under it.
CCSize messageLayout(float width) {
    const float lines = std::ceil(400.f / std::max(1.f, width - 48.f));
    return CCSize(width, 28.f + 36.f + 6.f + 18.f * lines);
}

void BM_PlaceMessageOnPresetsScreen(benchmark::State& state) {
    const bool full = state.range(0) == 1;
    const std::vector<CCRect> others = presetsScreen(full);
    const CCRect subject = full ? CCRect(140.f, 430.f, 120.f, 28.f) : CCRect(560.f, 600.f, 300.f, 36.f);
    const CCRect room(8.f, 8.f, kWidth - 16.f, kHeight - 16.f);
    float covered = 0.f;
    for (auto _ : state) {
        const ClearPlacement::Place place =
            ClearPlacement::place(subject, others, room, &messageLayout, 589.f, 320.f, 16.f);
        covered = place.covered;
        benchmark::DoNotOptimize(place);
    }
    state.counters["frames"] = double(others.size());
    state.counters["covered"] = double(covered);
}

}  // namespace

BENCHMARK(BM_PlaceMessageOnPresetsScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
