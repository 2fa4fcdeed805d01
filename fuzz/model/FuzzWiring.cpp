// Feeds arbitrary bytes to the wiring readers: the first byte picks the reader (port, wire, binding
// record) and, for ports, the stream version. Only stream and content failures may come out,
// nothing may leak, and what reads must write, read back and write again to the same bytes.
#include <cstdint>
#include <cstdlib>

#include "core/OV4Exception.h"
#include "core/streams/KivMemoryStream.h"
#include "model/TypedObjectCreators.h"
#include "model/da/SVBindingInfo.h"
#include "model/da/Wire.h"
#include "model/objects/KivObjectPort.h"
#include "model/structure/wiring/InputDefinition.h"
#include "tests/model/structure/StructureTestSupport.h"

namespace {

/// A structure whose one input member is numbered 1, so port reads can name it.
structuretest::StubStructure& structure() {
    static structuretest::StubStructure* made = [] {
        auto* s = new structuretest::StubStructure;
        s->addMember(new OV4::InputDefinition("In", 3));
        unsigned int counter = 1;
        s->initializeDefinitions(nullptr, counter);
        return s;
    }();
    return *made;
}

template <class Item, class Read>
void roundTrip(Item& first, unsigned int version, Read read) {
    structuretest::VersionedStream once(version);
    first.serialize(once);
    Item second = first;
    read(second, once);
    structuretest::VersionedStream twice(version);
    second.serialize(twice);
    if (once.getBytes() != twice.getBytes()) std::abort();
}

}  // namespace

// The typed objects of the model are made through the creators the model installs when it starts.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    OV4::registerTypedObjectCreators();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    unsigned int const kind = data[0] % 3;
    unsigned int const version = 5 + (data[0] / 3) % 5;
    structuretest::VersionedStream in(version);
    if (size > 1) in.write(data + 1, static_cast<unsigned int>(size - 1));
    try {
        if (kind == 0) {
            OV4::KivObjectPort port(nullptr);
            port.deserialize(in, structure());
            // Every item is written whatever the version, so only a full read must come back whole.
            if (version == 9)
                roundTrip(port, 9,
                          [](OV4::KivObjectPort& p, OV4::KivStream& s) { p.deserialize(s, structure()); });
        } else if (kind == 1) {
            OV4::Wire wire;
            wire.deserialize(in);
            roundTrip(wire, version, [](OV4::Wire& w, OV4::KivStream& s) { w.deserialize(s); });
        } else {
            OV4::SVBindingInfo info;
            info.deserialize(in);
            roundTrip(info, version, [](OV4::SVBindingInfo& i, OV4::KivStream& s) { i.deserialize(s); });
        }
    } catch (OV4::OV4Exception const&) {
        return 0;
    }
    return 0;
}
