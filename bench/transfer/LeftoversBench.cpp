// The next start's removal of 1,000 records of cut uploads, against pyftpdlib on loopback as the
// unit: the first transfer to the unit (a name list of its presets folder) with the sweep before
// it, as a start makes it. Three kinds of leftovers:
// - parts still on the unit, each under a temporary name of ours (all are removed);
// - records whose file is gone already (each proved gone by a listing that speaks for it);
// - records of a folder the unit lacks (nothing can be asked; they wait for a later start).
// Counters: how many records one start settled ("settled") and how many wait ("waiting"). The
// transfers' transcript goes to standard error: send it elsewhere (2>/dev/null) to read the figures.
//
// Then 10,000 records that no listing can decide (temporaries a full disk never kept, on a unit
// whose listings hide dot-names): three starts, each the time to its first transfer, the commands
// the unit heard and the records left after it. Last, the comparison of a 100 kB preset read back
// with what was sent, every byte, beside a digest of its longest power-of-two prefix.
//
// Then a start after each kind of loss a unit may leave behind (one record, and what the unit holds
// under its name): the commands the unit heard at the start (the first transfer's own three, a
// log-in, its name list and its end, among them: "nothing on record" shows them alone), and what
// is left after it: records, and whether the unit still holds the file. Two starts each, the
// second for a record the first left undecided, each timed to the end of its first transfer.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <boost/crc.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/transfer/UnitScratch.h"
#include "tests/peers/FtpPeer.h"
#include "transfer/CurlTransfer.h"
#include "transfer/TransferLimits.h"
#include "transfer/UnitAbilities.h"
#include "transfer/UnitFileJudgement.h"
#include "transfer/UnitUpload.h"
#include "transfer/UnitUploadRecords.h"

namespace {

namespace fs = std::filesystem;

enum class Leftovers { OnTheUnit, GoneAlready, FolderMissing };

class LeftoversFixture : public UnitScratch {
public:
    LeftoversFixture() : UnitScratch("rz4leftoversbench", "127.0.61.2", "Preset_1.preset") {}

    /// Plants `count` records of `kind` and clears the unit's memory of the sweep.
    void plant(int count, Leftovers kind) {
        std::error_code ec;
        for (auto const& entry : fs::directory_iterator(_temp / "records")) fs::remove(entry.path(), ec);
        for (auto const& entry : fs::directory_iterator(_temp / "unit/presets"))
            if (entry.path().filename().string().rfind(".rz4-upload-", 0) == 0) fs::remove(entry.path(), ec);
        for (int i = 0; i < count; ++i) {
            std::string const name = UnitUploadRecords::newTemporaryName();
            std::string const folder = kind == Leftovers::FolderMissing ? "missing/" : "presets/";
            if (kind == Leftovers::OnTheUnit) std::ofstream(_temp / "unit/presets" / name) << "a part";
            UnitUploadRecords::begin(_unit->host(), _unit->port(), folder, name, -1).reset();
        }
        UnitAbilities::forgetAllForTests();
    }

    /// The first transfer of a start: the presets folder's name list, the sweep before it.
    void firstTransfer() {
        std::string listing;
        auto list =
            CurlTransfer::unit(nullptr, _unit->host(), _unit->port(), "presets/", TransferLimits::listing());
        list->listNamesOnly();
        list->receiveListingInto(listing);
        if (UnitUpload(*list).perform() != CurlTransfer::Outcome::Done) throw std::runtime_error(list->failureText());
    }
};

void NextStartRemoval(benchmark::State& state) {
    auto const kind = static_cast<Leftovers>(state.range(1));
    int const count = static_cast<int>(state.range(0));
    LeftoversFixture fixture;
    size_t settled = 0;
    size_t waiting = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.plant(count, kind);
        state.ResumeTiming();
        fixture.firstTransfer();
        state.PauseTiming();
        waiting = fixture.recordsLeft();
        settled = static_cast<size_t>(count) - waiting;
        state.ResumeTiming();
    }
    state.counters["settled"] = static_cast<double>(settled);
    state.counters["waiting"] = static_cast<double>(waiting);
}

BENCHMARK(NextStartRemoval)
    ->ArgNames({"records", "kind"})
    ->Args({1000, static_cast<int>(Leftovers::OnTheUnit)})
    ->Args({1000, static_cast<int>(Leftovers::GoneAlready)})
    ->Args({1000, static_cast<int>(Leftovers::FolderMissing)})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

/// A scratch folder with a unit served from it.
class Scratch : public UnitScratch {
public:
    explicit Scratch(std::vector<std::string> options)
        : UnitScratch("rz4judgebench", "127.0.61.3", "Preset_1.preset", std::move(options)) {}
};

void UndecidedRecordsThreeStarts(benchmark::State& state) {
    int const count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Scratch scratch({"--hide-dot-names"});
        for (int i = 0; i < count; ++i)
            UnitUploadRecords::begin(scratch.unit().host(), scratch.unit().port(), "presets/",
                                     UnitUploadRecords::newTemporaryName(), -1)
                .reset();
        for (int start = 1; start <= 3; ++start) {
            UnitAbilities::forgetAllForTests();
            size_t const heardBefore = scratch.unit().commands().size();
            auto const began = std::chrono::steady_clock::now();
            std::string listing;
            auto list = CurlTransfer::unit(nullptr, scratch.unit().host(), scratch.unit().port(), "presets/",
                                           TransferLimits::listing());
            list->listNamesOnly();
            list->receiveListingInto(listing);
            UnitUpload(*list).perform();
            double const seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            std::string const n = std::to_string(start);
            state.counters["start" + n + "_s"] = seconds;
            state.counters["start" + n + "_commands"] =
                static_cast<double>(scratch.unit().commands().size() - heardBefore);
            state.counters["start" + n + "_left"] = static_cast<double>(scratch.recordsLeft());
        }
        state.ResumeTiming();
    }
}

BENCHMARK(UndecidedRecordsThreeStarts)->Arg(10000)->Unit(benchmark::kSecond)->Iterations(1);

/// The unit holding a 100 kB preset as sent, and the bytes sent.
struct PresetOnUnit {
    Scratch scratch{{}};
    std::string sent = std::string(100000, '\0');
    PresetOnUnit() {
        for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>((i * 7919u) >> 3);
        std::ofstream(scratch.temp() / "unit/presets/Preset_5.preset", std::ios::binary) << sent;
    }
};

void ReadBackComparedWhole(benchmark::State& state) {
    PresetOnUnit preset;
    UnitFileJudgement::Sent what;
    what.bytes = reinterpret_cast<unsigned char const*>(preset.sent.data());
    what.size = preset.sent.size();
    for (auto _ : state) {
        UnitFileJudgement judge(nullptr, preset.scratch.unit().host(), preset.scratch.unit().port());
        auto const compared = judge.compare("presets/", "Preset_5.preset", what,
                                            UnitFileJudgement::Clock::now() + std::chrono::seconds(5));
        if (compared.bytes != UnitFileJudgement::Bytes::Same) throw std::runtime_error("not the same");
    }
}

void ReadBackPrefixDigest(benchmark::State& state) {
    PresetOnUnit preset;
    for (auto _ : state) {
        std::string bytes;
        auto run = CurlTransfer::unit(nullptr, preset.scratch.unit().host(), preset.scratch.unit().port(),
                                      "presets/Preset_5.preset", TransferLimits::listing());
        run->readToTheEnd();
        run->receiveInto(bytes);
        run->perform();
        size_t length = 1;
        while (length * 2 <= bytes.size()) length *= 2;
        boost::crc_32_type crc;
        crc.process_bytes(bytes.data(), length);
        benchmark::DoNotOptimize(crc.checksum());
    }
}

BENCHMARK(ReadBackComparedWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadBackPrefixDigest)->Unit(benchmark::kMillisecond);

/// What one kind of loss leaves: the server's habits, the record and what the unit holds.
struct Loss {
    char const* name;
    std::vector<std::string> options;
    enum Record { None, OwnName, Temporary } record;
    std::string folder;  ///< the record's folder on the unit
    enum Holds { Whole, Start, Earlier, Empty, Nothing } holds;
};

std::vector<Loss> const& losses() {
    static std::vector<Loss> const all = {
        {"nothing on record", {}, Loss::None, "presets/", Loss::Nothing},
        {"our cut (the start of what was sent)", {}, Loss::OwnName, "presets/", Loss::Start},
        {"a lost 226 (every byte sent)", {}, Loss::OwnName, "presets/", Loss::Whole},
        {"a cut, the earlier file kept", {}, Loss::OwnName, "presets/", Loss::Earlier},
        {"an emptied file", {}, Loss::OwnName, "presets/", Loss::Empty},
        {"a temporary gone, in the root with folders first", {}, Loss::Temporary, "", Loss::Nothing},
        {"a temporary SIZE refuses, listed", {"--size-refused-prefix", ".rz4-upload-"}, Loss::Temporary,
         "presets/", Loss::Start},
        {"a folder the unit no longer has", {}, Loss::Temporary, "gone/", Loss::Nothing},
        {"a temporary whose DELE is busy (450)", {"--dele-reply", "450"}, Loss::Temporary, "presets/",
         Loss::Start},
    };
    return all;
}

void StartAfterLoss(benchmark::State& state) {
    Loss const& loss = losses()[static_cast<size_t>(state.range(0))];
    state.SetLabel(loss.name);
    std::string const sent = std::string(52, 's') + std::string(948, 't');
    for (auto _ : state) {
        state.PauseTiming();
        Scratch scratch(loss.options);
        fs::path const unit = scratch.temp() / "unit";
        fs::create_directories(unit / "AmplifierData");
        fs::create_directories(unit / "SpeakerTunings");
        std::ofstream(unit / "updRZ4Tar") << "an image";
        std::string const name = loss.record == Loss::OwnName ? "Preset_5.preset"
                                                              : UnitUploadRecords::newTemporaryName();
        fs::path const onUnit = unit / loss.folder / name;
        switch (loss.holds) {
            case Loss::Whole: std::ofstream(onUnit, std::ios::binary) << sent; break;
            case Loss::Start: std::ofstream(onUnit, std::ios::binary) << sent.substr(0, 400); break;
            case Loss::Earlier: std::ofstream(onUnit, std::ios::binary) << std::string(52, 'e'); break;
            case Loss::Empty: std::ofstream(onUnit, std::ios::binary).close(); break;
            case Loss::Nothing: break;
        }
        if (loss.record == Loss::OwnName) {
            UnitUploadRecords::begin(
                scratch.unit().host(), scratch.unit().port(), loss.folder, name,
                static_cast<long long>(sent.size()),
                UnitUploadRecords::proofOfBytes(reinterpret_cast<unsigned char const*>(sent.data()), sent.size()))
                .reset();
        } else if (loss.record == Loss::Temporary) {
            UnitUploadRecords::begin(scratch.unit().host(), scratch.unit().port(), loss.folder, name, -1).reset();
        }
        for (int start = 1; start <= 2; ++start) {
            UnitAbilities::forgetAllForTests();
            size_t const heardBefore = scratch.unit().commands().size();
            auto const began = std::chrono::steady_clock::now();
            std::string listing;
            auto list = CurlTransfer::unit(nullptr, scratch.unit().host(), scratch.unit().port(), "presets/",
                                           TransferLimits::listing());
            list->listNamesOnly();
            list->receiveListingInto(listing);
            UnitUpload(*list).perform();
            std::string const n = std::to_string(start);
            state.counters["start" + n + "_ms"] =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
            state.counters["start" + n + "_commands"] =
                static_cast<double>(scratch.unit().commands().size() - heardBefore);
            state.counters["start" + n + "_left"] = static_cast<double>(scratch.recordsLeft());
        }
        std::error_code ec;
        state.counters["file_kept"] = fs::exists(onUnit, ec) ? 1 : 0;
        state.ResumeTiming();
    }
}

BENCHMARK(StartAfterLoss)->DenseRange(0, 8)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
