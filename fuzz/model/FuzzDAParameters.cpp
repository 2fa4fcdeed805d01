// Feeds arbitrary bytes to the device-abstraction parameter reader. The first byte picks the value
// type; the rest is a parameter's stream form read into a default parameter of that type. Only
// stream failures may come out, nothing may leak or reach past a vector, and whatever reads must
// write, read back and write again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "KivDataType.h"
#include "KivMemoryStream.h"
#include "KivTypeFactoryBase.h"
#include "OV4Exception.h"
#include "model/da/DAParameterBase.h"
#include "model/da/DAParameterIndex.h"

namespace {

const OV4::KivDataType kCodes[] = {OV4::KIV_BYTE,     OV4::KIV_UBYTE,  OV4::KIV_WORD,    OV4::KIV_UWORD,
                                   OV4::KIV_LONG,     OV4::KIV_ULONG,  OV4::KIV_FLOAT32, OV4::KIV_FLOAT64,
                                   OV4::KIV_BLOCK,    OV4::KIV_STRING, OV4::KIV_LONG64,  OV4::KIV_ULONG64,
                                   OV4::KIV_BIGBLOCK, OV4::KIV_UNITS,  OV4::KIV_PERCENT, OV4::KIV_ERROR};

std::unique_ptr<OV4::DAParameterBase> create(OV4::KivDataType code) {
    return std::unique_ptr<OV4::DAParameterBase>(OV4::getTypeFactory(code)->createDAParameter());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    OV4::KivDataType const code = kCodes[data[0] % 16];
    OV4::KivMemoryStream in(0);
    if (size > 1) in.write(data + 1, static_cast<unsigned int>(size - 1));
    auto first = create(code);
    try {
        first->deserialize(in);
    } catch (OV4::OV4Exception const&) {
        return 0;
    }
    // Every element the shape names must be reachable.
    OV4::DAParameterIndex last(first->getWidth() - 1, first->getHeight() - 1);
    first->getValueAsKivValue(last);
    first->isDirty(last, false);

    OV4::KivMemoryStream once(0);
    first->serialize(once);
    auto second = create(code);
    second->deserialize(once);
    OV4::KivMemoryStream twice(0);
    second->serialize(twice);
    if (once.getBytes() != twice.getBytes()) std::abort();
    return 0;
}
