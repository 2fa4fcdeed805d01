// What the hostile suites (a hostile store, a hostile firmware image) share: firmware images made at
// run time, the update list that offers one, and what they read of a run (the commands a peer was
// sent, the memory the application held, our temporary files left in its cache folder).
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "tests/app/AppRun.h"

namespace apptest {

/// Bytes that do not compress, the same for the same seed.
inline std::string noise(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    return bytes;
}

/// A tar archive of one member (libarchive's writer), gzipped unless `plain`.
inline std::string tarOf(std::string const& name, std::string const& content, bool plain = false) {
    std::string out;
    archive* a = archive_write_new();
    archive_write_set_format_ustar(a);
    if (!plain) archive_write_add_filter_gzip(a);
    auto write = [](archive*, void* data, void const* bytes, size_t n) -> la_ssize_t {
        static_cast<std::string*>(data)->append(static_cast<char const*>(bytes), n);
        return static_cast<la_ssize_t>(n);
    };
    if (archive_write_open(a, &out, nullptr, write, nullptr) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
    archive_write_header(a, entry);
    archive_write_data(a, content.data(), content.size());
    archive_entry_free(entry);
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

/// An update list offering version 9 at `imageUrl`.
inline std::string updateList(std::string const& imageUrl) {
    return "<?xml version=\"1.0\"?>\n<xml><config><Maker Name=\"kov\"><Product Name=\"RZ4 Firmware\">\n"
           "<Revision Version=\"9.0.0.0\" ImageUrl=\"" +
           imageUrl + "\"/>\n</Product></Maker></config></xml>\n";
}

/// Whether any of the lines (a peer's record of the commands it was sent) starts with `start`.
inline bool anyStartsWith(std::vector<std::string> const& lines, std::string const& start) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](std::string const& line) { return line.rfind(start, 0) == 0; });
}

/// The most memory the application has held so far (VmHWM, in KiB); 0 when it cannot be read.
inline long peakMemoryKiB(Application const& app) {
    long peak = 0;
    for (pid_t pid : app.members("rz4control")) {
        // The application may end between the listing and the read: then the read fails, which
        // the standard library reports by throwing.
        try {
            std::ifstream in("/proc/" + std::to_string(pid) + "/status");
            for (std::string line; std::getline(in, line);)
                if (line.rfind("VmHWM:", 0) == 0) peak = std::max(peak, std::atol(line.c_str() + 6));
        } catch (std::ios_base::failure const&) {
        }
    }
    return peak;
}

/// Our hidden temporary files (".rz4-" and 16 hex digits) in the run's cache folder.
inline std::vector<std::string> temporaryFilesIn(std::filesystem::path const& scratch) {
    std::vector<std::string> found;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator(scratch / "cache/rz4control", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".rz4-", 0) == 0) found.push_back(name);
    }
    return found;
}

}  // namespace apptest
