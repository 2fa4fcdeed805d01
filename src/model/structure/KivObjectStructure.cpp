/*
 * Turns a definition tree into the parts of a live object. init binds the owner, numbers the
 * definitions and expands the tree, whose members call back into this class. Callbacks with a
 * begin flag record what is open, in fields such as _insideDA and _currentPortName, and the
 * callbacks that arrive before the matching end read those fields to find their target. The
 * numbering also ties SVs and attributes on a stream to their definitions, so a structure must be
 * read and numbered before them. expandLayouts repeats the expansion with the other callbacks
 * switched off.
 */
#include "model/structure/KivObjectStructure.h"

#include <memory>

#include "core/OV4Exception.h"
#include "core/addresses/InternalAddress.h"
#include "core/streams/KivMemoryStream.h"
#include "core/streams/KivStreamProperties.h"
#include "model/da/DeviceAbstraction.h"
#include "model/da/DeviceAbstractionFactory.h"
#include "model/objects/Device.h"
#include "model/objects/KivObject.h"
#include "model/objects/KivObjectSettings.h"
#include "model/objects/Node.h"
#include "model/objects/VD.h"
#include "model/objects/errors/ParentPoNotSetException.h"
#include "model/structure/ExpandInfo.h"
#include "model/structure/KivObjectDefinition.h"
#include "model/structure/KivObjectFactory.h"
#include "model/structure/MemberInfo.h"
#include "model/structure/StructureBudget.h"
#include "model/structure/members/AttributeDefinitionBase.h"
#include "model/structure/members/AttributeValueDefinition.h"
#include "model/structure/members/DAParameterValueDefinitionBase.h"
#include "model/structure/members/SVDefinitionBase.h"
#include "model/structure/wiring/BindingDefinition.h"
#include "model/structure/wiring/DeviceAbstractionDefinition.h"
#include "model/structure/wiring/FromDADefinition.h"
#include "model/structure/wiring/FromInputDefinition.h"
#include "model/structure/wiring/InputDefinition.h"
#include "model/structure/wiring/LayoutDADefinition.h"
#include "model/structure/wiring/LayoutDefinition.h"
#include "model/structure/wiring/OutputDefinition.h"
#include "model/structure/wiring/ToDADefinition.h"
#include "model/structure/wiring/ToOutputDefinition.h"
#include "model/sv/AttributeBase.h"
#include "model/sv/BadAttributeException.h"
#include "model/sv/BadSVException.h"
#include "model/sv/IAttributeDefinition.h"
#include "model/sv/ISVDefinitionBase.h"
#include "model/sv/SVBase.h"

namespace OV4 {

namespace {

// A class that contains itself would build child objects without end; each nested init is counted.
constexpr int kMaxNestedInits = 100;
// Shared by all structures, because a nested init runs on the child object's structure and not on
// the one that started it. It is a plain int and relies on one thread at a time.
int nestedInits = 0;

constexpr char const* kSVDefinitionNotFound = "Serialization error : SV definition not found.";
constexpr char const* kAttributeDefinitionNotFound = "Serialization error : Attribute definition not found.";
// Framed attributes carry their own id from version 9 on.
constexpr unsigned int kAttributeIdVersion = 9;

// Counts one init for as long as it runs; past the depth limit it refuses to start.
class NestedInit {
public:
    NestedInit() {
        // The test comes before the increment because a constructor that throws gets no destructor
        // call, so a refused init must leave the count as it was. The outermost init sees 0 and
        // the hundredth nested one sees 100, which still passes; the next sees 101 and throws.
        if (nestedInits > kMaxNestedInits) throw OV4Exception("Expansion limit exceeded");
        ++nestedInits;
    }
    ~NestedInit() { --nestedInits; }
    // A copy would decrement on destruction without having incremented, and the count would fall
    // below the real depth.
    NestedInit(NestedInit const&) = delete;
    NestedInit& operator=(NestedInit const&) = delete;
};

}  // namespace

// --- Member ---

ScriptVariableContext* KivObjectStructure::getParentContext() {
    return _owner;
}

void KivObjectStructure::expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                                bool) {
    // The root reports nothing of its own, so expanding it means expanding its children; the last
    // flag is ignored.
    expandChildren(structure, expandInfo, info);
}

bool KivObjectStructure::calculateSvInfo(unsigned short svId, MemberInfo& info) {
    // Asking the owner first means that an id it does not hold leaves info untouched.
    if (!getParentObject()->hasSV(svId, Admin)) return false;
    for (StructureMember* child : getChildren())
        if (child->calculateSvInfo(svId, info)) return true;
    return false;
}

bool KivObjectStructure::decodeName(KivString const& name, unsigned int& svId) {
    // The first child that accepts the name ends the search, so the order of the children decides
    // if two could accept it.
    for (StructureMember* child : getChildren())
        if (child->decodeName(name, svId)) return true;
    return false;
}

void KivObjectStructure::serialize(KivStream& out) const {
    // deserialize reads these two parts in the same order, and clone goes through both methods, so
    // a new field must be added to the two of them together or it is lost in each copy.
    StructureMember::serialize(out);
    out.writeKivUByte(_useDynamicSvNames ? 1 : 0);
}

void KivObjectStructure::deserialize(KivStream& in) {
    // The whole tree is read under one budget, not one per top-level member.
    StructureBudget budget(StructureBudget::READ);
    // A class's copy is read over (an object read from a stream): the tree read replaces its own.
    deleteMembers();
    StructureMember::deserialize(in);
    _useDynamicSvNames = in.readKivUByte() != 0;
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
    // Goes through the virtual clone, so a subclass that overrides clone changes this result too.
    return clone();
}

void KivObjectStructure::init(KivObject* owner, DeviceAbstractionFactory* factory, LocalObjectAddress const&,
                              KivObjectSettings const& settings,
                              std::map<LocalDeviceAbstractionAddress, DeviceAbstraction*> const& existing) {
    // The caller's settings and DA map may be gone after the call, however it ends.
    struct ForgetCallersData {
        KivObjectStructure& structure;
        // As a destructor this runs on a normal return and also when the budget, the depth check
        // or a callback throws. Null settings have a meaning afterwards: onSV skips the initial
        // value, onDA uses an empty property set and onAttribute adds the attribute without them.
        ~ForgetCallersData() {
            structure._settings = nullptr;
            structure._existingDAs = nullptr;
        }
    } forget{*this};
    StructureBudget budget(StructureBudget::EXPANSION);
    // Taken before the owner is bound, so an init refused for its depth leaves the owner, the
    // factory and the numbering as they were.
    NestedInit nested;
    _owner = owner;
    _daFactory = factory;
    // deserializeStructure also starts at 1. The ids that serializeSV and serializeAttribute write
    // can be resolved after reading only if both numberings agree.
    unsigned int counter = 1;
    initializeDefinitions(owner, counter);
    _settings = &settings;
    _existingDAs = &existing;
    expandTree();
}

void KivObjectStructure::expandTree() {
    MemberInfo info;
    try {
        expand(this, ExpandInfo(), info, true);
    } catch (OV4Exception& e) {
        // The exception is caught by reference and passed on with a bare throw, so it keeps its
        // derived type. When a child object's init fails, each enclosing structure adds its own
        // debug info as the exception travels outwards.
        e.addInfo(getDebugInfo());
        throw;
    }
}

void KivObjectStructure::generateSVName(unsigned short svId, KivString& name) {
    if (!_useDynamicSvNames) return;
    MemberInfo info;
    calculateSvInfo(svId, info);
    info.getFullName(name);
}

unsigned short KivObjectStructure::findSV(KivString const& name) {
    unsigned int svId = 0;
    if (_useDynamicSvNames && decodeName(name, svId)) {
        // Decoding only translates the text by the rules of the tree, so the owner must still
        // confirm that it has the SV. The id is narrowed before that question, which makes the id
        // checked the same as the id returned.
        auto id = static_cast<unsigned short>(svId);
        if (getParentObject()->hasSV(id, Admin)) return id;
    }
    throw BadSVException(name);
}

bool KivObjectStructure::hasSV(KivString const& name) {
    unsigned int svId = 0;
    // True here does not promise that findSV succeeds, since findSV also needs the owner to hold
    // the SV and throws otherwise.
    return _useDynamicSvNames && decodeName(name, svId);
}

void KivObjectStructure::serializeSV(KivStream& out, SVBase const& sv) {
    // The definition's id leads because the reader needs the definition to create an SV of the
    // right kind before it can read the rest.
    out.writeKivULong(sv.getDefinition().getUniqueId());
    out.writeKivUWord(sv.getId());
    sv.serialize(out);
}

SVBase* KivObjectStructure::deserializeSV(KivStream& in) {
    unsigned int uniqueId = in.readKivULong();
    unsigned short svId = in.readKivUWord();
    // A null from the lookup stays null through the cast, and a definition of another kind becomes
    // null, so one test covers both.
    auto* definition = dynamic_cast<SVDefinitionBase*>(getDefinition(uniqueId));
    if (!definition) throw OV4Exception(kSVDefinitionNotFound);
    // Held by a unique_ptr so that a throw while its content is read frees the SV; the caller gets
    // it only when it is complete.
    std::unique_ptr<SVBase> sv = definition->createSV(svId);
    sv->deserialize(in);
    return sv.release();
}

void KivObjectStructure::serializeAttribute(KivStream& out, AttributeBase const& attribute) {
    IAttributeDefinition const* definition = attribute.getDefinition();
    out.writeKivByte(definition ? 1 : 0);
    // Without a definition, the tree has nothing from which to create the attribute again, so the
    // form written has to carry the type itself.
    if (!definition) {
        AttributeBase::serializeAttribute(out, attribute);
        return;
    }
    out.writeKivULong(definition->getUniqueId());
    out.writeKivUWord(attribute.getId());
    attribute.serialize(out);
}

AttributeBase* KivObjectStructure::deserializeAttribute(KivStream& in) {
    if (in.readKivByte() == 0) return AttributeBase::deserializeAttribute(in).release();
    unsigned int uniqueId = in.readKivULong();
    auto* definition = dynamic_cast<AttributeDefinitionBase*>(getDefinition(uniqueId));
    if (!definition) throw OV4Exception(kAttributeDefinitionNotFound);
    // Streams before version 9 have no id word here. Reading one from a version 8 stream would
    // consume the first two bytes of the attribute's own data and shift all that follows.
    unsigned short id =
        in.getProperty(PROPERTY_VERSION_ID) >= kAttributeIdVersion ? in.readKivUWord() : definition->getId();
    std::unique_ptr<AttributeBase> attribute = definition->createAttribute(id, KivString());
    attribute->deserialize(in);
    return attribute.release();
}

void KivObjectStructure::serializeStructure(KivStream& out) {
    serialize(out);
}

void KivObjectStructure::deserializeStructure(KivStream& in, KivObject* owner) {
    // Reading comes first because it replaces the members, and the numbering has to run over the
    // new ones. Nothing is expanded here, so the owner gets no parts from this call.
    deserialize(in);
    _owner = owner;
    unsigned int counter = 1;
    initializeDefinitions(owner, counter);
    _settings = nullptr;
}

void KivObjectStructure::expandLayouts() {
    struct LayoutsOnly {
        // Holds a reference to the flag so that it is reset even when the expansion throws. If it
        // stayed set, the next init would build nothing but layouts.
        bool& flag;
        ~LayoutsOnly() { flag = false; }
    } layoutsOnly{_layoutsOnly};
    _layoutsOnly = true;
    // No NestedInit is needed, since onPO returns at once in this mode and so starts no child
    // init.
    StructureBudget budget(StructureBudget::EXPANSION);
    expandTree();
}

KivObjectStructure* KivObjectStructure::clone() const {
    // Copying by writing and reading back carries over just what the stream form holds, so the
    // owner, the settings and the expansion state stay behind. The result is a plain
    // KivObjectStructure; a subclass has to override clone to keep its type.
    KivMemoryStream stream(100);
    serialize(stream);
    auto copy = std::make_unique<KivObjectStructure>();
    copy->deserialize(stream);
    return copy.release();
}

// --- Callbacks that build the owner ---

void KivObjectStructure::onSV(bool begin, unsigned short svId, KivString const& name, KivString const& alias,
                              SVDefinitionBase* definition, MemberInfo& info) {
    if (_layoutsOnly) return;
    KivObject* owner = getParentObject();
    if (begin) {
        _insideSV = true;
        // An expansion that broke off may have left texts behind, and they must not reach this SV.
        _collectedEnums.clear();
        // The SV stays ours until the owner takes it, so a refused one is freed here.
        std::unique_ptr<SVBase> made =
            _useDynamicSvNames ? definition->createSV(svId) : definition->createSV(svId, name, alias);
        // Taken before the move, which leaves made empty; the lines below still need the SV after
        // the owner has it.
        SVBase* sv = made.get();
        if (_useDynamicSvNames) {
            owner->addSV(std::move(made));
        } else {
            owner->addSV(std::move(made), name);
            if (!alias.empty()) owner->addSVAlias(sv, alias);
        }
        sv->channel = info.getChannel();
        sv->band = info.getBand();
        sv->slot = info.getSlot();
        sv->number = info.getNumber();
        if (_insideInput)
            owner->getInput(_currentPortName).addSV(svId, sv->getClassId());
        else if (_insideOutput)
            owner->getOutput(_currentPortName).addSV(svId, sv->getClassId());
        // Attribute value members bring no SV id, so setAttributeOfCurrentSV relies on this one.
        // The end call resets just _insideSV, and the id has meaning only while that is true.
        _currentSvId = svId;
        return;
    }
    _insideSV = false;
    // Begin and end are separate calls, so the SV has to be found again by its id.
    SVBase* sv = owner->findSV(svId, Admin);
    // Without enum members the SV keeps answering its definition's own texts.
    if (!_collectedEnums.empty()) {
        // The definition takes the texts only if it has none set, while the SV gets them each
        // time.
        if (!definition->areEnumsSet()) definition->setEnums(_collectedEnums);
        sv->setEnums(_collectedEnums);
        _collectedEnums.clear();
    }
    // The value waits for the end call so that the enum texts and the attribute values from the
    // SV's children are in place before it is set.
    if (!_settings) return;
    // The id is tried before the name, and the first hit wins: with 3 stored for the SV's id and 5
    // for its name, the SV gets 3.
    KivValue value;
    if (_settings->findSVValue(svId, value) || _settings->findSVValue(name, value))
        sv->setValueFromKivValue(value, Admin, true);
}

void KivObjectStructure::onDA(bool begin, unsigned int daId, KivString const& name,
                              DeviceAbstractionDefinition* definition) {
    if (_layoutsOnly) return;
    KivObject* owner = getParentObject();
    if (!begin) {
        // optionsInit waits for the end call, when the properties from the child members have
        // reached the DA. The test passes over a member that made no DA, for example because there
        // is no factory.
        if (owner->hasDeviceAbstraction(daId)) owner->findDeviceAbstraction(daId)->optionsInit();
        _insideDA = false;
        _currentDaId = 0;
        return;
    }
    // An empty set that stands in when there are no settings, so the code below needs no separate
    // case.
    static DeviceAbstraction::Properties const noProperties;
    DeviceAbstraction::Properties const& properties =
        _settings ? _settings->getDAProperties(name) : noProperties;
    DeviceAbstraction* existing = nullptr;
    if (_existingDAs) {
        // The key joins the owner's address with the id, so a DA with the same id in another
        // object does not match.
        auto found = _existingDAs->find(LocalDeviceAbstractionAddress(owner->getLocalAddress(), daId));
        if (found != _existingDAs->end()) existing = found->second;
    }
    if (existing) {
        existing->setParentPO(owner);
        existing->setName(name);
        existing->setInstanceProperties(properties);
        owner->addDeviceAbstractionReference(daId, existing, false);
    } else if (_daFactory) {
        // A type of 0 means that the definition gives its type by name. The factory may return
        // nothing, in which case the object simply goes without this DA.
        std::unique_ptr<DeviceAbstraction> da(
            definition->getType() != 0
                ? _daFactory->CreateDeviceAbstraction(definition->getType(), daId, name, definition)
                : _daFactory->CreateDeviceAbstraction(definition->getTypeName(), daId, name, definition));
        if (da) {
            da->setParentPO(owner);
            da->addInstanceProperties(properties);
            // A refused DA stays ours and is freed here.
            owner->addDeviceAbstractionReference(daId, da.get(), true);
            da.release();
        }
    }
    // Set even when no DA was made. Otherwise the properties of the DA's children would fall
    // through to the last branch of onPropertyInstance and land on the object itself.
    _insideDA = true;
    _currentDaId = daId;
}

void KivObjectStructure::onCCReference(unsigned int daId, KivString const&, KivString const& referencedName,
                                       DAReferenceDefinition*) {
    if (_layoutsOnly) return;
    KivObject* owner = getParentObject();
    // The walk starts at the owner and climbs, so the nearest object with a DA of that name
    // supplies it. A name found nowhere adds no reference and raises no error.
    for (KivObject* object = owner; object;) {
        if (object->hasDeviceAbstraction(referencedName)) {
            DeviceAbstraction* da =
                object->findDeviceAbstraction(object->findDeviceAbstractionId(referencedName));
            owner->addDeviceAbstractionReference(daId, da, false);
            return;
        }
        // A missing parent is reported by an exception. The empty catch leaves this null, which
        // ends the loop.
        KivObject* parent = nullptr;
        try {
            parent = object->getParentObject();
        } catch (ParentPoNotSetException const&) {
        }
        // A virtual device is its own parent and ends the walk.
        object = parent == object ? nullptr : parent;
    }
}

void KivObjectStructure::onEnum(KivString const& text, EnumDefinition*) {
    if (_layoutsOnly) return;
    _collectedEnums.push_back(text);
}

void KivObjectStructure::onAttribute(bool begin, unsigned short attributeId, KivString const& name,
                                     AttributeDefinitionBase* definition) {
    if (_layoutsOnly) return;
    KivObject* owner = getParentObject();
    if (begin) {
        _collectedEnums.clear();
        _insideAttribute = true;
        std::unique_ptr<AttributeBase> attribute = definition->createAttribute(attributeId, name);
        _currentAttributeId = attributeId;
        // Settings go in together with the new attribute, unlike an SV's value, which onSV applies
        // at its end call.
        if (_settings)
            owner->addAttribute(std::move(attribute), *_settings);
        else
            owner->addAttribute(std::move(attribute));
        return;
    }
    _insideAttribute = false;
    // An attribute without enum members gets the empty list here, whereas onSV skips the call in
    // that case.
    owner->findAttribute(attributeId)->setEnums(_collectedEnums);
    _collectedEnums.clear();
}

void KivObjectStructure::onPropertyInstance(KivString const& name, KivValue& value,
                                            PropertyInstanceDefinitionBase*) {
    if (_layoutsOnly) return;
    KivObject* owner = getParentObject();
    // The flags are tested in a fixed order and the first one set decides the target. With none
    // set, the property belongs to the object.
    if (_insideDA) {
        // A DA member that made no DA leaves its properties nowhere.
        if (owner->hasDeviceAbstraction(_currentDaId))
            owner->findDeviceAbstraction(_currentDaId)->setInstanceProperty(name, value);
    } else if (_insideInput) {
        owner->getInput(_currentPortName).setInstanceProperty(name, value);
    } else if (_insideOutput) {
        owner->getOutput(_currentPortName).setInstanceProperty(name, value);
    } else if (_insideAttribute) {
        owner->findAttribute(_currentAttributeId)->setInstanceProperty(name, value);
    } else {
        owner->setInstanceProperty(name, value);
    }
}

// --- Ports and layouts ---

void KivObjectStructure::onInput(bool begin, KivString const& name, InputDefinition* definition) {
    if (_layoutsOnly) return;
    _insideInput = begin;
    if (!begin) return;
    _currentPortName = name;
    // The port must be in the owner before its children expand, because onSV and
    // onPropertyInstance fetch it from there by name.
    getParentObject()->addInput(KivObjectPort(name, definition->getType(), definition));
}

void KivObjectStructure::onOutput(bool begin, KivString const& name, OutputDefinition* definition) {
    if (_layoutsOnly) return;
    _insideOutput = begin;
    if (!begin) return;
    // Shared with input ports, so a port opened inside another would replace the outer one's name.
    _currentPortName = name;
    getParentObject()->addOutput(KivObjectPort(name, definition->getType(), definition));
}

// Neither this callback nor the five for layout elements test _layoutsOnly, since they are the
// ones expandLayouts needs. Begin replaces _layout, which also drops elements left by a run that
// broke off; the element callbacks then fill it, and end gives it to the owner.
void KivObjectStructure::onLayout(bool begin, LayoutDefinition* definition) {
    if (begin)
        _layout = DALayout(definition->getLayoutType());
    else
        getParentObject()->addWiring(_layout);
}

void KivObjectStructure::onFromInput(KivString const& name, FromInputDefinition* definition) {
    // The callback brings no index, so the element gets 0, 0; the DA elements below pass on the
    // index they receive.
    _layout.addElement(name, *definition, DAParameterIndex(0, 0));
}

void KivObjectStructure::onToOutput(KivString const& name, ToOutputDefinition* definition) {
    _layout.addElement(name, *definition, DAParameterIndex(0, 0));
}

void KivObjectStructure::onLayoutDA(KivString const& name, LayoutDADefinition* definition,
                                    DAParameterIndex const& index) {
    _layout.addElement(name, *definition, index);
}

void KivObjectStructure::onToDA(KivString const& name, ToDADefinition* definition,
                                DAParameterIndex const& index) {
    _layout.addElement(name, *definition, index);
}

void KivObjectStructure::onFromDA(KivString const& name, FromDADefinition* definition,
                                  DAParameterIndex const& index) {
    _layout.addElement(name, *definition, index);
}

// --- Bindings ---

void KivObjectStructure::onBinding(unsigned short svId, unsigned int daId, DAParameterIndex const& index,
                                   BindingDefinition* definition) {
    if (_layoutsOnly) return;
    // The ids and the index come from the expansion and the rest from the definition, so one
    // definition expanded several times can bind different SVs and DAs.
    getParentObject()->bind(svId, daId, definition->getParameter(), definition->getScript(),
                            definition->getRawCopy(), definition->getOnChange(), index);
}

// --- Child objects ---

void KivObjectStructure::onPO(bool begin, KivString const& name, KivObjectDefinition* definition) {
    if (_layoutsOnly) return;
    _insidePO = begin;
    if (begin) return;
    KivObject* owner = getParentObject();
    // Ids are unique within the whole VD, so the first free one after the owner's is asked of it.
    VD* vd = owner->getDevice()->getNode()->findVD(owner->getLocalAddress().vdId, Admin);
    // If the owner is 10 and the VD already holds 11 and 12, the loop stops at 13.
    unsigned int id = owner->getObjectId() + 1;
    while (vd->hasProcessingObject(id, Admin)) ++id;
    std::unique_ptr<KivObject> child(
        KivObjectFactory::createProcessingObject(id, definition->getClassID(), name, true));
    // child still owns the object during this call, so a refusal by exception frees it. It is
    // released only once the owner has accepted it.
    owner->addChildPO(child.get());
    KivObject* added = child.release();
    // Must come last: init expands the child's own tree, where onCCReference climbs to the parents
    // and onPO asks the VD for free ids, so the child has to be in its place by then. The child
    // starts with empty settings, not those given to the outer init. A class that contains itself
    // recurses through this line until NestedInit refuses.
    added->init(KivObjectSettings());
}

// --- Parameter values of the object's device abstractions ---

void KivObjectStructure::onParameterValue(unsigned int daId, DAParameterIndex const& index,
                                          DAParameterValueDefinitionBase* definition) {
    if (_layoutsOnly) return;
    // The DA is used at once, so the member that defines it has to be expanded before its
    // parameter values.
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
        // Read for its type more than its content: assign converts the new value into the type the
        // attribute already has.
        KivValue value = sv->getAttributeAsKivValue(name);
        assign(value);
        // Exceptions other than the two caught below pass on and end the expansion.
        sv->setAttributeFromKivValue(name, value, Admin);
    } catch (BadSVException const&) {
    } catch (BadAttributeException const&) {
    }
}

void KivObjectStructure::onAttributeValue(double value, AttributeValueDefinition* definition) {
    if (_layoutsOnly) return;
    setAttributeOfCurrentSV(definition->getName(), [value](KivValue& v) { v.fromDouble(value); });
}

void KivObjectStructure::onAttributeValue(KivString const& text, AttributeValueDefinition* definition) {
    if (_layoutsOnly) return;
    // Capturing text by reference works because assign runs before setAttributeOfCurrentSV
    // returns; keeping the lambda for later would leave the reference dangling.
    setAttributeOfCurrentSV(definition->getName(), [&text](KivValue& v) { v.fromString(text); });
}

}  // namespace OV4
