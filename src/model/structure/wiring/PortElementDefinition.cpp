/*
 * Streams the name pattern and type of a port element, and builds the text its derived kinds show.
 */
#include "model/structure/wiring/PortElementDefinition.h"

#include <string>

#include "core/streams/KivStream.h"

namespace OV4 {

void PortElementDefinition::serialize(KivStream& out) const {
    StructureMember::serialize(out);
    out.writeKivString(_name);
    out.writeKivULong(_type);
}

void PortElementDefinition::deserialize(KivStream& in) {
    StructureMember::deserialize(in);
    in.readKivString(_name);
    _type = in.readKivULong();
}

KivString PortElementDefinition::describe(char const* label, KivString const& name) const {
    // Label "To output : ", name "Out" and type 3 give "To output : Out Type : 3".
    return label + name + " Type : " + std::to_string(_type);
}

}  // namespace OV4
