// LayoutDADefinition: a layout element (member type 13): the signal passes through the device
// abstraction named by the expanded DA name pattern, in at one parameter and out at another, at the
// element where the expansion's x and y offsets stand. Its two values are kept and streamed but read
// by nothing.
#pragma once

#include "model/structure/StructureMember.h"

namespace OV4 {

class LayoutDADefinition : public StructureMember {
public:
    LayoutDADefinition() = default;
    LayoutDADefinition(KivString const& daName, KivString const& inputParameter,
                       KivString const& outputParameter, unsigned int firstValue, unsigned int secondValue);

    KivString const& getDAName() const { return _daName; }
    KivString const& getInputParameter() const { return _inputParameter; }
    KivString const& getOutputParameter() const { return _outputParameter; }

    // --- Member kind ---
    /// Condition false: nothing; else onLayoutDA with the expanded DA name and the offsets as index.
    void expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                bool reevaluate) override;
    unsigned int getMemberType() const override { return 13; }
    /// "Via DA : " name "(" input "[" x ", " y "]" output "[" x ", " y "])".
    KivString toString(KivString const& name, DAParameterIndex const& index) const override;
    /// The common part, String DA name, String input, String output, ULong, ULong.
    void serialize(KivStream& out) const override;
    void deserialize(KivStream& in) override;

private:
    KivString _daName;
    KivString _inputParameter;
    KivString _outputParameter;
    unsigned int _firstValue = 0;
    unsigned int _secondValue = 0;
};

}  // namespace OV4
