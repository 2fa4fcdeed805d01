#include "framework/model/resources/CCFileUtils.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "framework/io/AtomicFile.h"
#include "framework/model/base/CCLog.h"
#include "framework/model/resources/UserFolders.h"

#include "framework/model/base/CCLog.h"

namespace fw {

namespace {

std::unique_ptr<CCFileUtils>& fileUtilsInstance() {
    static std::unique_ptr<CCFileUtils> utils;
    return utils;
}

class DefaultFileUtils : public CCFileUtils {};

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

namespace fs = std::filesystem;

// The folder with a trailing "/" once it exists; empty without a home folder. A folder that cannot
// be made is still named, so the file operations that follow fail with the path in their message.
std::string madeFolder(std::string const& folder) {
    if (folder.empty()) return folder;
    UserFolders::makeFolders(folder);
    return folder + "/";
}

// A file copied whole or not at all, for a move across file systems where rename cannot go.
bool copyWhole(fs::path const& from, fs::path const& to, fs::perms perms) {
    std::ifstream in(from, std::ios::binary);
    AtomicFile out(to.string(), mode_t(perms) & 07777);
    char buffer[1 << 16];
    while (in && out.ok()) {
        in.read(buffer, sizeof buffer);
        if (in.gcount() > 0) out.write(buffer, size_t(in.gcount()));
    }
    return !in.bad() && in.eof() && out.commit();
}

int countFiles(fs::path const& path) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(path, ec))) return 1;
    int files = 0;
    for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_directory(ec)) ++files;
    return files;
}

std::vector<fs::path> childrenOf(fs::path const& folder) {
    std::vector<fs::path> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename());
    return names;
}

// Moves one entry without overwriting anything; what cannot move stays at `from` and is logged.
int moveEntry(fs::path const& from, fs::path const& to) {
    std::error_code ec;
    const fs::file_status source = fs::symlink_status(from, ec);
    if (ec) return 0;
    const fs::file_status target = fs::symlink_status(to, ec);
    const bool folder = fs::is_directory(source);
    if (fs::exists(target)) {
        if (!folder || !fs::is_directory(target)) {
            CCLog("Kept %s where it was: %s already exists", from.c_str(), to.c_str());
            return 0;
        }
        int moved = 0;
        for (fs::path const& name : childrenOf(from)) moved += moveEntry(from / name, to / name);
        fs::remove(from, ec);  // only once empty; otherwise what stayed is logged above
        return moved;
    }
    const int files = countFiles(from);
    fs::rename(from, to, ec);
    if (!ec) return files;
    if (ec == std::errc::cross_device_link) {
        if (folder) {
            if (!fs::create_directory(to, ec)) {
                CCLog("Kept %s where it was: %s", from.c_str(), ec.message().c_str());
                return 0;
            }
            fs::permissions(to, source.permissions(), ec);
            int moved = 0;
            for (fs::path const& name : childrenOf(from)) moved += moveEntry(from / name, to / name);
            fs::remove(from, ec);
            return moved;
        }
        if (fs::is_regular_file(source) && copyWhole(from, to, source.permissions())) {
            fs::remove(from, ec);
            return 1;
        }
    }
    CCLog("Kept %s where it was: it could not be moved to %s", from.c_str(), to.c_str());
    return 0;
}

}  // namespace

CCFileUtils* CCFileUtils::sharedFileUtils() {
    if (!fileUtilsInstance()) fileUtilsInstance().reset(new DefaultFileUtils());
    return fileUtilsInstance().get();
}

void CCFileUtils::setSharedFileUtils(CCFileUtils* utils) {
    fileUtilsInstance().reset(utils);
}

void CCFileUtils::purgeFileUtils() {
    fileUtilsInstance().reset();
}

// --- Lookup ---

void CCFileUtils::setResourceRootPath(const std::string& root) {
    m_root = root;
}

std::string CCFileUtils::fullPathForFilename(const char* fileName) {
    if (!fileName || !*fileName) return std::string();
    std::string name(fileName);
    if (isAbsolutePath(name)) return name;
    for (const std::string& search : m_searchPaths) {
        std::string candidate = joinPath(joinPath(m_root, search), name);
        if (isFileExist(candidate)) return candidate;
    }
    std::string candidate = joinPath(m_root, name);
    if (isFileExist(candidate)) return candidate;
    return name;
}

bool CCFileUtils::isFileExist(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// --- Reading ---

unsigned char* CCFileUtils::getFileData(const char* fileName, const char* mode, unsigned long* size) {
    (void)mode;
    if (size) *size = 0;
    if (!fileName) return nullptr;
    std::vector<unsigned char> bytes;
    if (!readFile(fileName, bytes)) return nullptr;
    auto* buffer = new unsigned char[bytes.size() + 1];
    std::memcpy(buffer, bytes.data(), bytes.size());
    buffer[bytes.size()] = 0;  // text readers may treat the buffer as a C string
    if (size) *size = bytes.size();
    return buffer;
}

bool CCFileUtils::readFile(const std::string& fileName, std::vector<unsigned char>& out) {
    return readFileUpTo(fileName, out, kLargestFile) == ReadResult::Read;
}

CCFileUtils::ReadResult CCFileUtils::readFileUpTo(const std::string& fileName, std::vector<unsigned char>& out,
                                                  size_t maxBytes) {
    out.clear();
    const std::string path = fullPathForFilename(fileName.c_str());
    struct stat info {};
    // Only regular files: opening a pipe waits for a writer, and a device may never end.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return ReadResult::Unreadable;
    auto tooLarge = [&] {
        out.clear();
        out.shrink_to_fit();
        CCLog("%s: more than %zu bytes, not read", path.c_str(), maxBytes);
        return ReadResult::TooLarge;
    };
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) return tooLarge();
    std::ifstream in(path, std::ios::binary);
    if (!in) return ReadResult::Unreadable;
    // The file may grow while it is read: the cap holds for what is read, not for what stat saw.
    std::vector<char> chunk(64 * 1024);
    while (in) {
        in.read(chunk.data(), std::streamsize(chunk.size()));
        const size_t got = size_t(in.gcount());
        if (got > maxBytes - out.size()) return tooLarge();
        out.insert(out.end(), chunk.begin(), chunk.begin() + long(got));
    }
    if (in.bad()) {
        out.clear();
        return ReadResult::Unreadable;
    }
    return ReadResult::Read;
}

// --- Writing ---

std::string CCFileUtils::getWritablePath() {
    return madeFolder(UserFolders::data());
}

std::string CCFileUtils::getCachePath() {
    return madeFolder(UserFolders::cache());
}

int CCFileUtils::moveUserFilesOutOfCache() {
    const std::string cache = UserFolders::cache();
    std::error_code ec;
    if (cache.empty() || !fs::is_directory(fs::symlink_status(cache, ec))) return 0;
    // Runs at every start: a cache folder an earlier version left open is narrowed here too.
    UserFolders::narrow(cache);
    const std::string data = getWritablePath();
    if (data.empty() || fs::equivalent(cache, data, ec)) return 0;
    int moved = 0;
    for (fs::path const& name : childrenOf(cache)) {
        // Plain files at the top are downloads that can be fetched again; they belong here.
        if (!fs::is_directory(fs::symlink_status(fs::path(cache) / name, ec))) continue;
        moved += moveEntry(fs::path(cache) / name, fs::path(data) / name);
    }
    return moved;
}

}  // namespace fw
