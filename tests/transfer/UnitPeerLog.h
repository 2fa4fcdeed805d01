// What the unit's FTP peer holds and was sent, read the same way by every suite of transfers to it,
// and the bytes a test sends it.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "transfer/UnitUploadRecords.h"

namespace unitpeer {

/// A fresh scratch folder for one test under the system's temporary folder (its name starting with
/// `prefix`), whose "records" folder holds the process's upload records until dropScratch().
inline std::filesystem::path scratchWithRecords(std::string const& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + ".XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    std::filesystem::create_directories(std::filesystem::path(pattern) / "records");
    UnitUploadRecords::setFolder((std::filesystem::path(pattern) / "records").string());
    return pattern;
}

/// Ends what scratchWithRecords() began: the records folder let go and the scratch folder removed.
inline void dropScratch(std::filesystem::path const& scratch) {
    UnitUploadRecords::setFolder("");
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

/// The names in `folder`, hidden ones included, sorted: the folder's own order is no order.
inline std::vector<std::string> namesIn(std::filesystem::path const& folder) {
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

/// The commands of a peer's log whose verb is among `verbs`, a temporary upload's name (which
/// differs from run to run) written as "<temporary>".
inline std::vector<std::string> commandsOf(std::vector<std::string> const& log,
                                           std::set<std::string> const& verbs) {
    std::vector<std::string> out;
    for (std::string line : log) {
        if (!verbs.count(line.substr(0, 4))) continue;
        const size_t at = line.find(".rz4-upload-");
        if (at != std::string::npos) line.replace(at, 28, "<temporary>");
        out.push_back(line);
    }
    return out;
}

/// `size` bytes that differ from those of another seed: a file of one program, not another's.
inline std::string noise(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(seed >> 16);
    }
    return bytes;
}

}  // namespace unitpeer
