/*
 * Streams the fields shared by the layout elements at a device-abstraction parameter and builds
 * their display text.
 */
#include "model/structure/wiring/DAElementDefinition.h"

#include <string>

#include "core/streams/KivStream.h"
#include "model/da/DAParameterIndex.h"

namespace OV4 {

void DAElementDefinition::serialize(KivStream& out) const {
    StructureMember::serialize(out);
    out.writeKivString(_daName);
    out.writeKivString(_parameter);
    out.writeKivULong(_value);
}

void DAElementDefinition::deserialize(KivStream& in) {
    StructureMember::deserialize(in);
    in.readKivString(_daName);
    in.readKivString(_parameter);
    _value = in.readKivULong();
}

// With the label "From DA : ", name "Motor", parameter "Speed", index (2, 3) and separator ",",
// the result is "From DA : Motor(Speed[2,3])".
KivString DAElementDefinition::describe(char const* label, KivString const& name,
                                        DAParameterIndex const& index, char const* separator) const {
    return label + name + "(" + _parameter + "[" + std::to_string(index.x) + separator +
           std::to_string(index.y) + "])";
}

}  // namespace OV4
