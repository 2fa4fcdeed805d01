// KivMemoryPropertyStream: a memory stream whose bytes begin with a header property map.
//
// Built either from properties (the header is written at once, version 9 added) or from bytes (the
// header is read from their beginning and checked). getProperty answers from the header, and for an
// id the header lacks gives the plain stream's answer (version 9, string mode 0), so that strings are
// never silently dropped. One thread at a time.
#pragma once

#include <map>

#include "core/streams/KivMemoryStream.h"
#include "core/streams/KivStreamProperties.h"

namespace OV4 {

class KivMemoryPropertyStream : public KivMemoryStream {
public:
    /// Writes the header of `properties` (with version 9) as the stream's first bytes.
    KivMemoryPropertyStream(std::map<unsigned int, unsigned int> const& properties, unsigned int capacity);
    /// Holds a copy of the `count` bytes and reads the header from them. Throws
    /// KivStreamVersionException for an unacceptable version, KivStreamReadException when the bytes
    /// end first.
    KivMemoryPropertyStream(unsigned char const* bytes, unsigned int count);
    ~KivMemoryPropertyStream() override = default;

    unsigned int getProperty(unsigned int id) const override;

private:
    KivStreamProperties _header;
};

}  // namespace OV4
