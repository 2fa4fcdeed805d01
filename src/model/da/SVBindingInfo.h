// SVBindingInfo: the stored description of a binding of an SV to one element of a device-abstraction
// parameter: ids, element, conversion script and two flags. What a binding member produces and what a
// processing object streams. Stream form: UWord SV id, ULong DA id, ULong parameter id, ULong x,
// ULong y, String script, UByte raw copy, UByte on change.
#pragma once

#include "core/values/KivString.h"
#include "model/da/DAParameterIndex.h"

namespace OV4 {

class KivStream;  // stream of the record's stream form

class SVBindingInfo {
public:
    /// Ids 0, element (0, 0), no script, both flags false.
    SVBindingInfo() = default;
    SVBindingInfo(unsigned short svId, unsigned int daId, unsigned int parameterId, KivString const& script,
                  bool rawCopy, bool onChange, DAParameterIndex index);
    virtual ~SVBindingInfo() = default;
    SVBindingInfo(SVBindingInfo const&) = default;
    SVBindingInfo& operator=(SVBindingInfo const&) = default;

    virtual void serialize(KivStream& out) const;
    /// Reads the same in order; a flag byte not 0 reads as true.
    virtual void deserialize(KivStream& in);

    unsigned short svId = 0;
    unsigned int daId = 0;
    unsigned int parameterId = 0;
    DAParameterIndex index;
    KivString script;       ///< conversion expression; empty for none
    bool rawCopy = false;   ///< copy values as KivValue instead of units
    bool onChange = false;  ///< copy from the SV only when its value really changed
};

}  // namespace OV4
