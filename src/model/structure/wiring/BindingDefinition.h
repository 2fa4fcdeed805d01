// BindingDefinition: the structure member (type 7) that binds one SV of the object to one element of
// a parameter of one of its device abstractions: the SV and the DA are named by patterns expanded
// with the naming state, the element is shifted by the expansion's index offsets. The binding
// itself (raw copy, copy on change, conversion script) is made by the structure. Expands no
// children.
#pragma once

#include "model/da/DAParameterIndex.h"
#include "model/structure/StructureMember.h"

namespace OV4 {

class BindingDefinition : public StructureMember {
public:
    /// Empty names and script, flags false, index (0, 0).
    BindingDefinition() = default;
    BindingDefinition(KivString const& svName, KivString const& daName, KivString const& parameter,
                      bool rawCopy, bool onChange, DAParameterIndex index, KivString const& script);

    KivString getParameter() const { return _parameter; }
    DAParameterIndex getIndex() const { return _index; }
    bool getRawCopy() const { return _rawCopy; }
    bool getOnChange() const { return _onChange; }
    KivString getScript() const { return _script; }

    // --- Member kind ---
    /// Condition false: nothing. Else the owner's SV id (exact name) and DA id of the expanded names
    /// go to onBinding with the index plus the expansion's x and y offsets. An unknown SV or DA
    /// name fails with the owner's lookup failure.
    void expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                bool reevaluate) override;
    unsigned int getMemberType() const override { return 7; }
    /// The common part, String SV name, String DA name, String parameter, UByte raw copy, UByte on
    /// change, ULong x, ULong y, String script.
    void serialize(KivStream& out) const override;
    void deserialize(KivStream& in) override;

private:
    KivString _svName;
    KivString _daName;
    KivString _parameter;
    bool _rawCopy = false;
    bool _onChange = false;
    DAParameterIndex _index;
    KivString _script;
};

}  // namespace OV4
