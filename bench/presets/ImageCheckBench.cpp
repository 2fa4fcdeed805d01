// Time to check a firmware image of 32 MiB: a whole tar.gz of noise (read through twice, inflated
// twice), the xz magic followed by "YZ" (every second byte could end a stream footer), and 32-byte
// empty xz streams one after the other (a stream walk, index and padding for every 32 bytes). The
// last two must cost no more per byte than the whole image.
#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "presets/FirmwareImageCheck.h"

namespace {

const size_t kImageSize = 32u << 20;

std::string wholeImage() {
    std::mt19937 random(1);
    std::string noise(kImageSize, '\0');
    for (char& b : noise) b = static_cast<char>(random());
    std::string out;
    archive* a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
    archive_write_set_bytes_in_last_block(a, 1);
    auto write = [](archive*, void* data, void const* bytes, size_t n) -> la_ssize_t {
        static_cast<std::string*>(data)->append(static_cast<char const*>(bytes), n);
        return static_cast<la_ssize_t>(n);
    };
    if (archive_write_open(a, &out, nullptr, write, nullptr) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, "rootfs.img");
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(noise.size()));
    archive_write_header(a, entry);
    archive_write_data(a, noise.data(), noise.size());
    archive_entry_free(entry);
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

std::string xzMagicThenYz() {
    std::string image(kImageSize, 'Y');
    for (size_t at = 1; at < image.size(); at += 2) image[at] = 'Z';
    return image.replace(0, 6,
                         std::string("\xfd"
                                     "7zXZ\0",
                                     6));
}

/// Empty xz streams (header, an index of no records, footer; CRC-32 checks), as `xz` writes an
/// empty file.
std::string emptyXzStreams() {
    const std::string stream(
        "\xfd"
        "7zXZ\0\0\x01\x69\x22\xde\x36\0\0\0\0\x1c\xdf\x44\x21\x90\x42\x99\x0d\x01\0\0\0\0\x01YZ",
        32);
    std::string image;
    image.reserve(kImageSize);
    while (image.size() < kImageSize) image += stream;
    return image;
}

/// Empty bzip2 streams (BZh9, no block), 4 MiB of them: libbz2 takes the memory of a whole block
/// for each stream, so these cost far more per byte than any other layout.
std::string emptyBzip2Streams() {
    const std::string stream("BZh9\x17\x72\x45\x38\x50\x90\0\0\0\0", 14);
    std::string image;
    while (image.size() < (4u << 20)) image += stream;
    return image;
}

/// The image written to a file of its own for the run.
class ImageFile {
public:
    explicit ImageFile(std::string const& bytes) {
        std::string pattern = (std::filesystem::temp_directory_path() / "rz4benchimage.XXXXXX").string();
        int fd = mkstemp(pattern.data());
        if (fd < 0) throw std::runtime_error("mkstemp");
        ::close(fd);
        _path = pattern;
        std::ofstream(_path, std::ios::binary) << bytes;
    }
    ~ImageFile() { std::remove(_path.c_str()); }
    ImageFile(ImageFile const&) = delete;
    ImageFile& operator=(ImageFile const&) = delete;
    std::string const& path() const { return _path; }

private:
    std::string _path;
};

void checkImage(benchmark::State& state, std::string const& bytes, bool taken) {
    ImageFile file(bytes);
    for (auto _ : state) {
        const std::string problem = FirmwareImageCheck::problemAt(file.path(), 256ull << 20);
        if (problem.empty() != taken) state.SkipWithError(("unexpected answer: " + problem).c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_CheckWholeTarGz(benchmark::State& state) {
    checkImage(state, wholeImage(), true);
}
void BM_CheckXzMagicThenYz(benchmark::State& state) {
    checkImage(state, xzMagicThenYz(), false);
}
void BM_CheckEmptyXzStreams(benchmark::State& state) {
    checkImage(state, emptyXzStreams(), false);
}
void BM_CheckEmptyBzip2Streams4MiB(benchmark::State& state) {
    checkImage(state, emptyBzip2Streams(), false);
}
BENCHMARK(BM_CheckWholeTarGz)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckXzMagicThenYz)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckEmptyXzStreams)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckEmptyBzip2Streams4MiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
