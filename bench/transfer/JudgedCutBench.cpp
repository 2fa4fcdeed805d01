// A cut upload judged right after its cut, on the thread that runs it (the window's, for a preset):
// a plain unit takes the upload under the target's own name, the user cancels it halfway, and the
// unit is asked what it holds there (its size, its bytes read back, its size again a moment later)
// before the cut is deleted; on a unit that answers the delete "busy" a few times, each try waits a
// moment. The progress function draws a frame at each call: the longest gap between two calls from
// the cut to the end ("longest_frame_ms") is the longest the window stood still; beside it the
// judgement's whole time ("judgement_s"), the frames drawn in it and whether the cut was removed.
// Sizes: a preset's and a firmware image's. A preset is in the sockets' buffers whole before the
// cancel can cut it: its judgement finds the unit holding every byte, and it is done ("cancelled"
// and "removed" 0). The transcript goes to standard error (2>/dev/null).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/transfer/UnitScratch.h"
#include "transfer/CurlTransfer.h"
#include "transfer/TransferLimits.h"
#include "transfer/UnitAbilities.h"
#include "transfer/UnitUpload.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string noise(size_t size, uint64_t seed) {
    std::string bytes(size, '\0');
    uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<char>(state & 0xff);
    }
    return bytes;
}

void JudgedCut(benchmark::State& state) {
    size_t const size = static_cast<size_t>(state.range(0)) * 1024;
    bool const busy = state.range(1) != 0;
    std::vector<std::string> options = {"--plain"};
    if (busy) options.insert(options.end(), {"--dele-busy", "3"});
    std::string const bytes = noise(size, 104);
    for (auto _ : state) {
        state.PauseTiming();
        UnitScratch scratch("rz4judgedcutbench", "127.0.61.12", "Preset_1.preset", options);
        UnitAbilities::forgetAllForTests();
        TransferLimits limits;
        limits.maxBytes = 64 * 1024 * 1024;
        limits.deadlineSeconds = 60;
        limits.stallSeconds = 10;
        auto upload = CurlTransfer::unit(nullptr, scratch.unit().host(), scratch.unit().port(),
                                         "presets/Preset_5.preset", limits);
        upload->send(bytes.data(), bytes.size());
        Clock::time_point cutAt{};
        Clock::time_point last{};
        double longest = 0;
        int frames = 0;
        upload->onProgress([&](long long done, long long) {
            Clock::time_point const now = Clock::now();
            if (cutAt != Clock::time_point{}) {
                longest = std::max(longest, std::chrono::duration<double>(now - last).count());
                ++frames;
            } else if (static_cast<size_t>(done) >= size / 2) {
                cutAt = now;
            }
            last = now;
            // The user's cancel stands from the cut on.
            return cutAt == Clock::time_point{};
        });
        state.ResumeTiming();
        CurlTransfer::Outcome const outcome = UnitUpload(*upload).perform();
        state.PauseTiming();
        Clock::time_point const ended = Clock::now();
        if (cutAt == Clock::time_point{}) throw std::runtime_error("the upload was never cut");
        longest = std::max(longest, std::chrono::duration<double>(ended - last).count());
        state.counters["longest_frame_ms"] = longest * 1000;
        state.counters["judgement_s"] = std::chrono::duration<double>(ended - cutAt).count();
        state.counters["frames"] = frames;
        state.counters["cancelled"] = outcome == CurlTransfer::Outcome::Cancelled;
        state.counters["removed"] = !std::filesystem::exists(scratch.temp() / "unit/presets/Preset_5.preset");
        std::vector<std::string> const heard = scratch.unit().commands();
        state.counters["deletes_heard"] = static_cast<double>(std::count_if(
            heard.begin(), heard.end(), [](std::string const& line) { return line.rfind("DELE ", 0) == 0; }));
        upload.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(JudgedCut)
    ->ArgNames({"KiB", "busy_deletes"})
    ->Args({64, 0})
    ->Args({64, 1})
    ->Args({16 * 1024, 0})
    ->Args({16 * 1024, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
