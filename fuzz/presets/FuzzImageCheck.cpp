// Feeds arbitrary bytes to the firmware image check as a file. Whatever the file holds, the check
// must end with an answer (no crash, no sanitizer report, no hang), leave the file's offset at its
// start, and give the same answer twice; a stop hook that says stop at once ends it with the
// stopped text, and one that says stop later never lets a refused file through.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "presets/FirmwareImageCheck.h"

namespace fs = std::filesystem;

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

/// One file of our own, removed at exit, rewritten for each input.
std::string const& imagePath() {
    static const std::string path = [] {
        std::string pattern = (fs::temp_directory_path() / "rz4fuzzimage.XXXXXX").string();
        require(mkdtemp(pattern.data()) != nullptr);
        return pattern + "/image";
    }();
    static const bool cleanupRegistered = std::atexit([] {
                                              std::error_code ignored;
                                              fs::remove_all(fs::path(imagePath()).parent_path(), ignored);
                                          }) == 0;
    (void)cleanupRegistered;
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1000000) return 0;
    int fd = ::open(imagePath().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    require(fd >= 0);
    for (size_t done = 0; done < size;) {
        ssize_t n = ::write(fd, data + done, size - done);
        require(n > 0);
        done += static_cast<size_t>(n);
    }
    require(::lseek(fd, 0, SEEK_SET) == 0);
    // Small, so that what a tiny input may unpack to is what the check bounds, not the file's size.
    const unsigned long long maxBytes = 4u << 20;
    const std::string problem = FirmwareImageCheck::problem(fd, maxBytes);
    require(::lseek(fd, 0, SEEK_CUR) == 0);
    require(FirmwareImageCheck::problem(fd, maxBytes) == problem);
    if (size > 0) {
        require(FirmwareImageCheck::problem(fd, maxBytes, [] { return true; }) ==
                FirmwareImageCheck::kStoppedText);
    }
    int asked = 0;
    const std::string stoppedLater =
        FirmwareImageCheck::problem(fd, maxBytes, [&asked] { return ++asked > 3; });
    require(stoppedLater == problem || stoppedLater == FirmwareImageCheck::kStoppedText);
    ::close(fd);
    return 0;
}
