#include "KivObject.h"

#include "BadObjectException.h"
#include "GlobalAddress.h"
#include "InternalAddress.h"
#include "ParentPoAlreadySetException.h"
#include "ParentPoNotSetException.h"
#include "model/scripting/ScriptManager.h"
#include "model/structure/KivObjectFactory.h"
#include "model/structure/KivObjectStructureBase.h"
#include "model/sv/AttributeBase.h"
#include "model/sv/SVBase.h"

namespace OV4 {

namespace {

KivString lowered(KivString text) {
    text.toLower();
    return text;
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
    for (auto& entry : _children)
        if (entry.second != this) delete entry.second;
    for (auto& entry : _attributes) delete entry.second;
    _structure.reset();
}

// --- Script variable context ---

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
        if (lowered(entry.first) == wanted) return entry.second;
    return nullptr;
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
