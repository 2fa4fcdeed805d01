// The tunings page's listing of a unit that lists N files, driven as the page drives it (one call
// of the manager per page update, 0.1 s apart), against pyftpdlib on loopback as the unit:
// - files that cannot be had (listed, then refused with 550, as a name whose file is gone);
// - data files, each fetched and checked.
// The time per file should be a few milliseconds, not a page update's interval. The transfers'
// transcript goes to standard error: send it elsewhere (2>/dev/null) to read the figures.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "controls/binding/ControlServices.h"
#include "datafiles/FTPFileManager.h"
#include "formats/datafiles/WizardInfo.h"
#include "framework/model/resources/CCFileUtils.h"
#include "tests/peers/FtpPeer.h"
#include "transfer/TransferLimits.h"

namespace {

namespace fs = std::filesystem;

/// The page's update interval.
constexpr auto kPageUpdate = std::chrono::milliseconds(100);

class BenchFileUtils : public fw::CCFileUtils {
public:
    explicit BenchFileUtils(std::string writable) : _writable(std::move(writable)) {}
    std::string getWritablePath() override {
        fs::create_directories(_writable);
        return _writable + "/";
    }

private:
    std::string _writable;
};

enum class UnitFiles { Gone, DataFiles };

/// A private folder with the resources, the local folder and the unit's folders, and pyftpdlib
/// serving the unit's folders on loopback as the connected unit.
class SyncFixture {
public:
    SyncFixture(int files, UnitFiles kind) {
        std::string pattern = (fs::temp_directory_path() / "rz4syncbench.XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        _temp = pattern;
        setenv("XDG_CONFIG_HOME", (_temp / "config").c_str(), 1);
        fs::create_directories(_temp / "res/data/PanelXML/tablet");
        std::ofstream(_temp / "res/data/PanelXML/tablet/404.xml") << "<Panel/>\n";
        const fs::path tunings = _temp / "unit/SpeakerTunings";
        fs::create_directories(tunings);
        fs::create_directories(_temp / "unit/AmplifierData");
        const fs::path plain = _temp / "plain.xml";
        std::ofstream(plain) << "<?xml version=\"1.0\"?>\n<SpeakerTuning Version=\"1\" Brand=\"Bench\" "
                                "Series=\"Sync\" Model=\"M\"/>\n";
        for (int i = 0; i < files; ++i) {
            const std::string name = "Bench_Sync_M" + std::to_string(i) + "_2026_10_05_09_30.zmt";
            if (kind == UnitFiles::Gone) {
                // Listed by NLST, refused by SIZE and RETR: a file the unit names but cannot serve.
                fs::create_symlink(_temp / "nowhere" / name, tunings / name);
            } else if (!WizardInfo().checksumFile(plain.string(), (tunings / name).string(), name, true)) {
                throw std::runtime_error("cannot write " + name);
            }
        }
        auto* utilities = new BenchFileUtils((_temp / "local").string());
        fw::CCFileUtils::setSharedFileUtils(utilities);
        utilities->setResourceRootPath((_temp / "res").string());
        utilities->setSearchPaths({"data"});
        TransferLimits::setOverride(TransferLimits());
        _unit = std::make_unique<rz4test::FtpPeer>("127.0.61.1", (_temp / "unit").string(),
                                                   std::vector<std::string>{});
        ControlServices::_deviceDefinition.address = "127.0.61.1";
        ControlServices::unitFtpPort = _unit->port();
        FTPFileManager::getInstance()->init();
    }
    ~SyncFixture() {
        _unit.reset();
        fw::CCFileUtils::setSharedFileUtils(nullptr);
        std::error_code ec;
        fs::remove_all(_temp, ec);
    }
    /// Empties the local folder, so the next sync fetches (or tries) every file again.
    void forgetFetched() {
        std::error_code ec;
        fs::remove_all(_temp / "local", ec);
    }

private:
    fs::path _temp;
    std::unique_ptr<rz4test::FtpPeer> _unit;
};

/// Lists every place as the page does and returns the number of page updates it took.
int syncAtThePagesPace(FTPFileManager& manager) {
    bool failed = false;
    manager.getListings(nullptr, nullptr, [&failed] { failed = true; });
    int updates = 0;
    while (manager.busy) {
        const auto next = std::chrono::steady_clock::now() + kPageUpdate;
        manager.processSteps();
        ++updates;
        if (manager.busy) std::this_thread::sleep_until(next);
    }
    if (failed) throw std::runtime_error("the sync failed: " + manager.failureText);
    return updates;
}

void runSync(benchmark::State& state, UnitFiles kind) {
    const int files = static_cast<int>(state.range(0));
    SyncFixture fixture(files, kind);
    FTPFileManager& manager = *FTPFileManager::getInstance();
    int updates = 0;
    size_t notFetched = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.forgetFetched();
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        updates = syncAtThePagesPace(manager);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        notFetched = manager.failedDownloads.size();
    }
    state.counters["ms/file"] = seconds * 1000.0 / files;
    state.counters["updates"] = updates;
    state.counters["not fetched"] = static_cast<double>(notFetched);
}

void BM_SyncOfListedFilesThatCannotBeHad(benchmark::State& state) {
    runSync(state, UnitFiles::Gone);
}
BENCHMARK(BM_SyncOfListedFilesThatCannotBeHad)
    ->Arg(1000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

void BM_SyncOfListedDataFiles(benchmark::State& state) {
    runSync(state, UnitFiles::DataFiles);
}
BENCHMARK(BM_SyncOfListedDataFiles)->Arg(1000)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
