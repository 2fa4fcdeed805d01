/*
 * Makes the VD the meeting point between an object tree and its node. Objects created, destroyed
 * or renumbered report here, which keeps the id index in step, and lookups by id go through
 * visibleObject, which joins that index with the permission checks. Changes pass through
 * KivObject's handling or go straight up, and reach the node only if one is set. Address and
 * device questions go through getParentNode instead and throw without a node.
 */
#include "model/objects/VD.h"

#include "core/addresses/GlobalAddress.h"
#include "core/addresses/InternalAddress.h"
#include "core/addresses/NetObjectAddress.h"
#include "core/streams/KivStream.h"
#include "model/objects/Device.h"
#include "model/objects/KivObjectSettings.h"
#include "model/objects/Node.h"
#include "model/objects/errors/BadObjectException.h"
#include "model/objects/errors/ParentNodeNotSetException.h"
#include "model/sv/AttributeBase.h"

namespace OV4 {

VD::VD(unsigned char vdId, unsigned short classId, KivString const& name,
       KivObjectStructureBase const& structure)
    : KivObject(0, classId, name, structure), _vdId(vdId) {
    addChildPO(this);
}

VD::VD(unsigned short classId) : KivObject(classId) {}

// Virtual calls made while this body runs still reach the VD's overrides; from the base destructor
// they would end at KivObject's.
VD::~VD() {
    // Children report their end up to here; the index must still exist to hear it.
    removeChildren();
}

// --- Identity and place ---

Node* VD::getParentNode() const {
    if (!_parentNode) throw ParentNodeNotSetException();
    return _parentNode;
}

Device* VD::getDevice() {
    return getParentNode()->getDevice();
}

void VD::getNetAddress(NetObjectAddress& address) {
    getParentNode()->getNetAddress(address);
    // The address is rebuilt with this VD's id, keeping the node's device and object id. If the
    // node filled in device 20 and object 0, VD 3 answers device 20, VD 3, object 0. The session
    // is not a constructor argument, so it is carried over separately.
    NetObjectAddress own(address.getDevice(), _vdId, address.getObjectId());
    own.getSession() = address.getSession();
    address = own;
}

ScriptVariableContext* VD::getParentContext() {
    return nullptr;
}

void VD::addPath(KivStringOStream& out) {
    out << "\\\\" << getName();
}

void VD::reinit() {
    // The attribute values must be collected before KivObject::reinit rebuilds the object, because
    // afterwards the old values can no longer be read from it.
    KivObjectSettings kept;
    std::vector<unsigned short> ids;
    getAttributeIds(ids, Admin);
    for (unsigned short id : ids) kept.addAttributeValue(id, findAttribute(id)->getValueAsKivValue());
    KivObject::reinit();
    // VD 0 needs its node at this point: without one getParentNode throws, and the rebuild has
    // already happened.
    if (_vdId == 0) getParentNode()->addDefaultNodeAttributes(kept);
}

// --- Stream form ---

void VD::serialize(KivStream& out) const {
    out.writeKivUByte(_vdId);
    KivObject::serialize(out);
}

void VD::deserialize(KivStream& in, Device& device) {
    _vdId = in.readKivUByte();
    KivObject::deserialize(in, device);
    // Registration waits until the object form is read, since the VD is entered under its name as
    // well as id 0.
    addChildPO(this);
}

// --- Object index ---

KivObject* VD::indexed(unsigned int id) {
    // The valid flag is tested first, so an iterator that was never set or has gone stale is not
    // touched. Two lookups of id 7 in a row search the map once if 7 exists; a miss is searched
    // again each time.
    if (!_indexCacheValid || _indexCache == _index.end() || _indexCache->first != id) {
        _indexCache = _index.find(id);
        _indexCacheValid = true;
    }
    return _indexCache == _index.end() ? nullptr : _indexCache->second;
}

KivObject* VD::visibleObject(unsigned int id, GlobalAddress const& requester) {
    // The VD's own permission comes first: a requester who may not see the VD finds nothing in its
    // tree, not even id 0. A hidden object gives the same null as an absent one, so callers cannot
    // tell them apart.
    if (!checkPermissions(requester, PERMISSION_SEE)) return nullptr;
    if (id == 0) return this;
    KivObject* object = indexed(id);
    return object && object->checkPermissions(requester, PERMISSION_SEE) ? object : nullptr;
}

KivObject* VD::findChildObject(unsigned int id, GlobalAddress const& requester) {
    if (KivObject* object = visibleObject(id, requester)) return object;
    throw BadObjectException(id);
}

bool VD::hasProcessingObject(unsigned int id, GlobalAddress const& requester) {
    return visibleObject(id, requester) != nullptr;
}

void VD::onChildObjectCreated(KivObject* child) {
    // The VD answers id 0 itself.
    if (child != this) _index[child->getObjectId()] = child;
    forgetIndexLookup();
}

void VD::onChildObjectDestroyed(KivObject* child) {
    // The entry is found by the child's id, so the child must still answer with the id it is
    // indexed under.
    auto entry = _index.find(child->getObjectId());
    if (entry != _index.end() && entry->second == child) _index.erase(entry);
    // Erasing invalidates an iterator to the erased entry; without this the next lookup could read
    // through a dangling one.
    forgetIndexLookup();
}

void VD::onChildObjectIdChanged(unsigned int oldId, unsigned int newId) {
    KivObject* object = findChildObject(oldId, Admin);
    // Both checks come before the first write, so a refused change leaves the index as it was.
    // Moving 4 to 9 erases entry 4 and adds 9 only when 4 is found and 9 is free.
    if (hasProcessingObject(newId, Admin)) throw BadObjectException(newId);
    _index.erase(oldId);
    _index[newId] = object;
    forgetIndexLookup();
}

void VD::onChildObjectNameChanged(KivString const&, KivString const&) {}

// --- Change chain: a VD outside any node ends it, as an object without parent does ---

void VD::onChildPoSvChange(KivObject& origin, SVBase& sv, bool changed, GlobalAddress const& requester) {
    KivObject::onChildPoSvChange(origin, sv, changed, requester);
    // The node comes last, and is passed this VD so it knows which tree the change came from. The
    // pointer is tested directly because getParentNode would throw for a VD outside any node.
    if (_parentNode) _parentNode->onVdPoSvChange(*this, origin, sv, changed, requester);
}

void VD::onChildPoAttributeChange(KivObject& origin, unsigned short attributeId, AttributeBase& attribute,
                                  GlobalAddress const& requester) {
    KivObject::onChildPoAttributeChange(origin, attributeId, attribute, requester);
    if (_parentNode) _parentNode->onVdPoAttributeChange(*this, origin, attributeId, attribute, requester);
}

void VD::onChildPoSvAttributeChange(KivObject& origin, SVBase& sv, unsigned short attributeId,
                                    GlobalAddress const& requester) {
    KivObject::onChildPoSvAttributeChange(origin, sv, attributeId, requester);
    if (_parentNode) _parentNode->onVdPoSvAttributeChange(*this, origin, sv, attributeId, requester);
}

void VD::onChildPoPortChange(KivObject& origin, KivObjectPort& port, GlobalAddress const& requester) {
    KivObject::onChildPoPortChange(origin, port, requester);
    if (_parentNode) _parentNode->onVdPoPortChange(*this, origin, port, requester);
}

void VD::onChildPoParameterChange(KivObject& origin, unsigned int daId, unsigned int parameterId,
                                  DAParameterIndex const& index, DAParameterBase& parameter) {
    if (_parentNode) _parentNode->onVdPoParameterChange(*this, origin, daId, parameterId, index, parameter);
}

}  // namespace OV4
