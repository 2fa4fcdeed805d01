// Feeds arbitrary bytes to the attribute and object-security readers. The first byte picks the
// reader: the typed attribute form, the value form into an attribute of a type chosen by the second
// byte, or an object security record. Only stream and type failures may come out, nothing may leak,
// and whatever reads successfully must write, read back and write again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/OV4Exception.h"
#include "core/streams/KivMemoryStream.h"
#include "core/values/KivBlock.h"
#include "core/values/KivDataType.h"
#include "core/values/KivTypeFactoryBase.h"
#include "model/TypedObjectCreators.h"
#include "model/objects/security/ObjectSecurity.h"
#include "model/sv/AttributeBase.h"

namespace {

using Bytes = std::vector<unsigned char>;

void fill(OV4::KivMemoryStream& in, const uint8_t* data, size_t size) {
    if (size > 0) in.write(data, static_cast<unsigned int>(size));
}

void requireSame(Bytes const& a, Bytes const& b) {
    if (a != b) std::abort();
}

void typedAttribute(const uint8_t* data, size_t size) {
    OV4::KivMemoryStream in(0);
    fill(in, data, size);
    std::unique_ptr<OV4::AttributeBase> first;
    try {
        first = OV4::AttributeBase::deserializeAttribute(in);
    } catch (OV4::OV4Exception const&) {
        return;
    }
    OV4::KivMemoryStream once(0);
    OV4::AttributeBase::serializeAttribute(once, *first);
    std::unique_ptr<OV4::AttributeBase> second = OV4::AttributeBase::deserializeAttribute(once);
    OV4::KivMemoryStream twice(0);
    OV4::AttributeBase::serializeAttribute(twice, *second);
    requireSame(once.getBytes(), twice.getBytes());
}

const OV4::KivDataType kCodes[] = {OV4::KIV_BYTE,     OV4::KIV_UBYTE,  OV4::KIV_WORD,    OV4::KIV_UWORD,
                                   OV4::KIV_LONG,     OV4::KIV_ULONG,  OV4::KIV_FLOAT32, OV4::KIV_FLOAT64,
                                   OV4::KIV_BLOCK,    OV4::KIV_STRING, OV4::KIV_LONG64,  OV4::KIV_ULONG64,
                                   OV4::KIV_BIGBLOCK, OV4::KIV_UNITS,  OV4::KIV_PERCENT, OV4::KIV_ERROR};

void attributeValue(const uint8_t* data, size_t size) {
    if (size == 0) return;
    OV4::KivDataType code = kCodes[data[0] % 16];
    std::unique_ptr<OV4::AttributeBase> attribute(OV4::getTypeFactory(code)->createAttribute());
    OV4::KivMemoryStream in(0);
    fill(in, data + 1, size - 1);
    try {
        attribute->deserializeValue(in);
    } catch (OV4::OV4Exception const&) {
        return;
    }
    OV4::KivMemoryStream once(0);
    attribute->serializeValue(once);
    attribute->deserializeValue(once);
    OV4::KivMemoryStream twice(0);
    attribute->serializeValue(twice);
    requireSame(once.getBytes(), twice.getBytes());
}

void securityRecord(const uint8_t* data, size_t size) {
    OV4::KivMemoryStream in(0);
    fill(in, data, size);
    OV4::ObjectSecurity record;
    try {
        record.deserialize(in);
    } catch (OV4::OV4Exception const&) {
        return;
    }
    OV4::KivMemoryStream once(0);
    record.serialize(once);
    OV4::ObjectSecurity copy;
    copy.deserialize(once);
    OV4::KivMemoryStream twice(0);
    copy.serialize(twice);
    requireSame(once.getBytes(), twice.getBytes());
}

}  // namespace

// The typed objects of the model are made through the creators the model installs when it starts.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    OV4::registerTypedObjectCreators();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    switch (data[0] % 3) {
        case 0:
            typedAttribute(data + 1, size - 1);
            break;
        case 1:
            attributeValue(data + 1, size - 1);
            break;
        default:
            securityRecord(data + 1, size - 1);
            break;
    }
    return 0;
}
