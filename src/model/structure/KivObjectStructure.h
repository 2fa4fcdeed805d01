// KivObjectStructure: the root of a processing object's definition tree (member type 0) and the
// builder of the object: member kinds report what they define through its callbacks while the tree
// expands. The object sees it as KivObjectStructureBase. Here: the tree, its expansion, attribute
// values set on the SV being defined, parameter values written to the owner's device abstractions,
// and the other callbacks as hooks that do nothing yet; the object-building side joins as its member
// kinds land.
#pragma once

#include "KivObjectStructureBase.h"
#include "StructureMember.h"

namespace OV4 {

class AttributeDefinitionBase;         // member 17
class AttributeValueDefinition;        // member 18
class BindingDefinition;               // member 7
class DAParameterIndex;                // an element of a device-abstraction parameter
class DAParameterValueDefinitionBase;  // member 19
class DAReferenceDefinition;           // member 5
class DeviceAbstractionDefinition;     // member 4
class EnumDefinition;                  // member 16
class FromDADefinition;                // member 15
class FromInputDefinition;             // member 11
class InputDefinition;                 // member 8
class KivObjectDefinition;             // member 6
class LayoutDADefinition;              // member 13
class LayoutDefinition;                // member 10
class OutputDefinition;                // member 9
class PropertyInstanceDefinitionBase;  // member 20
class SVDefinitionBase;                // member 3
class ToDADefinition;                  // member 14
class ToOutputDefinition;              // member 12

class KivObjectStructure : public StructureMember, public KivObjectStructureBase {
public:
    KivObjectStructure() = default;

    // --- Member ---
    /// The owner object, so that lookups end at the object and its parents.
    ScriptVariableContext* getParentContext() override;
    /// Expands each child; a failure gets the child's debug info and stops the expansion.
    void expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                bool reevaluate) override;
    unsigned int getMemberType() const override { return 0; }
    virtual bool useDynamicSvNames() { return _useDynamicSvNames; }

    // --- The object's view (answers of a structure whose object-building side is not there yet:
    // no expansion, no dynamic SV names, no SV definitions to frame SVs with) ---
    /// `clone` seen as the object's structure.
    KivObjectStructureBase* cloneStructure() const override;
    /// Binds the owner and numbers the definitions from 1.
    void init(KivObject* owner, DeviceAbstractionFactory* factory, LocalObjectAddress const& address,
              KivObjectSettings const& settings,
              std::map<LocalDeviceAbstractionAddress, DeviceAbstraction*> const& existing) override;
    /// Leaves the name unchanged.
    void generateSVName(unsigned short svId, KivString& name) override;
    /// BadSVException(name).
    unsigned short findSV(KivString const& name) override;
    bool hasSV(KivString const& name) override;
    /// OV4Exception "Serialization error : SV definition not found.".
    void serializeSV(KivStream& out, SVBase const& sv) override;
    SVBase* deserializeSV(KivStream& in) override;
    /// The member part.
    void serializeStructure(KivStream& out) override;
    /// Reads the member part, binds the owner and numbers the definitions from 1.
    void deserializeStructure(KivStream& in, KivObject* owner) override;
    /// A copy through the structure's stream form, without owner; the caller owns it.
    virtual KivObjectStructure* clone() const;

    // --- Properties (the tree's) ---
    KivValue getProperty(KivString const& name, KivValue const& fallback) const override;
    void getProperties(std::map<KivString, KivValue>& out) const override;

    // --- Callbacks of the member kinds ---
    virtual void onSV(bool begin, unsigned short svId, KivString const& name, KivString const& alias,
                      SVDefinitionBase* definition, MemberInfo& info);
    virtual void onDA(bool begin, unsigned int daId, KivString const& name,
                      DeviceAbstractionDefinition* definition);
    virtual void onCCReference(unsigned int daId, KivString const& name, KivString const& referencedName,
                               DAReferenceDefinition* definition);
    virtual void onPO(bool begin, KivString const& name, KivObjectDefinition* definition);
    /// The owner's DA of the id, its parameter of the definition's name (none: BadDAParameterException
    /// with id 0), then the definition's setParameter.
    virtual void onParameterValue(unsigned int daId, DAParameterIndex const& index,
                                  DAParameterValueDefinitionBase* definition);
    virtual void onBinding(unsigned short svId, unsigned int daId, DAParameterIndex const& index,
                           BindingDefinition* definition);
    virtual void onInput(bool begin, KivString const& name, InputDefinition* definition);
    virtual void onOutput(bool begin, KivString const& name, OutputDefinition* definition);
    virtual void onLayout(bool begin, LayoutDefinition* definition);
    virtual void onFromInput(KivString const& name, FromInputDefinition* definition);
    virtual void onToOutput(KivString const& name, ToOutputDefinition* definition);
    virtual void onLayoutDA(KivString const& name, LayoutDADefinition* definition,
                            DAParameterIndex const& index);
    virtual void onToDA(KivString const& name, ToDADefinition* definition, DAParameterIndex const& index);
    virtual void onFromDA(KivString const& name, FromDADefinition* definition, DAParameterIndex const& index);
    virtual void onEnum(KivString const& text, EnumDefinition* definition);
    virtual void onAttribute(bool begin, unsigned short attributeId, KivString const& name,
                             AttributeDefinitionBase* definition);
    virtual void onAttributeValue(double value, AttributeValueDefinition* definition);
    virtual void onAttributeValue(KivString const& text, AttributeValueDefinition* definition);
    virtual void onPropertyInstance(KivString const& name, KivValue& value,
                                    PropertyInstanceDefinitionBase* definition);

protected:
    bool _useDynamicSvNames = false;
    bool _insideSV = false;           ///< an SV member's children are being expanded; set by onSV
    unsigned short _currentSvId = 0;  ///< the SV whose member is being expanded; set by onSV

private:
    /// While inside an SV: reads the current SV's attribute, lets `assign` change the content (its
    /// type kept) and sets it back as Admin. A missing SV or attribute is skipped.
    template <class Assign>
    void setAttributeOfCurrentSV(KivString const& name, Assign assign);
};

}  // namespace OV4
