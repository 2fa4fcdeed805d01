// PortDefinition: what the input and output port members share: a port name pattern, the port's
// supported-type mask, their body and their expansion, which opens the port in the structure, expands
// the children (the port's SVs) inside it and closes it. The derived kinds say which callback.
#pragma once

#include "model/structure/members/DefinitionBase.h"

namespace OV4 {

class PortDefinition : public DefinitionBase {
public:
    KivString const& getName() const { return _name; }
    /// The supported-type mask of the port.
    unsigned int getType() const { return _type; }

    // --- Member kind ---
    /// Condition false: nothing. Else begin, the children, end; a failing child ends nothing.
    void expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                bool reevaluate) override;
    /// The common part, String name, ULong type.
    void serialize(KivStream& out) const override;
    void deserialize(KivStream& in) override;

protected:
    PortDefinition() = default;
    PortDefinition(KivString const& name, unsigned int type) : _name(name), _type(type) {}
    /// Tells the structure that the port named `name` begins or ends.
    virtual void report(KivObjectStructure* structure, bool begin, KivString const& name) = 0;

private:
    KivString _name;
    unsigned int _type = 0;
};

}  // namespace OV4
