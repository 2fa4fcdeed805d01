/*
 * Implements an element of the object tree, with its children, SVs, attributes, device
 * abstractions, ports, bindings and callbacks. A change goes to the object's own callbacks first
 * and then up the parent chain, where each ancestor dispatches it to its own. A VD is its own
 * parent and sits among its own children, so walks down skip the object itself and walks up stop
 * at hasParentAbove. Callbacks may be added or removed while a dispatch runs; the registry takes
 * such changes when the outermost dispatch ends. init builds the contents from the structure,
 * reinit rebuilds them, and deserialize reads what serialize wrote, in the same order.
 */
#include "model/objects/KivObject.h"

#include <algorithm>
#include <string>

#include "core/OV4Exception.h"
#include "core/addresses/GlobalAddress.h"
#include "core/addresses/InternalAddress.h"
#include "core/streams/KivStream.h"
#include "core/streams/KivStreamProperties.h"
#include "model/da/DAParameterBase.h"
#include "model/da/DAParameterIndex.h"
#include "model/da/DeviceAbstraction.h"
#include "model/da/SVBindingInfo.h"
#include "model/objects/Device.h"
#include "model/objects/KivObjectSettings.h"
#include "model/objects/Scene.h"
#include "model/objects/VD.h"
#include "model/objects/callbacks/BindingCallback.h"
#include "model/objects/callbacks/CallbackComparison.h"
#include "model/objects/callbacks/ObjectCallback.h"
#include "model/objects/callbacks/ObjectCallbackOwner.h"
#include "model/objects/errors/BadDeviceAbstractionException.h"
#include "model/objects/errors/BadObjectException.h"
#include "model/objects/errors/DuplicateDeviceAbstractionException.h"
#include "model/objects/errors/NoDAFactoryException.h"
#include "model/objects/errors/ParentDeviceNotSetException.h"
#include "model/objects/errors/ParentPoAlreadySetException.h"
#include "model/objects/errors/ParentPoNotSetException.h"
#include "model/objects/security/SecurityManager.h"
#include "model/objects/security/UserNotFoundException.h"
#include "model/scripting/ScriptManager.h"
#include "model/structure/KivObjectFactory.h"
#include "model/structure/KivObjectStructure.h"
#include "model/structure/KivObjectStructureBase.h"
#include "model/structure/StructureBudget.h"
#include "model/structure/wiring/DeviceAbstractionDefinition.h"
#include "model/sv/Attribute.h"
#include "model/sv/AttributeBase.h"
#include "model/sv/BadAttributeException.h"
#include "model/sv/BadSVException.h"
#include "model/sv/DuplicateAttributeException.h"
#include "model/sv/DuplicateSVException.h"
#include "model/sv/SVBase.h"
#include "model/sv/SecurityException.h"

namespace OV4 {

namespace {

// Takes its text by value, so the caller's string keeps its case.
KivString lowered(KivString text) {
    text.toLower();
    return text;
}

// Folds A to Z and leaves other bytes alone: 'Q' is 81, and 81 - 65 + 97 gives 113, which is 'q'.
// It has to fold the same letters as KivString's toLower, because matchesLowered compares a byte
// folded here with text folded there.
char lowerByte(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// Whether the lowered form of `key` equals `wanted` (already lowered), without copying the key:
/// name scans run over every SV of an object.
bool matchesLowered(KivString const& key, KivString const& wanted) {
    // Folding does not change the length, so names of different length are rejected without
    // looking at a letter.
    if (key.size() != wanted.size()) return false;
    for (size_t i = 0; i < key.size(); ++i)
        if (lowerByte(key[i]) != wanted[i]) return false;
    return true;
}

}  // namespace

// --- Dispatch guard ---

class KivObject::DispatchGuard {
public:
    // A count and not a flag, because guards nest: changeDispatch holds one while each inner
    // dispatch takes another.
    explicit DispatchGuard(KivObject& object) : _object(object) { ++_object._callbackCacheCheck; }
    ~DispatchGuard() {
        // In a changeDispatch the count runs 1, 2, 1, 2, 1, 0, so waiting changes are applied
        // once, after both halves. As a destructor this also runs when a callback throws.
        if (--_object._callbackCacheCheck == 0) _object.applyDeferredCallbackChanges();
    }
    // A copy would lower the count a second time and let the registry change under a running walk.
    DispatchGuard(DispatchGuard const&) = delete;
    DispatchGuard& operator=(DispatchGuard const&) = delete;

private:
    // Not owned; the object must outlive the guard, whose destructor still writes to it.
    KivObject& _object;
};

// The range is passed by value. A callback may set another SV of this object and so start a nested
// dispatch that refills the cached range; this walk keeps its own two iterators.
template <class Call>
void KivObject::dispatch(CallbackRange range, Call&& call) {
    DispatchGuard guard(*this);
    // The registry does not change while the guard stands, so the range stays valid even when a
    // callback removes or deletes itself or another; the dropped test reads only the pointer.
    for (auto it = range.first; it != range.second; ++it) {
        ObjectCallback* callback = *it;
        // The dropped test has to come first, since isActive would read a callback that may
        // already be deleted.
        if (isDropped(callback) || !callback->isActive()) continue;
        // An exception from a callback ends the walk, so the callbacks after it are not told.
        call(*callback);
    }
}

// The object gets its own clone of the structure and does not depend on the caller's afterwards.
// It has no SVs or attributes yet; init adds them once the object has its place in the tree.
KivObject::KivObject(unsigned int objectId, unsigned short classId, KivString const& name,
                     KivObjectStructureBase const& structure)
    : _objectId(objectId),
      _classId(classId),
      _name(name),
      _output(OBJECT_OUTPUT_OBJECT, objectId),
      _structure(structure.cloneStructure()) {}

// Makes an empty object that waits for deserialize to supply name, id and structure. Until then
// _structure is null, which the methods that use it have to allow for.
KivObject::KivObject(unsigned short classId) : _classId(classId), _output(OBJECT_OUTPUT_OBJECT, 0) {}

KivObject::~KivObject() {
    // Scripts may still refer to the object; the host must let go before anything is torn down.
    ScriptManager::getScriptManager()->objectDestroyed(this);
    // Bindings unregister themselves while the object is still whole.
    _bindings.clear();
    // Deleted after the bindings, each of which was made on one SV and one device abstraction.
    for (auto& entry : _svs) delete entry.second;
    _svs.clear();
    // The cached lookup is an iterator into the map just emptied.
    forgetSVLookup();
    // A VD's own entry must be passed over, or the destructor would run again on the same object.
    for (auto& entry : _children)
        if (entry.second != this) delete entry.second;
    for (auto& entry : _attributes) delete entry.second;
    // After the children, which may refer to them; referenced ones belong to others.
    for (DeviceAbstraction* da : _ownedDeviceAbstractions) delete da;
    _ownedDeviceAbstractions.clear();
    _deviceAbstractions.clear();
    // Kept until now because device abstractions read from a stream were built on definitions
    // looked up in this structure.
    _structure.reset();
    // Every link is cleared before any owner sees a callback, so a callback deleted later (by its
    // owner or anyone) no longer reaches this object. Callbacks removed during an unfinished
    // dispatch are gone already and are not touched.
    std::vector<ObjectCallback*> dropped;
    for (ObjectCallback* callback : _callbacks)
        if (!isDropped(callback)) dropped.push_back(callback);
    // Callbacks added during an unfinished dispatch are not in the registry yet but already carry
    // a link to this object, so they need the same treatment.
    dropped.insert(dropped.end(), _deferredAdds.begin(), _deferredAdds.end());
    _callbacks.clear();
    _deferredAdds.clear();
    _deferredRemovals.clear();
    for (ObjectCallback* callback : dropped) callback->_registeredObject = nullptr;
    for (ObjectCallback* callback : dropped)
        if (ObjectCallbackOwner* owner = callback->getOwner()) owner->callbackReleased(callback);
}

// --- Script variable context ---

KivValue KivObject::getVariable(KivString const& name) {
    // An attribute hides an SV of the same name. Both are read as Admin, since a script variable
    // lookup names no requester.
    auto attribute = _attributeNames.find(name);
    if (attribute != _attributeNames.end()) return findAttribute(attribute->second)->getValueAsKivValue();
    // Asked first because findSV throws for an unknown name, and an unknown name must still reach
    // the base class below.
    if (hasSV(name, Admin, true))
        return findSV(findSV(name, Admin, true), Admin)->getValueAsKivValue(Admin, true);
    return ScriptVariableContext::getVariable(name);
}

bool KivObject::hasVariable(KivString const& name) {
    // Covers the attributes and SVs of this object; a name that getVariable would pass on to the
    // base class gives false here.
    return hasAttribute(name) || hasSV(name, Admin, true);
}

ScriptVariableContext* KivObject::getParentContext() {
    return _parent;
}

// --- Identity, paths and addresses ---

KivString KivObject::getTypeName() {
    // The factory's map leads from name to class id, so it is searched by value. If two names
    // stand for one class, the first in map order is returned.
    for (auto const& entry : KivObjectFactory::getNameMap())
        if (entry.second == _classId) return entry.first;
    return "Unknown";
}

void KivObject::addPath(KivStringOStream& out) {
    // The ancestors write first, so the path reads from the top down: Gain below Mixer below Main
    // gives \Main\Mixer\Gain.
    if (hasParentAbove()) _parent->addPath(out);
    out << '\\' << _name;
}

KivString KivObject::getPath() {
    KivStringOStream out;
    addPath(out);
    return out.str();
}

// For an SV Level of an object \Main\Mixer the result is \Main\Mixer\SV\Level. The SV is found as
// Admin, so an unknown id is what makes this throw BadSVException.
KivString KivObject::getSVPath(unsigned short svId) {
    KivStringOStream out;
    addPath(out);
    out << "\\SV\\" << findSV(svId, Admin)->getName();
    return out.str();
}

// Built like getSVPath with AT as the marker, which keeps an attribute and an SV of the same name
// apart. An unknown id throws BadAttributeException.
KivString KivObject::getAttributePath(unsigned short attributeId) {
    KivStringOStream out;
    addPath(out);
    out << "\\AT\\" << findAttribute(attributeId)->getName();
    return out.str();
}

// Climbs to the top and takes the answer from there. An object with no parent above it answers
// null from this version, so callers have to be ready for an object outside any device.
Device* KivObject::getDevice() {
    return hasParentAbove() ? _parent->getDevice() : nullptr;
}

void KivObject::getNetAddress(NetObjectAddress& address) {
    // The parent fills in device and VD first. If it leaves device 10, VD 3, object 7, an own id
    // of 12 turns that into device 10, VD 3, object 12.
    if (hasParentAbove()) _parent->getNetAddress(address);
    NetObjectAddress own(address.getDevice(), address.getVdId(), _objectId);
    // The new address was built without the session, so without this copy the caller's session
    // would be lost at the first level.
    own.getSession() = address.getSession();
    address = own;
}

LocalObjectAddress KivObject::getLocalAddress() {
    // Read from the stored address and not worked out anew, so it is as current as the last
    // updateMyAddress.
    return _myAddress.getLocalObjectAddress();
}

void KivObject::updateMyAddress() {
    // Without a parent there is no device or VD to take the address from, and the stored one stays
    // as it is.
    if (!_parent) return;
    getNetAddress(_myAddress);
    for (auto& entry : _children)
        if (entry.second != this) entry.second->updateMyAddress();
}

// --- Child tree ---

void KivObject::setParentPO(KivObject* parent) {
    // A parent is set once; a second call throws even for the same parent. That is the guard
    // against one child being owned by two objects.
    if (_parent) throw ParentPoAlreadySetException();
    _parent = parent;
}

// Throws where there is no parent, so a rename or a new id for an unattached object fails with a
// clear error. Code that accepts a missing parent tests _parent directly.
KivObject* KivObject::getParentObject() const {
    if (!_parent) throw ParentPoNotSetException();
    return _parent;
}

// Takes ownership of the child. All tests stand before the first change of the maps, so a child
// they refuse still belongs to the caller and has left no trace here. A VD passes itself as child
// to make its own entry, hence the exception in the id test.
void KivObject::addChildPO(KivObject* child) {
    if (child != this && hasProcessingObject(child->_objectId, Admin))
        throw BadObjectException(child->_objectId);
    // A child's entry must never be replaced, which would leave that child unowned: a VD read from a
    // stream registers itself under the id the stream gave it, and a VD's index may have lost a
    // child's id to a deeper object.
    auto const taken = _children.find(child->_objectId);
    if (taken != _children.end() && taken->second != child) throw BadObjectException(child->_objectId);
    // Names are compared with their case, so Gain and gain can be siblings while a second Gain is
    // refused.
    if (hasProcessingObject(child->_name, Admin, true)) throw BadObjectException(child->_name);
    // Tested before registering: a child with two parents would be deleted twice.
    if (child->_parent) throw ParentPoAlreadySetException();
    _children[child->_objectId] = child;
    _childrenByName[child->_name] = child;
    child->setParentPO(this);
    // Sent last, when the child is listed and has its parent, because whoever hears of it up the
    // chain may look it up at once.
    onChildObjectCreated(child);
}

// Deletes the child and all below it; pointers to any of them are invalid afterwards. A missing id
// throws and changes nothing.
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
    // The descendants go while the child still has its parent, since their notices climb through
    // the child to the ancestors.
    child->removeChildren();
    _children.erase(id);
    _childrenByName.erase(child->_name);
    // At this point the child can no longer be found here but still exists, so a listener may read
    // it though not look it up.
    onChildObjectDestroyed(child);
    delete child;
}

// Works from the deepest level up: each child empties itself, is announced as destroyed and is
// then deleted.
void KivObject::removeChildren() {
    for (auto& entry : _children) {
        KivObject* child = entry.second;
        if (child == this) continue;
        child->removeChildren();
        onChildObjectDestroyed(child);
        delete child;
    }
    // Clearing the maps as a whole also drops a VD's entry for itself.
    _children.clear();
    _childrenByName.clear();
}

// Gives a child a new id by moving its map entry. Changing 5 to 9 erases entry 5, stores the child
// under 9, writes 9 into the child and then tells the ancestors. An id already in use throws
// BadObjectException, and so does the child's present id.
void KivObject::changeObjectId(unsigned int oldId, unsigned int newId) {
    KivObject* child = findChildObject(oldId, Admin);
    if (child == this) throw BadObjectException(oldId);
    if (child->_parent != this) {
        // A VD can find objects below its own children. The entry to move is in the map of the
        // real parent, which therefore does the work.
        child->getParentObject()->changeObjectId(oldId, newId);
        return;
    }
    // A VD's index may have lost a child's id to a deeper object; its own children still hold it.
    if (hasProcessingObject(newId, Admin) || _children.count(newId)) throw BadObjectException(newId);
    _children.erase(oldId);
    _children[newId] = child;
    // Written before the notice, so that a listener reading the child sees the id it is being told
    // about.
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
    // The comparison is exact: gain may become Gain, but renaming a child to the name it already
    // has is refused, as the child itself holds it.
    if (hasProcessingObject(to, Admin, true)) throw BadObjectException(to);
    _childrenByName.erase(from);
    _childrenByName[to] = child;
    child->_name = to;
    try {
        onChildObjectNameChanged(from, to);
    } catch (...) {
        // Undoes map and name together when a listener up the chain throws, so the child can be
        // found under the old name again and the caller sees the listener's exception.
        _childrenByName.erase(to);
        _childrenByName[from] = child;
        child->_name = from;
        throw;
    }
}

// The parent does the change because its map is keyed by the id. Writing the field alone would
// leave the child listed under the old number. Without a parent this throws
// ParentPoNotSetException.
void KivObject::setObjectId(unsigned int id) {
    getParentObject()->changeObjectId(_objectId, id);
}

// As with setObjectId, the name is a key in the parent's map and has to change in both places.
void KivObject::setObjectName(KivString const& name) {
    getParentObject()->changeObjectName(_name, name);
}

// --- Child notices ---

void KivObject::onChildObjectIdChanged(unsigned int oldId, unsigned int newId) {
    // Nothing is kept at this level; the notice travels on to the top. A class that indexes
    // objects overrides it, and may throw to refuse the new id.
    if (hasParentAbove()) _parent->onChildObjectIdChanged(oldId, newId);
}

void KivObject::onChildObjectNameChanged(KivString const& oldName, KivString const& newName) {
    if (hasParentAbove()) _parent->onChildObjectNameChanged(oldName, newName);
}

void KivObject::onChildObjectCreated(KivObject* child) {
    // The child is passed unchanged from level to level, so an ancestor can hear of an object
    // several levels below it.
    if (hasParentAbove()) _parent->onChildObjectCreated(child);
}

void KivObject::onChildObjectDestroyed(KivObject* child) {
    if (hasParentAbove()) _parent->onChildObjectDestroyed(child);
}

// --- Child lookups ---

KivObject* KivObject::findChildObject(unsigned int id, GlobalAddress const& requester) {
    // The requester has to see this object and the child. A hidden child gives the same exception
    // as a missing one, so the two cannot be told apart.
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

// Answers false where findChildObject would throw. For a VD its own id counts as present here,
// whereas the exact name lookup leaves the VD itself out.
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

// Filters by each child's own see permission; whether the requester may see this object is not
// asked. A VD's list contains its own id too.
void KivObject::getObjectIds(std::vector<unsigned int>& ids, GlobalAddress const& requester) const {
    ids.clear();
    for (auto const& entry : _children)
        if (entry.second->checkPermissions(requester, PERMISSION_SEE)) ids.push_back(entry.first);
}

// Tests no permission; the callers do. The exact form is one map lookup. The other scans all names
// and returns the first match in map order, so with both Gain and GAIN present the order of the
// map decides.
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

// --- Initialisation ---

void KivObject::init(KivObjectSettings const& settings) {
    // Comes first because the structure is handed the local address below, and that is read from
    // the address stored here.
    updateMyAddress();
    Device* device = getDevice();
    // Settings may override even these, so a configuration can rename the instance it shows.
    addAttribute(std::make_unique<Attribute<KivString>>(0, "Class_Name", KivString(), KivString(),
                                                        getTypeName(), nullptr),
                 settings);
    // Ids 0 to 2 are taken by these built-in attributes before the structure adds its own; a
    // structure that used one of them would fail with DuplicateAttributeException.
    addAttribute(
        std::make_unique<Attribute<KivString>>(1, "Instance_Name", KivString(), KivString(), _name, nullptr),
        settings);
    addAttribute(std::make_unique<Attribute<unsigned short>>(2, "Flags", 0, 0xFFFF, 0, nullptr), settings);
    if (_structure) {
        // An object outside any device has no factory to build its device abstractions with.
        if (!device) throw NoDAFactoryException();
        // Asking the device for its factory throws as well when the device has been left without
        // one.
        _structure->init(this, device->getDeviceAbstractionFactory(), getLocalAddress(), settings,
                         device->getDeviceAbstractions());
    }
    // insert leaves existing entries alone, so a property set on the object before init wins over
    // the one in the settings, and a later init does not undo it.
    for (auto const& entry : settings.getProperties()) _instanceProperties.insert(entry);
    // Runs last because a permission may name its SV, and that name can be resolved only when the
    // structure has added its SVs.
    addInstancePermissions(settings.getUserPermissions());
}

void KivObject::initChildren() {
    for (auto& entry : _children) {
        KivObject* child = entry.second;
        if (child == this) continue;
        // A child its parent's structure made was initialised then, and has its built-in attribute
        // 0; a second init would fail on it.
        if (!child->hasAttribute(0)) child->init(KivObjectSettings());
        // An object is initialised before its children, because a child may refer to device
        // abstractions that belong to an ancestor.
        child->initChildren();
    }
}

// Reports the present values as if they had just changed, so that listeners and bindings start out
// in step with the model. No value is altered.
void KivObject::pushSVs(bool recursive) {
    // Listeners may add or remove SVs (or children), so walk copies of the ids and look each one up.
    std::vector<unsigned short> svIds;
    svIds.reserve(_svs.size());
    for (auto const& entry : _svs) svIds.push_back(entry.first);
    for (unsigned short id : svIds) {
        auto it = _svs.find(id);
        // A listener called for an earlier SV may have removed this one.
        if (it == _svs.end()) continue;
        SVBase& sv = *it->second;
        // A sensor's value comes from the hardware and must not be sent back to it; other SVs can
        // ask to be left out of the first round.
        if (sv.isSensor() || sv.noInitialSet()) continue;
        // Reported as changed, with Admin as the requester, since no user asked for it.
        onSVChange(sv, true, Admin);
    }
    if (!recursive) return;
    std::vector<unsigned int> childIds;
    for (auto const& entry : _children)
        if (entry.second != this) childIds.push_back(entry.first);
    for (unsigned int id : childIds) {
        auto it = _children.find(id);
        if (it != _children.end() && it->second != this) it->second->pushSVs(true);
    }
}

// Rebuilds the object in place: it collects the present values, deletes the contents and runs init
// with those values as settings. An attribute whose text was changed to Left comes back as Left
// and not with its default. Child objects survive and are rebuilt after their parent.
void KivObject::reinit() {
    updateMyAddress();
    // The bindings go first, as they refer to the SVs and device abstractions deleted further
    // down.
    _bindings.clear();
    _inputs.clear();
    _outputs.clear();
    _wiring.clear();
    _wires.clear();
    KivObjectSettings settings;
    // Has to run while the SVs and attributes still exist; after the deletions below there would
    // be nothing left to read.
    getObjectSettings(settings);
    for (auto& entry : _svs) delete entry.second;
    _svs.clear();
    _svNames.clear();
    forgetSVLookup();
    for (auto& entry : _attributes) {
        _output << "Deleting attribute" << std::flush;
        delete entry.second;
    }
    _attributes.clear();
    _attributeNames.clear();
    // The names stay: registering the DAs again overwrites their entries.
    _deviceAbstractions.clear();
    std::vector<DeviceAbstraction*> going;
    // Emptied by the swap, so init can list the new device abstractions while the old ones wait to
    // be deleted.
    going.swap(_ownedDeviceAbstractions);
    // Descendants keep their bindings and references until their own reinit, which comes after
    // init and never when init fails; they must not outlive the DAs they point at.
    if (!going.empty()) forgetDeviceAbstractionsBelow(going);
    for (DeviceAbstraction* da : going) {
        delete da;
        _output << "Deleting da" << std::flush;
    }
    init(settings);
    // init has built the device abstractions and this step starts them. It does not descend,
    // because each child does the same in its own reinit below.
    initDeviceAbstractions(false);
    // The children follow last, so that references to device abstractions of this object meet the
    // new ones.
    for (auto& entry : _children)
        if (entry.second != this) entry.second->reinit();
}

// Walks all descendants and removes what could point at the device abstractions about to be
// deleted. Nothing is deleted in them besides their bindings.
void KivObject::forgetDeviceAbstractionsBelow(std::vector<DeviceAbstraction*> const& going) {
    for (auto& entry : _children) {
        KivObject* child = entry.second;
        if (child == this) continue;
        // A sensor SV's binding is one of the bindings; it goes with them.
        for (auto& sv : child->_svs) sv.second->sensorBinding = nullptr;
        // All bindings go, also those to device abstractions that stay; the child's own reinit
        // makes them again.
        child->_bindings.clear();
        auto& used = child->_deviceAbstractions;
        for (auto it = used.begin(); it != used.end();) {
            if (std::find(going.begin(), going.end(), it->second) != going.end())
                it = used.erase(it);
            else
                ++it;
        }
        // References can reach over several levels, so a grandchild may hold one even where its
        // parent holds none.
        child->forgetDeviceAbstractionsBelow(going);
    }
}

void KivObject::initDeviceAbstractions(bool recursive) {
    // Referenced device abstractions are passed over, because their owner starts them.
    for (auto& entry : _deviceAbstractions)
        if (entry.second->isOwnedBy(this)) entry.second->init();
    if (!recursive) return;
    for (auto& entry : _children)
        if (entry.second != this) entry.second->initDeviceAbstractions(true);
}

// Records SV and attribute values by id, which is how init finds them again. Names, structure and
// permissions are not part of it.
void KivObject::getObjectSettings(KivObjectSettings& settings) const {
    for (auto const& entry : _svs)
        settings.addSVValue(entry.first, entry.second->getValueAsKivValue(Admin, true));
    for (auto const& entry : _attributes)
        settings.addAttributeValue(entry.first, entry.second->getValueAsKivValue());
}

void KivObject::addInstancePermissions(std::map<KivString, ObjectSecurityUserInstance> const& users) {
    Device* device = getDevice();
    // Without a device there is no security manager to turn user names into ids, and the
    // permissions are left out.
    if (!device) return;
    SecurityManager& manager = *device->getSecurityManager();
    for (auto const& user : users) {
        unsigned short userId = 0;
        try {
            // A name unknown to the manager skips that user with all its SV masks; the remaining
            // users are still handled.
            userId = manager.findUser(user.first);
        } catch (UserNotFoundException const&) {
            continue;
        }
        _security.setUserPermissions(userId, user.second.permissions);
        for (auto const& mask : user.second.svPermissions) {
            // An SV is given either by id or by name. This takes the id, and the block below
            // replaces it when a name was given. A name no SV bears drops that one mask.
            unsigned short svId = mask.first.id;
            if (mask.first.byName) {
                try {
                    svId = findSV(mask.first.name, Admin, true);
                } catch (BadSVException const&) {
                    continue;
                }
            }
            _security.setSVUserPermissions(userId, svId, mask.second);
        }
    }
}

// --- State variables ---

void KivObject::addSV(std::unique_ptr<SVBase>&& sv) {
    // The id is read before the pointer is released. Ownership passes at release(), so when the id
    // is taken the exception leaves the SV with the caller.
    unsigned short const id = sv->getId();
    if (_svs.count(id)) throw DuplicateSVException(id);
    _svs[id] = sv.release();
    // lookUpSV also remembers misses; without this, a search for the id made before the SV was
    // added would keep answering that it does not exist.
    forgetSVLookup();
}

void KivObject::addSV(std::unique_ptr<SVBase>&& sv, KivString const& name) {
    unsigned short const id = sv->getId();
    // Id and name are both tested before either map is written, so a refused SV leaves no name
    // without an SV behind.
    if (_svs.count(id)) throw DuplicateSVException(id);
    if (_svNames.count(name)) throw DuplicateSVException(name);
    _svNames[name] = id;
    _svs[id] = sv.release();
    forgetSVLookup();
}

// Adds a second name for the same id. The SV is still listed once in _svs, and both names lead to
// it; a name already in use is refused.
void KivObject::addSVAlias(SVBase* sv, KivString const& alias) {
    if (_svNames.count(alias)) throw DuplicateSVException(alias);
    _svNames[alias] = sv->getId();
}

// Remembers the last search, found or not, so repeated calls for one SV search the map once. The
// stored iterator is why each change of _svs has to be followed by forgetSVLookup.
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
    // Missing and unreadable SVs give the same exception, so a requester does not learn that a
    // hidden SV exists.
    if (!sv || !checkSVPermissions(requester, id, PERMISSION_SV_READ)) throw BadSVException(id);
    return sv;
}

bool KivObject::hasSV(unsigned short id, GlobalAddress const& requester) {
    return lookUpSV(id) != nullptr && checkSVPermissions(requester, id, PERMISSION_SV_READ);
}

// Writes the id only when it returns true. The exact form tests a single entry, the other form
// goes through the names in map order.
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
        // The scan goes on past an SV the requester may not read: if Gain is hidden and GAIN is
        // readable, a search for gain finds GAIN.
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
    // Without a structure the caller's string stays as it was.
    if (_structure) _structure->generateSVName(svId, name);
}

// --- Attributes ---

void KivObject::addAttribute(std::unique_ptr<AttributeBase>&& attribute) {
    unsigned short const id = attribute->getId();
    // A clash of either id or name refuses the attribute; the exception names the id in both
    // cases, and the attribute stays with the caller.
    if (_attributes.count(id) || _attributeNames.count(attribute->getName()))
        throw DuplicateAttributeException(id);
    _attributeNames[attribute->getName()] = id;
    _attributes[id] = attribute.release();
}

void KivObject::addAttribute(std::unique_ptr<AttributeBase>&& attribute, KivObjectSettings const& settings) {
    // Taken before the move, after which the unique_ptr is empty while the attribute lives on in
    // the map.
    AttributeBase* added = attribute.get();
    addAttribute(std::move(attribute));
    KivValue value;
    // A value given by id wins over one given by name. It is written to the attribute directly, so
    // no change is reported for it.
    if (settings.findAttributeValue(added->getId(), value) ||
        settings.findAttributeValue(added->getName(), value))
        added->setValueFromKivValue(value);
}

AttributeBase* KivObject::findAttribute(unsigned short id) {
    auto it = _attributes.find(id);
    if (it == _attributes.end()) throw BadAttributeException(id);
    return it->second;
}

unsigned short KivObject::findAttribute(KivString const& name) {
    auto it = _attributeNames.find(name);
    // A name has no id to report, so the exception carries 0.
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

// Shared first step of the three setters. Permission is tested before the lookup, so a requester
// without it gets SecurityException even for an id that does not exist.
AttributeBase& KivObject::attributeToChange(unsigned short id, GlobalAddress const& requester) {
    if (!checkPermissions(requester, PERMISSION_CHANGE_ATTRIBUTES))
        throw SecurityException("User cannot change attribute");
    return *findAttribute(id);
}

void KivObject::setAttributeValueFromString(unsigned short id, KivString const& text,
                                            GlobalAddress const& requester) {
    AttributeBase& attribute = attributeToChange(id, requester);
    attribute.setValueFromString(text);
    // Reported after the value is in place, so a callback reads the new value. The notice goes out
    // even when the new value equals the old, and a text the attribute rejects by throwing is not
    // reported.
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

// --- Device abstractions ---

void KivObject::addDeviceAbstractionReference(unsigned int id, DeviceAbstraction* da, bool owned) {
    // An id is given once, whereas a name is not guarded: a second device abstraction of the same
    // name takes over the entry in _daNames.
    if (_deviceAbstractions.count(id)) throw DuplicateDeviceAbstractionException(id);
    _deviceAbstractions[id] = da;
    _daNames[da->getName()] = id;
    // Registered twice under two ids, it is still deleted once.
    if (owned && std::find(_ownedDeviceAbstractions.begin(), _ownedDeviceAbstractions.end(), da) ==
                     _ownedDeviceAbstractions.end())
        _ownedDeviceAbstractions.push_back(da);
}

unsigned int KivObject::findDeviceAbstractionId(KivString const& name) const {
    auto it = _daNames.find(name);
    if (it == _daNames.end()) throw BadDeviceAbstractionException(0, 0, 0);
    return it->second;
}

DeviceAbstraction* KivObject::findDeviceAbstraction(unsigned int id) const {
    auto it = _deviceAbstractions.find(id);
    if (it == _deviceAbstractions.end()) throw BadDeviceAbstractionException(id, 0, 0);
    return it->second;
}

// Also demands the expected type. The exception carries the id, the wanted type and the type
// found, which is 0 when there is no such device abstraction.
DeviceAbstraction* KivObject::findDeviceAbstraction(unsigned int id, unsigned int type) const {
    auto it = _deviceAbstractions.find(id);
    if (it == _deviceAbstractions.end()) throw BadDeviceAbstractionException(id, type, 0);
    unsigned int const actual = it->second->getType();
    if (actual != type) throw BadDeviceAbstractionException(id, type, actual);
    return it->second;
}

DeviceAbstraction* KivObject::findDeviceAbstraction(KivString const& name) const {
    return findDeviceAbstraction(findDeviceAbstractionId(name));
}

bool KivObject::hasDeviceAbstraction(unsigned int id) const {
    return _deviceAbstractions.count(id) != 0;
}

bool KivObject::hasDeviceAbstraction(KivString const& name) const {
    auto it = _daNames.find(name);
    // A known name is not enough: reinit and the clean-up below a parent drop device abstractions
    // but keep their names, so the id has to be looked up too.
    return it != _daNames.end() && hasDeviceAbstraction(it->second);
}

void KivObject::getDeviceAbstractionIds(std::vector<unsigned int>& ids) const {
    ids.clear();
    for (auto const& entry : _deviceAbstractions) ids.push_back(entry.first);
}

void KivObject::startSensorRead(unsigned int daId, unsigned int parameterId, DAParameterIndex index) {
    findDeviceAbstraction(daId)->startSensorRead(parameterId, index);
}

void KivObject::startSensorRead(KivString const& daName, KivString const& parameterName,
                                DAParameterIndex index) {
    DeviceAbstraction* da = findDeviceAbstraction(daName);
    da->startSensorRead(da->findParameter(parameterName), index);
}

// Accepts the definition and does nothing with it at this level.
void KivObject::addRequiredDeviceAbstraction(DAReferenceDefinition const&) {}

// --- Properties ---

KivValue KivObject::getProperty(KivString const& name, KivValue const& defaultValue) const {
    // Searched from the particular to the general: the object's own value, then the structure's,
    // then the caller's default. An object without a structure goes straight to the default.
    auto it = _instanceProperties.find(name);
    if (it != _instanceProperties.end()) return it->second;
    return _structure ? _structure->getProperty(name, defaultValue) : defaultValue;
}

void KivObject::setInstanceProperty(KivString const& name, KivValue const& value) {
    // Replaces an existing value, unlike the insert in init.
    _instanceProperties[name] = value;
}

void KivObject::getProperties(std::map<KivString, KivValue>& properties) const {
    properties.clear();
    if (_structure) _structure->getProperties(properties);
    // insert keeps an entry the structure already gave.
    for (auto const& entry : _instanceProperties) properties.insert(entry);
}

// --- Ports and wiring ---

void KivObject::addInput(KivObjectPort const& port) {
    _inputs.push_back(port);
}

void KivObject::addOutput(KivObjectPort const& port) {
    _outputs.push_back(port);
}

namespace {

/// Position of the first port of that name, or the ports' count.
unsigned int portPosition(std::vector<KivObjectPort> const& ports, KivString const& name) {
    unsigned int position = 0;
    while (position < ports.size() && !(ports[position].getName() == name)) ++position;
    return position;
}

}  // namespace

// With several ports of one name the first counts. The result is a position in _inputs, which is
// also the number a wire can use in place of the name.
unsigned int KivObject::getInputIndex(KivString const& name) const {
    unsigned int const position = portPosition(_inputs, name);
    if (position == _inputs.size()) throw OV4Exception("Input port not found " + std::string(name));
    return position;
}

unsigned int KivObject::getOutputIndex(KivString const& name) const {
    unsigned int const position = portPosition(_outputs, name);
    if (position == _outputs.size()) throw OV4Exception("Output port not found " + std::string(name));
    return position;
}

// The reference points into a vector, so adding a port can make it invalid; it should not be kept.
KivObjectPort& KivObject::getInput(KivString const& name) {
    return _inputs[getInputIndex(name)];
}

KivObjectPort& KivObject::getOutput(KivString const& name) {
    return _outputs[getOutputIndex(name)];
}

void KivObject::addWiring(DALayout const& layout) {
    _wiring.push_back(layout);
}

void KivObject::addWire(Wire const& wire) {
    // Stored as given, with names unresolved. getInternalWiring looks the ports up, so a wire can
    // be added before the ports it joins.
    _wires.push_back(wire);
}

void KivObject::addWires(std::vector<Wire> const& wires) {
    _wires.insert(_wires.end(), wires.begin(), wires.end());
}

// Resolves one end of a wire to an address and hands the port back through the last parameter. A
// port name takes precedence: with an empty name, index 1 and isOutput set, the result is the
// object's second output; with a name the index is ignored.
WireEnd KivObject::wireEnd(KivString const& objectName, bool isOutput, KivString const& portName,
                           unsigned int portIndex, KivObjectPort*& port) {
    // A name that is not a child's (also a misspelt one) means the object itself.
    KivObject* object =
        hasProcessingObject(objectName, Admin, true) ? findChildObject(objectName, Admin, true) : this;
    std::vector<KivObjectPort>& ports = isOutput ? object->_outputs : object->_inputs;
    unsigned int position = portIndex;
    if (portName.empty()) {
        // An index comes from the wire unchecked, while the lookup by name does its own test and
        // throws for itself.
        if (position >= ports.size())
            throw OV4Exception(isOutput ? "Output port not found" : "Input port not found");
    } else {
        position = isOutput ? object->getOutputIndex(portName) : object->getInputIndex(portName);
    }
    // Points into the object's port vector and holds only as long as no port is added there.
    port = &ports[position];
    return WireEnd(isOutput ? WireEnd::OUTPUT_PORT : WireEnd::INPUT_PORT, object->getLocalAddress(),
                   ParameterAddress(), position, 0);
}

// Adds the wires of this object and everything below it to the same map, which is not emptied
// first. One wire whose port cannot be found ends the whole collection with an exception.
void KivObject::getInternalWiring(DALayout::Wires& wires) {
    for (auto const& layout : _wiring) layout.addInternalWires(*this, wires);
    for (auto const& wire : _wires) {
        KivObjectPort* startPort = nullptr;
        KivObjectPort* endPort = nullptr;
        WireEnd source = wireEnd(wire.getStartObject(), wire.isStartOutput(), wire.getStartPort(),
                                 wire.getStartPortIndex(), startPort);
        WireEnd destination = wireEnd(wire.getEndObject(), wire.isEndOutput(), wire.getEndPort(),
                                      wire.getEndPortIndex(), endPort);
        // Only signal types that both ports support can pass: with 6 at the start and 3 at the
        // end, 6 & 3 leaves 2.
        unsigned int const common = startPort->getSupportedTypes() & endPort->getSupportedTypes();
        source.signalTypes = common;
        destination.signalTypes = common;
        // The map runs from destination to source, so a destination has one source, and a later
        // wire with an equal destination replaces the earlier one.
        wires[destination] = source;
    }
    for (auto const& entry : _children)
        if (entry.second != this) entry.second->getInternalWiring(wires);
}

void KivObject::onPortChange(KivObjectPort& port, GlobalAddress const& requester) {
    portDispatch(*this, port, requester);
    // Tests _parent and not hasParentAbove, so a VD also passes its own port changes to itself as
    // parent and from there onward.
    if (_parent) _parent->onChildPoPortChange(*this, port, requester);
}

void KivObject::onChildPoPortChange(KivObject& origin, KivObjectPort& port, GlobalAddress const& requester) {
    // Skips the dispatch that onPortChange has already made when a VD reports its own port.
    if (&origin != this) portDispatch(origin, port, requester);
    if (hasParentAbove()) _parent->onChildPoPortChange(origin, port, requester);
}

// --- Bindings ---

void KivObject::bind(unsigned short svId, unsigned int daId, unsigned int parameterId,
                     KivString const& script, bool rawCopy, bool onChange, DAParameterIndex const& index) {
    SVBase* sv = findSV(svId, Admin);
    // The upper 16 bits of a parameter id are the type of its device abstraction: 0x00050003 needs
    // one of type 5. A mismatch throws here, before any binding is stored.
    DeviceAbstraction* da = findDeviceAbstraction(daId, parameterId >> 16);
    SVBindingInfo const info(svId, daId, parameterId, script, rawCopy, onChange, index);
    _bindings.push_back(std::make_unique<BindingCallback>(this, *sv, *da, info));
    // The binding is owned by _bindings through a pointer, so its address stays good when the
    // vector grows; the SV or the registry keeps that address.
    auto* callback = static_cast<BindingCallback*>(_bindings.back().get());
    // A sensor SV is fed by its parameter, never by its own changes.
    if (sv->isSensor())
        sv->sensorBinding = &callback->getBinding();
    else
        addCallback(callback);
}

void KivObject::bind(unsigned short svId, unsigned int daId, KivString const& parameterName,
                     KivString const& script, bool rawCopy, bool onChange, DAParameterIndex const& index) {
    // Parameter names belong to the device abstraction, so it has to be found before the name can
    // become an id.
    unsigned int const parameterId = findDeviceAbstraction(daId)->findParameter(parameterName);
    bind(svId, daId, parameterId, script, rawCopy, onChange, index);
}

void KivObject::bind(KivString const& svName, KivString const& daName, KivString const& parameterName,
                     KivString const& script, bool rawCopy, bool onChange, DAParameterIndex const& index) {
    unsigned int const daId = findDeviceAbstractionId(daName);
    // SV names are matched with their case, and an unknown one throws before anything is bound.
    unsigned short const svId = findSV(svName, Admin, true);
    bind(svId, daId, parameterName, script, rawCopy, onChange, index);
}

// --- Scenes ---

void KivObject::addToScene(Scene& scene) {
    // The object's own SVs are added before those of its children, so the scene receives them from
    // the top of the tree down.
    for (auto& entry : _svs) scene.add(*entry.second);
    for (auto& entry : _children)
        if (entry.second != this) entry.second->addToScene(scene);
}

// --- Permissions ---

bool KivObject::passesEverything(GlobalAddress const& requester) const {
    // User id 1 and the object acting on itself pass every test. The second case compares with the
    // stored address, so it depends on updateMyAddress having run since the object was placed.
    return requester.getSession().getUserId() == 1 || requester.equals(_myAddress);
}

unsigned int KivObject::getPermissions(GlobalAddress const& requester) const {
    if (passesEverything(requester)) return 0xFFFFFFFF;
    return _security.getUserPermissions(requester.getSession().getUserId(), 0xFFFFFFFF);
}

bool KivObject::checkPermissions(GlobalAddress const& requester, unsigned int mask) const {
    if (passesEverything(requester)) return true;
    // All bits of the mask must be granted; holding one of two requested permissions counts as
    // refused.
    return _security.getUserPermissions(requester.getSession().getUserId(), mask) == mask;
}

unsigned int KivObject::getSVPermissions(GlobalAddress const& requester, unsigned short svId) const {
    if (passesEverything(requester)) return 0xFFFFFFFF;
    // Asks for the two SV permissions, read 0x10000 and set 0x20000, whereas a requester that
    // passes everything gets all 32 bits.
    return _security.getSVUserPermissionsUncached(requester.getSession().getUserId(), svId,
                                                  PERMISSION_SV_READ | PERMISSION_SV_SET);
}

// Looks at the permission on the SV alone and not at the see permission of the object, which is
// what lets an SV of a hidden object be listed and read by those allowed to.
bool KivObject::checkSVPermissions(GlobalAddress const& requester, unsigned short svId,
                                   unsigned int mask) const {
    if (passesEverything(requester)) return true;
    return _security.getSVUserPermissionsUncached(requester.getSession().getUserId(), svId, mask) == mask;
}

// --- Owner operations of state variables ---

bool KivObject::isValidationEnabled() {
    return _validationEnabled;
}

void KivObject::enableValidation(bool enabled) {
    // Reaches the children present now; one added later keeps the setting it came with.
    _validationEnabled = enabled;
    for (auto& entry : _children)
        if (entry.second != this) entry.second->enableValidation(enabled);
}

void KivObject::validateSVChange(SVBase& sv, KivValue& value, GlobalAddress const& requester) {
    // The value is passed by reference, so a callback can correct it, and the ancestors judge the
    // value as the callbacks below them left it. A callback that throws stops the change from
    // going further.
    validateDispatch(*this, sv, value, requester);
    // Uses hasParentAbove where the change notices test _parent. onChildPoSvValidate does not
    // compare origin with itself, so a VD sent to itself as parent would validate its own SV
    // twice.
    if (hasParentAbove()) _parent->onChildPoSvValidate(*this, sv, value, requester);
}

void KivObject::onSVChange(SVBase& sv, bool changed, GlobalAddress const& requester) {
    // The object's own callbacks, bindings among them, hear of the change before any ancestor
    // does.
    changeDispatch(*this, sv, changed, requester);
    // A sensor reports what the hardware measured; only its own object listens.
    if (sv.isSensor()) return;
    // A VD is its own parent: its own changes reach the node that way.
    if (_parent) _parent->onChildPoSvChange(*this, sv, changed, requester);
}

void KivObject::onSVRead(unsigned short, SVBase const&) {}

void KivObject::onSvAttributeChange(SVBase& sv, unsigned short attributeId, GlobalAddress const& requester) {
    svAttributeDispatch(*this, sv, attributeId, requester);
    // No exception is made for sensors here: a change to a sensor SV's attributes travels up,
    // although its value changes do not.
    if (_parent) _parent->onChildPoSvAttributeChange(*this, sv, attributeId, requester);
}

void KivObject::onAttributeChange(unsigned short attributeId, AttributeBase& attribute,
                                  GlobalAddress const& requester) {
    attributeDispatch(*this, attribute, requester);
    if (_parent) _parent->onChildPoAttributeChange(*this, attributeId, attribute, requester);
}

// Leaves the flags as the caller passed them.
void KivObject::overrideSvFlags(SVBase const&, unsigned int&) {}

void KivObject::startSensorRead(SVBase& sv) {
    // A sensor SV without a binding has nothing to read from, so the request ends here without an
    // error.
    if (sv.isSensor() && sv.sensorBinding) sv.sensorBinding->startSensorRead();
}

// Asks in three steps and stops at the first refusal: the object-wide callbacks, those for this
// SV, then the ancestors.
bool KivObject::isSVLocked(SVBase& sv, GlobalAddress const& requester) {
    if (lockedByObjectWide(*this, sv, requester)) return true;
    {
        // isLocked is foreign code and may add or remove callbacks, so the registry is held still
        // while the range is walked.
        DispatchGuard guard(*this);
        CallbackRange range = getCallbackRange(sv.getId());
        // A binding that is switched off still holds its SV.
        for (auto it = range.first; it != range.second; ++it)
            if (!isDropped(*it) && (*it)->isLocked(*this, sv, requester)) return true;
    }
    return hasParentAbove() && _parent->onChildPoIsSVLocked(*this, sv, requester);
}

// --- Change chain ---

void KivObject::onChildPoSvChange(KivObject& origin, SVBase& sv, bool changed,
                                  GlobalAddress const& requester) {
    // The origin itself is here only when it is its own parent; it has dispatched already.
    if (&origin != this) changeDispatch(origin, sv, changed, requester);
    // The ancestors receive the original object and SV, so a callback high up can tell where the
    // change came from.
    if (hasParentAbove()) _parent->onChildPoSvChange(origin, sv, changed, requester);
}

void KivObject::onChildPoSvValidate(KivObject& origin, SVBase& sv, KivValue& value,
                                    GlobalAddress const& requester) {
    validateDispatch(origin, sv, value, requester);
    if (hasParentAbove()) _parent->onChildPoSvValidate(origin, sv, value, requester);
}

void KivObject::onChildPoAttributeChange(KivObject& origin, unsigned short attributeId,
                                         AttributeBase& attribute, GlobalAddress const& requester) {
    if (&origin != this) attributeDispatch(origin, attribute, requester);
    if (hasParentAbove()) _parent->onChildPoAttributeChange(origin, attributeId, attribute, requester);
}

void KivObject::onChildPoSvAttributeChange(KivObject& origin, SVBase& sv, unsigned short attributeId,
                                           GlobalAddress const& requester) {
    if (&origin != this) svAttributeDispatch(origin, sv, attributeId, requester);
    if (hasParentAbove()) _parent->onChildPoSvAttributeChange(origin, sv, attributeId, requester);
}

bool KivObject::onChildPoIsSVLocked(KivObject& origin, SVBase& sv, GlobalAddress const& requester) {
    // An ancestor asks its object-wide callbacks alone. SV ids count within one object, so its
    // callbacks for SV 3 have nothing to do with SV 3 of the origin.
    if (lockedByObjectWide(origin, sv, requester)) return true;
    return hasParentAbove() && _parent->onChildPoIsSVLocked(origin, sv, requester);
}

void KivObject::onParameterChange(unsigned int daId, unsigned int parameterId, DAParameterIndex const& index,
                                  DAParameterBase& parameter) {
    // A sensor's reading reaches its SV through the binding; nobody up the tree listens for it.
    if (parameter.isSensor()) return;
    // Starts the climb at this object with itself as the origin, so a class that overrides the
    // next method also sees its own parameters.
    onChildPoParameterChange(*this, daId, parameterId, index, parameter);
}

void KivObject::onChildPoParameterChange(KivObject& origin, unsigned int daId, unsigned int parameterId,
                                         DAParameterIndex const& index, DAParameterBase& parameter) {
    // No callbacks are called for parameters; the notice just passes upward until an override or
    // the top of the tree ends it.
    if (hasParentAbove()) _parent->onChildPoParameterChange(origin, daId, parameterId, index, parameter);
}

// --- Callbacks ---

void KivObject::changeDispatch(KivObject& origin, SVBase& sv, bool changed, GlobalAddress const& requester) {
    // Spans both dispatches below. With only their inner guards, waiting changes would be applied
    // between the two halves, and a callback added in the first half would already be called in
    // the second.
    DispatchGuard guard(*this);
    dispatch(_objectWideRange,
             [&](ObjectCallback& callback) { callback.onSvChange(origin, sv, changed, requester); });
    // The callbacks for a single SV are asked only for this object's own SVs, because the same id
    // in a child names a different SV.
    if (&origin == this)
        dispatch(getCallbackRange(sv.getId()),
                 [&](ObjectCallback& callback) { callback.onSvChange(*this, sv, changed, requester); });
}

void KivObject::validateDispatch(KivObject& origin, SVBase& sv, KivValue& value,
                                 GlobalAddress const& requester) {
    // One guard for both halves, as in changeDispatch. The callbacks for this SV receive the value
    // as the object-wide ones left it.
    DispatchGuard guard(*this);
    dispatch(_objectWideRange,
             [&](ObjectCallback& callback) { callback.onSvValidate(origin, sv, value, requester); });
    if (&origin == this)
        dispatch(getCallbackRange(sv.getId()),
                 [&](ObjectCallback& callback) { callback.onSvValidate(*this, sv, value, requester); });
}

void KivObject::attributeDispatch(KivObject& origin, AttributeBase& attribute,
                                  GlobalAddress const& requester) {
    // Goes to the whole registry, so a callback registered for one SV hears of attribute changes
    // as well.
    dispatch(CallbackRange(_callbacks.begin(), _callbacks.end()),
             [&](ObjectCallback& callback) { callback.onAttributeChange(origin, attribute, requester); });
}

void KivObject::portDispatch(KivObject& origin, KivObjectPort& port, GlobalAddress const& requester) {
    dispatch(CallbackRange(_callbacks.begin(), _callbacks.end()),
             [&](ObjectCallback& callback) { callback.onPortChange(origin, port, requester); });
}

void KivObject::svAttributeDispatch(KivObject& origin, SVBase& sv, unsigned short attributeId,
                                    GlobalAddress const& requester) {
    // Not narrowed to the SV: a callback registered for SV 3 is also told of attribute changes of
    // SV 7 and has to look at sv itself.
    dispatch(CallbackRange(_callbacks.begin(), _callbacks.end()), [&](ObjectCallback& callback) {
        callback.onSvAttributeChange(origin, sv, attributeId, requester);
    });
}

bool KivObject::lockedByObjectWide(KivObject& origin, SVBase& sv, GlobalAddress const& requester) {
    DispatchGuard guard(*this);
    // Callbacks that are switched off do not count here, in contrast to those registered for a
    // single SV in isSVLocked.
    for (auto it = _objectWideRange.first; it != _objectWideRange.second; ++it)
        if (!isDropped(*it) && (*it)->isActive() && (*it)->isLocked(origin, sv, requester)) return true;
    return false;
}

bool KivObject::isDropped(ObjectCallback const* callback) const {
    // Compares pointers and does not look into the callback. Outside a dispatch the list is empty,
    // so the usual case costs one test.
    return !_deferredRemovals.empty() &&
           std::find(_deferredRemovals.begin(), _deferredRemovals.end(), callback) != _deferredRemovals.end();
}

void KivObject::addCallback(ObjectCallback* callback) {
    // The link is kept in step with the registry, deferred entries included.
    if (callback->_registeredObject == this) return;
    if (callback->_registeredObject) throw OV4Exception("Callback already part of a KivObject");
    callback->_registeredObject = this;
    if (_callbackCacheCheck > 0) {
        // Not called by the dispatch now running; it joins the registry when the outermost guard
        // goes.
        _deferredAdds.push_back(callback);
        return;
    }
    _callbacks.insert(callback);
    // The cached ranges do not know the new entry; an object-wide callback would stay silent
    // without this.
    registryChanged();
}

void KivObject::removeCallback(ObjectCallback* callback) {
    if (callback->_registeredObject != this) return;
    // Cleared at once, even when the registry entry must wait, so the callback may be deleted as
    // soon as this returns.
    callback->_registeredObject = nullptr;
    if (_callbackCacheCheck > 0) {
        // A callback still waiting to be added is simply taken off that list. If it was
        // registered, removed, added and removed again in one dispatch, its first removal is still
        // pending and takes care of the registry entry.
        auto added = std::find(_deferredAdds.begin(), _deferredAdds.end(), callback);
        if (added != _deferredAdds.end())
            _deferredAdds.erase(added);
        else
            _deferredRemovals.push_back(callback);
        return;
    }
    // Searched by pointer: a callback being destroyed no longer answers its own key.
    auto it = std::find(_callbacks.begin(), _callbacks.end(), callback);
    if (it == _callbacks.end()) return;
    _callbacks.erase(it);
    registryChanged();
}

// Called when the last guard goes, when no walk holds an iterator into the registry any more.
void KivObject::applyDeferredCallbackChanges() {
    if (_deferredAdds.empty() && _deferredRemovals.empty()) return;
    // Removals first: a callback removed and added again during the dispatch keeps only its new
    // entry. The removed ones may be deleted already; only their pointers are compared.
    for (ObjectCallback* removed : _deferredRemovals) {
        auto it = std::find(_callbacks.begin(), _callbacks.end(), removed);
        if (it != _callbacks.end()) _callbacks.erase(it);
    }
    _deferredRemovals.clear();
    // The ordered insert compares with entries already there. All removed callbacks are out by
    // now, so it meets only live ones.
    for (ObjectCallback* added : _deferredAdds) _callbacks.insert(added);
    _deferredAdds.clear();
    registryChanged();
}

// Finds the entries equal to the key while some entries may not be read. With live callbacks for
// SVs 2, 2 and 5 in order, a key for 2 gives the range from the first 2 up to the 5, and a key for
// 3 stops at the 5 with nothing found.
KivObject::CallbackRange KivObject::rangeAmongDropped(ObjectCallback const& key) {
    // A tree search would compare the key with callbacks that may be deleted already; walk in
    // order instead and look only at the live ones. Dropped ones inside the range are skipped by
    // every dispatch.
    CallbackCompare const less;
    // The end stands for "no match yet", which also makes the final return an empty range when the
    // loop found nothing.
    auto first = _callbacks.end();
    for (auto it = _callbacks.begin(); it != _callbacks.end(); ++it) {
        if (isDropped(*it)) continue;
        // The comparison only tells which is less, so equal means that neither comes before the
        // other.
        bool const equal = !less(*it, &key) && !less(&key, *it);
        if (first == _callbacks.end()) {
            if (equal)
                first = it;
            else if (less(&key, *it))
                break;
        } else if (!equal) {
            return CallbackRange(first, it);
        }
    }
    return CallbackRange(first, _callbacks.end());
}

// Must follow each change of _callbacks outside a dispatch. Both cached ranges are iterators into
// the registry: after an erase they may point at a removed entry, and after an insert they may
// miss a new one at their edge.
void KivObject::registryChanged() {
    CallbackComparison const key(0, 0);
    // The key is a comparison object on the stack that is only read; the cast is needed because
    // the registry holds pointers to non-const callbacks.
    _objectWideRange = _callbacks.equal_range(const_cast<CallbackComparison*>(&key));
    _svRangeValid = false;
}

// Caches the range of the last SV asked for, so a run of changes to one SV searches once. Entries
// removed during a dispatch stay in the registry until it ends, which keeps the cached range
// usable meanwhile.
KivObject::CallbackRange KivObject::getCallbackRange(unsigned short svId) {
    if (_svRangeValid && _svRangeId == svId) return _svRange;
    CallbackComparison const key(1, svId);
    CallbackRange range = _deferredRemovals.empty()
                              ? _callbacks.equal_range(const_cast<CallbackComparison*>(&key))
                              : rangeAmongDropped(key);
    // An SV without callbacks is not cached, so the range of the previous SV remains available.
    if (range.first == range.second) return CallbackRange(_callbacks.end(), _callbacks.end());
    _svRange = range;
    _svRangeId = svId;
    _svRangeValid = true;
    return range;
}

// --- Time ---

void KivObject::timerTick(unsigned int ticks) {
    // Time only passes through here to the children; an object that needs it overrides this and
    // still has to pass it on.
    for (auto& entry : _children)
        if (entry.second != this) entry.second->timerTick(ticks);
}

// --- Stream form ---

namespace {

// Children nest as deep as the data says; an outsider's stream must not exhaust the stack.
constexpr int kMaxNestedObjectsBelowOutermost = 100;
// One counter serves the whole process, not one per stream, so objects are to be read by one
// thread at a time.
int objectReadDepth = -1;  // levels below the outermost object being read; -1 when none is

constexpr char const* kDADefinitionNotFound = "Serialization error : DA definition not found.";
// Instance properties came with version 4, wires with 6, permissions and the own address with 8.
constexpr unsigned int kPropertiesAbove = 3;
constexpr unsigned int kWiresAbove = 5;
constexpr unsigned int kSecurityFrom = 8;

void writeCount(KivStream& out, size_t count) {
    out.writeKivULong(detail::checkedCount(count));
}

/// A count from the data: nothing is reserved for it, and each element read takes a unit of the
/// read budget, so that an endless stream cannot keep the reader busy for ever.
template <class ReadOne>
void readEach(KivStream& in, ReadOne readOne) {
    unsigned int const count = in.readKivULong();
    for (unsigned int i = 0; i < count; ++i) {
        // Taken before the element is read, so elements that occupy no bytes in the stream are
        // counted too.
        StructureBudget::take(StructureBudget::READ);
        readOne();
    }
}

/// The count, then each item's own stream form.
template <class Items>
void writeEach(KivStream& out, Items const& items) {
    writeCount(out, items.size());
    for (auto const& item : items) item.serialize(out);
}

/// Replaces `ports` by the ones the stream lists.
void readPorts(KivStream& in, KivObjectStructure& structure, std::vector<KivObjectPort>& ports) {
    ports.clear();
    readEach(in, [&] {
        KivObjectPort port(nullptr);
        port.deserialize(in, structure);
        ports.push_back(port);
    });
}

}  // namespace

// The order of the writes is the format, and deserialize reads in exactly this order. A new field
// belongs at the end with a version test in the reader, as with wires and permissions, or older
// data can no longer be read.
void KivObject::serialize(KivStream& out) const {
    out.writeKivUWord(_classId);
    out.writeKivULong(_objectId);
    out.writeKivString(_name);
    // An object still waiting for its stream has no structure; it writes an empty one.
    KivObjectStructure empty;
    KivObjectStructureBase& structure = _structure ? *_structure : empty;
    structure.serializeStructure(out);
    // Attributes are framed by KivObjectStructure and not by its base, so a structure of another
    // class borrows the empty one for this.
    auto* framing = dynamic_cast<KivObjectStructure*>(&structure);
    if (!framing) framing = &empty;
    writeCount(out, _attributes.size());
    for (auto const& entry : _attributes) framing->serializeAttribute(out, *entry.second);
    writeCount(out, _svs.size());
    for (auto const& entry : _svs) structure.serializeSV(out, *entry.second);
    // Written apart from the SVs because an alias gives one id several names; a name per SV would
    // lose the others.
    writeCount(out, _svNames.size());
    for (auto const& entry : _svNames) {
        out.writeKivString(entry.first);
        out.writeKivUWord(entry.second);
    }
    serializeMap(out, _daNames);
    // Lists all device abstractions with their addresses, owned ones included; those are then
    // written again in full. The reader finds no target for its own ones in this first list,
    // passes over them and builds them from the second.
    writeCount(out, _deviceAbstractions.size());
    for (auto const& entry : _deviceAbstractions) {
        out.writeKivULong(entry.first);
        out.writeKivString(entry.second->getName());
        entry.second->getAddress().serialize(out);
    }
    std::vector<std::pair<unsigned int, DeviceAbstraction*>> owned;
    for (auto const& entry : _deviceAbstractions)
        if (entry.second->isOwnedBy(this)) owned.emplace_back(entry.first, entry.second);
    writeCount(out, owned.size());
    for (auto const& entry : owned) {
        out.writeKivULong(entry.first);
        DeviceAbstractionDefinition const* definition = entry.second->getDefinition();
        // A marker byte tells the reader whether a definition's id follows.
        out.writeKivByte(definition ? 1 : 0);
        if (definition) out.writeKivULong(definition->getUniqueId());
        entry.second->serialize(out);
    }
    // Gathered first because the count precedes the items, and only callbacks that are bindings
    // are counted.
    std::vector<SVBindingInfo const*> bindings;
    for (auto const& callback : _bindings)
        if (auto* binding = dynamic_cast<BindingCallback*>(callback.get()))
            bindings.push_back(&binding->getBinding().getInfo());
    writeCount(out, bindings.size());
    for (SVBindingInfo const* info : bindings) info->serialize(out);
    // A VD's own entry is not written: reading the VD registers it again.
    size_t children = 0;
    // Counted in a pass of its own, since the size of _children would include a VD's own entry and
    // make the reader expect one child too many.
    for (auto const& entry : _children)
        if (entry.second != this) ++children;
    writeCount(out, children);
    for (auto const& entry : _children) {
        if (entry.second == this) continue;
        // The class id appears twice for a child: here, so that readChild can create the right
        // class, and again as the first field of the child itself.
        out.writeKivUWord(entry.second->_classId);
        entry.second->serialize(out);
    }
    writeEach(out, _inputs);
    writeEach(out, _outputs);
    serializeMap(out, _instanceProperties);
    writeEach(out, _wires);
    _security.serialize(out);
    _myAddress.serialize(out);
}

void KivObject::deserialize(KivStream& in) {
    Device* device = getDevice();
    // This form takes the device from the tree, so the object needs to be attached; the form with
    // a device argument works without that.
    if (!device) throw ParentDeviceNotSetException();
    deserialize(in, *device);
}

// Reads a stored object but gives it a new identity in place of the one in the stream. The fields
// are written directly, so the object must not yet be listed by a parent under its old id or name.
void KivObject::deserialize(KivStream& in, unsigned int objectId, KivString const& name, Device& device) {
    deserialize(in, device);
    _objectId = objectId;
    _name = name;
}

void KivObject::deserialize(KivStream& in, Device& device) {
    // Shared with the structures and the objects read inside.
    StructureBudget budget(StructureBudget::READ);
    ReadNesting nesting(objectReadDepth, kMaxNestedObjectsBelowOutermost);
    try {
        unsigned int const version = in.getProperty(PROPERTY_VERSION_ID);
        _classId = in.readKivUWord();
        _objectId = in.readKivULong();
        in.readKivString(_name);
        KivObjectStructure* structure = KivObjectFactory::createStructure(_classId);
        // Owned before it is read, so a failure while reading the structure does not leak it.
        _structure.reset(structure);
        structure->deserializeStructure(in, this);

        readEach(in,
                 [&] { addAttribute(std::unique_ptr<AttributeBase>(structure->deserializeAttribute(in))); });
        readEach(in, [&] { addSV(std::unique_ptr<SVBase>(structure->deserializeSV(in))); });
        // The SVs were added without names; this map supplies them, aliases included.
        _svNames.clear();
        readEach(in, [&] {
            KivString name;
            in.readKivString(name);
            _svNames[name] = in.readKivUWord();
        });
        deserializeMap(in, _daNames);

        std::map<unsigned int, LocalDeviceAbstractionAddress> deviceBlocks;  // references to the device's

        readEach(in, [&] {
            unsigned int const id = in.readKivULong();
            KivString unused;
            // Read and ignored to keep the stream in step; the address decides which device
            // abstraction is meant.
            in.readKivString(unused);
            LocalDeviceAbstractionAddress address;
            address.deserialize(in);
            // Gone from the device: the reference and its bindings go silently.
            DeviceAbstraction* da = referencedDeviceAbstraction(address, device);
            if (!da) return;
            addDeviceAbstractionReference(id, da, false);
            // Remembered for the next list, where a device's block that this object had adopted
            // turns up again in full.
            if (device.getDeviceAbstractions().count(address)) deviceBlocks[id] = address;
        });
        readEach(in, [&] {
            unsigned int const id = in.readKivULong();
            DeviceAbstractionDefinition* definition = nullptr;
            if (in.readKivByte() != 0) {
                definition =
                    dynamic_cast<DeviceAbstractionDefinition*>(structure->getDefinition(in.readKivULong()));
                // A marker without a matching definition means the structure and the object data
                // do not belong together.
                if (!definition) throw OV4Exception(kDADefinitionNotFound);
            }
            auto da = std::make_unique<DeviceAbstraction>(definition);
            da->deserialize(in);
            da->setId(id);
            // A device's block that the object had adopted is written in full, yet stays the
            // device's: the reference found by its address adopts the object again.
            auto adopted = deviceBlocks.find(id);
            if (adopted != deviceBlocks.end() && adopted->second.object.objectId == _objectId) {
                // The copy just read was needed only to move past its data; it is dropped when the
                // function returns.
                _deviceAbstractions[id]->setParentPO(this);
                return;
            }
            // Registered through the raw pointer first, because a duplicate id throws and the
            // unique_ptr must still own the device abstraction then. Ownership passes on the next
            // line.
            addDeviceAbstractionReference(id, da.get(), true);
            da.release()->setParentPO(this);
        });
        // Comes after the SVs and device abstractions, because bind looks both of them up. A
        // stored binding whose device abstraction was not found is read and left out.
        readEach(in, [&] {
            SVBindingInfo info;
            info.deserialize(in);
            if (hasDeviceAbstraction(info.daId))
                bind(info.svId, info.daId, info.parameterId, info.script, info.rawCopy, info.onChange,
                     info.index);
        });
        // The children come after this object's device abstractions, since a child's references
        // are resolved among those of its ancestors.
        readEach(in, [&] { readChild(in, device); });
        // Limited to this object: each child has started its own at the end of its own child list.
        initDeviceAbstractions(false);

        readPorts(in, *structure, _inputs);
        readPorts(in, *structure, _outputs);
        if (version > kPropertiesAbove) deserializeMap(in, _instanceProperties);
        if (version > kWiresAbove) {
            readEach(in, [&] {
                Wire wire;
                wire.deserialize(in);
                _wires.push_back(wire);
            });
        }
        if (version >= kSecurityFrom) {
            _security.deserialize(in);
            _myAddress.deserialize(in);
        }
        // Internal layouts have no stream form; the structure gives them back.
        structure->expandLayouts();
    } catch (...) {
        // Descendants already sit in the VD's index; none may stay there once deleted.
        removeChildren();
        throw;
    }
}

// Creates, reads and then lists one child. The unique_ptr holds it until all tests have passed, so
// a refused child is deleted on the way out.
void KivObject::readChild(KivStream& in, Device& device) {
    unsigned short const classId = in.readKivUWord();
    // Made by the device, so a device that overrides the factory operation decides the class of
    // the child.
    std::unique_ptr<KivObject> child(device.createProcessingObject(classId));
    // Set before reading, because the child climbs to its ancestors to resolve references and its
    // descendants send their notices up through it.
    child->setParentPO(this);
    try {
        child->deserialize(in, device);
        // The tests of addChildPO; id 0 would take a VD's own entry.
        if (child->_objectId == 0 || hasProcessingObject(child->_objectId, Admin))
            throw BadObjectException(child->_objectId);
        if (hasProcessingObject(child->_name, Admin, true)) throw BadObjectException(child->_name);
    } catch (...) {
        // A failed read has emptied the child already; this is for a child that was read whole and
        // then refused for its id or name. Its descendants must go while their destroyed notices
        // can still climb to the ancestors.
        child->removeChildren();
        throw;
    }
    KivObject* added = child.release();
    // Entered by hand, as addChildPO refuses a child that already has a parent.
    _children[added->_objectId] = added;
    _childrenByName[added->_name] = added;
    onChildObjectCreated(added);
}

// Looks for the target of a stored reference, first among the device's own blocks and then among
// the ancestors. Null means that it no longer exists, and the caller drops the reference.
DeviceAbstraction* KivObject::referencedDeviceAbstraction(LocalDeviceAbstractionAddress const& address,
                                                          Device& device) const {
    auto const& shared = device.getDeviceAbstractions();
    auto found = shared.find(address);
    if (found != shared.end()) return found->second;
    // A DA reference member's target belongs to an ancestor. The ancestors' own addresses are read
    // after their children, so the VD id comes from the top of the tree.
    KivObject const* top = this;
    while (top->hasParentAbove()) top = top->_parent;
    auto const* vd = dynamic_cast<VD const*>(top);
    unsigned char const vdId = vd ? vd->getVDId() : top->_myAddress.getVdId();
    // An ancestor is always in the same VD, so an address in another one cannot be found by
    // climbing.
    if (vdId != address.object.vdId) return nullptr;
    // Climbs from the parent upward: for object 7, block 3 it passes the ancestors until one has
    // id 7 and then looks for block 3 there. The object itself is not searched, as its own blocks
    // are read later in full.
    for (KivObject const* ancestor = hasParentAbove() ? _parent : nullptr; ancestor;
         ancestor = ancestor->hasParentAbove() ? ancestor->_parent : nullptr) {
        if (ancestor->_objectId != address.object.objectId) continue;
        auto da = ancestor->_deviceAbstractions.find(address.daId);
        // An ancestor that merely refers to the block does not count, because only the owner's
        // entry lasts as long as the block does; the climb then goes on.
        if (da != ancestor->_deviceAbstractions.end() && da->second->isOwnedBy(ancestor)) return da->second;
    }
    return nullptr;
}

}  // namespace OV4
