// WireEnd: one end of a connection inside a processing object: an input or output port of an object,
// or an element of a device-abstraction parameter. A plain value used as the key and value of the
// wiring map (destination end -> the source end that feeds it).
#pragma once

#include "core/addresses/LocalObjectAddress.h"
#include "model/da/DAParameterIndex.h"

namespace OV4 {

/// A device-abstraction parameter element: the DA's own id in its owner, the parameter id, the element.
struct ParameterAddress {
    unsigned int daId = 0;
    unsigned int parameterId = 0;
    DAParameterIndex index;
};

class WireEnd {
public:
    enum Type : int {
        INPUT_PORT = 0,
        OUTPUT_PORT = 1,
        DA_PARAMETER = 2,
    };

    /// A DA end of object (0, 0), parameter (0, 0, (0, 0)), port 0, no signal types.
    WireEnd() = default;
    WireEnd(int type, LocalObjectAddress const& object, ParameterAddress const& parameter,
            unsigned int portIndex, unsigned int signalTypes)
        : type(type), object(object), parameter(parameter), portIndex(portIndex), signalTypes(signalTypes) {}
    virtual ~WireEnd() = default;
    WireEnd(WireEnd const&) = default;
    WireEnd& operator=(WireEnd const&) = default;

    virtual int getType() const { return type; }

    /// By type, signal types, port index; then, for one object, by DA id, parameter id, x and y,
    /// else by object address.
    bool operator<(WireEnd const& other) const;
    bool operator==(WireEnd const& other) const;

    int type = DA_PARAMETER;
    LocalObjectAddress object;     ///< the port's object, or the object that owns the DA
    ParameterAddress parameter;    ///< zero for ports
    unsigned int portIndex = 0;    ///< position among the object's inputs or outputs; 0 for DA ends
    unsigned int signalTypes = 0;  ///< signal-type mask carried at this end
};

}  // namespace OV4
