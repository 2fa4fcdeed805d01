// Feeds arbitrary bytes to the device-abstraction readers. A first byte below 0x80 picks the value
// type of one parameter (its low four bits) whose stream form the rest is; a first byte from 0x80 on
// reads the rest as a whole device abstraction, which is then locked, sized from its properties
// within an expansion budget and unlocked. Only model failures may come out, nothing may leak or
// reach past a vector, and whatever reads must write, read back and write again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/OV4Exception.h"
#include "core/streams/KivMemoryStream.h"
#include "core/values/KivDataType.h"
#include "core/values/KivTypeFactoryBase.h"
#include "model/TypedObjectCreators.h"
#include "model/da/DAParameterBase.h"
#include "model/da/DAParameterIndex.h"
#include "model/da/DeviceAbstraction.h"
#include "model/structure/StructureBudget.h"

namespace {

const OV4::KivDataType kCodes[] = {OV4::KIV_BYTE,     OV4::KIV_UBYTE,  OV4::KIV_WORD,    OV4::KIV_UWORD,
                                   OV4::KIV_LONG,     OV4::KIV_ULONG,  OV4::KIV_FLOAT32, OV4::KIV_FLOAT64,
                                   OV4::KIV_BLOCK,    OV4::KIV_STRING, OV4::KIV_LONG64,  OV4::KIV_ULONG64,
                                   OV4::KIV_BIGBLOCK, OV4::KIV_UNITS,  OV4::KIV_PERCENT, OV4::KIV_ERROR};

std::unique_ptr<OV4::DAParameterBase> create(OV4::KivDataType code) {
    return std::unique_ptr<OV4::DAParameterBase>(OV4::getTypeFactory(code)->createDAParameter());
}

template <class Readable>
void roundTrip(Readable const& first, std::unique_ptr<Readable> second) {
    OV4::KivMemoryStream once(0);
    first.serialize(once);
    second->deserialize(once);
    OV4::KivMemoryStream twice(0);
    second->serialize(twice);
    if (once.getBytes() != twice.getBytes()) std::abort();
}

void readParameter(OV4::KivDataType code, OV4::KivMemoryStream& in) {
    auto first = create(code);
    try {
        first->deserialize(in);
    } catch (OV4::OV4Exception const&) {
        return;
    }
    // Every element the shape names must be reachable.
    OV4::DAParameterIndex last(first->getWidth() - 1, first->getHeight() - 1);
    first->getValueAsKivValue(last);
    first->isDirty(last, false);
    roundTrip(*first, create(code));
}

void readDeviceAbstraction(OV4::KivMemoryStream& in) {
    OV4::DeviceAbstraction da(nullptr);
    try {
        da.deserialize(in);
    } catch (OV4::OV4Exception const&) {
        return;
    }
    // Without an owner the notice fails, after the depth was stored.
    try {
        da.lock();
    } catch (OV4::OV4Exception const&) {
    }
    try {
        OV4::StructureBudget expansion(OV4::StructureBudget::EXPANSION);
        da.optionsInit();
    } catch (OV4::OV4Exception const&) {
    }
    try {
        da.unlock();
    } catch (OV4::OV4Exception const&) {
    }
    roundTrip(da, std::make_unique<OV4::DeviceAbstraction>(nullptr));
}

}  // namespace

// The typed objects of the model are made through the creators the model installs when it starts.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    OV4::registerTypedObjectCreators();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    OV4::KivMemoryStream in(0);
    if (size > 1) in.write(data + 1, static_cast<unsigned int>(size - 1));
    if (data[0] & 0x80)
        readDeviceAbstraction(in);
    else
        readParameter(kCodes[data[0] % 16], in);
    return 0;
}
