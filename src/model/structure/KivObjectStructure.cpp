#include "KivObjectStructure.h"

#include <memory>

#include "AttributeValueDefinition.h"
#include "DAParameterValueDefinitionBase.h"
#include "InternalAddress.h"
#include "KivMemoryStream.h"
#include "OV4Exception.h"
#include "model/da/DeviceAbstraction.h"
#include "model/objects/KivObject.h"
#include "model/sv/BadAttributeException.h"
#include "model/sv/BadSVException.h"
#include "model/sv/SVBase.h"

namespace OV4 {

// --- Member ---

ScriptVariableContext* KivObjectStructure::getParentContext() {
    return _owner;
}

void KivObjectStructure::expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                                bool) {
    expandChildren(structure, expandInfo, info);
}

// --- Properties ---

KivValue KivObjectStructure::getProperty(KivString const& name, KivValue const& fallback) const {
    return StructureMember::getProperty(name, fallback);
}

void KivObjectStructure::getProperties(std::map<KivString, KivValue>& out) const {
    StructureMember::getProperties(out);
}

// --- The object's view ---

KivObjectStructureBase* KivObjectStructure::cloneStructure() const {
    return clone();
}

void KivObjectStructure::init(KivObject* owner, DeviceAbstractionFactory*, LocalObjectAddress const&,
                              KivObjectSettings const&,
                              std::map<LocalDeviceAbstractionAddress, DeviceAbstraction*> const&) {
    _owner = owner;
    unsigned int counter = 1;
    initializeDefinitions(owner, counter);
}

void KivObjectStructure::generateSVName(unsigned short, KivString&) {}

unsigned short KivObjectStructure::findSV(KivString const& name) {
    throw BadSVException(name);
}

bool KivObjectStructure::hasSV(KivString const&) {
    return false;
}

void KivObjectStructure::serializeSV(KivStream&, SVBase const&) {
    throw OV4Exception("Serialization error : SV definition not found.");
}

SVBase* KivObjectStructure::deserializeSV(KivStream&) {
    throw OV4Exception("Serialization error : SV definition not found.");
}

void KivObjectStructure::serializeStructure(KivStream& out) {
    serialize(out);
}

void KivObjectStructure::deserializeStructure(KivStream& in, KivObject* owner) {
    deserialize(in);
    _owner = owner;
    unsigned int counter = 1;
    initializeDefinitions(owner, counter);
}

KivObjectStructure* KivObjectStructure::clone() const {
    KivMemoryStream stream(100);
    serialize(stream);
    auto copy = std::make_unique<KivObjectStructure>();
    copy->deserialize(stream);
    return copy.release();
}

// --- Callbacks: each member kind's effect on the object joins with that kind ---

void KivObjectStructure::onSV(bool, unsigned short, KivString const&, KivString const&, SVDefinitionBase*,
                              MemberInfo&) {}
void KivObjectStructure::onDA(bool, unsigned int, KivString const&, DeviceAbstractionDefinition*) {}
void KivObjectStructure::onCCReference(unsigned int, KivString const&, KivString const&,
                                       DAReferenceDefinition*) {}
void KivObjectStructure::onPO(bool, KivString const&, KivObjectDefinition*) {}
void KivObjectStructure::onBinding(unsigned short, unsigned int, DAParameterIndex const&,
                                   BindingDefinition*) {}
void KivObjectStructure::onInput(bool, KivString const&, InputDefinition*) {}
void KivObjectStructure::onOutput(bool, KivString const&, OutputDefinition*) {}
void KivObjectStructure::onLayout(bool, LayoutDefinition*) {}
void KivObjectStructure::onFromInput(KivString const&, FromInputDefinition*) {}
void KivObjectStructure::onToOutput(KivString const&, ToOutputDefinition*) {}
void KivObjectStructure::onLayoutDA(KivString const&, LayoutDADefinition*, DAParameterIndex const&) {}
void KivObjectStructure::onToDA(KivString const&, ToDADefinition*, DAParameterIndex const&) {}
void KivObjectStructure::onFromDA(KivString const&, FromDADefinition*, DAParameterIndex const&) {}
void KivObjectStructure::onEnum(KivString const&, EnumDefinition*) {}
void KivObjectStructure::onAttribute(bool, unsigned short, KivString const&, AttributeDefinitionBase*) {}
void KivObjectStructure::onPropertyInstance(KivString const&, KivValue&, PropertyInstanceDefinitionBase*) {}

// --- Parameter values of the object's device abstractions ---

void KivObjectStructure::onParameterValue(unsigned int daId, DAParameterIndex const& index,
                                          DAParameterValueDefinitionBase* definition) {
    DeviceAbstraction* da = getParentObject()->findDeviceAbstraction(daId);
    definition->setParameter(da, da->findParameter(definition->getParameter()), index);
}

// --- Attribute values of the SV being defined ---

template <class Assign>
void KivObjectStructure::setAttributeOfCurrentSV(KivString const& name, Assign assign) {
    if (!_insideSV) return;
    // A definition may name an attribute its SV does not have; the class still builds.
    try {
        SVBase* sv = getParentObject()->findSV(_currentSvId, Admin);
        KivValue value = sv->getAttributeAsKivValue(name);
        assign(value);
        sv->setAttributeFromKivValue(name, value, Admin);
    } catch (BadSVException const&) {
    } catch (BadAttributeException const&) {
    }
}

void KivObjectStructure::onAttributeValue(double value, AttributeValueDefinition* definition) {
    setAttributeOfCurrentSV(definition->getName(), [value](KivValue& v) { v.fromDouble(value); });
}

void KivObjectStructure::onAttributeValue(KivString const& text, AttributeValueDefinition* definition) {
    setAttributeOfCurrentSV(definition->getName(), [&text](KivValue& v) { v.fromString(text); });
}

}  // namespace OV4
