// DAParameterValueDefinitionBase: the structure member (type 19) that writes one element of a
// parameter of one of the object's device abstractions while the structure expands: the DA is named
// by a pattern expanded with the naming state, the element is shifted by the expansion's index
// offsets, and the value is the typed literal of DAParameterValueDefinition<T> or, with the
// expression flag, the number an expression gives. Typed by one of the sixteen value types, made by
// the type factory when read. Expands no children; offers no variables of its own.
#pragma once

#include <memory>

#include "core/values/KivDataType.h"
#include "model/da/DAParameterIndex.h"
#include "model/structure/StructureMember.h"

namespace OV4 {

class DeviceAbstraction;  // the DA whose parameter is written

class DAParameterValueDefinitionBase : public StructureMember {
public:
    /// Empty names, index (0, 0), no expression.
    DAParameterValueDefinitionBase() = default;
    /// The literal is written.
    DAParameterValueDefinitionBase(KivString const& daName, KivString const& parameterName,
                                   DAParameterIndex const& index);
    /// The expression's number is written.
    DAParameterValueDefinitionBase(KivString const& daName, KivString const& parameterName,
                                   DAParameterIndex const& index, KivString const& expression);

    KivString getParameter() const { return _parameterName; }
    DAParameterIndex getIndex() const { return _index; }

    // --- Member kind ---
    /// Condition false: nothing. Else the owner's DA of the expanded name and the shifted element go
    /// to the structure's onParameterValue, which calls setParameter. An unknown DA name fails with
    /// the owner's lookup failure.
    void expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                bool reevaluate) override;
    unsigned int getMemberType() const override { return 19; }
    virtual KivDataType getKivDataType() const = 0;
    /// Writes the element. Here (the expression case of every type): the expression's number, 0 when
    /// it fails, through the DA's setParameterFromDouble; nothing without the flag.
    virtual void setParameter(DeviceAbstraction* da, unsigned int parameterId,
                              DAParameterIndex const& index) = 0;

    // --- Definition stream ---
    /// UByte value type code, then the member.
    static void serializeDefinition(KivStream& out, DAParameterValueDefinitionBase const& member);
    /// Reads the code, makes the member through the type's factory and reads it. A code without a
    /// type: KivStreamReadException; a failing read frees the member.
    static std::unique_ptr<DAParameterValueDefinitionBase> deserializeDefinition(KivStream& in);

protected:
    DAParameterValueDefinitionBase(KivString const& daName, KivString const& parameterName,
                                   DAParameterIndex const& index, bool useExpression,
                                   KivString const& expression);
    bool useExpression() const { return _useExpression; }
    /// The common part, String DA name, String parameter name, ULong x, ULong y.
    void serializeTarget(KivStream& out) const;
    void deserializeTarget(KivStream& in);
    /// UByte flag, String expression.
    void serializeExpression(KivStream& out) const;
    void deserializeExpression(KivStream& in);

private:
    KivString _daName;
    KivString _parameterName;
    DAParameterIndex _index;
    bool _useExpression = false;
    KivString _expression;
};

}  // namespace OV4
