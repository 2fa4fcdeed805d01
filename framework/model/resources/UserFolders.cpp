#include "framework/model/resources/UserFolders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace fw {

namespace {

// The variable's value when set and absolute (the rules ignore relative ones), else the default
// under the home folder; empty when there is no home either.
std::string base(const char* variable, const char* underHome) {
    if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
    const std::string home = UserFolders::home();
    return home.empty() ? std::string() : home + "/" + underHome;
}

std::string inApplication(std::string const& folder) {
    return folder.empty() ? folder : folder + "/" + UserFolders::kApplication;
}

}  // namespace

const char* const UserFolders::kApplication = "rz4control";

std::string UserFolders::home() {
    // A relative HOME would put the user's files wherever the process happens to start.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    for (;;) {
        struct passwd entry {};
        struct passwd* found = nullptr;
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/') return std::string();
        return found->pw_dir;
    }
}

std::string UserFolders::config() {
    return inApplication(base("XDG_CONFIG_HOME", ".config"));
}

std::string UserFolders::data() {
    return inApplication(base("XDG_DATA_HOME", ".local/share"));
}

std::string UserFolders::cache() {
    return inApplication(base("XDG_CACHE_HOME", ".cache"));
}

std::string UserFolders::state() {
    return inApplication(base("XDG_STATE_HOME", ".local/state"));
}

bool UserFolders::makeFolders(std::string const& path) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/') continue;
        if (::mkdir(path.substr(0, pos).c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    narrow(path);
    return true;
}

void UserFolders::narrow(std::string const& path) {
    // Only a folder of ours, not one a link points to: an earlier version made some 0755. The folder
    // looked at is the one changed: both go through one descriptor, opened without following a link.
    int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    bool const readable = descriptor >= 0;
    // A folder its owner may not read (0300) still opens for a path: its mode is then changed
    // through the descriptor's own entry, which names that folder and no path.
    if (!readable && errno == EACCES)
        descriptor = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return;
    struct stat info {};
    if (::fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 07777) != 0700) {
        if (readable) {
            ::fchmod(descriptor, 0700);
        } else {
            ::chmod(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), 0700);
        }
    }
    ::close(descriptor);
}

}  // namespace fw
