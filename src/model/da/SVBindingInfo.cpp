#include "model/da/SVBindingInfo.h"

#include "core/streams/KivStream.h"

namespace OV4 {

SVBindingInfo::SVBindingInfo(unsigned short svId, unsigned int daId, unsigned int parameterId,
                             KivString const& script, bool rawCopy, bool onChange, DAParameterIndex index)
    : svId(svId),
      daId(daId),
      parameterId(parameterId),
      index(index),
      script(script),
      rawCopy(rawCopy),
      onChange(onChange) {}

void SVBindingInfo::serialize(KivStream& out) const {
    out.writeKivUWord(svId);
    out.writeKivULong(daId);
    out.writeKivULong(parameterId);
    index.serialize(out);
    out.writeKivString(script);
    out.writeKivUByte(rawCopy ? 1 : 0);
    out.writeKivUByte(onChange ? 1 : 0);
}

void SVBindingInfo::deserialize(KivStream& in) {
    svId = in.readKivUWord();
    daId = in.readKivULong();
    parameterId = in.readKivULong();
    index.deserialize(in);
    in.readKivString(script);
    rawCopy = in.readKivUByte() != 0;
    onChange = in.readKivUByte() != 0;
}

}  // namespace OV4
