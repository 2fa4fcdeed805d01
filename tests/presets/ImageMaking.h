// Firmware images for the image check's and the update's suites, made at run time with libarchive's
// writer: bytes that do not compress, tar archives in each compression the unit reads, and the
// layouts that cost the check most.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/presets/PresetTestSupport.h"

namespace rz4test {

/// Bytes that do not compress, the same for the same seed.
inline Bytes noise(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<unsigned char>(random());
    return bytes;
}

/// A tar archive (libarchive's writer) of the members (name, content; a name ending in "/" is a
/// folder), in `compression`: "none", "gzip", "bzip2", "xz", or "xz+gzip" (gzip inside xz). With
/// `raw`, the one member's content alone.
inline Bytes tarOf(std::vector<std::pair<std::string, Bytes>> const& members,
                   std::string const& compression = "gzip", bool raw = false) {
    Bytes out;
    archive* a = archive_write_new();
    if (raw) {
        archive_write_set_format_raw(a);
    } else {
        archive_write_set_format_pax_restricted(a);
    }
    if (compression == "gzip") archive_write_add_filter_gzip(a);
    if (compression == "bzip2") archive_write_add_filter_bzip2(a);
    if (compression == "xz") archive_write_add_filter_xz(a);
    if (compression == "xz+gzip") {
        archive_write_add_filter_xz(a);
        archive_write_add_filter_gzip(a);
    }
    // A compressed stream ends where its compressor ends it, as gzip and xz write it.
    if (compression != "none") archive_write_set_bytes_in_last_block(a, 1);
    auto write = [](archive*, void* data, void const* bytes, size_t n) -> la_ssize_t {
        auto* target = static_cast<Bytes*>(data);
        target->insert(target->end(), static_cast<unsigned char const*>(bytes),
                       static_cast<unsigned char const*>(bytes) + n);
        return static_cast<la_ssize_t>(n);
    };
    if (archive_write_open(a, &out, nullptr, write, nullptr) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    for (auto const& member : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, member.first.c_str());
        bool folder = !member.first.empty() && member.first.back() == '/';
        archive_entry_set_filetype(entry, folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry, folder ? 0755 : 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(member.second.size()));
        archive_write_header(a, entry);
        archive_write_data(a, member.second.data(), member.second.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

/// The xz magic, then "YZ" over and over: every second byte ends what could be a stream footer,
/// the layout that costs a scan for data after the stream most.
inline Bytes xzMagicThenYz(size_t size) {
    Bytes bytes(size, 'Y');
    for (size_t at = 1; at < size; at += 2) bytes[at] = 'Z';
    const unsigned char magic[] = {0xfd, '7', 'z', 'X', 'Z', 0};
    for (size_t at = 0; at < sizeof magic && at < size; ++at) bytes[at] = magic[at];
    return bytes;
}

}  // namespace rz4test
