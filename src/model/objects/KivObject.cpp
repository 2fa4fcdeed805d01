#include "KivObject.h"

#include "BadObjectException.h"
#include "GlobalAddress.h"
#include "InternalAddress.h"
#include "ParentPoAlreadySetException.h"
#include "ParentPoNotSetException.h"
#include "Scene.h"
#include "model/scripting/ScriptManager.h"
#include "model/structure/KivObjectFactory.h"
#include "model/structure/KivObjectStructureBase.h"
#include "model/sv/AttributeBase.h"
#include "model/sv/BadAttributeException.h"
#include "model/sv/BadSVException.h"
#include "model/sv/DuplicateAttributeException.h"
#include "model/sv/DuplicateSVException.h"
#include "model/sv/SVBase.h"
#include "model/sv/SecurityException.h"

namespace OV4 {

namespace {

KivString lowered(KivString text) {
    text.toLower();
    return text;
}

char lowerByte(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// Whether the lowered form of `key` equals `wanted` (already lowered), without copying the key:
/// name scans run over every SV of an object.
bool matchesLowered(KivString const& key, KivString const& wanted) {
    if (key.size() != wanted.size()) return false;
    for (size_t i = 0; i < key.size(); ++i)
        if (lowerByte(key[i]) != wanted[i]) return false;
    return true;
}

}  // namespace

KivObject::KivObject(unsigned int objectId, unsigned short classId, KivString const& name,
                     KivObjectStructureBase const& structure)
    : _objectId(objectId),
      _classId(classId),
      _name(name),
      _output(OBJECT_OUTPUT_OBJECT, objectId),
      _structure(structure.cloneStructure()) {}

KivObject::KivObject(unsigned short classId) : _classId(classId), _output(OBJECT_OUTPUT_OBJECT, 0) {}

KivObject::~KivObject() {
    // Scripts may still refer to the object; the host must let go before anything is torn down.
    ScriptManager::getScriptManager()->objectDestroyed(this);
    for (auto& entry : _svs) delete entry.second;
    _svs.clear();
    forgetSVLookup();
    for (auto& entry : _children)
        if (entry.second != this) delete entry.second;
    for (auto& entry : _attributes) delete entry.second;
    _structure.reset();
}

// --- Script variable context ---

KivValue KivObject::getVariable(KivString const& name) {
    auto attribute = _attributeNames.find(name);
    if (attribute != _attributeNames.end()) return findAttribute(attribute->second)->getValueAsKivValue();
    if (hasSV(name, Admin, true))
        return findSV(findSV(name, Admin, true), Admin)->getValueAsKivValue(Admin, true);
    return ScriptVariableContext::getVariable(name);
}

bool KivObject::hasVariable(KivString const& name) {
    return hasAttribute(name) || hasSV(name, Admin, true);
}

ScriptVariableContext* KivObject::getParentContext() {
    return _parent;
}

// --- Identity, paths and addresses ---

KivString KivObject::getTypeName() {
    for (auto const& entry : KivObjectFactory::getNameMap())
        if (entry.second == _classId) return entry.first;
    return "Unknown";
}

void KivObject::addPath(KivStringOStream& out) {
    if (hasParentAbove()) _parent->addPath(out);
    out << '\\' << _name;
}

KivString KivObject::getPath() {
    KivStringOStream out;
    addPath(out);
    return out.str();
}

KivString KivObject::getSVPath(unsigned short svId) {
    KivStringOStream out;
    addPath(out);
    out << "\\SV\\" << findSV(svId, Admin)->getName();
    return out.str();
}

KivString KivObject::getAttributePath(unsigned short attributeId) {
    KivStringOStream out;
    addPath(out);
    out << "\\AT\\" << findAttribute(attributeId)->getName();
    return out.str();
}

Device* KivObject::getDevice() {
    return hasParentAbove() ? _parent->getDevice() : nullptr;
}

void KivObject::getNetAddress(NetObjectAddress& address) {
    if (hasParentAbove()) _parent->getNetAddress(address);
    NetObjectAddress own(address.getDevice(), address.getVdId(), _objectId);
    own.getSession() = address.getSession();
    address = own;
}

LocalObjectAddress KivObject::getLocalAddress() {
    return _myAddress.getLocalObjectAddress();
}

void KivObject::updateMyAddress() {
    if (!_parent) return;
    getNetAddress(_myAddress);
    for (auto& entry : _children)
        if (entry.second != this) entry.second->updateMyAddress();
}

// --- Child tree ---

void KivObject::setParentPO(KivObject* parent) {
    if (_parent) throw ParentPoAlreadySetException();
    _parent = parent;
}

KivObject* KivObject::getParentObject() const {
    if (!_parent) throw ParentPoNotSetException();
    return _parent;
}

void KivObject::addChildPO(KivObject* child) {
    if (child != this && hasProcessingObject(child->_objectId, Admin))
        throw BadObjectException(child->_objectId);
    if (hasProcessingObject(child->_name, Admin, true)) throw BadObjectException(child->_name);
    // Tested before registering: a child with two parents would be deleted twice.
    if (child->_parent) throw ParentPoAlreadySetException();
    _children[child->_objectId] = child;
    _childrenByName[child->_name] = child;
    child->setParentPO(this);
    onChildObjectCreated(child);
}

void KivObject::removeChildPO(unsigned int id) {
    if (!hasProcessingObject(id, Admin)) throw BadObjectException(id);
    KivObject* child = findChildObject(id, Admin);
    // A VD lists itself; deleting that entry would delete the VD from inside.
    if (child == this) throw BadObjectException(id);
    // Found through a deeper index: only its own parent may let go of it.
    if (child->_parent != this) {
        child->getParentObject()->removeChildPO(id);
        return;
    }
    child->removeChildren();
    _children.erase(id);
    _childrenByName.erase(child->_name);
    onChildObjectDestroyed(child);
    delete child;
}

void KivObject::removeChildren() {
    for (auto& entry : _children) {
        KivObject* child = entry.second;
        if (child == this) continue;
        child->removeChildren();
        onChildObjectDestroyed(child);
        delete child;
    }
    _children.clear();
    _childrenByName.clear();
}

void KivObject::changeObjectId(unsigned int oldId, unsigned int newId) {
    KivObject* child = findChildObject(oldId, Admin);
    if (child == this) throw BadObjectException(oldId);
    if (child->_parent != this) {
        child->getParentObject()->changeObjectId(oldId, newId);
        return;
    }
    if (hasProcessingObject(newId, Admin)) throw BadObjectException(newId);
    _children.erase(oldId);
    _children[newId] = child;
    child->_objectId = newId;
    try {
        onChildObjectIdChanged(oldId, newId);
    } catch (...) {
        // The chain refused the id: the maps and an index up the chain must keep agreeing.
        _children.erase(newId);
        _children[oldId] = child;
        child->_objectId = oldId;
        throw;
    }
}

void KivObject::changeObjectName(KivString const& oldName, KivString const& newName) {
    // Copies: the caller may pass the child's own name, which changes below.
    KivString const from = oldName;
    KivString const to = newName;
    KivObject* child = findChildObject(from, Admin, true);
    if (hasProcessingObject(to, Admin, true)) throw BadObjectException(to);
    _childrenByName.erase(from);
    _childrenByName[to] = child;
    child->_name = to;
    try {
        onChildObjectNameChanged(from, to);
    } catch (...) {
        _childrenByName.erase(to);
        _childrenByName[from] = child;
        child->_name = from;
        throw;
    }
}

void KivObject::setObjectId(unsigned int id) {
    getParentObject()->changeObjectId(_objectId, id);
}

void KivObject::setObjectName(KivString const& name) {
    getParentObject()->changeObjectName(_name, name);
}

// --- Child notices ---

void KivObject::onChildObjectIdChanged(unsigned int oldId, unsigned int newId) {
    if (hasParentAbove()) _parent->onChildObjectIdChanged(oldId, newId);
}

void KivObject::onChildObjectNameChanged(KivString const& oldName, KivString const& newName) {
    if (hasParentAbove()) _parent->onChildObjectNameChanged(oldName, newName);
}

void KivObject::onChildObjectCreated(KivObject* child) {
    if (hasParentAbove()) _parent->onChildObjectCreated(child);
}

void KivObject::onChildObjectDestroyed(KivObject* child) {
    if (hasParentAbove()) _parent->onChildObjectDestroyed(child);
}

// --- Child lookups ---

KivObject* KivObject::findChildObject(unsigned int id, GlobalAddress const& requester) {
    if (checkPermissions(requester, PERMISSION_SEE)) {
        auto it = _children.find(id);
        if (it != _children.end() && it->second->checkPermissions(requester, PERMISSION_SEE))
            return it->second;
    }
    throw BadObjectException(id);
}

KivObject* KivObject::findChildObject(KivString const& name, GlobalAddress const& requester,
                                      bool caseSensitive) {
    KivObject* child =
        checkPermissions(requester, PERMISSION_SEE) ? childNamed(name, caseSensitive) : nullptr;
    if (!child) throw BadObjectException(name);
    return child;
}

bool KivObject::hasProcessingObject(unsigned int id, GlobalAddress const& requester) {
    if (!checkPermissions(requester, PERMISSION_SEE)) return false;
    auto it = _children.find(id);
    return it != _children.end() && it->second->checkPermissions(requester, PERMISSION_SEE);
}

bool KivObject::hasProcessingObject(KivString const& name, GlobalAddress const& requester,
                                    bool caseSensitive) {
    if (!checkPermissions(requester, PERMISSION_SEE)) return false;
    KivObject* child = childNamed(name, caseSensitive);
    // A VD's own entry does not make its name taken; a lowered match counts whatever it is.
    return child != nullptr && (!caseSensitive || child != this);
}

void KivObject::getObjectIds(std::vector<unsigned int>& ids, GlobalAddress const& requester) const {
    ids.clear();
    for (auto const& entry : _children)
        if (entry.second->checkPermissions(requester, PERMISSION_SEE)) ids.push_back(entry.first);
}

KivObject* KivObject::childNamed(KivString const& name, bool caseSensitive) const {
    if (caseSensitive) {
        auto it = _childrenByName.find(name);
        return it == _childrenByName.end() ? nullptr : it->second;
    }
    KivString wanted = lowered(name);
    for (auto const& entry : _childrenByName)
        if (matchesLowered(entry.first, wanted)) return entry.second;
    return nullptr;
}

// --- State variables ---

void KivObject::addSV(std::unique_ptr<SVBase>&& sv) {
    unsigned short const id = sv->getId();
    if (_svs.count(id)) throw DuplicateSVException(id);
    _svs[id] = sv.release();
    forgetSVLookup();
}

void KivObject::addSV(std::unique_ptr<SVBase>&& sv, KivString const& name) {
    unsigned short const id = sv->getId();
    if (_svs.count(id)) throw DuplicateSVException(id);
    if (_svNames.count(name)) throw DuplicateSVException(name);
    _svNames[name] = id;
    _svs[id] = sv.release();
    forgetSVLookup();
}

void KivObject::addSVAlias(SVBase* sv, KivString const& alias) {
    if (_svNames.count(alias)) throw DuplicateSVException(alias);
    _svNames[alias] = sv->getId();
}

SVBase* KivObject::lookUpSV(unsigned short id) {
    if (!_svLookupValid || _svLookupId != id) {
        _svLookup = _svs.find(id);
        _svLookupId = id;
        _svLookupValid = true;
    }
    return _svLookup == _svs.end() ? nullptr : _svLookup->second;
}

SVBase* KivObject::findSV(unsigned short id, GlobalAddress const& requester) {
    SVBase* sv = lookUpSV(id);
    if (!sv || !checkSVPermissions(requester, id, PERMISSION_SV_READ)) throw BadSVException(id);
    return sv;
}

bool KivObject::hasSV(unsigned short id, GlobalAddress const& requester) {
    return lookUpSV(id) != nullptr && checkSVPermissions(requester, id, PERMISSION_SV_READ);
}

bool KivObject::findPermittedSVName(KivString const& name, GlobalAddress const& requester, bool caseSensitive,
                                    unsigned short& id) const {
    if (caseSensitive) {
        auto it = _svNames.find(name);
        if (it == _svNames.end() || !checkSVPermissions(requester, it->second, PERMISSION_SV_READ))
            return false;
        id = it->second;
        return true;
    }
    KivString const wanted = lowered(name);
    for (auto const& entry : _svNames) {
        if (!matchesLowered(entry.first, wanted)) continue;
        if (!checkSVPermissions(requester, entry.second, PERMISSION_SV_READ)) continue;
        id = entry.second;
        return true;
    }
    return false;
}

unsigned short KivObject::findSV(KivString const& name, GlobalAddress const& requester,
                                 bool caseSensitive) const {
    unsigned short id = 0;
    if (findPermittedSVName(name, requester, caseSensitive, id)) return id;
    // Dynamically named SVs are known only to the structure; an object still waiting for its
    // stream has none.
    if (!_structure) throw BadSVException(name);
    return _structure->findSV(name);
}

bool KivObject::hasSV(KivString const& name, GlobalAddress const& requester, bool caseSensitive) const {
    unsigned short id = 0;
    if (findPermittedSVName(name, requester, caseSensitive, id)) return true;
    return _structure && _structure->hasSV(name);
}

void KivObject::getSVIds(std::vector<unsigned short>& ids, GlobalAddress const& requester) const {
    ids.clear();
    for (auto const& entry : _svs)
        if (checkSVPermissions(requester, entry.first, PERMISSION_SV_READ)) ids.push_back(entry.first);
}

void KivObject::getSVName(unsigned short svId, KivString& name) {
    if (_structure) _structure->generateSVName(svId, name);
}

// --- Attributes ---

void KivObject::addAttribute(std::unique_ptr<AttributeBase>&& attribute) {
    unsigned short const id = attribute->getId();
    if (_attributes.count(id) || _attributeNames.count(attribute->getName()))
        throw DuplicateAttributeException(id);
    _attributeNames[attribute->getName()] = id;
    _attributes[id] = attribute.release();
}

AttributeBase* KivObject::findAttribute(unsigned short id) {
    auto it = _attributes.find(id);
    if (it == _attributes.end()) throw BadAttributeException(id);
    return it->second;
}

unsigned short KivObject::findAttribute(KivString const& name) {
    auto it = _attributeNames.find(name);
    if (it == _attributeNames.end()) throw BadAttributeException(static_cast<unsigned short>(0));
    return it->second;
}

bool KivObject::hasAttribute(unsigned short id) {
    return _attributes.count(id) != 0;
}

bool KivObject::hasAttribute(KivString const& name) {
    return _attributeNames.count(name) != 0;
}

void KivObject::getAttributeIds(std::vector<unsigned short>& ids, GlobalAddress const& requester) const {
    if (!checkPermissions(requester, PERMISSION_SEE)) return;
    ids.clear();
    for (auto const& entry : _attributes) ids.push_back(entry.first);
}

AttributeBase& KivObject::attributeToChange(unsigned short id, GlobalAddress const& requester) {
    if (!checkPermissions(requester, PERMISSION_CHANGE_ATTRIBUTES))
        throw SecurityException("User cannot change attribute");
    return *findAttribute(id);
}

void KivObject::setAttributeValueFromString(unsigned short id, KivString const& text,
                                            GlobalAddress const& requester) {
    AttributeBase& attribute = attributeToChange(id, requester);
    attribute.setValueFromString(text);
    onAttributeChange(id, attribute, requester);
}

void KivObject::setAttributeValueFromDouble(unsigned short id, double value, GlobalAddress const& requester) {
    AttributeBase& attribute = attributeToChange(id, requester);
    attribute.setValueFromDouble(value);
    onAttributeChange(id, attribute, requester);
}

void KivObject::setAttributeValueFromKivValue(unsigned short id, KivValue const& value,
                                              GlobalAddress const& requester) {
    AttributeBase& attribute = attributeToChange(id, requester);
    attribute.setValueFromKivValue(value);
    onAttributeChange(id, attribute, requester);
}

void KivObject::onAttributeChange(unsigned short, AttributeBase&, GlobalAddress const&) {}

// --- Properties ---

KivValue KivObject::getProperty(KivString const& name, KivValue const& defaultValue) const {
    auto it = _instanceProperties.find(name);
    if (it != _instanceProperties.end()) return it->second;
    return _structure ? _structure->getProperty(name, defaultValue) : defaultValue;
}

void KivObject::setInstanceProperty(KivString const& name, KivValue const& value) {
    _instanceProperties[name] = value;
}

void KivObject::getProperties(std::map<KivString, KivValue>& properties) const {
    properties.clear();
    if (_structure) _structure->getProperties(properties);
    // insert keeps an entry the structure already gave.
    for (auto const& entry : _instanceProperties) properties.insert(entry);
}

// --- Scenes ---

void KivObject::addToScene(Scene& scene) {
    for (auto& entry : _svs) scene.add(*entry.second);
    for (auto& entry : _children)
        if (entry.second != this) entry.second->addToScene(scene);
}

// --- Permissions ---

bool KivObject::passesEverything(GlobalAddress const& requester) const {
    return requester.getSession().getUserId() == 1 || requester.equals(_myAddress);
}

unsigned int KivObject::getPermissions(GlobalAddress const& requester) const {
    if (passesEverything(requester)) return 0xFFFFFFFF;
    return _security.getUserPermissions(requester.getSession().getUserId(), 0xFFFFFFFF);
}

bool KivObject::checkPermissions(GlobalAddress const& requester, unsigned int mask) const {
    if (passesEverything(requester)) return true;
    return _security.getUserPermissions(requester.getSession().getUserId(), mask) == mask;
}

unsigned int KivObject::getSVPermissions(GlobalAddress const& requester, unsigned short svId) const {
    if (passesEverything(requester)) return 0xFFFFFFFF;
    return _security.getSVUserPermissionsUncached(requester.getSession().getUserId(), svId,
                                                  PERMISSION_SV_READ | PERMISSION_SV_SET);
}

bool KivObject::checkSVPermissions(GlobalAddress const& requester, unsigned short svId,
                                   unsigned int mask) const {
    if (passesEverything(requester)) return true;
    return _security.getSVUserPermissionsUncached(requester.getSession().getUserId(), svId, mask) == mask;
}

// --- Owner operations of state variables ---

bool KivObject::isValidationEnabled() {
    return _validationEnabled;
}

void KivObject::validateSVChange(SVBase&, KivValue&, GlobalAddress const&) {}

void KivObject::onSVChange(SVBase&, bool, GlobalAddress const&) {}

void KivObject::onSVRead(unsigned short, SVBase const&) {}

void KivObject::onSvAttributeChange(SVBase&, unsigned short, GlobalAddress const&) {}

void KivObject::overrideSvFlags(SVBase const&, unsigned int&) {}

void KivObject::startSensorRead(SVBase&) {}

// --- Time ---

void KivObject::timerTick(unsigned int ticks) {
    for (auto& entry : _children)
        if (entry.second != this) entry.second->timerTick(ticks);
}

}  // namespace OV4
