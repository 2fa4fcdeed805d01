#include "framework/model/resources/CCFileUtils.h"

#include <sys/stat.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "framework/model/base/CCLog.h"

namespace fw {

namespace {

std::unique_ptr<CCFileUtils>& instance() {
    static std::unique_ptr<CCFileUtils> utils;
    return utils;
}

class DefaultFileUtils : public CCFileUtils {};

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool makeFolders(const std::string& path) {
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            std::string part = path.substr(0, pos);
            if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

}  // namespace

CCFileUtils* CCFileUtils::sharedFileUtils() {
    if (!instance()) instance().reset(new DefaultFileUtils());
    return instance().get();
}

void CCFileUtils::setSharedFileUtils(CCFileUtils* utils) {
    instance().reset(utils);
}

void CCFileUtils::purgeFileUtils() {
    instance().reset();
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
    std::string base;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache) {
        base = cache;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = joinPath(home, ".cache");
    } else {
        base = "/tmp";
    }
    std::string path = joinPath(base, "rz4control");
    makeFolders(path);
    return path + "/";
}

}  // namespace fw
