// DAElementDefinition: what the layout elements at one device-abstraction parameter share (member
// types 14 and 15): the DA name pattern, the parameter name and a value that is kept and streamed
// but read by nothing. The element's index is where the expansion's x and y offsets stand.
#pragma once

#include "model/structure/StructureMember.h"

namespace OV4 {

class DAElementDefinition : public StructureMember {
public:
    KivString const& getDAName() const { return _daName; }
    KivString const& getParameter() const { return _parameter; }

    /// The common part, String DA name, String parameter, ULong value.
    void serialize(KivStream& out) const override;
    void deserialize(KivStream& in) override;

protected:
    DAElementDefinition() = default;
    DAElementDefinition(KivString const& daName, KivString const& parameter, unsigned int value)
        : _daName(daName), _parameter(parameter), _value(value) {}
    /// `label`, the name, "(", the parameter, "[", x, `separator`, y and "])".
    KivString describe(char const* label, KivString const& name, DAParameterIndex const& index,
                       char const* separator) const;

private:
    KivString _daName;
    KivString _parameter;
    unsigned int _value = 0;
};

}  // namespace OV4
