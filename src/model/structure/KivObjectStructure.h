// KivObjectStructure: the root of a processing object's definition tree (member type 0) and the
// builder of the object: member kinds report what they define through its callbacks while the tree
// expands, and the structure makes the object's SVs, attributes, device abstractions, ports,
// layouts, bindings and child objects from them and writes parameter values to those device
// abstractions. Afterwards it names and decodes dynamically named SVs and frames the object's SVs and
// attributes on streams by their definitions. The object sees it as KivObjectStructureBase. One
// thread at a time.
#pragma once

#include <vector>

#include "model/da/DALayout.h"
#include "model/structure/KivObjectStructureBase.h"
#include "model/structure/StructureMember.h"

namespace OV4 {

class AttributeBase;                   // an attribute of the owner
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
    /// False without an owner that has the SV; else whether a child maps the id to naming levels.
    bool calculateSvInfo(unsigned short svId, MemberInfo& info) override;
    /// Whether a child maps the name to an id.
    bool decodeName(KivString const& name, unsigned int& svId) override;
    /// The member part, then the dynamic-names flag as a UByte.
    void serialize(KivStream& out) const override;
    void deserialize(KivStream& in) override;
    virtual bool useDynamicSvNames() { return _useDynamicSvNames; }
    /// SVs made without names of their own, named from their ids (Chan_2_Gain).
    void setUseDynamicSvNames(bool dynamic) { _useDynamicSvNames = dynamic; }

    // --- The object's view ---
    /// `clone` seen as the object's structure.
    KivObjectStructureBase* cloneStructure() const override;
    /// Binds the owner, numbers the definitions from 1 and expands the tree into the owner. A failure
    /// gets the structure's debug info and passes on; the owner keeps what was made. `settings` and
    /// `existing` are used only during the call. Inits nested through child objects share one
    /// expansion budget and may be at most 100 deep ("Expansion limit exceeded").
    void init(KivObject* owner, DeviceAbstractionFactory* factory, LocalObjectAddress const& address,
              KivObjectSettings const& settings,
              std::map<LocalDeviceAbstractionAddress, DeviceAbstraction*> const& existing) override;
    /// Under dynamic names the naming levels of the id around its member name; else unchanged.
    void generateSVName(unsigned short svId, KivString& name) override;
    /// Under dynamic names the id the name decodes to when the owner has that SV; otherwise
    /// BadSVException(name).
    unsigned short findSV(KivString const& name) override;
    /// Under dynamic names whether the name decodes; the owner is not asked.
    bool hasSV(KivString const& name) override;
    /// ULong unique id of the SV's definition, UWord SV id, the SV's full form.
    void serializeSV(KivStream& out, SVBase const& sv) override;
    /// A definition id that is not an SV definition of this tree: OV4Exception "Serialization error :
    /// SV definition not found.".
    SVBase* deserializeSV(KivStream& in) override;
    void serializeStructure(KivStream& out) override;
    /// Reads the structure, binds the owner and numbers the definitions from 1.
    void deserializeStructure(KivStream& in, KivObject* owner) override;
    /// A copy through the structure's stream form, without owner; the caller owns it.
    virtual KivObjectStructure* clone() const;
    /// Expands the tree of a bound structure again (conditions, groups, the expansion budget) with only
    /// the layout callbacks acting: an object read from a stream gets its internal layouts back, as
    /// layouts have no stream form, and nothing else is made.
    void expandLayouts();

    /// Byte 1, ULong definition unique id, UWord attribute id and the attribute's form; or Byte 0 and
    /// the attribute's standalone typed form when it has no definition.
    void serializeAttribute(KivStream& out, AttributeBase const& attribute);
    /// Reads what serializeAttribute writes; the id only from version 9 on, else the definition's.
    /// An unknown definition: OV4Exception "Serialization error : Attribute definition not found.".
    /// The caller owns the result.
    AttributeBase* deserializeAttribute(KivStream& in);

    // --- Expansion state ---
    bool insideSV() const { return _insideSV; }
    bool insideAttribute() const { return _insideAttribute; }
    bool insidePO() const { return _insidePO; }
    bool insideDA() const { return _insideDA; }
    bool insideInputPort() const { return _insideInput; }
    bool insideOutputPort() const { return _insideOutput; }
    DeviceAbstractionFactory* getDefaultCCFactory() const { return _daFactory; }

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
    /// End: a child object of the definition's class (its structure must be registered), under the
    /// first id after the owner's that the owner's VD does not hold, added to the owner and initialised.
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
    bool _insideAttribute = false;
    unsigned short _currentAttributeId = 0;
    bool _insidePO = false;
    bool _insideDA = false;
    unsigned int _currentDaId = 0;
    bool _insideInput = false;               ///< an input port member's children are being expanded
    bool _insideOutput = false;              ///< likewise an output port member's
    KivString _currentPortName;              ///< the port opened last
    DALayout _layout;                        ///< collected between the begin and end of a layout member
    std::vector<KivString> _collectedEnums;  ///< enum members' texts of the SV or attribute being defined
    KivObjectSettings const* _settings = nullptr;  ///< during init only; not owned
    std::map<LocalDeviceAbstractionAddress, DeviceAbstraction*> const* _existingDAs = nullptr;  ///< likewise
    DeviceAbstractionFactory* _daFactory = nullptr;                                             ///< not owned
    bool _layoutsOnly = false;  ///< during expandLayouts: every callback but the layout ones does nothing

private:
    /// Expands the whole tree into the owner; a failure gets the structure's debug info.
    void expandTree();
    /// While inside an SV: reads the current SV's attribute, lets `assign` change the content (its
    /// type kept) and sets it back as Admin. A missing SV or attribute is skipped.
    template <class Assign>
    void setAttributeOfCurrentSV(KivString const& name, Assign assign);
};

}  // namespace OV4
