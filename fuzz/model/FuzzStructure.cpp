// Feeds arbitrary bytes to an object structure's reader, then reads what follows as SVs and
// attributes framed by the structure's definitions. The first byte picks the stream version (1 to
// 9). Only stream, type and lookup failures may come out and nothing may leak; a structure read
// successfully must write the same bytes as its clone, and each framed SV or attribute read must
// write, read back and write again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/OV4Exception.h"
#include "model/TypedObjectCreators.h"
#include "model/objects/KivObject.h"
#include "model/structure/KivObjectStructure.h"
#include "model/sv/AttributeBase.h"
#include "model/sv/SVBase.h"
#include "tests/model/structure/StructureTestSupport.h"

using structuretest::VersionedStream;

namespace {

// Writes what was read, reads it back and writes again: the two writes must agree.
template <class Item, class Write, class Read>
void roundTrip(Item const& item, Write write, Read read) {
    VersionedStream once(9);
    write(once, item);
    std::unique_ptr<Item> again(read(once));
    VersionedStream twice(9);
    write(twice, *again);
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
    VersionedStream in(data[0] % 9 + 1);
    if (size > 1) in.write(data + 1, static_cast<unsigned int>(size - 1));
    OV4::KivObject owner(12);
    OV4::KivObjectStructure structure;
    try {
        structure.deserializeStructure(in, &owner);
    } catch (OV4::OV4Exception const&) {
        return 0;
    }
    VersionedStream written(9);
    structure.serializeStructure(written);
    std::unique_ptr<OV4::KivObjectStructure> copy(structure.clone());
    VersionedStream copied(9);
    copy->serializeStructure(copied);
    if (written.getBytes() != copied.getBytes()) std::abort();

    // A selector byte before each item: even an SV, odd an attribute.
    auto writeSV = [&](OV4::KivStream& out, OV4::SVBase const& sv) { structure.serializeSV(out, sv); };
    auto readSV = [&](OV4::KivStream& from) { return structure.deserializeSV(from); };
    auto writeAttribute = [&](OV4::KivStream& out, OV4::AttributeBase const& attribute) {
        structure.serializeAttribute(out, attribute);
    };
    auto readAttribute = [&](OV4::KivStream& from) { return structure.deserializeAttribute(from); };
    try {
        for (;;) {
            if (in.readKivUByte() % 2 == 0) {
                std::unique_ptr<OV4::SVBase> sv(readSV(in));
                roundTrip(*sv, writeSV, readSV);
            } else {
                std::unique_ptr<OV4::AttributeBase> attribute(readAttribute(in));
                roundTrip(*attribute, writeAttribute, readAttribute);
            }
        }
    } catch (OV4::OV4Exception const&) {
    }
    return 0;
}
