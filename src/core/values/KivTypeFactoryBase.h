// KivTypeFactoryBase and the type registry: one factory per data type, found by its type code.
//
// A stream reader reads a one-byte type code, asks getTypeFactory for the factory and lets it create
// the typed object, which then reads its own body. The sixteen factories are built together on first
// use and live until the process ends; afterwards the registry is read-only and any thread may use it.
// The typed objects of the object model are made through creators the model installs when it starts.
#pragma once

#include "core/values/KivDataType.h"

namespace OV4 {

class AttributeBase;                   // an attribute of the object model, of the factory's type
class AttributeDefinitionBase;         // an attribute definition member, of the factory's type
class DAParameterBase;                 // a device-abstraction parameter, of the factory's type
class DAParameterValueDefinitionBase;  // a parameter-value definition member, of the factory's type
class KivStream;                       // stream of typed objects, each after its type code
class KivValueEntryBase;               // typed inside of a KivValue
class PropertyInstanceDefinitionBase;  // a property-instance definition member, of the factory's type
class SVDefinitionBase;                // a state-variable definition member, of the factory's type

class KivTypeFactoryBase {
public:
    /// A new default attribute of the type, waiting for its body to be read; the caller owns it.
    virtual AttributeBase* createAttribute() const = 0;
    /// A new entry holding the type's zero or empty value; the caller owns it.
    virtual KivValueEntryBase* createKivValueEntry() const = 0;
    /// A new default attribute definition of the type, waiting for its body; the caller owns it.
    virtual AttributeDefinitionBase* createAttributeDefinition() const = 0;
    /// A new default parameter-value definition of the type, waiting for its body; the caller owns it.
    virtual DAParameterValueDefinitionBase* createDAParameterValueDefinition() const = 0;
    /// A new default state-variable definition of the type, waiting for its body; the caller owns it.
    virtual SVDefinitionBase* createSVDefinition() const = 0;
    /// A new default property-instance definition of the type, waiting for its body; the caller owns it.
    virtual PropertyInstanceDefinitionBase* createPropertyInstanceDefinition() const = 0;
    /// A new default device-abstraction parameter of the type, waiting for its body to be read; the
    /// caller owns it.
    virtual DAParameterBase* createDAParameter() const = 0;
    /// The type's name ("Byte" ... "Error"), owned by the factory.
    virtual const char* getTypeName() const = 0;

protected:
    // Factories are never deleted through the base; the registry's objects live for the process.
    ~KivTypeFactoryBase() = default;
};

/// The registry's factory of `code`, the same object on every call; an unassigned code throws
/// UnknownTypeException ("Unknown Kivnet type") and leaves the registry unchanged.
KivTypeFactoryBase* getTypeFactory(KivDataType code);

/// Reads a typed object's UByte type code and returns its factory; a code without a type throws
/// KivStreamReadException ("Stream read error"), as any failure of a stream read does.
KivTypeFactoryBase* readTypeFactory(KivStream& in);

/// The object model's creators of one data type's typed objects, each returning a new default object
/// the caller owns. The value layer only calls them: the model lives above it and installs its
/// creators at start-up, so the factories' model operations work only after that.
struct TypedObjectCreators {
    AttributeBase* (*createAttribute)();
    AttributeDefinitionBase* (*createAttributeDefinition)();
    DAParameterValueDefinitionBase* (*createDAParameterValueDefinition)();
    SVDefinitionBase* (*createSVDefinition)();
    PropertyInstanceDefinitionBase* (*createPropertyInstanceDefinition)();
    DAParameterBase* (*createDAParameter)();
};

/// Installs the creators of `code`'s type, which must live until the process ends; installing again
/// replaces them, and any thread may do so. An unassigned code throws UnknownTypeException. Until a
/// type's creators are installed, its factory's model operations throw ModelNotStartedException.
void setTypedObjectCreators(KivDataType code, TypedObjectCreators const* creators);

}  // namespace OV4
