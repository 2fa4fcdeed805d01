#include "framework/io/TemporaryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include "framework/io/FileLock.h"

namespace fw {

char const* const kTemporaryFilePrefix = ".rz4-";

namespace {

/// splitmix64's finaliser: consecutive counter values come out unrelated.
unsigned long long mixTemporaryNameBits(unsigned long long value) {
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

std::atomic<SweepRaceHook> sweepRaceHook{nullptr};

void atSweepRace(std::string const& name) {
    if (SweepRaceHook hook = sweepRaceHook.load()) hook(name);
}

/// Folders below the swept one are followed this deep at most: our files lie one or two down.
const int kSweepDepth = 8;

/// Sweeps the folder open at `folder` (borrowed) by its entries' names relative to it, so it is the
/// folder opened, never whatever its path names by then (a folder renamed away and another, or a
/// link, put in its place), that the sweep reads and removes from.
size_t sweepTemporaryFilesIn(int folder, int depth) {
    // A descriptor of its own on the same folder: the listing moves its offset, and closedir closes it.
    int const listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return 0;
    DIR* directory = ::fdopendir(listed);
    if (!directory) {
        ::close(listed);
        return 0;
    }
    size_t removed = 0;
    uid_t const user = ::getuid();
    while (dirent* entry = ::readdir(directory)) {
        std::string const name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        // A link is judged as a link, never by what it points at.
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            if (depth >= kSweepDepth) continue;
            atSweepRace(name);
            // O_NOFOLLOW: a folder swapped for a link since the look above is not entered.
            int const below = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (below < 0) continue;
            removed += sweepTemporaryFilesIn(below, depth + 1);
            ::close(below);
        } else if (S_ISREG(info.st_mode) && info.st_uid == user && isTemporaryFileName(name) &&
                   ::unlinkat(folder, name.c_str(), 0) == 0) {
            ++removed;
        }
    }
    ::closedir(directory);
    return removed;
}

}  // namespace

std::string temporarySuffix() {
    static const unsigned long long seed =
        (static_cast<unsigned long long>(std::random_device{}()) << 32) ^
        static_cast<unsigned long long>(std::random_device{}()) ^
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<unsigned long long>(::getpid()) << 40);
    static std::atomic<unsigned long long> counter{0};
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", mixTemporaryNameBits(seed + counter.fetch_add(1)));
    return text;
}

std::string temporaryFileName() {
    return kTemporaryFilePrefix + temporarySuffix();
}

bool isTemporaryFileName(std::string const& name) {
    std::string const prefix = kTemporaryFilePrefix;
    if (name.size() != prefix.size() + 16 || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        char const c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

size_t sweepTemporaryFiles(std::string const& folder) {
    if (folder.empty()) return 0;
    int const descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return 0;
    size_t const removed = sweepTemporaryFilesIn(descriptor, 0);
    ::close(descriptor);
    return removed;
}

void setSweepRaceHookForTests(SweepRaceHook hook) {
    sweepRaceHook = hook;
}

size_t sweepTemporaryFilesAt(int folder) {
    return sweepTemporaryFilesIn(folder, 0);
}

// --- Live copies ---

FolderClaim::FolderClaim(std::string const& folder) {
    int const descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    // Exclusive only when no other copy holds the folder; the sweep runs under that lock, so a copy
    // starting meanwhile waits below for its shared one and writes nothing here before the sweep ends.
    if (flockUninterrupted(descriptor, LOCK_EX | LOCK_NB) == 0) {
        // The folder locked is the one swept, whatever its path names meanwhile.
        atSweepRace(folder);
        _removed = sweepTemporaryFilesAt(descriptor);
        _swept = true;
    }
    if (flockUninterrupted(descriptor, LOCK_SH) != 0) {
        ::close(descriptor);
        return;
    }
    _descriptor = descriptor;
}

FolderClaim::~FolderClaim() {
    if (_descriptor >= 0) ::close(_descriptor);
}

size_t claimFolderForThisRun(std::string const& folder) {
    static std::mutex guard;
    // Never destroyed: the claims end with the process, after every transfer of it has.
    static auto* claims = new std::vector<std::unique_ptr<FolderClaim>>();
    std::lock_guard<std::mutex> held(guard);
    claims->push_back(std::make_unique<FolderClaim>(folder));
    return claims->back()->removed();
}

}  // namespace fw
