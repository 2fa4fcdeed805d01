// KivObjectDefinition: declares a child processing object of a class under the expanded name
// (member type 6); its children define the child object's content.
#pragma once

#include "model/structure/StructureMember.h"

namespace OV4 {

class KivObjectDefinition : public StructureMember {
public:
    KivObjectDefinition() = default;
    KivObjectDefinition(unsigned short classId, KivString const& name) : _classId(classId), _name(name) {}

    unsigned short getClassID() const { return _classId; }
    /// The name pattern.
    KivString const& getName() const { return _name; }

    // --- Member kind ---
    /// Condition false: nothing. Else sets the given naming state's member name, then onPO begin, the
    /// children, onPO end; a failing child ends nothing.
    void expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                bool reevaluate) override;
    unsigned int getMemberType() const override { return 6; }
    /// The common part, UWord class id, String name.
    void serialize(KivStream& out) const override;
    void deserialize(KivStream& in) override;

private:
    unsigned short _classId = 0;
    KivString _name;
};

}  // namespace OV4
