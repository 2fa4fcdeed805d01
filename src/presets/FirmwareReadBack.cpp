#include "presets/FirmwareReadBack.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

/// The image is read this much at a time to be compared.
const size_t kBlock = 64 * 1024;

/// Reads `size` bytes at `offset` of `fd`. Empty when it did, else why not: the system's reason,
/// or that the file ends before (errno says nothing then).
std::string readAt(int fd, char* buffer, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, buffer, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::strerror(errno);
        if (n == 0) return "the file ends at byte " + std::to_string(offset);
        buffer += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return {};
}

/// Writes all of `data` to `fd`; empty when it did, else why not.
std::string writeAll(int fd, char const* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::strerror(errno);
        if (n == 0) return "nothing was written";
        data += n;
        size -= static_cast<size_t>(n);
    }
    return {};
}

const char* const kCopyNotWritten = "the unit's copy cannot be written: ";

}  // namespace

FirmwareReadBack::FirmwareReadBack(int imageFd, long long imageSize, std::string copyPath)
    : _imageFd(imageFd), _imageSize(imageSize), _copyPath(std::move(copyPath)), _block(kBlock) {}

FirmwareReadBack::~FirmwareReadBack() {
    if (_copyFd >= 0) ::close(_copyFd);
    if (_copyOpen) std::remove(_copyPath.c_str());
}

void FirmwareReadBack::takeAll(std::string& pending) {
    take(pending.data(), pending.size());
    pending.clear();
}

void FirmwareReadBack::take(char const* data, size_t size) {
    while (size > 0 && _difference < 0) {
        // Bytes past the image's end part from it at its end.
        if (_received >= _imageSize) {
            partAt(_received, data, size);
            return;
        }
        const size_t n = static_cast<size_t>(std::min<long long>(
            static_cast<long long>(std::min(size, _block.size())), _imageSize - _received));
        const std::string unread = readAt(_imageFd, _block.data(), n, static_cast<off_t>(_received));
        if (!unread.empty()) {
            fail(_received,
                 "the image sent could not be read at byte " + std::to_string(_received) + ": " + unread);
            // What the unit sent is counted all the same: it came, whatever could be compared.
            writeCopy(data, size);
            return;
        }
        if (std::memcmp(_block.data(), data, n) != 0) {
            size_t at = 0;
            while (_block[at] == data[at]) ++at;
            _received += static_cast<long long>(at);
            partAt(_received, data + at, size - at);
            return;
        }
        _received += static_cast<long long>(n);
        data += n;
        size -= n;
    }
    if (size > 0) writeCopy(data, size);
}

void FirmwareReadBack::partAt(long long offset, char const* rest, size_t size) {
    _difference = offset;
    // Only the file of a copy that differs is checked as an image: it starts with the bytes that
    // matched, taken from the image sent. Whatever fails here, what the unit sent still counts.
    _copyFd = ::open(_copyPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (_copyFd < 0) {
        _localFailure = kCopyNotWritten + std::string(std::strerror(errno));
    } else {
        _copyOpen = true;
        for (long long at = 0; at < offset && _localFailure.empty();) {
            const size_t n =
                static_cast<size_t>(std::min<long long>(static_cast<long long>(_block.size()), offset - at));
            std::string failure = readAt(_imageFd, _block.data(), n, static_cast<off_t>(at));
            if (failure.empty()) failure = writeAll(_copyFd, _block.data(), n);
            if (!failure.empty()) _localFailure = kCopyNotWritten + failure;
            at += static_cast<long long>(n);
        }
    }
    writeCopy(rest, size);
}

void FirmwareReadBack::writeCopy(char const* data, size_t size) {
    _received += static_cast<long long>(size);
    if (!_localFailure.empty() || _copyFd < 0) return;
    const std::string failure = writeAll(_copyFd, data, size);
    if (!failure.empty()) _localFailure = kCopyNotWritten + failure;
}

void FirmwareReadBack::fail(long long offset, std::string text) {
    _difference = offset;
    _localFailure = std::move(text);
}
