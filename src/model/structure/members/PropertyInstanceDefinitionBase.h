// PropertyInstanceDefinitionBase: the structure member (type 20) that gives a named instance
// property, a typed value, to whatever the expansion is building at that point: a DA, a port, an
// attribute or else the object (the structure routes it). The value is the typed literal of
// PropertyInstanceDefinition<T> or, with the expression flag, what the expression gives by the
// type's rule. Typed by one of the sixteen value types, made by the type factory when read. Expands
// no children; offers no variables of its own.
#pragma once

#include <memory>

#include "core/values/KivDataType.h"
#include "model/structure/StructureMember.h"

namespace OV4 {

class PropertyInstanceDefinitionBase : public StructureMember {
public:
    /// Empty name, no expression.
    PropertyInstanceDefinitionBase() = default;
    /// The name is used as written, not expanded.
    PropertyInstanceDefinitionBase(KivString const& name, bool isExpression, KivString const& expression);

    KivString const& getName() const { return _name; }

    // --- Member kind ---
    unsigned int getMemberType() const override { return 20; }
    /// The common part, String name, UByte expression flag, String expression (the typed class
    /// appends the value).
    void serialize(KivStream& out) const override;
    void deserialize(KivStream& in) override;
    virtual KivDataType getKivDataType() const = 0;

    // --- Definition stream ---
    /// UByte value type code, then the member.
    static void serializeDefinition(KivStream& out, PropertyInstanceDefinitionBase const& member);
    /// Reads the code, makes the member through the type's factory and reads it. A code without a
    /// type: KivStreamReadException; a failing read frees the member.
    static std::unique_ptr<PropertyInstanceDefinitionBase> deserializeDefinition(KivStream& in);

protected:
    bool isExpression() const { return _isExpression; }
    KivString const& getExpression() const { return _expression; }

private:
    KivString _name;
    bool _isExpression = false;
    KivString _expression;
};

}  // namespace OV4
