// KivFileInputStream: a binary file opened for reading that begins with a header property map.
//
// The preset files are read through it. A file that cannot be opened prints "Can't open file for
// input <path> <reason>" on standard output and throws KivStreamReadException; a bad header throws
// without a line. Every read failure, the end of the file included, is KivStreamReadException;
// writing always throws KivStreamWriteException. One thread at a time.
#pragma once

#include <fstream>

#include "core/streams/KivStream.h"
#include "core/streams/KivStreamProperties.h"

namespace OV4 {

class KivFileInputStream : public KivStream {
public:
    /// Opens `path` and reads its header (KivStreamVersionException for an unacceptable version).
    explicit KivFileInputStream(char const* path);
    /// Closes the file.
    ~KivFileInputStream() override = default;

    void read(void* buffer, unsigned int count) override;
    void write(void const* buffer, unsigned int count) override;
    /// The header's value when it holds `id` with a value other than 0xFFFFFFFF, else the plain
    /// stream's answer.
    unsigned int getProperty(unsigned int id) const override;
    /// Refuses a count beyond the bytes left in the file.
    void checkReadable(unsigned long long count) override;

private:
    std::fstream _file;
    KivStreamProperties _header;
    unsigned long long _size = 0;      // file size at opening; unknown (max) when it cannot be told
    unsigned long long _consumed = 0;  // bytes read so far
};

}  // namespace OV4
