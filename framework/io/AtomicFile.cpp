#include "framework/io/AtomicFile.h"

#include "framework/io/TemporaryFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace fw {

namespace {

std::string folderOfAtomicTarget(std::string const& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

AtomicFile::AtomicFile(std::string path, mode_t mode) : _path(std::move(path)), _mode(mode) {
    const std::string folder = folderOfAtomicTarget(_path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A hidden name of fixed length: a target of the longest name a folder takes still has one.
        std::string candidate = folder + temporaryFileName();
        // O_EXCL: a name someone else placed there (a link among them) is never written through.
        _fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
        if (_fd >= 0) {
            _temporary = std::move(candidate);
            return;
        }
        if (errno != EEXIST) return;
    }
}

AtomicFile::~AtomicFile() {
    if (!_done) abandon();
}

bool AtomicFile::write(void const* data, size_t size) {
    if (!ok()) return false;
    auto const* bytes = static_cast<unsigned char const*>(data);
    while (size > 0) {
        const ssize_t n = ::write(_fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            _failed = true;
            return false;
        }
        bytes += n;
        size -= size_t(n);
        _written += (unsigned long long)n;
    }
    return true;
}

bool AtomicFile::commit() {
    if (_done) return false;
    bool good = ok();
    // The umask may have taken bits away at creation, or added none the caller wants gone.
    good = good && ::fchmod(_fd, _mode & 07777) == 0;
    good = good && ::fsync(_fd) == 0;
    if (_fd >= 0) good = (::close(_fd) == 0) && good;
    _fd = -1;
    good = good && std::rename(_temporary.c_str(), _path.c_str()) == 0;
    if (!good) {
        ::unlink(_temporary.c_str());
    }
    _done = true;
    return good;
}

void AtomicFile::abandon() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
    if (!_temporary.empty() && !_done) ::unlink(_temporary.c_str());
    _done = true;
}

bool writeFileAtomically(std::string const& path, std::string const& data, mode_t mode) {
    AtomicFile file(path, mode);
    return file.write(data.data(), data.size()) && file.commit();
}

}  // namespace fw
