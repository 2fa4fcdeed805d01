// Feeds arbitrary bytes to a state variable's full-form reader. The first byte picks the value type
// (low four bits) and the stream version (1 to 9, from the high bits); the SV is made by a definition
// of that type bound to an object. Only stream and type failures may come out, nothing may leak, and
// a form read successfully must write, read back and write again to the same bytes. What follows the
// full form is then offered to the value form.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/OV4Exception.h"
#include "core/addresses/InternalAddress.h"
#include "core/values/KivTypeFactoryBase.h"
#include "model/TypedObjectCreators.h"
#include "model/objects/KivObject.h"
#include "model/structure/members/SVDefinitionBase.h"
#include "model/sv/SVBase.h"
#include "tests/model/structure/StructureTestSupport.h"

using structuretest::VersionedStream;

namespace {

const OV4::KivDataType kCodes[] = {OV4::KIV_BYTE,     OV4::KIV_UBYTE,  OV4::KIV_WORD,    OV4::KIV_UWORD,
                                   OV4::KIV_LONG,     OV4::KIV_ULONG,  OV4::KIV_FLOAT32, OV4::KIV_FLOAT64,
                                   OV4::KIV_BLOCK,    OV4::KIV_STRING, OV4::KIV_LONG64,  OV4::KIV_ULONG64,
                                   OV4::KIV_BIGBLOCK, OV4::KIV_UNITS,  OV4::KIV_PERCENT, OV4::KIV_ERROR};

}  // namespace

// The typed objects of the model are made through the creators the model installs when it starts.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    OV4::registerTypedObjectCreators();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    OV4::KivObject owner(12);
    std::unique_ptr<OV4::SVDefinitionBase> definition(
        OV4::getTypeFactory(kCodes[data[0] % 16])->createSVDefinition());
    unsigned int counter = 1;
    definition->initializeDefinitions(&owner, counter);

    VersionedStream in(data[0] / 16 % 9 + 1);
    if (size > 1) in.write(data + 1, static_cast<unsigned int>(size - 1));
    std::unique_ptr<OV4::SVBase> first = definition->createSV(1);
    try {
        first->deserialize(in);
    } catch (OV4::OV4Exception const&) {
        return 0;
    }
    VersionedStream once(9);
    first->serialize(once);
    std::unique_ptr<OV4::SVBase> second = definition->createSV(1);
    second->deserialize(once);
    VersionedStream twice(9);
    second->serialize(twice);
    if (once.getBytes() != twice.getBytes()) std::abort();

    try {
        first->deserializeValue(in, OV4::Admin);
    } catch (OV4::OV4Exception const&) {
    }
    return 0;
}
