// Shared by the structure suites: a memory stream of a chosen version, hex fixtures, tree building
// and a root structure whose object-building side does nothing.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "core/streams/KivMemoryStream.h"
#include "core/streams/KivStreamProperties.h"
#include "model/structure/KivObjectStructure.h"

namespace structuretest {

/// A memory stream that reports the given version.
class VersionedStream : public OV4::KivMemoryStream {
public:
    explicit VersionedStream(unsigned int version) : OV4::KivMemoryStream(128), _version(version) {}
    unsigned int getProperty(unsigned int id) const override {
        return id == OV4::PROPERTY_VERSION_ID ? _version : OV4::KivMemoryStream::getProperty(id);
    }

private:
    unsigned int _version;
};

/// The bytes of hex digit pairs; blanks between them are skipped.
inline std::vector<unsigned char> bytesOf(std::string hex) {
    hex.erase(std::remove(hex.begin(), hex.end(), ' '), hex.end());
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

inline std::string hexOf(std::vector<unsigned char> const& bytes) {
    static char const digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

/// A stream of the version holding the fixture's bytes, ready to be read.
inline void fill(VersionedStream& in, std::string const& hex) {
    auto bytes = bytesOf(hex);
    if (!bytes.empty()) in.write(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

/// The member as the definition stream holds it, its member type first, at version 9.
inline std::vector<unsigned char> framed(OV4::StructureMember const& member) {
    VersionedStream out(9);
    OV4::StructureMember::serializeMember(out, member);
    return out.getBytes();
}

/// Adds the children to the member in order and returns the member.
template <class Member>
Member* with(Member* member, std::vector<OV4::StructureMember*> const& children) {
    for (OV4::StructureMember* child : children) member->addMember(child);
    return member;
}

/// A root structure with no object behind it; suites override the member callbacks they record.
class StubStructure : public OV4::KivObjectStructure {
public:
    KivObjectStructureBase* cloneStructure() const override { return nullptr; }
    void init(OV4::KivObject*, OV4::DeviceAbstractionFactory*, OV4::LocalObjectAddress const&,
              OV4::KivObjectSettings const&,
              std::map<OV4::LocalDeviceAbstractionAddress, OV4::DeviceAbstraction*> const&) override {}
    void generateSVName(unsigned short, OV4::KivString&) override {}
    unsigned short findSV(OV4::KivString const&) override { return 0; }
    bool hasSV(OV4::KivString const&) override { return false; }
    void serializeSV(OV4::KivStream&, OV4::SVBase const&) override {}
    OV4::SVBase* deserializeSV(OV4::KivStream&) override { return nullptr; }
    void serializeStructure(OV4::KivStream&) override {}
    void deserializeStructure(OV4::KivStream&, OV4::KivObject*) override {}
};

}  // namespace structuretest
