// The reading back of a 256 MiB firmware image from the unit, compared with the image sent as it
// arrives: time and memory.
// - BM_CompareAsItArrives: the comparison alone, fed as the transfer library feeds it (16 KiB
//   pieces, handed over at each progress call, here every 64 pieces);
// - BM_ReadBackFromLoopbackUnit: the whole path, RETR from pyftpdlib on loopback into the
//   comparison, as the upload reads back;
// - BM_ReadBackDiscarded: the same RETR with its bytes dropped, the transfer's own cost;
// - BM_PrefixDigestsEarlierWay: beside them, what an image's proof cost before every byte was
//   compared: CRC-32 digests of the power-of-two prefixes of its first 8 MiB, sent and read back
//   (the rest of the image never looked at).
// Counters: peak_rss_MiB (the process's peak resident size so far), buffer_KiB (the most the
// transfer's buffer held between two progress calls). The image is made at run time. The
// transfers' transcript goes to standard error: send it elsewhere (2>/dev/null).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/crc.hpp>

#include "presets/FirmwareReadBack.h"
#include "tests/peers/FtpPeer.h"
#include "transfer/CurlHandle.h"
#include "transfer/CurlTransfer.h"
#include "transfer/UnitUpload.h"
#include "transfer/TransferLimits.h"

namespace {

namespace fs = std::filesystem;

const long long kImageSize = 256ll << 20;
const size_t kPiece = 16 * 1024;       // the transfer library's write size
const size_t kPiecesPerProgress = 64;  // pieces between two progress calls, at most

/// The image is this 1 MiB of noise over and over: the unit's side hands out the same bytes
/// without making them anew, and a comparison costs the same as over 256 MiB of noise.
std::string const& noiseBlock() {
    static const std::string block = [] {
        std::mt19937 random(7);
        std::string out(1 << 20, '\0');
        for (char& c : out) c = static_cast<char>(random() >> 24);
        return out;
    }();
    return block;
}

double peakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

/// A private folder with the image sent as "image" and, under "unit", the unit's copy of it.
class Fixture {
public:
    Fixture() {
        std::string pattern = (fs::temp_directory_path() / "rz4readbackbench.XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        _temp = pattern;
        for (char const* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            setenv(name, (_temp / name).c_str(), 1);
        fs::create_directories(_temp / "unit");
        std::string const& block = noiseBlock();
        std::FILE* image = std::fopen((_temp / "image").c_str(), "wb");
        if (!image) throw std::runtime_error("cannot write the image");
        for (long long at = 0; at < kImageSize; at += static_cast<long long>(block.size()))
            std::fwrite(block.data(), 1, block.size(), image);
        std::fclose(image);
        fs::create_hard_link(_temp / "image", _temp / "unit/updRZ4Tar");
        _fd = ::open((_temp / "image").c_str(), O_RDONLY | O_CLOEXEC);
    }
    ~Fixture() {
        ::close(_fd);
        std::error_code error;
        fs::remove_all(_temp, error);
    }
    int imageFd() const { return _fd; }
    fs::path const& folder() const { return _temp; }

private:
    fs::path _temp;
    int _fd = -1;
};

Fixture& fixture() {
    static Fixture made;
    return made;
}

void BM_CompareAsItArrives(benchmark::State& state) {
    Fixture& f = fixture();
    std::string arrived;
    std::string const& block = noiseBlock();
    size_t mostHeld = 0;
    for (auto _ : state) {
        FirmwareReadBack copy(f.imageFd(), kImageSize, (f.folder() / "copy").string());
        size_t pieces = 0;
        for (long long at = 0; at < kImageSize; at += static_cast<long long>(kPiece)) {
            arrived.append(block, static_cast<size_t>(at) % block.size(), kPiece);
            if (++pieces % kPiecesPerProgress == 0) {
                mostHeld = std::max(mostHeld, arrived.size());
                copy.takeAll(arrived);
            }
        }
        copy.takeAll(arrived);
        if (!copy.matchesWhole()) state.SkipWithError("the image did not match itself");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageSize);
    state.counters["peak_rss_MiB"] = peakRssMiB();
    state.counters["buffer_KiB"] = static_cast<double>(mostHeld) / 1024.0;
}

void readBack(benchmark::State& state, bool compare) {
    Fixture& f = fixture();
    CurlTransfer::initLibrary();
    rz4test::FtpPeer unit("127.0.61.9", (f.folder() / "unit").string(), {});
    size_t mostHeld = 0;
    for (auto _ : state) {
        CurlHandle const session = CurlHandle::make();
        TransferLimits limits = TransferLimits::firmwareImage();
        auto transfer = CurlTransfer::unit(session.get(), unit.host(), static_cast<long>(unit.port()),
                                           "updRZ4Tar", limits);
        transfer->readToTheEnd();
        FirmwareReadBack copy(f.imageFd(), kImageSize, (f.folder() / "copy").string());
        std::string arrived;
        if (compare) {
            transfer->receiveInto(arrived);
            transfer->onProgress([&](long long, long long) {
                mostHeld = std::max(mostHeld, arrived.size());
                copy.takeAll(arrived);
                return true;
            });
        } else {
            transfer->discardReceived();
        }
        if (UnitUpload(*transfer).perform() != CurlTransfer::Outcome::Done)
            state.SkipWithError(("the reading back failed: " + transfer->failureText()).c_str());
        copy.takeAll(arrived);
        if (compare && !copy.matchesWhole()) state.SkipWithError("the unit's copy did not match");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageSize);
    state.counters["peak_rss_MiB"] = peakRssMiB();
    state.counters["buffer_KiB"] = static_cast<double>(mostHeld) / 1024.0;
}

void BM_ReadBackFromLoopbackUnit(benchmark::State& state) {
    readBack(state, true);
}
void BM_ReadBackDiscarded(benchmark::State& state) {
    readBack(state, false);
}

/// The earlier proof: the digests of the power-of-two prefixes of at most the first 8 MiB.
std::vector<uint32_t> prefixDigests(char const* head, size_t size) {
    std::vector<uint32_t> digests;
    size = std::min<size_t>(size, 8u << 20);
    boost::crc_32_type crc;
    size_t done = 0;
    for (size_t length = 1; length <= size; length *= 2) {
        crc.process_bytes(head + done, length - done);
        done = length;
        digests.push_back(crc.checksum());
    }
    return digests;
}

void BM_PrefixDigestsEarlierWay(benchmark::State& state) {
    Fixture& f = fixture();
    std::string const& block = noiseBlock();
    const size_t head = 8u << 20;
    std::string sent(head, '\0');
    std::string arrived;
    for (auto _ : state) {
        // The digests of the sent image's head, read from its file, against those of the unit's
        // head as it arrives in the transfer library's pieces.
        if (::pread(f.imageFd(), sent.data(), head, 0) != static_cast<ssize_t>(head))
            state.SkipWithError("the image could not be read");
        const std::vector<uint32_t> ours = prefixDigests(sent.data(), head);
        arrived.clear();
        for (size_t at = 0; at < head; at += kPiece) arrived.append(block, at % block.size(), kPiece);
        if (prefixDigests(arrived.data(), arrived.size()) != ours) state.SkipWithError("the digests differ");
    }
    state.counters["peak_rss_MiB"] = peakRssMiB();
}

BENCHMARK(BM_CompareAsItArrives)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadBackDiscarded)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadBackFromLoopbackUnit)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrefixDigestsEarlierWay)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
