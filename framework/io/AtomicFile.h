// AtomicFile: a file written under a hidden temporary name in its target's folder and renamed over
// the target only once it is complete. The temporary name has a fixed length (".rz4-" and 16 hex
// digits), so a target whose name is as long as the folder allows still gets one.
//
// A full disk, a failed transfer or a crash mid-write must never leave half a file under the
// target's name nor spoil the copy already there. The file gets the mode it is committed with,
// whatever the umask, so a file that holds secrets is the owner's alone from its first byte.
// One object, one thread; nothing shared.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace fw {

class AtomicFile {
public:
    /// Creates an unused hidden temporary file beside `path` (the folder must exist), open for
    /// writing with `mode`. ok() says whether that worked.
    AtomicFile(std::string path, mode_t mode);
    /// Removes the temporary file unless it was committed.
    ~AtomicFile();
    AtomicFile(AtomicFile const&) = delete;
    AtomicFile& operator=(AtomicFile const&) = delete;

    /// True while the temporary file is open and every write so far succeeded.
    bool ok() const { return _fd >= 0 && !_failed; }
    /// The temporary file, for writers that open it by name (closed or not, it is removed unless
    /// committed).
    std::string const& temporaryPath() const { return _temporary; }
    std::string const& path() const { return _path; }

    /// Appends `size` bytes; false (and every later call fails) when they could not all be written.
    bool write(void const* data, size_t size);
    /// Bytes written through write().
    unsigned long long written() const { return _written; }
    /// Flushes the file to disk, gives it its mode and renames it over the target. False when any
    /// step failed; the temporary file is gone then and the target untouched.
    bool commit();
    /// Removes the temporary file; the target is untouched.
    void abandon();

private:
    std::string _path;
    std::string _temporary;
    mode_t _mode;
    int _fd = -1;
    bool _failed = false;
    bool _done = false;  ///< committed or abandoned
    unsigned long long _written = 0;
};

/// Writes `data` to `path` through an AtomicFile with `mode`; false when anything failed, the old
/// file (if any) untouched then.
bool writeFileAtomically(std::string const& path, std::string const& data, mode_t mode);

}  // namespace fw
