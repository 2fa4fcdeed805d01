#include "formats/presets/FileSystem.h"

#include <sys/stat.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/OV4Exception.h"
#include "formats/presets/RZ4File.h"
#include "framework/io/AtomicFile.h"

namespace fs = std::filesystem;

namespace nsFileSystem {

const std::regex RESERVED_CHARACTERS("([<>:\"/\\\\|?*])");

}  // namespace nsFileSystem

namespace {

const char* const kCreateFailed = "Filing system error creating file";
const char* const kWriteFailed = "Filing system error writing file";
const char* const kOpenFailed = "Filing system error opening file";
const char* const kTooBig = "Filing system file too big";

// A document like any other the user saves; the data folder above it (0700) keeps others out.
constexpr mode_t kFileMode = 0644;

std::string& writablePath() {
    static std::string path;
    return path;
}

bool& writablePathSet() {
    static bool set = false;
    return set;
}

[[maybe_unused]] bool isStripped(std::string const& name) {
    return name == FileSystem::stripReservedCharacters(name);
}

// Closes on every path out of readFile.
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};

}  // namespace

// --- Places ---

void FileSystem::setWritablePath(std::string const& path) {
    writablePathSet() = true;
    writablePath() = path;
    if (!path.empty() && path.back() != '/') writablePath() += '/';
}

std::string FileSystem::getFilePath() {
    assert(writablePathSet() && "FileSystem::setWritablePath must be called at start-up");
    return writablePath();
}

std::string FileSystem::getFilePath(std::string const& fileName, std::string const& folder) {
    // Without a home folder there is nowhere of the user's own; a relative place would land in
    // whatever the working folder is.
    if (getFilePath().empty()) {
        throw fs::filesystem_error("no folder for the user's files (no home folder)", folder,
                                   std::make_error_code(std::errc::no_such_file_or_directory));
    }
    std::string place = getFilePath() + folder + "/";
    std::error_code ec;
    fs::file_status status = fs::status(place, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        throw fs::filesystem_error("cannot read the folder's status", place, ec);
    }
    if (!fs::is_directory(status)) fs::create_directories(place);
    return place + fileName;
}

std::string FileSystem::stripReservedCharacters(std::string const& fileName) {
    return std::regex_replace(fileName, nsFileSystem::RESERVED_CHARACTERS, "");
}

// --- Whole files ---

void FileSystem::saveFile(std::string const& fileName, RZ4File const& file, std::string const& folder) {
    assert(isStripped(fileName) && "strip file names before saving");
    if (file.length < 0 || file.length > RZ4File::CAPACITY) throw OV4::OV4Exception(kWriteFailed);
    std::string place = getFilePath(stripReservedCharacters(fileName), folder);
    // A full disk must not cost the user the copy already there.
    fw::AtomicFile out(place, kFileMode);
    if (!out.ok()) throw OV4::OV4Exception(kCreateFailed);
    if (!out.write(file.data, static_cast<size_t>(file.length)) || !out.commit())
        throw OV4::OV4Exception(kWriteFailed);
}

void FileSystem::readFile(std::string const& fileName, RZ4File& file, std::string const& folder) {
    std::string place = getFilePath(fileName, folder);
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(place.c_str(), "rb"));
    if (!in) throw OV4::OV4Exception(kOpenFailed);
    // A folder opens for reading too, but its seek size means nothing.
    struct stat status;
    if (fstat(fileno(in.get()), &status) != 0 || S_ISDIR(status.st_mode))
        throw OV4::OV4Exception(kOpenFailed);
    if (std::fseek(in.get(), 0, SEEK_END) != 0) throw OV4::OV4Exception(kOpenFailed);
    long size = std::ftell(in.get());
    if (size < 0 || std::fseek(in.get(), 0, SEEK_SET) != 0) throw OV4::OV4Exception(kOpenFailed);
    if (size > RZ4File::CAPACITY) throw OV4::OV4Exception(kTooBig);
    size_t wanted = static_cast<size_t>(size);
    if (std::fread(file.data, 1, wanted, in.get()) != wanted) throw OV4::OV4Exception(kOpenFailed);
    file.length = static_cast<int32_t>(size);
    file.remaining = file.length;
}

// --- Entries ---

void FileSystem::deleteFile(std::string const& fileName, std::string const& folder) {
    std::string place = getFilePath(fileName, folder);
    if (fileName.empty()) {
        fs::remove_all(fs::path(place).parent_path());
    } else {
        fs::remove(place);
    }
}

void FileSystem::renameFile(std::string const& oldName, std::string const& newName,
                            std::string const& folder) {
    assert(isStripped(newName) && "strip file names before renaming");
    std::string to = getFilePath(newName, folder);
    fs::rename(getFilePath(oldName, folder), to);
}

void FileSystem::copyFile(std::string const& sourceName, std::string const& destinationName,
                          std::string const& sourceFolder, std::string const& destinationFolder) {
    assert(isStripped(destinationName) && "strip file names before copying");
    std::string to = getFilePath(destinationName, destinationFolder);
    fs::copy_file(getFilePath(sourceName, sourceFolder), to, fs::copy_options::overwrite_existing);
}

bool FileSystem::fileExists(std::string const& fileName, std::string const& folder) {
    std::string place = getFilePath(fileName, folder);
    std::error_code ec;
    // A dangling link is an entry too, so its own status counts, not its target's.
    fs::file_status status = fs::symlink_status(place, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        throw fs::filesystem_error("cannot read the file's status", place, ec);
    }
    return fs::exists(status);
}

namespace {

bool isNameDigit(char c) {
    return c >= '0' && c <= '9';
}

char lowerNameByte(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// Below zero when a comes first by the people's order, above when b does, zero when it cannot tell.
int compareNames(std::string const& a, std::string const& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isNameDigit(a[i]) && isNameDigit(b[j])) {
            // By value: leading zeros skipped, then the longer run is the larger, then digit by digit.
            while (i < a.size() && a[i] == '0') ++i;
            while (j < b.size() && b[j] == '0') ++j;
            size_t endA = i, endB = j;
            while (endA < a.size() && isNameDigit(a[endA])) ++endA;
            while (endB < b.size() && isNameDigit(b[endB])) ++endB;
            if (endA - i != endB - j) return endA - i < endB - j ? -1 : 1;
            const int digits = a.compare(i, endA - i, b, j, endB - j);
            if (digits != 0) return digits;
            i = endA;
            j = endB;
            continue;
        }
        // Bytes past ASCII (UTF-8) compare by value, which keeps each character's sequences together.
        const auto ca = static_cast<unsigned char>(lowerNameByte(a[i]));
        const auto cb = static_cast<unsigned char>(lowerNameByte(b[j]));
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

}  // namespace

bool FileSystem::comesBefore(std::string const& a, std::string const& b) {
    const int order = compareNames(a, b);
    return order != 0 ? order < 0 : a < b;
}

void FileSystem::getFileList(std::vector<std::string>& names, std::string const& folder) {
    // Only the names found here are ordered: the list may hold names of the caller's.
    const auto first = static_cast<std::ptrdiff_t>(names.size());
    std::string place = getFilePath("", folder);
    for (fs::directory_iterator it(place), end; it != end; ++it) {
        std::error_code ec;
        // Links count by their target's kind but keep their own name: delete, rename and upload
        // act on the listed name, which must be the entry the user sees.
        fs::file_status status = it->status(ec);
        if (ec || !fs::is_regular_file(status)) continue;
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin() + first, names.end(), comesBefore);
}

std::string FileSystem::getUniqueFileName(std::string const& fileName, std::string const& folder) {
    static const std::regex numbered("\\s[0-9][0-9]");
    std::string base = fileName;
    long number = 2;
    if (fileName.size() >= 4) {
        std::string tail = fileName.substr(fileName.size() - 3);
        if (std::regex_match(tail, numbered)) {
            base = fileName.substr(0, fileName.size() - 3);
            number = std::strtol(tail.c_str(), nullptr, 10) + 1;
        }
    }
    for (;; ++number) {
        char digits[24];
        std::snprintf(digits, sizeof digits, "%02ld", number);
        std::string candidate = base + " " + digits;
        if (!fileExists(candidate, folder)) return candidate;
    }
}
