// FileLock: flock(2) that a signal's arrival does not break off. Any thread.
#pragma once

#include <sys/file.h>

#include <cerrno>

namespace fw {

/// flock(descriptor, operation), tried again while a signal interrupts it; 0 or -1 with errno as
/// flock leaves it.
inline int flockUninterrupted(int descriptor, int operation) {
    int result;
    do {
        result = ::flock(descriptor, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

}  // namespace fw
