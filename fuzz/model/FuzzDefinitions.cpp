// Feeds arbitrary bytes to the definition-stream reader: groups, and state-variable and attribute
// definitions of every value type. The first byte picks the stream version (1 to 9) the rest is read
// at. Only stream and type failures may come out, nothing may leak, and whatever reads successfully
// must write, read back and write again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/OV4Exception.h"
#include "model/TypedObjectCreators.h"
#include "model/structure/StructureMember.h"
#include "tests/model/structure/StructureTestSupport.h"

using structuretest::VersionedStream;

// The typed objects of the model are made through the creators the model installs when it starts.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    OV4::registerTypedObjectCreators();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    VersionedStream in(data[0] % 9 + 1);
    if (size > 1) in.write(data + 1, static_cast<unsigned int>(size - 1));
    std::unique_ptr<OV4::StructureMember> first;
    try {
        first.reset(OV4::StructureMember::deserializeMember(in));
    } catch (OV4::OV4Exception const&) {
        return 0;
    }
    VersionedStream once(9);
    OV4::StructureMember::serializeMember(once, *first);
    std::unique_ptr<OV4::StructureMember> second(OV4::StructureMember::deserializeMember(once));
    VersionedStream twice(9);
    OV4::StructureMember::serializeMember(twice, *second);
    if (once.getBytes() != twice.getBytes()) std::abort();
    return 0;
}
