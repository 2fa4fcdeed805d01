// KivFileOutputStream: a binary file created for writing that begins with a header property map.
//
// The preset files are written through it. A file that cannot be created prints "Can't open file for
// output <path> <reason>" on standard output and throws KivStreamWriteException. Every write, flush
// or close failure throws KivStreamWriteException, so a file that could not be completed (a full
// disk at the last flush) is never reported as saved: callers call close() and only then count the
// file as written. The destructor closes a file still open but never throws. Reading always throws
// KivStreamReadException. One thread at a time.
#pragma once

#include <fstream>
#include <map>

#include "core/streams/KivStream.h"
#include "core/streams/KivStreamProperties.h"

namespace OV4 {

class KivFileOutputStream : public KivStream {
public:
    /// Creates (or empties) `path` and writes the header of `properties` with version 9.
    KivFileOutputStream(char const* path, std::map<unsigned int, unsigned int> const& properties);
    /// Closes the file if still open, swallowing a failure (call close() to learn of it).
    ~KivFileOutputStream() override;

    void read(void* buffer, unsigned int count) override;
    void write(void const* buffer, unsigned int count) override;
    void flush() override;
    /// The header's value when it holds `id` with a value other than 0xFFFFFFFF, else the plain
    /// stream's answer.
    unsigned int getProperty(unsigned int id) const override;

    /// Flushes and closes the file. A failure prints "Can't close file <reason>" on standard output
    /// and throws KivStreamWriteException. Closing a closed file does nothing.
    virtual void close();

private:
    std::fstream _file;
    KivStreamProperties _header;
};

}  // namespace OV4
