// PortElementDefinition: what the layout elements at a port share (member types 11 and 12): the port
// name pattern, the signal-type mask the element's wire end carries, and their body. Elements have
// no children of their own to expand.
#pragma once

#include "model/structure/StructureMember.h"

namespace OV4 {

class PortElementDefinition : public StructureMember {
public:
    KivString const& getName() const { return _name; }
    /// The signal-type mask; it must share a bit with the port's supported types.
    unsigned int getType() const { return _type; }

    /// The common part, String name, ULong type.
    void serialize(KivStream& out) const override;
    void deserialize(KivStream& in) override;

protected:
    PortElementDefinition() = default;
    PortElementDefinition(KivString const& name, unsigned int type) : _name(name), _type(type) {}
    /// `label`, the given name, " Type : " and the type in decimal.
    KivString describe(char const* label, KivString const& name) const;

private:
    KivString _name;
    unsigned int _type = 0;
};

}  // namespace OV4
