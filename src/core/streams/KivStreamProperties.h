// KivStreamProperties: the header property map that file and property streams begin with.
//
// On the stream: ULong 1 (a map follows), ULong count, then (ULong id, ULong value) in ascending id
// order. Writers always stamp version 9; readers refuse a header without a version or above 9.
// Afterwards the stream answers getProperty from it. A plain value object; one thread at a time.
#pragma once

#include <map>

namespace OV4 {

class KivStream;

/// Format version of the stream's content; structured readers skip fields newer than it.
constexpr unsigned int PROPERTY_VERSION_ID = 0;
/// String mode of the stream: 0 UTF-8 with a ULong length, 1 UCS-2, 2 UTF-8 written byte by byte.
constexpr unsigned int PROPERTY_TYPE_ID = 1;

class KivStreamProperties {
public:
    /// The version every writer stamps and the highest a reader accepts.
    static constexpr unsigned int CURRENT_VERSION = 9;
    /// getProperty's answer for an id the map lacks.
    static constexpr unsigned int MISSING = 0xFFFFFFFFu;

    KivStreamProperties() = default;
    explicit KivStreamProperties(std::map<unsigned int, unsigned int> const& properties);
    virtual ~KivStreamProperties() = default;

    /// Sets PROPERTY_VERSION_ID to 9 (whatever the caller gave), then writes the header.
    void serialize(KivStream& out);
    /// Reads a header. A present word of 0 keeps the map as it was. When an id repeats, the later
    /// value wins. Throws KivStreamVersionException when the version is missing or above 9, and the
    /// stream's read failure when the data ends early.
    void deserialize(KivStream& in);
    /// The value of `id`, or MISSING.
    unsigned int getProperty(unsigned int id) const;

private:
    std::map<unsigned int, unsigned int> _properties;
};

}  // namespace OV4

namespace OV4Temp {

/// Version of the preset scene held in a preset file.
constexpr unsigned int PROPERTY_PRESET_VERSION_ID = 10;

}  // namespace OV4Temp
