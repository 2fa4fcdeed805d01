// What records of uploads from memory cost, against pyftpdlib on loopback as the unit.
//
// StartWithRecords: a start with N records of cut uploads under the target's own name, each
// keeping the largest proof (16 MiB sent) and the unit's time while its upload ran, the unit
// holding the first MiB of each, written then. Measured on the
// calling thread, which is the window's: the time to the first transfer (a name list, with the
// sweep before it), the peak memory of the process during it (VmHWM, reset before), the longest
// stretch between two calls of the transfer's progress function (which draws the window's frames
// while a transfer runs), and the time of reading the records at the start (leftovers()), which
// runs without drawing. Counters "left", "heard" and "cuts_removed": records left after the start,
// commands the unit heard, and cut uploads removed from the unit.
//
// WriteOneRecord: one record of a 16 MiB upload from memory: the time the calling thread spends in
// proofOfBytes() (before the upload's connection) and in begin() (inside the transfer library's
// callback, as the unit takes the STOR), and the time until it is on disk under its name.
//
// The transfers' transcript goes to standard error: send it elsewhere (2>/dev/null).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/transfer/UnitScratch.h"
#include "tests/peers/FtpPeer.h"
#include "transfer/CurlTransfer.h"
#include "transfer/TransferLimits.h"
#include "transfer/UnitAbilities.h"
#include "transfer/UnitUpload.h"
#include "transfer/UnitUploadRecords.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t kProofBytes = UnitUploadRecords::kKeptBytes;
constexpr size_t kCutBytes = 1u << 20;

/// Waits for the records store's writes where it has a worker; a store that writes on the calling
/// thread has nothing to wait for.
template <class Store>
auto settleWrites(int) -> decltype(Store::flush(), void()) {
    Store::flush();
}
template <class Store>
void settleWrites(long) {}

std::string noise(size_t size, uint64_t seed) {
    std::string bytes(size, '\0');
    uint64_t state = seed * 0x9e3779b97f4a7c15ull + 1;
    for (size_t at = 0; at < size; at += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(&bytes[at], &state, std::min<size_t>(8, size - at));
    }
    return bytes;
}

/// The process's peak resident memory (VmHWM) in MiB, and its reset to the present.
double peakMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

class Scratch : public UnitScratch {
public:
    Scratch() : UnitScratch("rz4recordsbench", "127.0.61.4", "Preset_100.preset") {}
    ~Scratch() { settleWrites<UnitUploadRecords>(0); }

    /// The cut uploads still on the unit.
    int cutsOnUnit() const {
        int count = 0;
        for (auto const& entry : fs::directory_iterator(_temp / "unit/presets"))
            count += entry.path().filename() != "Preset_100.preset";
        return count;
    }

    /// `count` records of 16 MiB uploads cut after their first MiB, as a killed run leaves them.
    void plant(int count) {
        for (int i = 1; i <= count; ++i) {
            std::string const name = "Preset_" + std::to_string(i) + ".preset";
            std::string const sent = noise(kProofBytes, static_cast<uint64_t>(i));
            std::ofstream(_temp / "unit/presets" / name, std::ios::binary) << sent.substr(0, kCutBytes);
            auto record = UnitUploadRecords::begin(
                _unit->host(), _unit->port(), "presets/", name, static_cast<long long>(sent.size()),
                UnitUploadRecords::proofOfBytes(reinterpret_cast<unsigned char const*>(sent.data()),
                                                sent.size()));
            if (!record) throw std::runtime_error("no record was made");
            // The unit's time while the upload ran, as its watch gives it (the stand-in's clock is
            // this machine's): the cuts are the unit's writes of that upload.
            record->timeKeeper()(static_cast<long long>(std::time(nullptr)));
        }
        settleWrites<UnitUploadRecords>(0);
    }
};

void StartWithRecords(benchmark::State& state) {
    int const count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Scratch scratch;
        scratch.plant(count);
        UnitAbilities::forgetAllForTests();
        // The records as a start reads them, once on their own.
        auto const loadBegan = Clock::now();
        size_t const loaded = UnitUploadRecords::leftovers(scratch.unit().host(), scratch.unit().port()).size();
        double const loadSeconds = std::chrono::duration<double>(Clock::now() - loadBegan).count();
        settleWrites<UnitUploadRecords>(0);
        size_t const heardBefore = scratch.unit().commands().size();
        resetPeak();
        double const rssBefore = peakMiB();

        auto const began = Clock::now();
        Clock::time_point last = began;
        double longest = 0;
        std::string listing;
        auto list = CurlTransfer::unit(nullptr, scratch.unit().host(), scratch.unit().port(), "presets/",
                                       TransferLimits::listing());
        list->listNamesOnly();
        list->receiveListingInto(listing);
        list->onProgress([&](long long, long long) {
            Clock::time_point const now = Clock::now();
            longest = std::max(longest, std::chrono::duration<double>(now - last).count());
            last = now;
            return true;
        });
        // The first transfer to the unit runs the start's sweep, in the upload's way above the engine.
        CurlTransfer::Outcome const outcome = UnitUpload(*list).perform();
        Clock::time_point const ended = Clock::now();
        longest = std::max(longest, std::chrono::duration<double>(ended - last).count());
        if (outcome != CurlTransfer::Outcome::Done) throw std::runtime_error(list->failureText());

        state.counters["first_transfer_s"] = std::chrono::duration<double>(ended - began).count();
        state.counters["peak_MiB"] = peakMiB();
        state.counters["rss_before_MiB"] = rssBefore;
        state.counters["longest_frame_ms"] = longest * 1000;
        state.counters["records_read_ms"] = loadSeconds * 1000;
        state.counters["records_read"] = static_cast<double>(loaded);
        settleWrites<UnitUploadRecords>(0);
        state.counters["left"] = static_cast<double>(scratch.recordsLeft());
        state.counters["heard"] = static_cast<double>(scratch.unit().commands().size() - heardBefore);
        state.counters["cuts_removed"] = static_cast<double>(count - scratch.cutsOnUnit());
        state.ResumeTiming();
    }
}

BENCHMARK(StartWithRecords)
    ->ArgName("records")
    ->Arg(0)
    ->Arg(3)
    ->Arg(4)
    ->Arg(30)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

void WriteOneRecord(benchmark::State& state) {
    Scratch scratch;
    std::string const sent = noise(kProofBytes, 99);
    double proofSeconds = 0;
    double beginSeconds = 0;
    double onDiskSeconds = 0;
    int runs = 0;
    for (auto _ : state) {
        auto const began = Clock::now();
        UnitUploadRecords::Proof proof =
            UnitUploadRecords::proofOfBytes(reinterpret_cast<unsigned char const*>(sent.data()), sent.size());
        auto const proven = Clock::now();
        auto record = UnitUploadRecords::begin(scratch.unit().host(), scratch.unit().port(), "presets/",
                                               "Preset_7.preset", static_cast<long long>(sent.size()),
                                               std::move(proof));
        auto const called = Clock::now();
        settleWrites<UnitUploadRecords>(0);
        auto const onDisk = Clock::now();
        if (!record) throw std::runtime_error("no record was made");
        proofSeconds += std::chrono::duration<double>(proven - began).count();
        beginSeconds += std::chrono::duration<double>(called - proven).count();
        onDiskSeconds += std::chrono::duration<double>(onDisk - began).count();
        ++runs;
        state.PauseTiming();
        record->gone();
        record.reset();
        settleWrites<UnitUploadRecords>(0);
        state.ResumeTiming();
    }
    state.counters["proof_ms"] = proofSeconds * 1000 / runs;
    state.counters["begin_ms"] = beginSeconds * 1000 / runs;
    state.counters["on_disk_ms"] = onDiskSeconds * 1000 / runs;
}

BENCHMARK(WriteOneRecord)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
